#include "project/ProjectPackage.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RunningApplication.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "ui/widgets/DropdownMenuComponent.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The project flows and the transport footer in the real application on a display of its own,
// driven with real input events: the playback mode menu, the quit question a termination
// signal asks while there are unsaved changes, File > Save As... with a typed name, the
// footer's REC, PLAY and STOP, and a pad hit recorded between PLAY and STOP.

using namespace qo::test;

namespace
{
/** PATTERN from the footer's playback mode menu (a change to the project); `shown` is the
    window as it was before. */
bool choosePatternPlayback (const juce::String& windowId, const WindowPlaces& places, const Screenshot& shown)
{
    const auto toggle = places.footerControl (4);

    if (! clickAt (windowId, toggle.getCentre()))
        return false;

    qo::ui::DropdownPlacementOptions placement;
    placement.verticalPreference = 1;
    placement.preferredWidth = 132;
    placement.minWidth = 118;
    placement.maxWidth = 180;
    const auto menuHeight =
        3 * qo::ui::DropdownMenuComponent::regularRowHeight + 2 * qo::ui::DropdownMenuComponent::padding;
    const auto menu =
        places.inWindow (qo::ui::placeDropdownList (toggle - juce::Point<int> (0, places.menuBarHeight),
                                                    places.player().withZeroOrigin(), 132, menuHeight, placement));

    if (! waitForScreen (places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (shown); }).has_value())
        return false;

    const auto patternItem =
        juce::Point<int> (menu.getCentreX(), menu.getY() + qo::ui::DropdownMenuComponent::padding +
                                                 qo::ui::DropdownMenuComponent::regularRowHeight / 2);

    if (! clickAt (windowId, patternItem))
        return false;

    // The choice is made once the menu has gone (what it covered shows again, give or take what
    // the new mode changed there) and the toggle shows it; a signal sent before then could reach
    // a program with nothing unsaved yet.
    const auto menuOnScreen = menu + places.window.getPosition();
    const auto toggleOnScreen = toggle + places.window.getPosition();
    return waitForScreen (places.window,
                          [&] (const Screenshot& shot)
                          {
                              return shot.differingPixelsIn (shown, menuOnScreen) * 4 <
                                         menu.getWidth() * menu.getHeight() &&
                                     shot.differingPixelsIn (shown, toggleOnScreen) > 0;
                          })
        .has_value();
}

/** REC, and its look changed (armed). */
bool armRecording (const juce::String& windowId, const WindowPlaces& places)
{
    const auto rec = places.footerControl (2);
    const auto before = takeScreenshot (places.window);

    if (! before.has_value() || ! clickAt (windowId, rec.getCentre()))
        return false;

    return waitForScreen (places.window,
                          [&] (const Screenshot& shot)
                          {
                              for (int y = rec.getCentreY(); y < rec.getBottom(); ++y)
                                  if (const auto p = places.onScreen ({rec.getCentreX(), y});
                                      shot.at (p.x, p.y) != before->at (p.x, p.y))
                                      return true;
                              return false;
                          })
        .has_value();
}

/** Whether the modal panel of the decision overlay covers the window. */
bool showsDecision (const Screenshot& shot, const WindowPlaces& places)
{
    const auto inside = places.onScreen (places.decisionPanel().getPosition() + juce::Point<int> (12, 12));
    return shot.at (inside.x, inside.y) == themeColour (qo::ui::ThemeColourRole::modalBackground);
}

/** The recorded events of a pad (its global index) in every pattern of a sequencer state, with
    their velocities. */
std::vector<int> recordedVelocities (const std::string& sequencerState, int globalPadIndex)
{
    std::vector<int> velocities;
    std::function<void (const juce::var&)> visit = [&] (const juce::var& value)
    {
        if (auto* array = value.getArray())
            for (const auto& element : *array)
                visit (element);

        if (auto* object = value.getDynamicObject())
        {
            if (object->hasProperty ("globalPadIndex") &&
                static_cast<int> (object->getProperty ("globalPadIndex")) == globalPadIndex)
                if (auto* events = object->getProperty ("events").getArray())
                    for (const auto& event : *events)
                        velocities.push_back (static_cast<int> (event.getProperty ("velocity", -1)));

            for (const auto& property : object->getProperties())
                visit (property.value);
        }
    };

    visit (juce::JSON::parse (juce::String (sequencerState)));
    return velocities;
}
} // namespace

TEST (RealApplicationProjectFlows, QuitQuestionSaveAsAndTheTransportFooterWorkInTheRealWindow)
{
    const auto executable = findApplicationExecutable();
    if (const auto why = whyTheApplicationCannotBeDriven (executable); why.isNotEmpty())
        GTEST_SKIP() << why;

    const ScopedTestDisplay scoped;
    const auto& display = scoped.display;
    if (display.name.isEmpty())
        GTEST_SKIP() << "no private X server (Xvfb) could start";

    RunningApplication application (executable, {}, display.name.toStdString());
    ASSERT_GT (application.pid, 0);

    auto windowId = waitForMainWindow (application);
    ASSERT_TRUE (windowId.isNotEmpty()) << whyTheMainWindowNeverAppeared (application);

    std::optional<Screenshot> shown;
    juce::String lastSeen;
    const auto places = waitForLaidOutWindow (windowId, &shown, &lastSeen);
    ASSERT_TRUE (shown.has_value()) << "the transport footer never showed its active STOP: " << lastSeen;

    const auto colourOf = [] (qo::ui::ThemeColourRole role) { return themeColour (role); };
    const auto colourAt = [&] (const Screenshot& shot, juce::Point<int> windowPoint)
    {
        const auto p = places.onScreen (windowPoint);
        return shot.at (p.x, p.y);
    };

    ASSERT_TRUE (choosePatternPlayback (windowId, places, *shown));

    // A termination signal with unsaved changes asks first, and Escape keeps the program.
    const auto panelInside = places.decisionPanel().getPosition() + juce::Point<int> (12, 12);
    ASSERT_EQ (::kill (application.pid, SIGTERM), 0);
    const auto asked =
        waitForScreen (places.window, [&] (const Screenshot& shot) { return showsDecision (shot, places); });
    ASSERT_TRUE (asked.has_value()) << "no \"Leave QO Studio?\" question over the window";
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", windowId, panelInside.x, panelInside.y)));
    ASSERT_TRUE (pressKeys ({"Escape"}));
    ASSERT_TRUE (waitForScreen (places.window, [&] (const Screenshot& shot) { return ! showsDecision (shot, places); })
                     .has_value());
    EXPECT_FALSE (application.waitForExit (1).has_value()) << "Escape kept the program running";

    // File > Save As... with the keyboard (New, Load..., Import From App, Save, Save As... are
    // the enabled items from the top), a name, Return.
    ASSERT_TRUE (clickAt (windowId, {10, places.menuBarHeight / 2}));
    ASSERT_TRUE (pressKeys ({"Down", "Down", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE (waitForScreen (places.window,
                                [&] (const Screenshot& shot)
                                {
                                    const auto name = places.inWindow (
                                        qo::desktop::computeNameOverlayLayout (places.player().withZeroOrigin()).panel);
                                    return colourAt (shot, name.getPosition() + juce::Point<int> (12, 12)) ==
                                           colourOf (qo::ui::ThemeColourRole::modalBackground);
                                })
                     .has_value())
        << "the name overlay did not open";
    ASSERT_TRUE (pressKeys ({"ctrl+a"}));
    ASSERT_TRUE (runTool (commandLine ("xdotool", "type", "Real Song")).has_value());
    ASSERT_TRUE (pressKeys ({"Return"}));

    const auto package = application.home.getChildFile ("Documents/QO Studio Projects/Real Song.qostudio");
    ASSERT_TRUE (application.waitForFileContaining (package.getChildFile ("project.json"), "Real Song"))
        << "no package at " << package.getFullPathName();
    EXPECT_TRUE (package.getChildFile ("manifest.json").existsAsFile());

    // REC arms, PLAY records (a "PATTERN 1" for the empty group changes the project again),
    // STOP stops: the footer shows each state.
    ASSERT_TRUE (armRecording (windowId, places)) << "REC did not change its look";
    ASSERT_TRUE (clickAt (windowId, places.footerControl (1).getCentre()));
    ASSERT_TRUE (clickAt (windowId, places.footerControl (0).getCentre()));

    // Unsaved again: the signal asks, LEAVE WITHOUT SAVING ends the program cleanly.
    ASSERT_EQ (::kill (application.pid, SIGTERM), 0);
    ASSERT_TRUE (waitForScreen (places.window, [&] (const Screenshot& shot) { return showsDecision (shot, places); })
                     .has_value());
    ASSERT_TRUE (clickAt (windowId, places.decision().discard.getCentre()));

    const auto exitCode = application.waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}

TEST (RealApplicationProjectFlows, APadHitBetweenPlayAndStopWithRecArmedIsInTheSavedPattern)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    // The engine moves the transport only while a device runs: the application plays on a
    // private JACK server, with pad A1 loaded through File > Load Recent.
    ApplicationOnJack application (ApplicationOnJack::sampleRate / 10);
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject()) << "File > Load Recent did not load the project";
    // Pad 02 (empty: it records nothing) takes the selection, so that the press on A1 shows.
    ASSERT_TRUE (application.pressPadCell (1));

    const auto& windowId = application.windowId;
    const auto& places = application.places;
    const auto shown = takeScreenshot (places.window);
    ASSERT_TRUE (shown.has_value());
    ASSERT_TRUE (choosePatternPlayback (windowId, places, *shown));
    ASSERT_TRUE (armRecording (windowId, places)) << "REC did not change its look";

    // PLAY shows active once the session records; the hit comes after it, STOP after the hit
    // was taken (the pad drew the press).
    const auto clickUntilActive = [&] (int control)
    {
        const auto area = places.footerControl (control);
        return clickAt (windowId, area.getCentre()) &&
               waitForScreen (places.window, [&] (const Screenshot& shot) { return showsActive (shot, places, area); })
                   .has_value();
    };
    ASSERT_TRUE (clickUntilActive (1)) << "PLAY did not show active";
    ASSERT_TRUE (application.pressPadCell (0));
    ASSERT_TRUE (clickUntilActive (0)) << "STOP did not show active";

    // The recording changed the project: the quit question's SAVE AND LEAVE saves it in place.
    auto& running = *application.application;
    ASSERT_EQ (::kill (running.pid, SIGTERM), 0);
    ASSERT_TRUE (waitForScreen (places.window, [&] (const Screenshot& shot) { return showsDecision (shot, places); })
                     .has_value())
        << "no \"Leave QO Studio?\" question: the hit left the project unchanged";
    ASSERT_TRUE (clickAt (windowId, places.decision().save.getCentre()));
    const auto exitCode = running.waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);

    const auto saved = qo::project::openProjectPackage (application.package);
    ASSERT_TRUE (saved.succeeded) << saved.message;
    EXPECT_EQ (recordedVelocities (saved.project.sequencerStateJson(), padA1.toGlobalPadIndex()), std::vector<int>{127})
        << "one hit on A1 at the pad grid's velocity, in the pattern";
}
