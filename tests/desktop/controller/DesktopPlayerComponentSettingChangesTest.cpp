/*
 * Exercises the path of a setting change: a record call applies the value, stores it, tells the
 * parts that show it and adds a named undo step, unless the value equals the current one. Undo and
 * redo then send the old or new value down the same path. The tests observe this from several
 * sides: the settings file, the engine or session, the pages, the undo step names and a set of
 * recording callbacks. Values that depend on hardware run against a fake audio device and return
 * an error text, which is empty on success. Stored settings and fake devices must be in place
 * before the controller is opened.
 */
#include "audio/devices/SystemAudioCapture.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/pages/DesktopStepsPage.h"
#include "desktop/settings/AudioImportSettings.h"
#include "desktop/settings/MetronomeSettingsStorage.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "desktop/stems/StemServiceKeyFlow.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

// Setting changes through the real controller: each applied once and recorded as one undo step
// whose undo and redo apply the value before and after; device values go through the
// coordinator over the fake device, and a refused one leaves no step.

using namespace qo::desktop;
using namespace qo::desktop::test;
using qo::test::outputDevice;

namespace desktop_player_component_setting_changes_test
{
// Shared shortcuts for reading the effects of a change, plus counters and lists that the recording
// link fills once a test has installed it.
struct SettingChangesFixture : ControllerFixture
{
    juce::PropertiesFile& settings() { return *properties.getUserSettings(); }
    DesktopUndoHistory& history() { return controller().getUndoHistory(); }
    // Oldest step first, so back() is the newest one.
    std::vector<juce::String> steps() { return history().getUndoStepNames(); }

    /** The pad position the top-left cell of the main window's pads page shows: 0, or 12 (the
        bottom row's first) with inverted pads. */
    int topLeftPad()
    {
        auto* page = dynamic_cast<DesktopPadsPage*> (controller().getLowerWorkspaceHost().getPage (Page::pads));
        // If the page is absent or of another type the result is -1, which no pad index equals, so
        // the comparison fails instead of crashing.
        return page != nullptr ? page->getPads().getPadGrid().padIndexForCell (0) : -1;
    }

    /** The same for the pads beside the STEPS editor. */
    int stepsTopLeftPad()
    {
        auto* page = dynamic_cast<DesktopStepsPage*> (controller().getLowerWorkspaceHost().getPage (Page::steps));
        return page != nullptr ? page->getWorkspace().getPads().getPadGrid().padIndexForCell (0) : -1;
    }

    /** Records what the setting windows are told. */
    void watchSettingViews()
    {
        // Needs an open controller. What is announced during open() is not recorded, because the
        // link is installed afterwards; the lists therefore start empty.
        DesktopSettingViewsLink link;
        link.isSettingsModalShowing = [this] { return modalShowing; };
        link.refreshAudioDeviceSection = [this] { ++deviceSectionRefreshes; };
        link.showInvertPads = [this] (bool inverted) { shownInvertPads.push_back (inverted); };
        link.showAudioImportOptions = [this] (const qo::project::AudioAssetImportOptions& options)
        { shownImportRates.push_back (options.targetSampleRate); };
        link.showPalettePreset = [this] (std::optional<qo::ui::ThemePalettePreset> preset)
        { shownPresets.push_back (preset); };
        controller().getSettingChanges().setSettingViewsLink (std::move (link));
    }

    // The answer the link gives when asked whether the settings window is showing; a test sets it
    // to true to have device refreshes counted.
    bool modalShowing = false;
    int deviceSectionRefreshes = 0;
    // Lists instead of last values: a change applied twice shows up as an extra entry, and the
    // order of undo and redo can be checked.
    std::vector<bool> shownInvertPads;
    std::vector<double> shownImportRates;
    std::vector<std::optional<qo::ui::ThemePalettePreset>> shownPresets;
};

// A device that offers blocks of 256, 512 and 1024 samples and starts with the given one. Without
// the second argument it has no inputs.
qo::test::FakeDeviceDescription deviceWithBuffer (int bufferSize, int inputs = 0)
{
    auto device = outputDevice ("Speakers", 2, inputs);
    device.bufferSizes = {256, 512, 1024};
    device.defaultBufferSize = bufferSize;
    return device;
}
} // namespace desktop_player_component_setting_changes_test

using namespace desktop_player_component_setting_changes_test;

TEST_F (SettingChangesFixture, ABooleanSettingAppliesOnceAndUndoAndRedoApplyTheValuesBeforeAndAfter)
{
    open();
    watchSettingViews();
    ASSERT_EQ (topLeftPad(), 0);

    controller().getSettingChanges().recordInvertPadsChange (true);
    EXPECT_EQ (shownInvertPads, (std::vector<bool>{true})) << "applied once; the step's first perform does nothing";
    EXPECT_TRUE (settings().getBoolValue ("desktop.ui.invertPads"));
    EXPECT_EQ (topLeftPad(), 12);
    EXPECT_EQ (stepsTopLeftPad(), 12);
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Enable invert pads"}));

    controller().getSettingChanges().recordInvertPadsChange (true);
    EXPECT_EQ (steps().size(), 1u) << "an equal value records nothing";

    ASSERT_TRUE (controller().getUndoSteps().undo());
    ASSERT_TRUE (controller().getUndoSteps().redo());
    // The undo added false and the redo added true, one entry for each replay.
    EXPECT_EQ (shownInvertPads, (std::vector<bool>{true, false, true}));
    EXPECT_EQ (topLeftPad(), 12);

    // Two toggles are two steps; undoing both restores the first value.
    controller().getSettingChanges().recordInvertPadsChange (false);
    // The redo brought the first step back, so the new toggle is added after it.
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Enable invert pads", "Disable invert pads"}));
    ASSERT_TRUE (controller().getUndoSteps().undo());
    ASSERT_TRUE (controller().getUndoSteps().undo());
    // The fallback is true, so this passes only if false was really written; a missing key would
    // fail.
    EXPECT_FALSE (settings().getBoolValue ("desktop.ui.invertPads", true));
    EXPECT_EQ (topLeftPad(), 0);
    EXPECT_EQ (stepsTopLeftPad(), 0);

    // A detached window's pads pages follow the setting as well.
    controller().getSettingChanges().recordInvertPadsChange (true);
    // Detached while inversion is already on, so the new window has to start with the setting; the
    // change further down checks that it also follows while open.
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    ASSERT_NE (controller().getWorkspaceWindow().getDetachedWorkspaceWindow(), nullptr);
    auto* detachedPads = dynamic_cast<DesktopPadsPage*> (
        controller().getWorkspaceWindow().getDetachedWorkspaceWindow()->getContent().getBottomHost().getPage (
            Page::pads));
    ASSERT_NE (detachedPads, nullptr);
    EXPECT_EQ (detachedPads->getPads().getPadGrid().padIndexForCell (0), 12);
    controller().getSettingChanges().recordInvertPadsChange (false);
    EXPECT_EQ (detachedPads->getPads().getPadGrid().padIndexForCell (0), 0);
}

TEST_F (SettingChangesFixture, EachWaveformDetailSwitchIsItsOwnSettingAndReachesTheTimeline)
{
    using Record = void (DesktopSettingChanges::*) (bool);
    using Read = bool (DesktopSettingChanges::*)() const;
    // One row for each switch: how to record it, how to read it, its key in the file, its default,
    // and the name of the step that moves it away from that default.
    struct Case
    {
        Record record;
        Read read;
        const char* key;
        bool defaultValue;
        const char* stepName;
    };
    // The first switch is on by default and the others are off, hence one "Disable" name and two
    // "Enable" names.
    const Case cases[] = {
        {&DesktopSettingChanges::recordTimelineWaveformLodOnMovementChange,
         &DesktopSettingChanges::isTimelineWaveformLodOnMovement, "desktop.timeline.waveformLodOnMovement", true,
         "Disable waveform LOD on timeline movement"},
        {&DesktopSettingChanges::recordTimelineWaveformLodOnAudioClipEditChange,
         &DesktopSettingChanges::isTimelineWaveformLodOnAudioClipEdit, "desktop.timeline.waveformLodOnAudioClipEdit",
         false, "Enable waveform LOD while editing timeline audio clips"},
        {&DesktopSettingChanges::recordTimelineWaveformLodOnPlayChange,
         &DesktopSettingChanges::isTimelineWaveformLodOnPlay, "desktop.timeline.waveformLodOnPlay", false,
         "Enable waveform LOD during song playback"},
    };
    open();
    auto& c = controller();
    // With no SONG page in its slot the switches reach the timeline's stand-in (the page's own
    // track area takes them in DesktopPlayerComponentTimelineTest).
    c.setChromeComponent (DesktopPlayerComponent::Impl::ChromeSlot::timelineWorkspace, nullptr);
    auto& timeline = c.getSettingChanges().getTimelineSettingsStandIn();
    // A default-constructed value is the reference for the state before a change and after its
    // undo.
    const TimelineWaveformLodSwitches defaults;
    ASSERT_EQ (timeline.getWaveformLodSwitches(), defaults);

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.key);
        // Taken anew in each round, because the refresh count keeps growing from one switch to the
        // next.
        const auto pushes = timeline.getWaveformLodRefreshCount();
        ASSERT_EQ ((c.getSettingChanges().*test.read)(), test.defaultValue);

        (c.getSettingChanges().*test.record) (test.defaultValue);
        EXPECT_EQ (timeline.getWaveformLodRefreshCount(), pushes) << "the stored value again: nothing";

        (c.getSettingChanges().*test.record) (! test.defaultValue);
        EXPECT_EQ (steps().back(), test.stepName);
        EXPECT_EQ ((c.getSettingChanges().*test.read)(), ! test.defaultValue);
        // The default is the fallback here, so a key that was never written would read as the
        // default and fail.
        EXPECT_EQ (settings().getBoolValue (test.key, test.defaultValue), ! test.defaultValue);
        EXPECT_NE (timeline.getWaveformLodSwitches(), defaults);

        // Also prepares the next round: with this switch back at its default, the comparison with
        // the defaults is again about a single switch.
        ASSERT_TRUE (c.getUndoSteps().undo());
        EXPECT_EQ ((c.getSettingChanges().*test.read)(), test.defaultValue);
        EXPECT_EQ (timeline.getWaveformLodSwitches(), defaults) << "only this switch changed, and it is back";
    }
}

TEST_F (SettingChangesFixture, ADeviceBlockSizeIsOneStepWithTheSizeTheDeviceTook)
{
    open ({deviceWithBuffer (512)});
    watchSettingViews();
    // Pretends the settings window is open, so the refresh on undo has something to reach.
    modalShowing = true;
    auto& c = controller();

    // An empty text means success, even when nothing had to change.
    EXPECT_EQ (c.getSettingChanges().recordAudioBlockSizeChange (512), "");
    EXPECT_TRUE (steps().empty()) << "choosing the current size again gives no step";

    // 300 is not offered: the device takes the nearest size.
    EXPECT_EQ (c.getSettingChanges().recordAudioBlockSizeChange (300), "");
    // From 300, 256 is 44 samples away and 512 is 212 away. The step is named after the size
    // taken, not the size asked for.
    EXPECT_EQ (deviceManager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change BLOCK SIZE to 256 SAMPLES"}));
    EXPECT_EQ (deviceSectionRefreshes, 0) << "the page that asked refreshes itself";

    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_EQ (deviceManager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
    EXPECT_EQ (deviceSectionRefreshes, 1) << "an undo refreshes the showing device section";
    ASSERT_TRUE (c.getUndoSteps().redo());
    EXPECT_EQ (deviceManager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
}

TEST_F (SettingChangesFixture, AutomaticProcessBlockSizeIsNamedWithTheEffectiveSize)
{
    open ({deviceWithBuffer (1024)});
    auto& c = controller();

    EXPECT_EQ (c.getSettingChanges().recordAudioProcessBlockSizeChange (512), "");
    EXPECT_EQ (c.getEngine().getRenderAheadBlockSize(), 512);
    EXPECT_EQ (c.getSettingChanges().recordAudioProcessBlockSizeChange (0), "");
    // Automatic follows the block size of the device, which this test set to 1024.
    EXPECT_EQ (c.getEngine().getRenderAheadBlockSize(), 1024);
    EXPECT_EQ (c.getSettingChanges().recordAudioProcessBlockSizeChange (-5), "") << "0 or less is automatic: no change";
    // Three calls leave two steps: -5 means the same as the 0 already in force. The automatic step
    // names the size it resulted in.
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change PROCESS BLOCK SIZE to 512 SAMPLES",
                                                   "Change PROCESS BLOCK SIZE to AUTO (1024 SAMPLES)"}));

    ASSERT_TRUE (c.getUndoSteps().undo());
    // The setting and the engine both return to 512, the value before the automatic step.
    EXPECT_EQ (settings().getIntValue ("audio.processBlockSize"), 512);
    EXPECT_EQ (c.getEngine().getRenderAheadBlockSize(), 512);
}

TEST_F (SettingChangesFixture, InputChannelsAreOneStepAndTheCurrentChoiceGivesNone)
{
    open ({deviceWithBuffer (512, 4)});
    auto& c = controller();
    // The starting source, so choosing it below is not a change.
    ASSERT_EQ (c.getSettingChanges().trackInputSourceIdForCurrentInput(), "device:0");

    EXPECT_EQ (c.getSettingChanges().recordAudioInputChannelChange ("device:0"), "");
    EXPECT_TRUE (steps().empty());

    EXPECT_EQ (c.getSettingChanges().recordAudioInputChannelChange ("device-mono:2"), "");
    EXPECT_EQ (c.getSettingChanges().trackInputSourceIdForCurrentInput(), "device-mono:2");
    // The expected name uses the label function itself, so this checks the wording around the
    // label. The next check covers the number: the id counts channels from 0 and the label from 1,
    // so "device-mono:2" reads as 3.
    EXPECT_EQ (steps(),
               (std::vector<juce::String>{"Change INPUT CHANNELS to " +
                                          c.getSettingChanges().inputChannelLabelForSource ("device-mono:2")}));
    EXPECT_TRUE (steps().back().contains ("3")) << steps().back();

    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_EQ (c.getSettingChanges().trackInputSourceIdForCurrentInput(), "device:0");
}

TEST_F (SettingChangesFixture, ARefusedDeviceValueReturnsTheCoordinatorsTextAndRecordsNoStep)
{
    open ({deviceWithBuffer (512, 0)});
    auto& c = controller();

    // The two refusals have different texts: one for a device without inputs, one for a source
    // that cannot be used. The caller gets the text, and the undo history stays empty.
    EXPECT_EQ (c.getSettingChanges().recordAudioInputChannelChange ("device:2"), "NO INPUT CHANNELS");
    EXPECT_EQ (c.getSettingChanges().recordAudioInputChannelChange ("system:audio"), "INPUT CHANNEL UNAVAILABLE");
    EXPECT_TRUE (steps().empty());

    // The only device goes: no size can be taken any more.
    deviceManager->type (0).unplug ("Speakers");
    // Sent synchronously, so that listeners have handled the loss of the device before the next
    // request is made.
    deviceManager->sendSynchronousChangeMessage();
    const auto error = c.getSettingChanges().recordAudioBlockSizeChange (256);
    EXPECT_EQ (error, "BLOCK SIZE UNAVAILABLE");
    EXPECT_TRUE (steps().empty());
}

TEST_F (SettingChangesFixture, TheImportFormatIsNormalisedStoredAndHandedToTheSession)
{
    open();
    watchSettingViews();
    auto& c = controller();
    ASSERT_EQ (c.getSettingChanges().getAudioImportOptions().targetSampleRate, 44100.0);
    ASSERT_EQ (c.getSettingChanges().getAudioImportOptions().bitDepth, 2);
    EXPECT_EQ (c.getSession().getAudioImportOptions().targetSampleRate, 44100.0)
        << "the session imports in the loaded format";

    // The rate is normalised before it is stored: 47999.5 becomes 48000 in the session and in the
    // file.
    c.getSettingChanges().recordAudioImportSettingsChange ({47999.5, 2});
    EXPECT_EQ (c.getSession().getAudioImportOptions().targetSampleRate, 48000.0);
    EXPECT_EQ (settings().getValue (audioImportSettingKeys::sampleRate), "48000");
    // The file holds a readable form of the depth value: 2 is written as 24, and 3, further down,
    // as 32f.
    EXPECT_EQ (settings().getValue (audioImportSettingKeys::bitRate), "24");
    // Equal to the normalised value already in force, so the call adds no step, although the
    // number first passed was 47999.5.
    c.getSettingChanges().recordAudioImportSettingsChange ({48000.0, 2});
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change SAMPLE RATE to 48000 HZ for audio import"}));

    c.getSettingChanges().recordAudioImportSettingsChange ({48000.0, 3});
    c.getSettingChanges().recordAudioImportSettingsChange ({44100.0, 1});
    // A step names the one part that changed. The last call changes both the rate (48000 to 44100)
    // and the depth (3 to 1), so its step names the whole format.
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change SAMPLE RATE to 48000 HZ for audio import",
                                                   "Change BIT RATE to 32 BIT FLOAT for audio import",
                                                   "Change audio import format to 44100 HZ / 16 BIT"}));

    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_EQ (c.getSession().getAudioImportOptions().bitDepth, 3);
    EXPECT_EQ (settings().getValue (audioImportSettingKeys::bitRate), "32f");
    // Four entries for four applied values: 48000 from the first change, 48000 again with the new
    // depth, 44100, and 48000 from the undo. The repeated call added none.
    EXPECT_EQ (shownImportRates, (std::vector<double>{48000.0, 48000.0, 44100.0, 48000.0}));
}

TEST_F (SettingChangesFixture, AStoredImportFormatIsLoadedAtStart)
{
    // Written before open(), since the format is read when the controller starts. The depth uses a
    // longer spelling than the "32f" that saving produces, and both mean depth 3.
    settings().setValue (audioImportSettingKeys::sampleRate, 48000);
    settings().setValue (audioImportSettingKeys::bitRate, "32 bit-float");
    open();

    EXPECT_EQ (controller().getSettingChanges().getAudioImportOptions().targetSampleRate, 48000.0);
    EXPECT_EQ (controller().getSession().getAudioImportOptions().bitDepth, 3);
}

TEST_F (SettingChangesFixture, TheStemServiceKeyIsOneStepInThePrivateSettingsFile)
{
    open();
    auto& c = controller();

    ASSERT_NE (c.getStemServiceKeyFlow(), nullptr);
    // White space around the key is removed before it is stored, so the second call passes an
    // equal key and adds no step.
    c.getStemServiceKeyFlow()->recordKeyChange (" secret-key\n");
    c.getStemServiceKeyFlow()->recordKeyChange ("secret-key");
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change LALAL.AI API key"}));
    EXPECT_EQ (c.getSettingChanges().getAiStemsLicenseKey(), "secret-key");

    // Mode 0600 lets only the owner read and write the file, which matters because it now holds
    // the key.
    EXPECT_EQ (qo::test::permissionBits (settings().getFile()), 0600);

    ASSERT_TRUE (c.getUndoSteps().undo());
    // There was no key before the step, so undo leads back to an empty one.
    EXPECT_EQ (c.getSettingChanges().getAiStemsLicenseKey(), "");
}

TEST_F (SettingChangesFixture, APalettePresetIsOneStepThroughTheTheme)
{
    open();
    watchSettingViews();
    auto& theme = controller().getTheme();

    ASSERT_TRUE (theme.choosePreset (qo::ui::ThemePalettePreset::light));
    // The theme is asked directly, not the setting changes, and the choice still arrives in the
    // undo history.
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change UI palette to LIGHT"}));
    EXPECT_EQ (controller().getSettingChanges().getMatchedPalettePreset(), qo::ui::ThemePalettePreset::light);
    EXPECT_EQ (settings().getIntValue (qo::ui::themePaletteVersionKey), 1);

    ASSERT_TRUE (controller().getUndoSteps().undo());
    // The default palette and the dark preset are the same palette, so after the undo the preset
    // lookup answers dark.
    EXPECT_TRUE (theme.getPalette() == qo::ui::ThemePalette());
    EXPECT_EQ (controller().getSettingChanges().getMatchedPalettePreset(), qo::ui::ThemePalettePreset::dark);
    EXPECT_EQ (shownPresets.back(), qo::ui::ThemePalettePreset::dark);

    ASSERT_TRUE (controller().getUndoSteps().redo());
    EXPECT_TRUE (theme.getPalette() == qo::ui::ThemePalette::fromPreset (qo::ui::ThemePalettePreset::light));
}

TEST_F (SettingChangesFixture, MetronomeChangesAreStepsThatReachTheEngineAndTheFile)
{
    open();
    auto& c = controller();
    // The values before are kept because recording takes both sides of the change; it does not
    // look up the old ones itself.
    const auto before = c.getSettingChanges().getMetronomeSettings();
    auto after = before;
    after.division = 8;
    after.countIn = 8;
    after.barAccent = 0.5f;

    // The metronome window applies while the user changes it, then records.
    c.getSettingChanges().applyMetronomeSettings (after, false, false);
    // An empty name gives the general step name.
    c.getSettingChanges().recordMetronomeSettingsChange (before, after, {});
    // Both sides are equal, so nothing is recorded and the name "Nothing" must not appear among
    // the steps.
    c.getSettingChanges().recordMetronomeSettingsChange (after, after, "Nothing");
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change METRONOME settings"}));
    EXPECT_EQ (c.getEngine().getCountInBeats(), 8);

    ASSERT_TRUE (c.getUndoSteps().undo());
    // Undo restores the copy taken at the start, whose values differ from the three set above:
    // division 4, accent 1.0 and a count-in of 4 beats.
    EXPECT_EQ (c.getEngine().getMetronomeSettings().division, 4);
    EXPECT_EQ (c.getEngine().getMetronomeSettings().barAccent, 1.0f);
    EXPECT_EQ (c.getEngine().getCountInBeats(), 4);
    // The file stores these choices as text: a count-in of 4 as "4 BEATS" and, after the redo, a
    // division of 8 as "1/8".
    EXPECT_EQ (settings().getValue (metronomeSettingKeys::countIn), "4 BEATS");

    ASSERT_TRUE (c.getUndoSteps().redo());
    EXPECT_EQ (c.getEngine().getMetronomeSettings().division, 8);
    EXPECT_EQ (settings().getValue (metronomeSettingKeys::division), "1/8");
}

TEST_F (SettingChangesFixture, AnAudioTracksInputIsOneStepNamedAfterTheInputAndTheTrack)
{
    // A platform without a capture of its own playback: system audio is listed, not recordable.
    makeSystemAudioCapture = [] { return std::make_unique<qo::audio::UnsupportedSystemAudioCapture>(); };
    open ({deviceWithBuffer (512, 4)});
    auto& c = controller();
    // Filled in by the calls that add the tracks; the checks below use these ids to tell the
    // tracks apart.
    std::uint64_t audioTrack = 0;
    std::uint64_t instrumentTrack = 0;
    ASSERT_TRUE (
        c.getSession().appendAudioTrack (c.getEngine(), audioTrack, qo::domain::AudioTrackChannelMode::stereo));
    ASSERT_TRUE (c.getSession().addInstrumentTrack (c.getEngine(), instrumentTrack));
    // Starts from an empty history, so the steps checked below can come only from input changes.
    c.getUndoHistory().clearHistory();
    ASSERT_EQ (c.getSettingChanges().getAudioTrackInputSource (audioTrack), "device:0");

    // Choosing the current source succeeds without a step, so true does not mean that something
    // changed.
    EXPECT_TRUE (c.getSettingChanges().setAudioTrackInputSourceWithUndo (audioTrack, "device:0"))
        << "the current source";
    EXPECT_FALSE (c.getSettingChanges().setAudioTrackInputSourceWithUndo (audioTrack, "system:audio"))
        << "not recordable here";
    // Refused, as the device has four inputs. The next two calls fail because of the track: one is
    // an instrument track, the other id belongs to no track.
    EXPECT_FALSE (c.getSettingChanges().setAudioTrackInputSourceWithUndo (audioTrack, "device:99"));
    EXPECT_FALSE (c.getSettingChanges().setAudioTrackInputSourceWithUndo (instrumentTrack, "device:2"));
    EXPECT_FALSE (c.getSettingChanges().setAudioTrackInputSourceWithUndo (audioTrack + 100, "device:2"));
    EXPECT_TRUE (steps().empty());

    // Channel 3 counted from 0 is shown as 4, and the M marks a mono source, which gives "DEVICE
    // 4M" in the step name.
    ASSERT_TRUE (c.getSettingChanges().setAudioTrackInputSourceWithUndo (audioTrack, "device-mono:3"));
    EXPECT_EQ (c.getSettingChanges().getAudioTrackInputSource (audioTrack), "device-mono:3");
    const auto* track = c.getSession().findAudioTrack (audioTrack);
    const auto trackName = juce::String (track->name()).toUpperCase();
    // The track's name appears in capitals; a track without one is named by its id, so id 7 would
    // read "AUDIO TRACK 7".
    EXPECT_EQ (steps(), (std::vector<juce::String>{
                            "Change input to DEVICE 4M for " +
                            (trackName.isNotEmpty() ? trackName : "AUDIO TRACK " + juce::String (audioTrack))}));

    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_EQ (c.getSettingChanges().getAudioTrackInputSource (audioTrack), "device:0");
    ASSERT_TRUE (c.getUndoSteps().redo());
    EXPECT_EQ (c.getSettingChanges().getAudioTrackInputSource (audioTrack), "device-mono:3");
}
