/*
 * Operates the metronome window with simulated mouse input and menu commands, then compares the
 * window, the engine, the settings file and the undo names. Hit points come from the layout
 * computed for the window's current size, so the player needs bounds and the window has to be
 * shown before a test presses in it. A drag changes the engine while the button is held but
 * becomes a step on release, whereas a menu or grid choice is a step at once.
 */
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/metronome/DesktopMetronomeModal.h"
#include "desktop/metronome/DesktopMetronomeWindowFlow.h"
#include "desktop/metronome/MetronomeModalLayout.h"
#include "desktop/settings/MetronomeSettingsStorage.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

// The metronome window as the real controller owns it: View > Metronome and the mode bar's
// METRONOME show it in step, and what the user does in it reaches the engine at once and the
// undo history and the settings file as one named step.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace qo::desktop::test
{
struct ControllerMetronome : ControllerFixture
{
    juce::PropertiesFile& settings() { return *properties.getUserSettings(); }
    // Returns a copy, so a list taken earlier does not change with later edits.
    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }

    DesktopMetronomeModal& window() { return *controller().getMetronomeWindow().getMetronomeModal(); }

    // Computed anew on each call, so the points still match the controls after the window has been
    // resized.
    MetronomeModalLayout layout() { return computeMetronomeModalLayout (window().getWidth(), window().getHeight()); }

    /** Opens the menu of a box and chooses its item. */
    void choose (juce::Rectangle<int> box, int item)
    {
        qo::test::pressAt (window(), box.getCentre().toFloat());
        // The menu appears in the controller's shared overlay and not inside the window. A failed
        // assertion here leaves this helper but not the calling test, which goes on with the
        // choice unmade.
        auto& overlay = controller().getDropdownOverlay();
        ASSERT_TRUE (overlay.isShowingMenu());
        qo::test::click (*overlay.getMainList().getItemButton (item));
    }
};
} // namespace qo::desktop::test

TEST_F (ControllerMetronome, TheViewMenuAndTheModeBarShowTheWindowInStep)
{
    open();
    player->setBounds (0, 0, 1280, 800);
    auto& c = controller();
    // The window exists as soon as the controller is open and is merely hidden. The window()
    // helper relies on this, as it dereferences the pointer unchecked.
    ASSERT_NE (c.getMetronomeWindow().getMetronomeModal(), nullptr);
    EXPECT_FALSE (window().isVisible());
    auto& bar = c.getModeBar();
    EXPECT_TRUE (bar.getUtilityButton (1).isVisible()) << "the mode bar's METRONOME shows";

    ASSERT_NE (player->getMenuCommands().toggleMetronomeWindow, nullptr) << "View > Metronome";
    player->getMenuCommands().toggleMetronomeWindow();
    EXPECT_TRUE (window().isVisible());
    EXPECT_TRUE (bar.isToggleOn (1));
    EXPECT_EQ (window().getBounds(), c.getLocalBounds().withSizeKeepingCentre (498, 356));

    // Shrinks the player while the window is open. Centred in 1280 px, a 498 px wide window spans
    // x 391 to 889, which would stick out of a width of 700, so it has to be placed again.
    player->setBounds (0, 0, 700, 400);
    EXPECT_TRUE (c.getLocalBounds().contains (window().getBounds())) << "kept inside a smaller player";

    // Closes with the window's own button, reopens from the mode bar and closes from the menu. The
    // bar's toggle has to follow whichever way was used.
    qo::test::click (window().getCloseButton());
    EXPECT_FALSE (window().isVisible());
    EXPECT_FALSE (bar.isToggleOn (1));
    qo::test::click (bar.getUtilityButton (1));
    EXPECT_TRUE (window().isVisible());
    player->getMenuCommands().toggleMetronomeWindow();
    EXPECT_FALSE (window().isVisible());
    EXPECT_FALSE (bar.isToggleOn (1));
}

TEST_F (ControllerMetronome, AKnobDragReachesTheEngineAtEveryStepAndUndoPutsTheLevelBackEverywhere)
{
    open();
    player->setBounds (0, 0, 1280, 800);
    auto& c = controller();
    auto half = c.getSettingChanges().getMetronomeSettings();
    half.quarterAccent = 0.5f;
    // Starts the knob half way, leaving 70 px of upward travel to the maximum. This adds no step,
    // as the empty list after the drag confirms.
    c.getSettingChanges().applyMetronomeSettings (half, false, false);
    player->getMenuCommands().toggleMetronomeWindow();
    ASSERT_FLOAT_EQ (window().getShownSettings().quarterAccent, 0.5f);

    const auto from = layout().knobColumns[1].getCentre().toFloat();
    qo::test::pressAt (window(), from);

    // Distances count from the press point, at 140 px for the full range: 10 px up gives about
    // 0.571 and 70 px gives 0.5 + 0.5 = 1.0.
    for (int up = 10; up <= 70; up += 10)
    {
        qo::test::dragAt (window(), from, from - juce::Point<float> (0.0f, static_cast<float> (up)));
        EXPECT_NEAR (engine().getMetronomeSettings().quarterAccent, 0.5f + static_cast<float> (up) / 140.0f, 1.0e-5f)
            << up;
    }

    EXPECT_TRUE (steps().empty());
    // The release turns the whole drag into one step named after the final value, and the settings
    // file holds that value from here on.
    qo::test::releaseAt (window(), from - juce::Point<float> (0.0f, 70.0f), {}, from);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Change 1/4 ACCENT to 100% for METRONOME"});
    EXPECT_DOUBLE_EQ (static_cast<double> (settings().getValue (metronomeSettingKeys::quarterAccent).getDoubleValue()),
                      1.0);

    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_FLOAT_EQ (engine().getMetronomeSettings().quarterAccent, 0.5f);
    EXPECT_FLOAT_EQ (window().getShownSettings().quarterAccent, 0.5f) << "the window shows what undo put back";
    EXPECT_DOUBLE_EQ (settings().getValue (metronomeSettingKeys::quarterAccent).getDoubleValue(), 0.5);

    ASSERT_TRUE (c.getUndoSteps().redo());
    EXPECT_FLOAT_EQ (window().getShownSettings().quarterAccent, 1.0f);
}

TEST_F (ControllerMetronome, ChoicesAreStepsAndACountInOfNoneKeepsTheEnginesBeats)
{
    open();
    player->setBounds (0, 0, 1280, 800);
    player->getMenuCommands().toggleMetronomeWindow();

    // Items count from 0, so 2 is the third entry, PLAY + REC.
    choose (layout().typeBox, 2);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Change METRONOME TYPE to PLAY + REC"});
    EXPECT_EQ (settings().getValue (metronomeSettingKeys::type), "PLAY + REC");
    EXPECT_FALSE (engine().isMetronomeEnabled()) << "stopped: the clicks wait for PLAY";
    choose (layout().typeBox, 2);
    EXPECT_EQ (steps().size(), 1u) << "the current type again is no step";

    choose (layout().countInBox, 1);
    EXPECT_EQ (engine().getCountInBeats(), 8);
    EXPECT_TRUE (engine().isCountInEnabled());
    // The beats and the on/off state are separate values in the engine. This item clears the state
    // and leaves the 8 beats chosen before.
    choose (layout().countInBox, 2);
    EXPECT_EQ (engine().getCountInBeats(), 8) << "NO COUNT IN keeps the beats";
    EXPECT_FALSE (engine().isCountInEnabled());
    choose (layout().countInBox, 0);
    EXPECT_EQ (engine().getCountInBeats(), 4);
    EXPECT_TRUE (engine().isCountInEnabled());

    qo::test::clickAt (window(), layout().gridSegments[1].getCentre().toFloat());
    EXPECT_EQ (engine().getMetronomeSettings().division, 8);
    EXPECT_EQ (steps().back(), "Change METRONOME GRID to 1/8");
    // One type change, three count-in choices and one grid choice. Choosing the current type again
    // added nothing.
    EXPECT_EQ (steps().size(), 5u);
}
