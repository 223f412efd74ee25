/*
 * Arms song tracks and watches which device inputs the controller opens, routes and keeps open.
 * The fixture links the controller to callbacks that read the test's own `armed` and `recording`,
 * so a test changes those and then tells the audio devices to look again. The number of inputs is
 * counted from channel 0 up to the highest one an armed source reaches, limited by what the device
 * has. Time for the watchdog is the fixture's `now`, which moves when a test adds to it.
 */
#include "audio/devices/SystemAudioCapture.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include <gtest/gtest.h>

// The device inputs the song timeline's armed tracks need, through the real controller and
// coordinator on a fake device: the count, the opening and closing of exactly those inputs, the
// routing into the engine's mix state, and the watchdog and device changes that keep them open.

using namespace qo::desktop;
using namespace qo::desktop::test;
using qo::test::LogCapture;

namespace desktop_player_component_timeline_inputs_test
{
// Sixteen inputs let the highest stereo pair start at channel 14. The listed buffer sizes include
// the 128 that one test stores and expects to keep.
qo::test::FakeDeviceDescription interfaceWithInputs (int inputs = 16)
{
    auto device = qo::test::outputDevice ("Interface", 2, inputs);
    device.bufferSizes = {128, 256, 512};
    return device;
}

struct TimelineInputs : ControllerFixture
{
    /** The controller on an interface with `inputs` inputs, linked to a timeline whose armed
        tracks and recorder the test sets. */
    void openLinked (int inputs = 16)
    {
        open ({interfaceWithInputs (inputs)});
        // Starts from a complete link and replaces just the two callbacks below, so its other
        // functions, such as setTrackInputSource, keep working.
        link = controller().getSettingChanges().getTimelineSettingsStandIn().makeLink();
        // Captures the fixture and reads the set at call time, so a later change to `armed` needs
        // no new link. The controller is not told of the change, though; a test has to trigger the
        // update itself.
        link.armedTrackIds = [this] { return armed; };
        link.inputRecording = [this] { return recording; };
        controller().getSettingChanges().setTimelineSettingsLink (link);
    }

    /** A new audio track recording from `source`. */
    std::uint64_t addTrack (const juce::String& source)
    {
        // Needs `link` to be filled in first, since the source is set through it. The check is an
        // EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
        // value.
        std::uint64_t id = 0;
        EXPECT_TRUE (session().appendAudioTrack (engine(), id, qo::domain::AudioTrackChannelMode::stereo));
        link.setTrackInputSource (id, source);
        return id;
    }

    // Looked up on each call, as opening or closing inputs may replace the device object. A device
    // must be open, because the pointer is dereferenced unchecked.
    juce::AudioIODevice& device() { return *deviceManager->getCurrentAudioDevice(); }
    int openInputs() { return device().getActiveInputChannels().countNumberOfSetBits(); }
    // A count of devices made so far; if it is unchanged, no device was created in between.
    int devicesCreated() { return deviceManager->type (0).createdDevices; }

    // Searches by track id within the first `audioTrackCount` entries. If the track is missing,
    // the test is marked as failed and entry 0 is returned, simply because a reference has to be
    // returned.
    const qo::audio::EngineTrackMix& routed (std::uint64_t trackId)
    {
        const auto& mix = controller().getEngineSync().getMixStateSnapshot();

        for (int i = 0; i < mix.audioTrackCount; ++i)
            if (mix.audioTracks[static_cast<std::size_t> (i)].trackId == trackId)
                return mix.audioTracks[static_cast<std::size_t> (i)];

        ADD_FAILURE() << "no mix entry for track " << trackId;
        return mix.audioTracks[0];
    }

    DesktopTimelineSettingsLink link;
    std::set<std::uint64_t> armed;
    TimelineInputRecordingState recording;
};
} // namespace desktop_player_component_timeline_inputs_test

using namespace desktop_player_component_timeline_inputs_test;

TEST_F (TimelineInputs, TheInputsNeededFollowTheArmedTracksSources)
{
    openLinked();
    // `device:N` is a pair and needs N + 2 inputs, `device-mono:N` needs N + 1, and the largest
    // need counts. So `device:14` needs 16; `device:15` would need 17 and is held to the
    // interface's 16; mono 3 with pair 0 gives max(4, 2) = 4. System audio needs none. With both
    // recording flags set and nothing armed, the whole 16 are needed.
    const struct
    {
        std::vector<const char*> sources;
        TimelineInputRecordingState recording;
        int required;
    } cases[] = {
        {{"device:14"}, {}, 16},
        {{"device:15"}, {}, 16},
        {{"device-mono:3", "device:0"}, {}, 4},
        {{"device-mono:0"}, {}, 1},
        {{"system:audio"}, {}, 0},
        {{}, {}, 0},
        {{}, {true, true}, 16},
        {{"system:audio"}, {true, false}, 0},
    };

    for (const auto& c : cases)
    {
        // Tracks from earlier rows stay in the project; clearing the set disarms them, so they
        // must no longer count.
        armed.clear();

        for (const auto* source : c.sources)
            armed.insert (addTrack (source));

        recording = c.recording;
        EXPECT_EQ (controller().getAudioDevices().requiredTimelineInputChannelCount(), c.required)
            << (c.sources.empty() ? "none" : c.sources.front());
    }

    armed = {987654};
    EXPECT_EQ (controller().getAudioDevices().requiredTimelineInputChannelCount(), 0)
        << "an armed id the project lacks needs nothing";
}

TEST_F (TimelineInputs, ArmingOpensExactlyTheInputsNeededAndDisarmingClosesThemOnce)
{
    openLinked();
    ASSERT_EQ (openInputs(), 0);
    // The pair starts at channel 2 and uses 2 and 3, so four inputs are opened, counted from
    // channel 0.
    const auto track = addTrack ("device:2");

    armed = {track};
    controller().getAudioDevices().timelineArmingChanged();
    EXPECT_EQ (openInputs(), 4);
    EXPECT_EQ (controller().getDeviceCoordinator().getStatus().reason, "input-monitoring-on");

    armed.clear();
    controller().getAudioDevices().timelineArmingChanged();
    EXPECT_EQ (openInputs(), 0);
    EXPECT_EQ (controller().getDeviceCoordinator().getStatus().reason, "input-monitoring-off");

    // Taken after the inputs have closed. The extra update must return an empty error, create no
    // device and leave the whole status equal, the reason included.
    const auto created = devicesCreated();
    const auto status = controller().getDeviceCoordinator().getStatus();
    EXPECT_EQ (controller().getAudioDevices().updateTimelineHardwareInputs(), "");
    EXPECT_EQ (devicesCreated(), created) << "closed already: nothing is asked of the device";
    EXPECT_EQ (controller().getDeviceCoordinator().getStatus(), status);
}

TEST_F (TimelineInputs, OpeningInputsKeepsTheBlockSizeTheDeviceRunsAt)
{
    // Stored before opening, so the device already runs at 128 when the inputs are added. Adding
    // them must change neither the running size nor the stored setting.
    properties.getUserSettings()->setValue ("audio.bufferSize", 128);
    openLinked();
    ASSERT_EQ (device().getCurrentBufferSizeSamples(), 128);

    armed = {addTrack ("device:0"), addTrack ("device-mono:3")};
    controller().getAudioDevices().timelineArmingChanged();

    EXPECT_EQ (openInputs(), 4);
    EXPECT_EQ (device().getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (properties.getUserSettings()->getIntValue ("audio.bufferSize"), 128);
}

TEST_F (TimelineInputs, ArmedDeviceInputsAreRoutedAndEverythingElseKeepsTheBuildersValues)
{
    // Four tracks cover the combinations: an armed mono input, an armed pair, an armed source that
    // is not a device input, and a device input that is not armed. The first two get their
    // channel, width and enabled flag; the others are left alone.
    openLinked();
    const auto mono = addTrack ("device-mono:5");
    const auto pair = addTrack ("device:2");
    const auto system = addTrack ("system:audio");
    const auto unarmed = addTrack ("device:0");
    armed = {mono, pair, system};
    controller().getAudioDevices().timelineArmingChanged();

    EXPECT_EQ (routed (mono).inputFirstChannel, 5);
    EXPECT_EQ (routed (mono).inputChannelCount, 1);
    EXPECT_EQ (routed (mono).inputEnabled, 1);
    EXPECT_EQ (routed (pair).inputFirstChannel, 2);
    EXPECT_EQ (routed (pair).inputChannelCount, 2);
    EXPECT_EQ (routed (pair).inputEnabled, 1);

    // A default-constructed entry supplies the expected values, so the check follows the defaults
    // if they change.
    const qo::audio::EngineTrackMix built;

    for (const auto id : {system, unarmed})
    {
        EXPECT_EQ (routed (id).inputFirstChannel, built.inputFirstChannel);
        EXPECT_EQ (routed (id).inputChannelCount, built.inputChannelCount);
        EXPECT_EQ (routed (id).inputEnabled, built.inputEnabled);
    }
}

TEST_F (TimelineInputs, SystemAudioIsRecordableWithThePlatformsCapture)
{
    openLinked();
    const auto choices = controller().getAudioDevices().recordingInputSourceChoices();
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE (choices.empty());
    EXPECT_EQ (choices.back().sourceId, "system:audio");
    EXPECT_TRUE (choices.back().implemented);
    EXPECT_TRUE (controller().getSystemAudioCapture().getStatus().supported);

    // Begins on a device input, so switching to system audio is a real change of source.
    const auto track = addTrack ("device:0");
    EXPECT_TRUE (controller().getSettingChanges().setAudioTrackInputSourceWithUndo (track, "system:audio"));
    EXPECT_EQ (controller().getSettingChanges().getAudioTrackInputSource (track), "system:audio");
}

TEST_F (TimelineInputs, InputsThatCannotOpenAreLoggedAndReturned)
{
    // This device has no inputs, so the link is built here rather than by openLinked(), which
    // opens the interface.
    open ({qo::test::outputDevice ("Speakers")});
    link = controller().getSettingChanges().getTimelineSettingsStandIn().makeLink();
    link.armedTrackIds = [this] { return armed; };
    controller().getSettingChanges().setTimelineSettingsLink (link);
    armed = {addTrack ("device:0")};
    // Capturing starts after opening and arming, which leaves the update's own line as the whole
    // log. `device:0` is a pair, hence requiredInputs=2.
    LogCapture log ("QO Studio desktop audio: ");

    EXPECT_EQ (controller().getAudioDevices().updateTimelineHardwareInputs(), "NO INPUT DEVICE");
    EXPECT_EQ (log.lines(), juce::StringArray ("QO Studio desktop audio: enable timeline hardware input failed "
                                               "requiredInputs=2 error=NO INPUT DEVICE"));
}

TEST_F (TimelineInputs, StalledCallbacksWhileTracksAreArmedAreRecoveredWithTheirInputsOpenAgain)
{
    openLinked();
    armed = {addTrack ("device:0")};
    controller().getAudioDevices().timelineArmingChanged();
    ASSERT_EQ (openInputs(), 2);
    // With the transport stopped, the armed inputs are the reason for audio to be running.
    ASSERT_EQ (session().getTransportState(), qo::runtime::ProjectSession::TransportState::stopped);
    LogCapture log ("QO Studio desktop audio: ");
    auto& c = controller();
    // The coordinator's generation serves as the recovery counter: it must rise by exactly one
    // when the watchdog recovers.
    const auto recoveries = [&] { return c.getDeviceCoordinator().getStatus().generation; };
    const auto atStart = recoveries();

    // The fake device never calls back on its own: stopped, but with inputs needed, audio
    // should run.
    c.getAudioDevices().checkAudioDeviceWatchdog();
    EXPECT_EQ (recoveries(), atStart) << "one stalled check is tolerated";
    now += 2000.0;
    c.getAudioDevices().checkAudioDeviceWatchdog();
    EXPECT_EQ (recoveries(), atStart + 1) << "the second recovers";
    EXPECT_EQ (openInputs(), 2) << "the armed track's inputs are open again";
    EXPECT_EQ (log.countStartingWith ("QO Studio desktop audio: active reason=watchdog-recovered name=Interface "), 1)
        << log.lines().joinIntoString ("\n");

    // Still stalled: no second recovery within 5 s of the first ...
    now += 1000.0;
    c.getAudioDevices().checkAudioDeviceWatchdog();
    now += 1000.0;
    c.getAudioDevices().checkAudioDeviceWatchdog();
    EXPECT_EQ (recoveries(), atStart + 1);

    // ... unless callbacks flowed in between, which clears that wait.
    ASSERT_TRUE (deviceManager->type (0).liveDevice ("Interface")->renderBlocks (1));
    // Counted from the start, the checks fall at 5.0, 5.1 and 5.2 s. The first finds that a block
    // has flowed, the second is the one stall that is tolerated, and the third recovers, 3.2 s
    // after the recovery at 2.0 s.
    now += 1000.0;
    c.getAudioDevices().checkAudioDeviceWatchdog();
    now += 100.0;
    c.getAudioDevices().checkAudioDeviceWatchdog();
    now += 100.0;
    c.getAudioDevices().checkAudioDeviceWatchdog();
    EXPECT_EQ (recoveries(), atStart + 2) << "recovered 3.2 s after the first, the wait cleared by the flow";
}

TEST_F (TimelineInputs, ADeviceChangeWithTheOutputRunningReopensTheInputsWithoutAnotherDeviceChange)
{
    openLinked();
    const auto track = addTrack ("device:0");
    armed = {track};
    // Armed without the timeline's callback: the inputs are not open yet.
    ASSERT_EQ (openInputs(), 0);

    // The synchronous message runs its listeners before it returns, so the result can be checked
    // without pumping messages.
    deviceManager->sendSynchronousChangeMessage();
    EXPECT_EQ (openInputs(), 2) << "the change re-evaluates the inputs";

    // Exactly open now: a change message re-evaluates, finds nothing to do, resyncs once.
    const auto created = devicesCreated();
    const auto status = controller().getDeviceCoordinator().getStatus();
    // Baselines are taken once the inputs are open, so the second message is measured alone: no
    // new device, an equal status and one more publication to the engine.
    const auto before = publications();
    deviceManager->sendSynchronousChangeMessage();
    EXPECT_EQ (devicesCreated(), created);
    EXPECT_EQ (controller().getDeviceCoordinator().getStatus(), status) << "no change landed, no render-ahead restart";
    EXPECT_EQ (publications(), before + 1);
}
