/*
 * Joins a fixed phrase with a label to name an undo step; the block size labels come from the same
 * formatters the AUDIO page uses for its dropdowns.
 */
#include "desktop/settings/SettingChangeStepNames.h"

#include "audio/devices/AudioDeviceSettingsStore.h"

namespace qo::desktop
{

juce::String switchSettingStepName (bool enabled, const juce::String& ending)
{
    // Nothing is put between the two parts, so `ending` must bring its own leading space: true
    // with " invert pads" gives "Enable invert pads".
    return juce::String (enabled ? "Enable" : "Disable") + ending;
}

juce::String deviceBlockSizeStepName (int samples)
{
    return "Change BLOCK SIZE to " + audio::formatBlockSizeLabel (samples);
}

juce::String processBlockSizeStepName (int storedSize, int effectiveSize)
{
    return "Change PROCESS BLOCK SIZE to " + audio::formatProcessBlockSizeLabel (storedSize, effectiveSize);
}

juce::String inputChannelsStepName (const juce::String& channelsLabel)
{
    return "Change INPUT CHANNELS to " + channelsLabel;
}

juce::String audioTrackInputStepName (const juce::String& inputLabel, const juce::String& trackName,
                                      std::uint64_t trackId)
{
    // Trimming only decides whether the name counts as blank; a name that is used keeps its outer
    // spaces.
    const auto name = trackName.trim().isNotEmpty()
                          ? trackName.toUpperCase()
                          : "AUDIO TRACK " + juce::String (static_cast<juce::uint64> (trackId));
    return "Change input to " + inputLabel + " for " + name;
}

juce::String metronomeSettingsStepName (const juce::String& givenName)
{
    return givenName.isNotEmpty() ? givenName : juce::String ("Change METRONOME settings");
}

} // namespace qo::desktop
