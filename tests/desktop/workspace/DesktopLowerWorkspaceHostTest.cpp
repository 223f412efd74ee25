#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/workspace/LowerWorkspaceLayout.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopLowerWorkspaceHost;
using qo::desktop::DesktopWorkspaceHostCallbacks;
using qo::desktop::Page;

namespace desktop_lower_workspace_host_test
{
/** A page that writes down what its host tells it and keeps the host's forwarders. */
struct TestPage final : qo::desktop::DesktopWorkspacePage
{
    // Keeps the forwarders so that a test can call them as a page would, before and after the
    // controller's record is set.
    void connectToHost (const DesktopWorkspaceHostCallbacks& f) override { forwarders = f; }
    void setAuditionEngine (qo::audio::PadAuditionEngine* e) override { engine = e; }
    // Counts calls apart from storing the value, because a repeated call with the same tick would
    // leave the value unchanged and go unnoticed.
    void setAutomationPreviewTick (std::optional<std::int64_t> t) override
    {
        tick = t;
        ++tickChanges;
    }
    // Counted for the same reason: a second activation of an active page shows up just in the
    // number of calls.
    void setPageActive (bool a) override
    {
        active = a;
        ++activeChanges;
    }
    void refreshOnReshow() override { ++reshows; }

    DesktopWorkspaceHostCallbacks forwarders;
    qo::audio::PadAuditionEngine* engine = nullptr;
    std::optional<std::int64_t> tick;
    int tickChanges = 0;
    bool active = false;
    int activeChanges = 0;
    int reshows = 0;
};

// Gives each test a visible 1280 by 305 host without pages or strips. Tests install just what they
// need, so they can also check what happens when a page is absent.
struct HostFixture : ::testing::Test
{
    HostFixture()
    {
        host.setBounds (0, 0, 1280, 305);
        host.setVisible (true);
        host.onRefreshPadsMixerStrips = [this] { ++stripRefreshes; };
        host.onRefreshPadsMixerMeters = [this] { ++meterRefreshes; };
    }

    // The host takes ownership of the page, so the returned reference is good just while the host
    // keeps that page.
    TestPage& install (Page page)
    {
        auto component = std::make_unique<TestPage>();
        auto& result = *component;
        host.installPage (page, std::move (component));
        return result;
    }

    void installStrips()
    {
        // Bare components are enough, since the tests look at visibility and bounds and count
        // refreshes through the host's callbacks.
        host.installPadsMixerStrips (std::make_unique<juce::Component>(), std::make_unique<juce::Component>());
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    // Declared after the theme and the session it is built with, so that it is destroyed before
    // them.
    DesktopLowerWorkspaceHost host{theme, session};
    int stripRefreshes = 0;
    int meterRefreshes = 0;
};
} // namespace desktop_lower_workspace_host_test

using namespace desktop_lower_workspace_host_test;

TEST_F (HostFixture, MixerHidesThePadsPageAndItsStripsAndPadsBringsAllThreeBack)
{
    auto& pads = install (Page::pads);
    auto& mixer = install (Page::mixer);
    installStrips();

    // No showPage call has been made yet: PADS is the starting page and becomes visible and active
    // when it is installed.
    EXPECT_TRUE (pads.isVisible());
    EXPECT_TRUE (host.getGroupStrip()->isVisible());
    EXPECT_TRUE (host.getPadStrip()->isVisible());
    EXPECT_FALSE (mixer.isVisible());
    EXPECT_TRUE (pads.active);

    // The strips belong to PADS although they are separate components, so leaving the page must
    // hide them too; otherwise they would stay over the mixer.
    ASSERT_TRUE (host.showPage (Page::mixer));
    EXPECT_FALSE (pads.isVisible());
    EXPECT_FALSE (host.getGroupStrip()->isVisible());
    EXPECT_FALSE (host.getPadStrip()->isVisible());
    EXPECT_TRUE (mixer.isVisible());
    EXPECT_TRUE (mixer.active);
    EXPECT_FALSE (pads.active);

    ASSERT_TRUE (host.showPage (Page::pads));
    EXPECT_TRUE (pads.isVisible());
    EXPECT_TRUE (host.getGroupStrip()->isVisible());
    EXPECT_TRUE (host.getPadStrip()->isVisible());
    EXPECT_FALSE (mixer.isVisible());
}

TEST_F (HostFixture, AnUninstalledPageIsRefusedAndAnUnknownOneShowsTheNotImplementedCard)
{
    auto& pads = install (Page::pads);

    // A known page that was not installed is refused and changes nothing: the current page stays
    // and stays visible.
    EXPECT_FALSE (host.showPage (Page::steps));
    EXPECT_EQ (host.getCurrentPage(), Page::pads);
    EXPECT_TRUE (pads.isVisible());

    // The number 9 is no known page. The host accepts it and paints its card, so the PADS page has
    // to be hidden to leave the card in view.
    ASSERT_TRUE (host.showPage (static_cast<Page> (9)));
    EXPECT_FALSE (pads.isVisible());

    // The card is painted by the host itself and is not a page component, so the test looks at
    // pixels. The point (10, 10) lies outside the insets of 24 and 18, while (100, 60) lies on the
    // card. Alpha is set to full on both sides so that just the colours are compared.
    const auto image = host.createComponentSnapshot (host.getLocalBounds());
    const auto card = theme.getColour (qo::ui::ThemeColourRole::panelBackground);
    const auto background = theme.getColour (qo::ui::ThemeColourRole::appBackground);
    EXPECT_EQ (image.getPixelAt (10, 10).withAlpha (1.0f), background.withAlpha (1.0f));
    EXPECT_EQ (image.getPixelAt (100, 60).withAlpha (1.0f), card.withAlpha (1.0f))
        << "the card fills the bounds less 24 and 18";
}

TEST_F (HostFixture, ShowingTheShownPageAgainOnlyLetsItRefresh)
{
    install (Page::pads);
    auto& pool = install (Page::pool);
    ASSERT_TRUE (host.showPage (Page::pool));
    // Taken after the first showPage, which has already activated the page; just the effect of the
    // repeated call is measured.
    const auto activeChanges = pool.activeChanges;
    const auto refreshes = stripRefreshes;

    ASSERT_TRUE (host.showPage (Page::pool));

    // The repeated call reaches refreshOnReshow once. It must not switch the page off and on again
    // or refresh the strips, as neither has changed.
    EXPECT_EQ (pool.reshows, 1);
    EXPECT_EQ (pool.activeChanges, activeChanges);
    EXPECT_TRUE (pool.isVisible());
    EXPECT_EQ (stripRefreshes, refreshes);
}

TEST_F (HostFixture, TheMeterTimerNeedsAnEnginePadsAndAVisibleHost)
{
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    install (Page::pads);
    install (Page::mixer);

    // The timer needs three conditions at once. The test takes each away in turn and, for the page
    // and the visibility, puts it back, so the timer must be worked out again on every one of
    // these changes.
    EXPECT_FALSE (host.isMeterTimerRunning()) << "no engine";

    host.setAuditionEngine (&engine);
    EXPECT_TRUE (host.isMeterTimerRunning());

    host.showPage (Page::mixer);
    EXPECT_FALSE (host.isMeterTimerRunning()) << "not PADS";

    host.showPage (Page::pads);
    EXPECT_TRUE (host.isMeterTimerRunning());

    host.setVisible (false);
    EXPECT_FALSE (host.isMeterTimerRunning()) << "hidden";

    host.setVisible (true);
    EXPECT_TRUE (host.isMeterTimerRunning());

    host.setAuditionEngine (nullptr);
    EXPECT_FALSE (host.isMeterTimerRunning());
}

TEST_F (HostFixture, PagesLearnTheEngineAndWhetherTheyAreActive)
{
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    // Set before the page is installed, so installPage itself has to pass the engine on; a page
    // must not depend on the order of these two calls.
    host.setAuditionEngine (&engine);
    auto& mixer = install (Page::mixer);
    EXPECT_EQ (mixer.engine, &engine) << "a page installed later gets the engine too";

    host.showPage (Page::mixer);
    EXPECT_TRUE (mixer.active);

    // The page is still the current one, but a hidden host must mark it inactive.
    host.setVisible (false);
    EXPECT_FALSE (mixer.active) << "a hidden host has no active page";
}

TEST_F (HostFixture, ForwardersReachTheControllersRecordOnceItIsSetAndAnswerDefaultsBefore)
{
    auto& pads = install (Page::pads);

    // Before a record is set, the forwarders can already be called: those with a result answer
    // false or not ok, and beginProjectEdit does nothing. Pages therefore need no check of their
    // own.
    EXPECT_FALSE (pads.forwarders.setPadInstrumentPlugin ({}, {}));
    EXPECT_FALSE (pads.forwarders.replacePadSample ({}, {}, {}).ok);
    pads.forwarders.beginProjectEdit ("nothing to reach");

    juce::StringArray calls;
    // Leaves beginNamedSequencerEdit unset on purpose, which is what brings out the fallback
    // below.
    DesktopWorkspaceHostCallbacks record;
    record.beginProjectEdit = [&] (juce::String name) { calls.add ("begin " + name); };
    record.beginSequencerEdit = [&] { calls.add ("sequencer"); };
    record.setPadInstrumentPlugin = [&] (auto, auto) { return true; };
    record.focusAutomation = [&] (auto) { calls.add ("focus"); };
    // The page keeps the forwarders it got at installation, so they have to look up the record
    // when they are called. Copying the record's functions at installation would leave the page
    // with the empty ones.
    host.setHostCallbacks (record);

    pads.forwarders.beginProjectEdit ("Change PAN");
    // With no named version in the record, the plain beginSequencerEdit is called, and the name is
    // lost.
    pads.forwarders.beginNamedSequencerEdit ("Move step 01 to 02");
    // An empty request is dropped by the forwarder, so "focus" appears once in the list, from the
    // filled request further down.
    pads.forwarders.focusAutomation ({});
    qo::desktop::DesktopAutomationFocusRequest request;
    request.kind = 1;
    request.parameterId = "mix.pan";
    pads.forwarders.focusAutomation (request);

    EXPECT_TRUE (pads.forwarders.setPadInstrumentPlugin ({}, {}));
    EXPECT_EQ (calls, juce::StringArray ({"begin Change PAN", "sequencer", "focus"}))
        << "a named sequencer edit falls back to the plain one; an empty focus request goes nowhere";
}

TEST_F (HostFixture, StripsRefreshOnMixChangesButNotOnParameterChangesOrDuringAMixCommit)
{
    install (Page::pads);
    installStrips();
    // A copy of the group's mix; changes to it reach the session just through setGroupMix.
    auto mix = session.findGroup (1)->mix();

    // Set to zero here because installing the page and the strips may already have caused
    // refreshes.
    stripRefreshes = 0;
    mix.pan = 0.5;
    ASSERT_TRUE (session.setGroupMix (1, mix));
    EXPECT_EQ (stripRefreshes, 1);

    // While a commit is marked as running, the session still changes but the strips are not
    // refreshed. Clearing the mark does not make up for it either, as the count stays at 1.
    host.setMixCommitInProgress (true);
    mix.pan = 0.25;
    ASSERT_TRUE (session.setGroupMix (1, mix));
    host.setMixCommitInProgress (false);
    EXPECT_EQ (stripRefreshes, 1);

    // A parameter change of an insert is a different notification from a mix change and must not
    // refresh the strips.
    session.notifyInsertParameterChanged (qo::runtime::MixerInsertTarget{}, "insert", 0);
    EXPECT_EQ (stripRefreshes, 1);
}

TEST_F (HostFixture, TheAutomationPreviewTickReachesPagesOnlyWhenItChanges)
{
    auto& mixer = install (Page::mixer);
    // The page may have received a tick when it was installed, so later counts are taken relative
    // to this one.
    const auto initial = mixer.tickChanges;

    // Four calls hold two changes, from no tick to 384 and back to none, so the page hears of two.
    host.setAutomationPreviewTick (384);
    host.setAutomationPreviewTick (384);
    host.setAutomationPreviewTick (std::nullopt);
    host.setAutomationPreviewTick (std::nullopt);

    EXPECT_EQ (mixer.tickChanges - initial, 2);
    EXPECT_FALSE (mixer.tick.has_value());
}

TEST_F (HostFixture, StripsSitInTheRightColumnOfThePadsLayout)
{
    installStrips();

    // Both strips are 88 px wide and meet at 1178. The right one ends at 1266, which keeps 14 px
    // to the host's edge, and the height is 305 less 14 at the top and the bottom, 277.
    EXPECT_EQ (host.getGroupStrip()->getBounds(), juce::Rectangle<int> (1090, 14, 88, 277));
    EXPECT_EQ (host.getPadStrip()->getBounds(), juce::Rectangle<int> (1178, 14, 88, 277));
}

TEST (LowerWorkspaceLayout, AnOddStripAreaLeavesItsSparePixelAtTheLeftEdge)
{
    // 703 wide: the inner width 675 leaves a right column of 449 / 3 = 149 px at x 540.
    const auto layout = qo::desktop::computePadsMixerStripLayout ({0, 0, 703, 305});

    // The area of 149 px cannot be halved, so each strip gets 74 and one pixel remains. It goes to
    // the left, where the group strip starts at 541 instead of 540; the pad strip then follows at
    // 615 and ends at 689, flush with the area.
    EXPECT_EQ (layout.stripArea, juce::Rectangle<int> (540, 12, 149, 281));
    EXPECT_EQ (layout.groupStrip, juce::Rectangle<int> (541, 14, 74, 277));
    EXPECT_EQ (layout.padStrip, juce::Rectangle<int> (615, 14, 74, 277));
}

TEST (LowerWorkspaceLayout, MetersRiseAtOnceAndFallSmoothly)
{
    struct Case
    {
        float stored, incoming, expected;
    };

    // A rising level is taken over at once. A falling one keeps 0.82 of the stored level and adds
    // 0.18 of the new one, so 0.5 and 0.4 give 0.482. Both inputs are first held to 0 to 1: 1.7
    // becomes 1.0, and 2.0 with -1.0 is treated as 1.0 with 0.0, giving 0.82.
    const Case cases[] = {
        {0.2f, 0.9f, 0.9f}, {1.0f, 0.0f, 0.82f}, {0.5f, 0.4f, 0.5f * 0.82f + 0.4f * 0.18f},
        {0.5f, 0.5f, 0.5f}, {0.3f, 1.7f, 1.0f},  {2.0f, -1.0f, 0.82f},
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (qo::desktop::smoothMeterLevel (c.stored, c.incoming), c.expected)
            << c.stored << " " << c.incoming;

    qo::audio::EngineMeterSnapshot stored, incoming;
    // The left side falls while the right side of the same pad rises, which shows that the two
    // channels are smoothed independently.
    stored.pads[18] = {1.0f, 0.0f};
    incoming.pads[18] = {0.0f, 0.6f};
    incoming.groups[1] = {0.3f, 0.3f};
    incoming.master = {1.0f, 1.0f};
    // The first argument is both the old state and the result: the smoothed levels replace it and
    // become the start of the next step.
    qo::desktop::smoothPadAndGroupMeters (stored, incoming);

    EXPECT_FLOAT_EQ (stored.pads[18].left, 0.82f);
    EXPECT_FLOAT_EQ (stored.pads[18].right, 0.6f);
    EXPECT_FLOAT_EQ (stored.groups[1].left, 0.3f);
    // The sends and the master (the mixer page's) rise and fall by the same rule.
    EXPECT_FLOAT_EQ (stored.master.left, 1.0f);
}

TEST_F (HostFixture, AMeterTickRefreshesTheMetersAloneAndNothingDuringAMixCommit)
{
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    install (Page::pads);
    host.setAuditionEngine (&engine);
    // Taken after the engine is set, so refreshes from the setup are left out and just those from
    // ticks could change the number.
    const auto refreshes = stripRefreshes;

    // The callback is called directly, so the count depends on neither real time nor a running
    // message loop.
    for (int tick = 0; tick < 24; ++tick)
        host.timerCallback();

    EXPECT_EQ (meterRefreshes, 24);
    EXPECT_EQ (stripRefreshes, refreshes) << "a second of meters rebuilt no names, targets or insert slots";

    // A tick during a mix commit must leave the meters alone as well, so the count stays at 24.
    host.setMixCommitInProgress (true);
    host.timerCallback();
    EXPECT_EQ (meterRefreshes, 24);
}
