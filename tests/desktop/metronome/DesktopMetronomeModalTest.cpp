/*
 * Sends mouse events to the window at places taken from its layout calculation and checks what
 * reaches the fixture. The fixture plays the owner: the window reads `settings` through one
 * callback, hands back a complete new value through a second, which is stored and logged in
 * `applied`, and reports undoable changes through a third into `steps`. The two logs grow
 * differently: a drag or choice applies at once, even when the value is the same, while a step
 * needs a finished gesture that changed something. A test fills `settings` before `show`, which
 * reads them.
 */
#include "desktop/metronome/DesktopMetronomeModal.h"

#include "desktop/metronome/MetronomeModalLayout.h"
#include "tests/support/ColourMatch.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

// The METRONOME window under Xvfb with hand-made mouse events, wired to an owner that records
// every settings change it is asked to apply and every step it is asked to record, as the
// controller would apply them to the engine and the undo history.

using namespace qo::desktop;

namespace qo::desktop::test
{
// Both sides are complete settings, so the start and end of a gesture can be checked whichever
// field it touched.
struct RecordedStep
{
    DesktopMetronomeSettings before, after;
    juce::String name;
};

struct MetronomeWindow : ::testing::Test
{
    // The window and the overlay are siblings in one owner, and the overlay covers it from its
    // origin, so menu and window positions can be compared directly. The owner is put on the
    // desktop because a JUCE component counts as showing only with a native window above it.
    MetronomeWindow()
    {
        owner.setBounds (0, 0, 1000, 700);
        owner.addChildComponent (*modal);
        owner.addChildComponent (overlay);
        overlay.setBounds (owner.getLocalBounds());
        owner.addToDesktop (0);
        owner.setVisible (true);
        wire (*modal);
        modal->setMenuOverlay (&overlay);
        modal->setArea (owner.getLocalBounds());
    }

    // Closes a menu that a test left open while the owner still has its native window. The members
    // are destroyed after this body.
    ~MetronomeWindow() override
    {
        overlay.dismiss();
        owner.removeFromDesktop();
    }

    // Kept apart from the constructor because one test builds a second window and connects it to
    // the same logs. `applySettings` stores the value, so the next `getSettings` returns what the
    // window last applied.
    void wire (DesktopMetronomeModal& window)
    {
        window.getSettings = [this] { return settings; };
        window.applySettings = [this] (const DesktopMetronomeSettings& value)
        {
            settings = value;
            applied.push_back (value);
        };
        window.recordSettingsChange = [this] (const DesktopMetronomeSettings& before,
                                              const DesktopMetronomeSettings& after, juce::String name) {
            steps.push_back ({before, after, name});
        };
    }

    // The rectangle is in the window's own coordinates, as the mouse helpers expect, and follows
    // its current size. Valid indexes are 0 to 3, starting with the bar, 1/4 and 1/8 accents; the
    // -1 that `getDraggedKnob` gives for no drag must not be passed.
    juce::Rectangle<int> knobColumn (int knob) const
    {
        return computeMetronomeModalLayout (modal->getWidth(), modal->getHeight())
            .knobColumns[static_cast<size_t> (knob)];
    }

    juce::Point<float> centreOf (juce::Rectangle<int> area) const { return area.getCentre().toFloat(); }

    std::vector<juce::String> stepNames() const
    {
        std::vector<juce::String> names;

        for (const auto& step : steps)
            names.push_back (step.name);

        return names;
    }

    // The index counts from 0 in the open menu's main list, so a menu has to be open first.
    void chooseMenuItem (int index) { qo::test::click (*overlay.getMainList().getItemButton (index)); }

    // Declared first because the overlay and the window are both built with it. Members are
    // destroyed in reverse order, so the theme outlives them, and the window goes before the
    // overlay it was given.
    qo::ui::ThemeSettings theme;
    juce::Component owner;
    qo::ui::DropdownMenuOverlay overlay{theme};
    std::unique_ptr<DesktopMetronomeModal> modal = std::make_unique<DesktopMetronomeModal> (theme);
    DesktopMetronomeSettings settings;
    std::vector<DesktopMetronomeSettings> applied;
    std::vector<RecordedStep> steps;
};
} // namespace qo::desktop::test

using MetronomeWindow = qo::desktop::test::MetronomeWindow;

TEST_F (MetronomeWindow, ShowsTheOwnersSettingsCentredAtItsFirstSizeAndCloseTellsTheOwner)
{
    settings.type = 2;
    modal->show();
    EXPECT_TRUE (modal->isVisible());
    // Centred in 1000 by 700: (1000 - 498) / 2 = 251 and (700 - 356) / 2 = 172.
    EXPECT_EQ (modal->getBounds(), juce::Rectangle<int> (251, 172, 498, 356));
    EXPECT_EQ (modal->getShownSettings().type, 2);
    EXPECT_TRUE (applied.empty()) << "showing applies nothing";

    // The owner resizes: the window is pulled inside.
    modal->setArea ({0, 0, 600, 400});
    // Left at (251, 172) the window would reach 749 and 528, outside 600 by 400. It moves just far
    // enough, to 600 - 498 = 102 and 400 - 356 = 44, and is not centred again, which would give
    // (51, 22).
    modal->keepWithinArea();
    EXPECT_EQ (modal->getBounds(), juce::Rectangle<int> (102, 44, 498, 356));

    int closes = 0;
    modal->onClose = [&] { ++closes; };
    qo::test::click (modal->getCloseButton());
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (modal->isVisible());
    qo::test::click (modal->getCloseButton());
    EXPECT_EQ (closes, 1) << "hidden, Close does nothing";
}

TEST_F (MetronomeWindow, AKnobDragAppliesEveryLevelItPassesAndRecordsOneStepAtRelease)
{
    settings.quarterAccent = 0.5f;
    modal->show();
    const auto from = centreOf (knobColumn (1));

    qo::test::pressAt (*modal, from);
    EXPECT_EQ (modal->getDraggedKnob(), 1);

    // Moving up raises the level, and screen y grows downwards, so the distance is subtracted.
    for (int up = 10; up <= 70; up += 10)
        qo::test::dragAt (*modal, from, from - juce::Point<float> (0.0f, static_cast<float> (up)));

    ASSERT_EQ (applied.size(), 7u);

    // A travel of 140 px covers the range from 0 to 1. Entry 0 is 0.5 + 10 / 140, about 0.571, and
    // entry 6 is 0.5 + 70 / 140 = 1.0, the 100% in the step's name.
    for (size_t i = 0; i < applied.size(); ++i)
        EXPECT_NEAR (applied[i].quarterAccent, 0.5f + 10.0f * static_cast<float> (i + 1) / 140.0f, 1.0e-5f) << i;

    EXPECT_TRUE (steps.empty()) << "nothing is recorded while dragging";
    qo::test::releaseAt (*modal, from - juce::Point<float> (0.0f, 70.0f), {}, from);

    ASSERT_EQ (stepNames(), std::vector<juce::String>{"Change 1/4 ACCENT to 100% for METRONOME"});
    // The step spans the whole drag: its `before` is the level at the press, not the last level
    // passed on the way.
    EXPECT_FLOAT_EQ (steps[0].before.quarterAccent, 0.5f);
    EXPECT_FLOAT_EQ (steps[0].after.quarterAccent, 1.0f);
    EXPECT_EQ (modal->getDraggedKnob(), -1);

    // Past the top and back to where it began: levels clamped on the way, no step.
    applied.clear();
    qo::test::pressAt (*modal, from);
    // The level starts at 1.0. 100 px up would give 1.71 and is held at 1.0; 300 px below the
    // press would give -1.14 and is held at 0.0; back at the press it is 1.0 again. Each move
    // applies, even the first, which changes nothing.
    qo::test::dragAt (*modal, from, from - juce::Point<float> (0.0f, 100.0f));
    qo::test::dragAt (*modal, from, from + juce::Point<float> (0.0f, 300.0f));
    qo::test::dragAt (*modal, from, from);
    qo::test::releaseAt (*modal, from, {}, from);
    ASSERT_EQ (applied.size(), 3u);
    EXPECT_FLOAT_EQ (applied[0].quarterAccent, 1.0f);
    EXPECT_FLOAT_EQ (applied[1].quarterAccent, 0.0f);
    EXPECT_FLOAT_EQ (applied[2].quarterAccent, 1.0f);
    EXPECT_EQ (steps.size(), 1u) << "a drag ending where it began is no step";

    // Hidden mid-drag: what was applied stays, nothing is recorded.
    const auto bar = centreOf (knobColumn (0));
    qo::test::pressAt (*modal, bar);
    // 35 px down is 35 / 140 = 0.25 of the range, so the bar accent falls from 1.0 to 0.75.
    qo::test::dragAt (*modal, bar, bar + juce::Point<float> (0.0f, 35.0f));
    modal->hide();
    // The release comes after the window was hidden and must not finish the drag: the step count
    // stays at the 1 left by the first drag.
    qo::test::releaseAt (*modal, bar + juce::Point<float> (0.0f, 35.0f), {}, bar);
    EXPECT_FLOAT_EQ (settings.barAccent, 0.75f);
    EXPECT_FLOAT_EQ (modal->getShownSettings().barAccent, 0.75f);
    EXPECT_EQ (steps.size(), 1u);
}

TEST_F (MetronomeWindow, ADoubleClickResetsAKnobAsOneStepAndGridSegmentsRecordOnlyChanges)
{
    settings.eighthAccent = 0.3f;
    modal->show();
    // The knob goes from 0.3 to its default of 0.64, and the step says "Reset" where a drag says
    // "Change".
    qo::test::doubleClickAt (*modal, centreOf (knobColumn (2)));
    EXPECT_EQ (stepNames(), std::vector<juce::String>{"Reset 1/8 ACCENT for METRONOME"});
    EXPECT_FLOAT_EQ (settings.eighthAccent, 0.64f);

    // Every knob resets to its own default.
    for (int knob = 0; knob < 4; ++knob)
    {
        auto far = settings;
        DesktopMetronomeModal::setKnobLevel (far, knob, 0.05f);
        // Changes what the window shows without going through the owner, so the knob is away from
        // its default when it is double-clicked. `far` is copied from `settings` in each round and
        // so keeps the resets already applied.
        modal->showSettings (far);
        qo::test::doubleClickAt (*modal, centreOf (knobColumn (knob)));
        EXPECT_FLOAT_EQ (DesktopMetronomeModal::knobLevel (settings, knob),
                         DesktopMetronomeModal::defaultKnobLevel (knob))
            << knob;
        EXPECT_EQ (steps.back().name, "Reset " + DesktopMetronomeModal::knobCaption (knob) + " for METRONOME");
    }

    steps.clear();
    const auto segments = computeMetronomeModalLayout (modal->getWidth(), modal->getHeight()).gridSegments;
    struct Click
    {
        size_t segment;
        std::uint8_t division;
        const char* step;
    };

    // The segments run 1/4, 1/8, 1/16 from index 0. The second row repeats the first on purpose,
    // and its null step means that no new step is expected. The other rows differ from the one
    // before, so each has a change to record.
    const Click clicks[] = {
        {1, 8, "Change METRONOME GRID to 1/8"},
        {1, 8, nullptr},
        {2, 16, "Change METRONOME GRID to 1/16"},
        {0, 4, "Change METRONOME GRID to 1/4"},
    };

    for (const auto& click : clicks)
    {
        // The count is taken before the click, because a repeated value has to leave it alone
        // while `applied` still gets its entry.
        const auto before = steps.size();
        applied.clear();
        qo::test::clickAt (*modal, centreOf (segments[click.segment]));
        EXPECT_EQ (applied.size(), 1u) << "the current value again still applies";
        EXPECT_EQ (settings.division, click.division);

        if (click.step == nullptr)
            EXPECT_EQ (steps.size(), before);
        else
            EXPECT_EQ (steps.back().name, click.step);
    }
}

TEST_F (MetronomeWindow, TypeAndCountInMenusChooseAndRecordOnlyANewValue)
{
    modal->show();
    const auto layout = computeMetronomeModalLayout (modal->getWidth(), modal->getHeight());
    // The press alone opens the menu; no release is sent.
    qo::test::pressAt (*modal, centreOf (layout.typeBox));
    ASSERT_TRUE (overlay.isShowingMenu());
    auto& list = overlay.getMainList();
    ASSERT_EQ (list.getNumItems(), 4);

    const juce::String types[] = {"REC", "PLAY", "PLAY + REC", "NO METRONOME"};

    // For the types, an item's index is also its stored value, so item 2 sets type 2. With the
    // settings untouched the type is 0, and REC carries the mark.
    for (int i = 0; i < 4; ++i)
    {
        const auto& item = list.getItemButton (i)->getItem();
        EXPECT_EQ (item.text, types[i]);
        EXPECT_EQ (item.selected, i == 0);
        EXPECT_FALSE (item.spacedText);
    }

    // The width stays within 150 to 280 px. The list's position is measured in the overlay and the
    // window's in the owner, which agree because both start at (0, 0).
    const auto menu = list.getBounds();
    EXPECT_GE (menu.getWidth(), 150);
    EXPECT_LE (menu.getWidth(), 280);
    // Against a 1 x 1 anchor at the box's bottom-right corner: right edges aligned, 2 px below.
    const auto corner = modal->getPosition() + layout.typeBox.getBottomRight();
    EXPECT_EQ (menu.getRight(), corner.x + 1);
    EXPECT_EQ (menu.getY(), corner.y + 1 + 2);

    chooseMenuItem (2);
    EXPECT_EQ (settings.type, 2);
    EXPECT_EQ (stepNames(), std::vector<juce::String>{"Change METRONOME TYPE to PLAY + REC"});

    // Opening the menu again builds its mark from the current settings, so it has moved from item
    // 0 to item 2.
    qo::test::pressAt (*modal, centreOf (layout.typeBox));
    EXPECT_TRUE (overlay.getMainList().getItemButton (2)->getItem().selected);
    applied.clear();
    chooseMenuItem (2);
    EXPECT_EQ (applied.size(), 1u);
    EXPECT_EQ (steps.size(), 1u) << "the current type again is no step";

    struct Choice
    {
        int item;
        int countIn;
        const char* step;
    };

    // Here the index is not the value: items 0, 1 and 2 stand for 4, 8 and 0 beats. Each row picks
    // another value than the one before, so each must record its step.
    const Choice choices[] = {
        {2, 0, "Change METRONOME COUNT IN to NO COUNT IN"},
        {1, 8, "Change METRONOME COUNT IN to 8 BEATS"},
        {0, 4, "Change METRONOME COUNT IN to 4 BEATS"},
    };

    for (const auto& choice : choices)
    {
        qo::test::pressAt (*modal, centreOf (layout.countInBox));
        ASSERT_EQ (overlay.getMainList().getNumItems(), 3);
        chooseMenuItem (choice.item);
        EXPECT_EQ (settings.countIn, choice.countIn);
        EXPECT_EQ (steps.back().name, choice.step);
    }
}

TEST_F (MetronomeWindow, WithoutAnOverlayTheBoxesDoNothingAndAMenuOutlivingItsWindowChoosesNothing)
{
    modal->show();
    const auto layout = computeMetronomeModalLayout (modal->getWidth(), modal->getHeight());
    qo::test::pressAt (*modal, centreOf (layout.typeBox));
    ASSERT_TRUE (overlay.isShowingMenu());

    // The window is destroyed while its menu is still open in the overlay. Choosing an item then
    // must not reach the dead window, so neither log may grow.
    modal.reset();
    chooseMenuItem (1);
    EXPECT_TRUE (applied.empty());
    EXPECT_TRUE (steps.empty());

    modal = std::make_unique<DesktopMetronomeModal> (theme);
    owner.addChildComponent (*modal);
    // The second window gets the callbacks but no `setMenuOverlay`, which is the one difference
    // from the constructor's wiring that matters here.
    wire (*modal);
    modal->setArea (owner.getLocalBounds());
    modal->show();
    // `layout` was computed from the first window. It still fits because the new one opens at the
    // same first size in the same area.
    qo::test::pressAt (*modal, centreOf (layout.typeBox));
    qo::test::pressAt (*modal, centreOf (layout.countInBox));
    EXPECT_FALSE (overlay.isShowingMenu());
    EXPECT_TRUE (applied.empty());

    // Without callbacks nothing is applied or recorded, and showing keeps what it shows.
    DesktopMetronomeModal bare (theme);
    owner.addChildComponent (bare);
    bare.setArea (owner.getLocalBounds());
    bare.show();
    // Segment 2 is 1/16. The window keeps the choice in its own copy of the settings, so the click
    // shows even though there is no owner to apply it.
    qo::test::clickAt (bare, centreOf (layout.gridSegments[2]));
    EXPECT_EQ (bare.getShownSettings().division, 16);
}

TEST_F (MetronomeWindow, PaintsItsFrameTheChosenGridSegmentAndEachKnobsArc)
{
    // Set before `show` so the window picks them up. The levels 0 and 1 are the two ends of a
    // knob's arc, which the last checks compare.
    settings.division = 8;
    settings.barAccent = 0.0f;
    settings.quarterAccent = 1.0f;
    modal->show();

    juce::Image image (juce::Image::RGB, modal->getWidth(), modal->getHeight(), true);
    {
        // The window is painted into an image of its own size, so pixel positions are window
        // coordinates. The braces end the graphics context before the pixels are read, so no
        // drawing is still pending.
        juce::Graphics g (image);
        modal->paintEntireComponent (g, false);
    }

    using Role = qo::ui::ThemeColourRole;
    const auto colour = [this] (Role role) { return theme.getColour (role); };
    const auto layout = computeMetronomeModalLayout (modal->getWidth(), modal->getHeight());
    const auto at = [&] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

    EXPECT_EQ (at ({470, 20}), colour (Role::desktopTransportFooterBackground)) << "header";
    EXPECT_EQ (at ({6, 190}), colour (Role::modalBackground)) << "body";
    EXPECT_EQ (at (layout.typeBox.getTopLeft() + juce::Point<int> (3, 3)), colour (Role::groupSelectorBackground));
    EXPECT_EQ (at (layout.gridSegments[1].getTopLeft() + juce::Point<int> (6, 3)),
               colour (Role::selectedControlBackground))
        << "1/8 chosen";
    EXPECT_EQ (at (layout.gridSegments[0].getTopLeft() + juce::Point<int> (6, 3)),
               colour (Role::inactiveControlBackground));

    // The arc at the top of the knob is drawn only where the level has reached: the full
    // 1/4 knob has it, the empty bar knob not.
    const auto arcTop = [&] (int knob)
    {
        // Angle 0 is the top of the knob. An arc at level 1.0 runs past this point, while one at
        // level 0.0 never gets there.
        const auto geometry = computeMetronomeKnobGeometry (layout.knobColumns[static_cast<size_t> (knob)]);
        return metronomeKnobPoint (geometry.centre, geometry.arcRadius, 0.0f).roundToInt();
    };
    // The tolerance of 8 asks for the accent colour itself with a little room for smoothed edges.
    // The 60 for the empty knob is wider, so even a colour loosely like the accent would fail
    // there.
    EXPECT_TRUE (qo::test::nearColour (at (arcTop (1)), colour (Role::accent), 8)) << at (arcTop (1)).toString();
    EXPECT_FALSE (qo::test::nearColour (at (arcTop (0)), colour (Role::accent), 60)) << at (arcTop (0)).toString();
}
