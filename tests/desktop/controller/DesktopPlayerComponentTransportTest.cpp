/*
 * Works the transport footer and the space bar of a real controller and checks what reaches the
 * engine, the session and the song's views. The fixture plays the audio device itself: nothing is
 * rendered until a test calls render(), and the tests do so before they read whether the engine is
 * playing. A pad hit is sent through the workspace's callbacks and followed into the pattern and
 * the project's saved state.
 */
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"
#include "ui/pads/PadRequests.h"

using namespace qo::desktop;
using State = qo::runtime::ProjectSession::TransportState;

namespace desktop_player_component_transport_test
{
/** The controller with its engine on a fake device whose blocks the test renders. */
struct ControllerTransport : test::ControllerFixture
{
    // The controller is opened first, because the engine that gets the device comes with it.
    ControllerTransport()
    {
        open();
        engine().audioDeviceAboutToStart (&device);
    }

    // This body runs before the members and the base class are destroyed, so the engine lets go of
    // the device while both still exist.
    ~ControllerTransport() override { engine().audioDeviceStopped(); }

    void render (int samples = 0) { qo::test::runDeviceCallback (engine(), nullptr, buffers, samples); }

    qo::test::FakeAudioDevice device{48000.0, 1024, 2};
    // Two channels of 1,024 frames, the same as the device above.
    qo::test::CallbackBuffers buffers{2, 1024};
};
} // namespace desktop_player_component_transport_test

using namespace desktop_player_component_transport_test;

TEST_F (ControllerTransport, TheFooterFillsTheTransportRowAndDrivesTheControllersTransport)
{
    auto& footer = controller().getTransportFooter();
    const auto layout = computeDesktopPlayerLayout (controller().getLocalBounds(), 0.5f, false, false);
    EXPECT_EQ (footer.getBounds(), layout.window.transportArea);
    EXPECT_TRUE (footer.isVisible());

    // Sets the target explicitly, so that the space bar plays the pattern whatever the session
    // began with.
    ASSERT_TRUE (session().setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    EXPECT_TRUE (controller().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    render();
    EXPECT_TRUE (engine().isPlaying()) << "the space bar is the controller's PLAY";
    EXPECT_TRUE (footer.getPlayButton().isActive());

    // The stop comes from the footer and the start came from the keyboard, so both ways have to
    // lead to the same transport.
    qo::test::click (footer.getStopButton());
    render();
    EXPECT_FALSE (engine().isPlaying());
    EXPECT_TRUE (footer.getStopButton().isActive());
}

TEST_F (ControllerTransport, RecPlayAPadHitAndStopLeaveTheHitInThePattern)
{
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 1);
    const auto file = qo::test::writePadSampleWav ("hit.wav", 1, 4800, 48000.0, qo::test::loudConstant());
    ASSERT_TRUE (session().loadAudioFileIntoPad (pad, file, &engine(), "HIT", false).ok);
    ASSERT_TRUE (session().setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    auto& footer = controller().getTransportFooter();
    // Recording starts at once only without the metronome's count-in (four beats unless set).
    auto noCountIn = controller().getSettingChanges().getMetronomeSettings();
    // Only the count-in is changed; the other metronome settings go back as they were read. With a
    // count-in, the recording state asserted after the first render would come later.
    noCountIn.countIn = 0;
    controller().getSettingChanges().applyMetronomeSettings (noCountIn, false, false);

    // Record is pressed before Play, so the start goes into recording.
    qo::test::click (footer.getRecordButton());
    qo::test::click (footer.getPlayButton());
    render();
    ASSERT_EQ (session().getTransportState(), State::recording);
    ASSERT_TRUE (engine().isPlaying());

    qo::ui::PadAuditionRequest hit;
    hit.padTrackId = pad;
    hit.velocity = 110;
    controller().makeWorkspaceHostCallbacks().onPadAuditionRequest (hit);
    // The hit is followed by a rendered block before the stop, so the engine has run with it while
    // still recording.
    render (1024);
    qo::test::click (footer.getStopButton());

    // Adds up the events of all patterns, so the test does not depend on which pattern took the
    // hit, and a hit recorded twice fails as well.
    std::size_t events = 0;
    for (const auto& pattern : engine().getPatternEngine().patterns())
        events += pattern.eventCount();
    EXPECT_EQ (events, 1u);
    EXPECT_EQ (session().getTransportState(), State::stopped);
    // This is a plain text search, so it also relies on the space after the colon in the saved
    // JSON.
    EXPECT_NE (session().getProject().sequencerStateJson().find ("\"velocity\": 110"), std::string::npos)
        << "the hit reached the project's sequencer state";
}

TEST_F (ControllerTransport, LoopOnTheFooterRepaintsTheSongsViews)
{
    auto song = std::make_unique<juce::Component>();
    // The reference is taken before the move, since `song` is null afterwards; the controller then
    // owns the component.
    auto& views = *song;
    controller().setChromeComponent (DesktopPlayerComponent::Impl::ChromeSlot::timelineWorkspace, std::move (song));
    views.setBounds (0, 0, 400, 200);
    auto& repaints = qo::test::RepaintRecorder::installOn (views);

    qo::test::click (controller().getTransportFooter().getLoopButton());
    EXPECT_TRUE (engine().isSongLoopEnabled());
    EXPECT_FALSE (repaints.areas.empty()) << "the ruler would show the loop only when something else repaints it";

    // Cleared so that the last check sees only the repaint made by switching the loop off.
    repaints.areas.clear();
    qo::test::click (controller().getTransportFooter().getLoopButton());
    EXPECT_FALSE (engine().isSongLoopEnabled());
    EXPECT_FALSE (repaints.areas.empty());
}
