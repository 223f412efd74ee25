#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    The names of the undo steps of setting changes, as the Undo menu, the
    history modal and the support bundle show them. Pure functions; any
    thread.
*/
namespace qo::desktop
{

/** "Enable" or "Disable" followed by what the switch does: "Enable invert pads". */
juce::String switchSettingStepName (bool enabled, const juce::String& ending);

/** " invert pads", the ending of the invert-pads switch's steps. */
inline constexpr const char* invertPadsStepEnding = " invert pads";

/** "Change BLOCK SIZE to 256 SAMPLES" (the size the device took). */
juce::String deviceBlockSizeStepName (int samples);

/** "Change PROCESS BLOCK SIZE to 1024 SAMPLES", or for automatic (0)
    "Change PROCESS BLOCK SIZE to AUTO (1024 SAMPLES)" with the effective size, or
    "... AUTO (NOT AVAILABLE)" when there is none. */
juce::String processBlockSizeStepName (int storedSize, int effectiveSize);

/** "Change INPUT CHANNELS to " and the label of the channels. */
juce::String inputChannelsStepName (const juce::String& channelsLabel);

/** "Change input to DEVICE 1/2 for DRUMS": the input's label and the track's name in upper
    case, or "AUDIO TRACK " and the id for a track without a name. */
juce::String audioTrackInputStepName (const juce::String& inputLabel, const juce::String& trackName,
                                      std::uint64_t trackId);

/** The caller's name, or "Change METRONOME settings" when it is empty. */
juce::String metronomeSettingsStepName (const juce::String& givenName);

inline constexpr const char* stemServiceKeyStepName = "Change LALAL.AI API key";

} // namespace qo::desktop
