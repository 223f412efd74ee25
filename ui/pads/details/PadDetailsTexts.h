#pragma once

#include "domain/AudioSampleAnalysis.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"
#include "domain/SamplePlaybackSettings.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace qo::ui
{

/*
    The texts the pad details panel shows for a pad's values, and the one
    typed entry it parses. Stateless; message thread (or any thread, on
    copies).
*/

/** "UNKNOWN" at 0 or below; the whole number when the tempo is within 0.05 of one ("120" for
    119.97); else one decimal ("119.9"). */
juce::String formatBpm (double bpm);

/** The header's key text: "   KEY " and the root's name with " MIN" or " MAJ", or "UNKNOWN"
    when the analysis has no key. */
juce::String padKeyText (const domain::AudioSampleAnalysis& analysis);

/** The note's name and octave, note / 12 - 2 (60 "C3", 96 "C6", 0 "C-2"); the note is limited
    to 0..127 first. */
juce::String midiNoteName (int note);

/** The trimmed descriptive name, else the trimmed name, else the trimmed identifier, else
    "INSTRUMENT". */
juce::String instrumentDisplayName (const domain::ExternalPluginInsertState& plugin);

/** The PAN stepper's order: 0 LEFT (monoLeft), 1 RIGHT (monoRight), 2 MONO, 3 STEREO. */
int channelModeStepIndex (domain::SampleChannelMode mode) noexcept;
/** Below 0 counts as 0, above 3 as 3. */
domain::SampleChannelMode channelModeForStepIndex (int index) noexcept;
/** "MONO" without a sample or for one of at most one channel; else "LEFT", "RIGHT", "MONO" or
    "STEREO" for the mode. */
juce::String channelModeText (domain::SampleChannelMode mode, std::optional<int> sampleChannels);

/** "GROUP " + the group letter (A for group 1 .. Z for 26; other groups as a number) + " PAD " +
    the pad number: the name automation and MIDI mapping give a pad parameter's owner. */
juce::String padParameterOwnerName (const domain::PadTrackId& padTrackId);

/** The integer value of the text's leading digits, 0 without any. A run too long for an int
    saturates instead of overflowing (the caller limits it to its range anyway). */
int leadingDigitsValue (const juce::String& text);

} // namespace qo::ui
