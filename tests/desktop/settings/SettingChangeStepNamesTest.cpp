/*
 * Pins the wording of undo history entries for changed settings, and the keys and defaults of the
 * three waveform detail switches. The step names are built from small parts, a verb or a value
 * plus an ending, so one table covers the combinations. The switch tests go through the enum,
 * which selects the key, the step ending and the field.
 */
#include "desktop/settings/SettingChangeStepNames.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (SettingChangeStepNames, NamesAsTheHistoryShowsThem)
{
    // A process block size of 0 means AUTO, and the second number is named in that case alone:
    // (2048, 1024) ignores the 1024, (0, 1024) shows it, and (0, 0) has no size to show. A track
    // name is put in capitals, while a blank one falls back to the track number, so two spaces
    // with number 12 give AUDIO TRACK 12. An empty metronome step name gets the general wording.
    const std::pair<juce::String, const char*> cases[] = {
        {switchSettingStepName (true, invertPadsStepEnding), "Enable invert pads"},
        {switchSettingStepName (false, invertPadsStepEnding), "Disable invert pads"},
        {switchSettingStepName (true, timelineWaveformLodStepEnding (TimelineWaveformLodSwitch::onMovement)),
         "Enable waveform LOD on timeline movement"},
        {switchSettingStepName (false, timelineWaveformLodStepEnding (TimelineWaveformLodSwitch::onAudioClipEdit)),
         "Disable waveform LOD while editing timeline audio clips"},
        {switchSettingStepName (true, timelineWaveformLodStepEnding (TimelineWaveformLodSwitch::onPlay)),
         "Enable waveform LOD during song playback"},
        {deviceBlockSizeStepName (256), "Change BLOCK SIZE to 256 SAMPLES"},
        {processBlockSizeStepName (2048, 1024), "Change PROCESS BLOCK SIZE to 2048 SAMPLES"},
        {processBlockSizeStepName (0, 1024), "Change PROCESS BLOCK SIZE to AUTO (1024 SAMPLES)"},
        {processBlockSizeStepName (0, 0), "Change PROCESS BLOCK SIZE to AUTO (NOT AVAILABLE)"},
        {inputChannelsStepName ("3 (MONO)"), "Change INPUT CHANNELS to 3 (MONO)"},
        {audioTrackInputStepName ("DEVICE 1/2", "Drums", 4), "Change input to DEVICE 1/2 for DRUMS"},
        {audioTrackInputStepName ("DEVICE 3M", "  ", 12), "Change input to DEVICE 3M for AUDIO TRACK 12"},
        {metronomeSettingsStepName ({}), "Change METRONOME settings"},
        {metronomeSettingsStepName ("Change TYPE to PLAY for METRONOME"), "Change TYPE to PLAY for METRONOME"},
        {stemServiceKeyStepName, "Change LALAL.AI API key"},
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (name, expected);
}

TEST (TimelineWaveformLodSettings, EachSwitchHasItsKeyAndDefault)
{
    const TimelineWaveformLodSwitches defaults;
    EXPECT_TRUE (defaults.onMovement);
    EXPECT_FALSE (defaults.onAudioClipEdit);
    EXPECT_FALSE (defaults.onPlay);
    // Without a settings store, reading yields the defaults instead of failing.
    EXPECT_EQ (readTimelineWaveformLodSwitches (nullptr), defaults);

    // The keys are spelled out in full because switches saved by users are found again under
    // exactly these texts.
    EXPECT_STREQ (timelineWaveformLodKey (TimelineWaveformLodSwitch::onMovement),
                  "desktop.timeline.waveformLodOnMovement");
    EXPECT_STREQ (timelineWaveformLodKey (TimelineWaveformLodSwitch::onAudioClipEdit),
                  "desktop.timeline.waveformLodOnAudioClipEdit");
    EXPECT_STREQ (timelineWaveformLodKey (TimelineWaveformLodSwitch::onPlay), "desktop.timeline.waveformLodOnPlay");

    for (const auto which : allTimelineWaveformLodSwitches)
    {
        auto switches = defaults;
        // Flips one switch away from its default: movement goes from true to false, the other two
        // from false to true.
        switches.set (which, ! defaults.get (which));
        EXPECT_NE (switches, defaults);

        // The flipped switch must read back changed and the others unchanged, which catches a get
        // or set that reaches the wrong field.
        for (const auto other : allTimelineWaveformLodSwitches)
            EXPECT_EQ (switches.get (other), other == which ? ! defaults.get (other) : defaults.get (other));
    }
}
