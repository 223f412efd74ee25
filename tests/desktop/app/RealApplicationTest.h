#pragma once

#include "desktop/live/LivePageLayout.h"
#include "desktop/sequencer/StepGridLayout.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RunningApplication.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "tests/support/ColourMatch.h"
#include "ui/sequencer/PianoRollToolbarLayout.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace qo::test
{

/**
    A test of the real application: before the test body it skips when the
    application cannot be driven here (no executable, xdotool or Xvfb),
    starts it on a private display with a fresh home, with no audio
    server and no sound card in reach (as on a machine without sound), and
    waits for its main window. The application ends (killed if still running) before the
    display goes. The theme is the default one the application starts with.
*/
class RealApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto executable = findApplicationExecutable();

        if (const auto why = whyTheApplicationCannotBeDriven (executable); why.isNotEmpty())
            GTEST_SKIP() << why;

        scoped = std::make_unique<ScopedTestDisplay>();

        if (scoped->display.name.isEmpty())
            GTEST_SKIP() << "no private X server (Xvfb) could start";

        noSound = std::make_unique<NoAudioServerOrCard> (folder.file);
        application = std::make_unique<RunningApplication> (executable, std::vector<std::string>{},
                                                            scoped->display.name.toStdString(),
                                                            [this] (const juce::File& home) { prepareHome (home); });
        ASSERT_GT (application->pid, 0);

        windowId = waitForMainWindow (*application);
        ASSERT_TRUE (windowId.isNotEmpty()) << whyTheMainWindowNeverAppeared (*application);
    }

    /** Fills the application's fresh home (its settings, say) before it starts. */
    virtual void prepareHome (const juce::File&) {}

    /** Waits until the window shows what `stillMissing` looks for (see `waitForWindowShowing`);
        its place lands in `window`, what the last look saw in `lastSeen`. */
    std::optional<Screenshot> waitForWindowShowing (
        const std::function<juce::String (juce::Rectangle<int> window, const Screenshot&)>& stillMissing)
    {
        auto look = qo::test::waitForWindowShowing (windowId, stillMissing);
        window = look.window;
        lastSeen = look.lastSeen;
        return std::move (look.shot);
    }

    /** The lower pane of a window shown at `shownWindow`, on the screen. */
    juce::Rectangle<int> lowerPaneOnScreen (juce::Rectangle<int> shownWindow) const
    {
        const auto player = shownWindow.withTrimmedTop (menuBarHeight);
        return desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window.lowerPaneArea +
               player.getPosition();
    }

    /** Waits until the lower pane's margin shows the lower workspace's background, as the pads
        page paints it when the application has started. */
    std::optional<Screenshot> waitForLowerPaneBackground()
    {
        const auto background = themeColour (ui::ThemeColourRole::desktopLowerWorkspaceBackground);
        return waitForWindowShowing (
            [&] (juce::Rectangle<int> shown, const Screenshot& shot) -> juce::String
            {
                const auto pane = lowerPaneOnScreen (shown);
                const auto margin = pane.getPosition() + juce::Point<int> (6, pane.getHeight() / 2);
                return shot.at (margin.x, margin.y) == background ? juce::String()
                                                                  : "margin " + shot.at (margin.x, margin.y).toString();
            });
    }

    /** Empty when the lower pane of a window shown at `shownWindow` shows the LIVE page: its
        first pad's X/Y field, the pad's frame and the LATCH button where its layout puts them;
        otherwise what those places show. */
    juce::String whatTheLivePageLacks (const Screenshot& shot, juce::Rectangle<int> shownWindow) const
    {
        const auto padFill = themeColour (ui::ThemeColourRole::elevatedPanelBackground);
        const auto fieldFill = themeColour (ui::ThemeColourRole::appBackground).interpolatedWith (padFill, 0.35f);
        const auto buttonFill = themeColour (ui::ThemeColourRole::groupSelectorBackground);

        const auto pane = lowerPaneOnScreen (shownWindow);
        const auto page = desktop::computeLivePageLayout (pane.withZeroOrigin());
        const auto pad = page.pads[0];
        const auto offset = pane.getPosition();
        // Away from the field's outline, centre guides and handle, and from the pad's rounded
        // corners and outline.
        const auto fieldProbe =
            desktop::computeLivePadLayout (pad).xyArea.getTopLeft() + juce::Point<int> (8, 8) + offset;
        const auto frameProbe = juce::Point<int> (pad.getX() + 4, pad.getCentreY()) + offset;
        const auto latchProbe = page.latchButton.getTopLeft() + juce::Point<int> (3, 3) + offset;

        const auto field = shot.at (fieldProbe.x, fieldProbe.y);
        const auto frame = shot.at (frameProbe.x, frameProbe.y);
        const auto latch = shot.at (latchProbe.x, latchProbe.y);

        if (nearColour (field, fieldFill) && nearColour (frame, padFill) && nearColour (latch, buttonFill))
            return {};

        return "field " + field.toString() + " frame " + frame.toString() + " latch " + latch.toString() +
               " (expected " + fieldFill.toString() + ", " + padFill.toString() + " and " + buttonFill.toString() + ")";
    }

    /** Empty when the lower pane of a window shown at `shownWindow` shows the PIANO page: two
        points only it paints so, inside its first toolbar button ("DRAW", away from its caption
        and its bar) and in the gap after it, where the page's background shows (the steps
        page's function row has eight narrower buttons, so its second button covers that gap);
        otherwise what those places show. */
    juce::String whatThePianoPageLacks (const Screenshot& shot, juce::Rectangle<int> shownWindow) const
    {
        const auto background = themeColour (ui::ThemeColourRole::desktopLowerWorkspaceBackground);
        const auto buttonFace = theme.getColour (ui::ThemeColourRole::groupSelectorBackground);

        const auto pane = lowerPaneOnScreen (shownWindow);
        const auto row = desktop::computePatternEditorRegions (pane.withZeroOrigin()).functionRow + pane.getPosition();
        const auto first =
            ui::sequencer::computePianoRollToolbarLayout (row, ui::sequencer::PianoRollToolbarVariant::pianoPage, 7)
                .buttons[0];
        const auto buttonProbe = first.getTopLeft() + juce::Point<int> (4, 4);
        const juce::Point<int> gapProbe (first.getRight() + 3, first.getCentreY());

        const auto button = shot.at (buttonProbe.x, buttonProbe.y);
        const auto gap = shot.at (gapProbe.x, gapProbe.y);

        if (nearColour (button, buttonFace) && nearColour (gap, background))
            return {};

        return "button " + button.toString() + " gap " + gap.toString() + " (expected " + buttonFace.toString() +
               " and " + background.toString() + ")";
    }

    const int menuBarHeight = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
    ui::ThemeSettings theme;
    std::unique_ptr<ScopedTestDisplay> scoped;
    ScratchFolder folder;
    std::unique_ptr<NoAudioServerOrCard> noSound;
    std::unique_ptr<RunningApplication> application;
    juce::String windowId;
    juce::Rectangle<int> window;
    juce::String lastSeen;
};

} // namespace qo::test
