#include "desktop/chrome/TransportFooterLayout.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/overlays/ProjectOverlayLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuComponent.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The project flows and the transport footer in the real application on a display of its own,
// driven with real input events: the playback mode menu, the quit question a termination
// signal asks while there are unsaved changes, File > Save As... with a typed name, and the
// footer's REC, PLAY and STOP.

using namespace qo::test;

namespace
{
/** Where things are, in the window's coordinates (the player sits below the menu bar). */
struct WindowPlaces
{
    juce::Rectangle<int> window;
    int menuBarHeight = 0;

    juce::Rectangle<int> player() const { return window.withZeroOrigin().withTrimmedTop (menuBarHeight); }
    juce::Rectangle<int> inWindow (juce::Rectangle<int> playerArea) const
    {
        return playerArea + juce::Point<int> (0, menuBarHeight);
    }

    juce::Rectangle<int> footerControl (int index) const
    {
        const auto transport = qo::desktop::computeDesktopPlayerLayout (player().withZeroOrigin(), 0.5f, false, false)
                                   .window.transportArea;
        const auto areas = qo::desktop::computeTransportFooterLayout (transport.withZeroOrigin());
        return inWindow (areas[static_cast<size_t> (index)] + transport.getPosition());
    }

    juce::Rectangle<int> decisionPanel() const
    {
        return inWindow (qo::desktop::computeDecisionOverlayLayout (player().withZeroOrigin()).panel);
    }
};

bool clickAt (const juce::String& windowId, juce::Point<int> point)
{
    return runTool (commandLine ("xdotool", "mousemove", "--window", windowId, point.x, point.y, "click", "1"))
        .has_value();
}

bool pressKeys (const juce::StringArray& keys)
{
    for (const auto& key : keys)
        if (! runTool (commandLine ("xdotool", "key", key)).has_value())
            return false;
    return true;
}
} // namespace

using RealApplicationProjectFlows = RealApplicationTest;

TEST_F (RealApplicationProjectFlows, QuitQuestionSaveAsAndTheTransportFooterWorkInTheRealWindow)
{
    WindowPlaces places;
    places.menuBarHeight = menuBarHeight;

    // The window takes its final size after it first appears: wait until the footer's STOP,
    // active while stopped, is drawn where the layout puts it.
    std::optional<Screenshot> shown;
    const auto start = juce::Time::getMillisecondCounter();
    while (! shown.has_value() && juce::Time::getMillisecondCounter() - start < 60000)
    {
        const auto geometry = windowGeometry (windowId);
        places.window = geometry;
        auto shot = geometry.isEmpty() ? std::nullopt : takeScreenshot (geometry);

        if (shot.has_value())
        {
            const auto stop = places.footerControl (0);
            auto underlined = false;
            for (int y = stop.getCentreY(); y < stop.getBottom() && ! underlined; ++y)
                underlined = shot->at (geometry.getX() + stop.getCentreX(), geometry.getY() + y) ==
                             colourOf (qo::ui::ThemeColourRole::groupSelectorSelectedText);
            if (underlined && geometry.getWidth() > 900)
                shown = std::move (shot);
        }

        if (! shown.has_value())
            juce::Thread::sleep (50);
    }
    ASSERT_TRUE (shown.has_value()) << "the transport footer never showed its active STOP";

    const auto screenPoint = [&places] (juce::Point<int> p) { return p + places.window.getPosition(); };
    const auto colourAt = [&] (const Screenshot& shot, juce::Point<int> windowPoint)
    {
        const auto p = screenPoint (windowPoint);
        return shot.at (p.x, p.y);
    };

    // PATTERN from the playback mode menu: a change to the project.
    const auto toggle = places.footerControl (4);
    ASSERT_TRUE (clickAt (windowId, toggle.getCentre()));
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
    ASSERT_TRUE (
        waitForScreen (places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (*shown); }).has_value());
    const auto patternItem =
        juce::Point<int> (menu.getCentreX(), menu.getY() + qo::ui::DropdownMenuComponent::padding +
                                                 qo::ui::DropdownMenuComponent::regularRowHeight / 2);
    ASSERT_TRUE (clickAt (windowId, patternItem));

    // A termination signal with unsaved changes asks first, and Escape keeps the program.
    const auto panelInside = places.decisionPanel().getPosition() + juce::Point<int> (12, 12);
    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto asked =
        waitForScreen (places.window, [&] (const Screenshot& shot)
                       { return colourAt (shot, panelInside) == colourOf (qo::ui::ThemeColourRole::modalBackground); });
    ASSERT_TRUE (asked.has_value()) << "no \"Leave QO Studio?\" question over the window";
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", windowId, panelInside.x, panelInside.y)));
    ASSERT_TRUE (pressKeys ({"Escape"}));
    ASSERT_TRUE (
        waitForScreen (places.window, [&] (const Screenshot& shot)
                       { return colourAt (shot, panelInside) != colourOf (qo::ui::ThemeColourRole::modalBackground); })
            .has_value());
    EXPECT_FALSE (application->waitForExit (1).has_value()) << "Escape kept the program running";

    // File > Save As... with the keyboard (New, Load..., Save, Save As... are the enabled
    // items from the top), a name, Return.
    ASSERT_TRUE (clickAt (windowId, {10, places.menuBarHeight / 2}));
    ASSERT_TRUE (pressKeys ({"Down", "Down", "Down", "Down", "Return"}));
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

    const auto package = application->home.getChildFile ("Documents/QO Studio Projects/Real Song.qostudio");
    ASSERT_TRUE (application->waitForFileContaining (package.getChildFile ("project.json"), "Real Song"))
        << "no package at " << package.getFullPathName();
    EXPECT_TRUE (package.getChildFile ("manifest.json").existsAsFile());

    // REC arms, PLAY records (a "PATTERN 1" for the empty group changes the project again),
    // STOP stops: the footer shows each state.
    const auto footerShot = [&] { return takeScreenshot (places.window); };
    const auto before = footerShot();
    ASSERT_TRUE (before.has_value());
    const auto rec = places.footerControl (2);
    ASSERT_TRUE (clickAt (windowId, rec.getCentre()));
    const auto armed =
        waitForScreen (places.window,
                       [&] (const Screenshot& shot)
                       {
                           for (int y = rec.getCentreY(); y < rec.getBottom(); ++y)
                               if (colourAt (shot, {rec.getCentreX(), y}) != colourAt (*before, {rec.getCentreX(), y}))
                                   return true;
                           return false;
                       });
    ASSERT_TRUE (armed.has_value()) << "REC did not change its look";
    ASSERT_TRUE (clickAt (windowId, places.footerControl (1).getCentre()));
    ASSERT_TRUE (clickAt (windowId, places.footerControl (0).getCentre()));

    // Unsaved again: the signal asks, LEAVE WITHOUT SAVING ends the program cleanly.
    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    ASSERT_TRUE (
        waitForScreen (places.window, [&] (const Screenshot& shot)
                       { return colourAt (shot, panelInside) == colourOf (qo::ui::ThemeColourRole::modalBackground); })
            .has_value());
    const auto discard =
        places.inWindow (qo::desktop::computeDecisionOverlayLayout (places.player().withZeroOrigin()).discard);
    ASSERT_TRUE (clickAt (windowId, discard.getCentre()));

    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
