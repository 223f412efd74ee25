/*
 * Checks the transport footer against a real session. A press goes first to the handler set for
 * its button; without a handler, or when the handler returns false, the footer drives the session
 * itself, and the buttons show the state the session ends up in. Stop presses are also timed by a
 * replaceable clock, and two close together raise a hard stop, which the fixture counts as a
 * session listener. The loop button and the mode menu do nothing until an engine and an overlay
 * are handed in.
 */
#include "desktop/chrome/DesktopTransportFooter.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopTransportFooter;
using State = qo::runtime::ProjectSession::TransportState;

namespace desktop_transport_footer_test
{
struct Footer : ::testing::Test, qo::runtime::ProjectSessionListener
{
    Footer()
    {
        footer.setBounds (0, 0, 500, 40);
        // The clock stands still unless a test moves it, so two stop presses through this footer
        // would count as 0 ms apart.
        footer.nowMilliseconds = [this] { return now; };
        session.addListener (this);
    }

    // The session is a member and is destroyed only after this body, so it can still be called
    // here. Removing the listener keeps it from holding a pointer to a fixture that is going away.
    ~Footer() override { session.removeListener (this); }

    void transportHardStopped (qo::runtime::ProjectSession&) override { ++hardStops; }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    // Built from the theme and the session, so it has to be declared after both.
    DesktopTransportFooter footer{theme, session};
    double now = 5000.0;
    int hardStops = 0;
};
} // namespace desktop_transport_footer_test

using namespace desktop_transport_footer_test;

TEST_F (Footer, WithoutHandlersTheButtonsDriveTheSessionAndShowItsState)
{
    EXPECT_TRUE (footer.getStopButton().isActive());

    // REC on a stopped session only arms it. PLAY then turns the armed state into recording,
    // during which both buttons are lit.
    qo::test::click (footer.getRecordButton());
    EXPECT_EQ (session.getTransportState(), State::recordArmed);
    EXPECT_TRUE (footer.getRecordButton().isActive());
    EXPECT_FALSE (footer.getStopButton().isActive());

    qo::test::click (footer.getPlayButton());
    EXPECT_EQ (session.getTransportState(), State::recording);
    EXPECT_TRUE (footer.getPlayButton().isActive());
    EXPECT_TRUE (footer.getRecordButton().isActive());

    qo::test::click (footer.getRecordButton());
    EXPECT_EQ (session.getTransportState(), State::playing) << "recording pressed REC continues playing";

    qo::test::click (footer.getStopButton());
    EXPECT_EQ (session.getTransportState(), State::stopped);
    EXPECT_EQ (footer.getPlayButton().getBounds(), juce::Rectangle<int> (102, 6, 94, 28));
}

TEST_F (Footer, HandlersThatTakeThePressKeepTheSessionOutOfIt)
{
    int stops = 0, plays = 0, records = 0;
    // Each handler counts its press and returns true, which tells the footer that the press is
    // taken. The session therefore stays stopped through all three clicks.
    footer.setTransportCallbacks ([&] { return ++stops > 0; }, [&] { return ++plays > 0; },
                                  [&] { return ++records > 0; });

    qo::test::click (footer.getPlayButton());
    qo::test::click (footer.getRecordButton());
    qo::test::click (footer.getStopButton());
    EXPECT_EQ (session.getTransportState(), State::stopped);
    EXPECT_EQ (plays + records + stops, 3);

    // All three handlers are replaced together: the play handler now declines, and the other two
    // are empty.
    footer.setTransportCallbacks ({}, [&] { return false; }, {});
    qo::test::click (footer.getPlayButton());
    EXPECT_EQ (session.getTransportState(), State::playing) << "a declining handler leaves it to the footer";
}

TEST_F (Footer, TwoStopsWithin650MillisecondsHardStopAndTheNextPressCountsAsAFirst)
{
    struct Case
    {
        std::vector<double> pressTimes;
        int hardStops;
    };

    // A gap of 400 ms makes a pair and 700 ms does not. With presses at 0, 100 and 200 the second
    // completes a pair and the third starts afresh, giving 1; a fourth at 300 pairs with the
    // third, giving 2.
    const Case cases[] = {
        {{0.0, 400.0}, 1},
        {{0.0, 700.0}, 0},
        {{0.0, 100.0, 200.0}, 1},
        {{0.0, 100.0, 200.0, 300.0}, 2},
    };

    for (const auto& c : cases)
    {
        // A new footer for each case keeps the last press of one case from pairing with the first
        // of the next. The session is shared, so the fixture still hears the hard stops.
        DesktopTransportFooter fresh (theme, session);
        double clock = 0.0;
        fresh.nowMilliseconds = [&clock] { return clock; };
        int handlerCalls = 0;
        fresh.setTransportCallbacks ([&] { return ++handlerCalls > 0; }, {}, {});
        hardStops = 0;

        for (const auto t : c.pressTimes)
        {
            // The first press reads 10000 ms, far more than 650 ms from zero, so it could not pair
            // with a last press time that starts at zero.
            clock = 10000.0 + t;
            fresh.pressStop();
        }

        EXPECT_EQ (hardStops, c.hardStops) << c.pressTimes.size() << " presses, last at " << c.pressTimes.back();
        EXPECT_EQ (handlerCalls, static_cast<int> (c.pressTimes.size())) << "every press reaches the handler";
    }
}

TEST_F (Footer, LoopNeedsTheEngineAndTellsItsOwner)
{
    int loopChanges = 0;
    footer.setLoopChangedCallback ([&] { ++loopChanges; });

    // Without an engine there is no loop state to change, so the button stays unlit and the owner
    // is not called.
    qo::test::click (footer.getLoopButton());
    EXPECT_FALSE (footer.getLoopButton().isActive());
    EXPECT_EQ (loopChanges, 0);

    footer.setEngine (&engine);
    // The starting value is read and not assumed, so the test holds whichever way the loop is set
    // at first.
    const auto before = engine.isSongLoopEnabled();
    qo::test::click (footer.getLoopButton());
    EXPECT_NE (engine.isSongLoopEnabled(), before);
    EXPECT_EQ (footer.getLoopButton().isActive(), engine.isSongLoopEnabled());
    EXPECT_EQ (loopChanges, 1);
}

TEST_F (Footer, SpaceIsPlayAndOtherKeysPassOn)
{
    EXPECT_TRUE (qo::test::pressKey (footer, juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (session.getTransportState(), State::playing);
    // A false result means the footer did not consume the key, so JUCE goes on to offer it to the
    // parent components.
    EXPECT_FALSE (qo::test::pressKey (footer, juce::KeyPress ('p')));
}

TEST_F (Footer, ThePlaybackModeMenuSetsTheTargetAndSequencePicksSequenceOne)
{
    qo::ui::DropdownMenuOverlay overlay (theme);
    juce::Component window;
    window.setBounds (0, 0, 800, 600);
    // Adding a child does not hand over ownership in JUCE. The window is destroyed before the
    // overlay and the fixture's footer, and lets go of both without deleting them.
    window.addAndMakeVisible (footer);
    window.addChildComponent (overlay);
    overlay.setBounds (window.getLocalBounds());
    // Placed at the bottom of the 600 px window, which leaves 540 px above it for the menu. The
    // overlay fills the window from its origin, so the list's bottom and the footer's y can be
    // compared directly.
    footer.setBounds (0, 540, 500, 40);
    auto& toggle = footer.getPlaybackModeToggle();

    qo::test::click (toggle.getModeButton());
    EXPECT_FALSE (overlay.isShowingMenu()) << "no menu without the overlay";

    toggle.setMenuOverlay (&overlay);
    qo::test::click (toggle.getModeButton());
    ASSERT_TRUE (overlay.isShowingMenu());
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay),
               (std::vector<std::string>{"1 PATTERN", "2 SEQUENCE", "3 SONG"}));
    EXPECT_EQ (overlay.getMainList().getWidth(), 132);
    EXPECT_LE (overlay.getMainList().getBottom(), footer.getY()) << "above the footer";

    // Items are counted from zero, so 2 is the third entry, SONG.
    qo::test::click (*overlay.getMainList().getItemButton (2));
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
    EXPECT_EQ (toggle.getModeButton().getButtonText(), "SONG");
    EXPECT_EQ (toggle.getModeButton().getTitle(), "Playback target SONG");

    // The target is changed on the session and not through the menu, and the button text still
    // follows. It shows the kind only, without the number 5.
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::sequence (5)));
    EXPECT_EQ (toggle.getModeButton().getButtonText(), "SEQUENCE");
    // Choosing the entry goes to sequence 1 even though sequence 5 was active.
    toggle.selectMode (qo::desktop::DesktopPlaybackModeToggleButton::sequenceItem);
    EXPECT_EQ (session.getActivePlaybackTarget().sequenceNumber(), std::optional<std::uint8_t> (1));

    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    // Read after the target has been set, so a difference later could only come from selectMode.
    const auto generation = session.getModelGeneration();
    toggle.selectMode (qo::desktop::DesktopPlaybackModeToggleButton::patternItem);
    EXPECT_EQ (session.getModelGeneration(), generation) << "the current kind changes nothing";
}
