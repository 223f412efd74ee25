#pragma once

#include "desktop/undo/PadTrackSnapshot.h"
#include "domain/AudioSampleSource.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/*
    The names of pad undo steps: what the controller calls a change it saw on
    a pad after the fact (the pads page edits pads straight through the
    session), and the small texts those names are made of. Pure functions of
    the message thread.
*/

/** A step or semitone value: "+2" from 1 up, "0" and negatives plain ("-5"). */
juce::String formatSignedStep (int value);

/** The OSTRA rate modes: 0 "HIFI", 1 "STANDARD", 2 "LOFI", 3 "LOFI2", other "RATE". */
juce::String padRateModeLabel (int mode);

/** 0 "STEREO", 1 "LEFT", 2 "RIGHT", 3 "MONO", other "CHANNEL". */
juce::String audioTrackChannelModeLabel (int mode);

/** What a voice-settings step compares: mode 1 is mono, any other poly. */
struct PadVoiceSettings
{
    int mode = 0;
    int voiceCount = 1;
    int chokeGroup = 0;
    bool hasChokeGroup = false;
    int channelMode = 0;

    static PadVoiceSettings from (const domain::SampleVoiceSettings& voice);
};

/** Mode, voice count, choke presence (and group when present) and channel mode equal. */
bool samePadVoiceSettings (const PadVoiceSettings& a, const PadVoiceSettings& b);

/** "Change POLY to MONO for <pad>", "Change VOICES 1 to 4 for <pad>", "Change CHOKE OFF to 3
    for <pad>", "Change CHANNEL STEREO to LEFT for <pad>", else "Change VOICE SETTINGS for <pad>". */
juce::String describePadVoiceChange (const PadVoiceSettings& before, const PadVoiceSettings& after,
                                     const juce::String& padName);

/** The number, or "OFF" for 0 and below. */
juce::String muteGroupText (int group);

/** The asset's display name, else the last part of its package path, else "sample". */
juce::String sampleDisplayName (const domain::AudioSampleSource& sample);

juce::String describeCharacterChange (const domain::SampleCharacterSettings& before,
                                      const domain::SampleCharacterSettings& after, const juce::String& padName);

juce::String describeChopChange (const domain::SampleChop& before, const domain::SampleChop& after,
                                 const juce::String& padName);

/** Creation type, count and the first `count` cue positions. */
bool sampleChopsEqual (const domain::SampleChop& a, const domain::SampleChop& b);

/** The pad snapshots differ in what an undo step would put back (the chop by its used cues). */
bool padSnapshotsDiffer (const PadTrackSnapshot& a, const PadTrackSnapshot& b);

/** The step name of a pad that went from `before` to `after`; `padName` is `describePad`'s. The
    first rule that applies names it: sources (MIDI instrument, instrument plug-in, sample), then
    the sample's settings field by field, then the mix and the inserts. */
juce::String describePadChange (const PadTrackSnapshot& before, const PadTrackSnapshot& after,
                                const juce::String& padName);

} // namespace qo::desktop
