/*
 * Checks where the chooser appears, what it lists, how it closes and what it reports. The page
 * owns the chooser but showEffectSelection places it in another component, so much depends on the
 * component tree the fixture builds: window, content, pane, page. Choosing a row calls
 * onEffectSelected with the pad and the kind, and the page then updates its slot. The last tests
 * cover the choice of host without that tree, and the effect table whose order the rows share.
 */
#include "desktop/live/EffectSelectionModal.h"

#include "desktop/live/LiveEffectTable.h"
#include "desktop/live/LivePad.h"
#include "tests/support/ColourMatch.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

// The effect chooser of the LIVE page: shown over the window content (the top-level's child
// that holds the page), closed by choosing, by its button or by a press beside the panel.

using qo::audio::live::LiveEffectType;
using qo::desktop::DesktopLiveWorkspace;

namespace effect_selection_modal_test
{
/** A window (top-level) whose content holds a pane that holds the page. */
struct ChooserInAWindow : ::testing::Test
{
    ChooserInAWindow()
    {
        // Content starts 20 px down in the window and the pane 400 px down in the content, so a
        // chooser sized from the wrong component would get other bounds.
        window.setBounds (0, 0, 1000, 820);
        content.setBounds (0, 20, 1000, 800);
        pane.setBounds (0, 400, 1000, 400);
        page = std::make_unique<DesktopLiveWorkspace> (theme);
        page->setBounds (pane.getLocalBounds());
        window.addAndMakeVisible (content);
        content.addAndMakeVisible (pane);
        pane.addAndMakeVisible (*page);

        // Notes each report and passes it on to the page.
        chooser().onEffectSelected = [this, toPage = chooser().onEffectSelected] (int pad, LiveEffectType type)
        {
            reported = std::make_pair (pad, type);
            // toPage is the page's own handler, copied by the capture before the assignment
            // replaces it. Without this call a choice would be noted but never reach the page's
            // slot.
            toPage (pad, type);
        };
    }

    DesktopLiveWorkspace::EffectSelectionModal& chooser() { return page->getEffectSelectionModal(); }

    // The page refers to the theme, so the theme comes first. The page is held by pointer so that
    // a test can destroy it while the rest of the tree stays.
    qo::ui::ThemeSettings theme;
    juce::Component window, content, pane;
    std::unique_ptr<DesktopLiveWorkspace> page;
    std::optional<std::pair<int, LiveEffectType>> reported;
};
} // namespace effect_selection_modal_test

using namespace effect_selection_modal_test;

TEST_F (ChooserInAWindow, CoversTheWindowContentAndLeavesItWhenClosed)
{
    page->showEffectSelection (2);

    ASSERT_EQ (chooser().getParentComponent(), &content);
    EXPECT_TRUE (chooser().isVisible());
    EXPECT_EQ (chooser().getBounds(), content.getLocalBounds());
    EXPECT_EQ (content.getIndexOfChildComponent (&chooser()), content.getNumChildComponents() - 1) << "in front";
    EXPECT_EQ (chooser().getTitle(), "PAD 3 EFFECT");
    // Centred in the content: (1000 - 470) / 2 = 265 and (800 - 560) / 2 = 120.
    EXPECT_EQ (chooser().getPanel(), juce::Rectangle<int> (265, 120, 470, 560));

    qo::test::click (chooser().getCloseButton());
    EXPECT_FALSE (chooser().isVisible());
    // Closing takes the chooser out of the tree and does not just hide it; otherwise it would
    // remain a child of the content.
    EXPECT_EQ (chooser().getParentComponent(), nullptr);
    EXPECT_FALSE (reported.has_value());

    // Indices outside the pads open nothing.
    page->showEffectSelection (5);
    page->showEffectSelection (-1);
    EXPECT_EQ (chooser().getParentComponent(), nullptr);
}

TEST_F (ChooserInAWindow, ItsXIsTheModalsSharedCloseButtonShrinkingItsLabelAndAClickOnItCloses)
{
    page->showEffectSelection (4);

    // Found in the component tree, not through the chooser's accessor.
    qo::desktop::OverlayCloseButton* shared = nullptr;
    for (auto* child : chooser().getChildren())
        if (child->getName() == "Close live effect selector")
            shared = dynamic_cast<qo::desktop::OverlayCloseButton*> (child);

    // Null means that no child has this name or that the one found is of another type.
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (shared->getLabelFit(), qo::desktop::OverlayCloseButton::LabelFit::shrink);
    EXPECT_EQ (shared->getBounds(), juce::Rectangle<int> (679, 136, 40, 40));
    EXPECT_EQ (shared->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    qo::test::click (*shared);
    EXPECT_FALSE (chooser().isVisible());
    EXPECT_EQ (chooser().getParentComponent(), nullptr);
    EXPECT_FALSE (reported.has_value());
}

TEST_F (ChooserInAWindow, DestroyingThePageWhileItShowsLeavesNothingBehind)
{
    page->showEffectSelection (0);
    // The pane and the chooser. The chooser is a child of the content, not of the page, so
    // destroying the page has to take it out of there too.
    ASSERT_EQ (content.getNumChildComponents(), 2);

    page.reset();

    EXPECT_EQ (content.getNumChildComponents(), 1);
    EXPECT_EQ (content.getChildComponent (0), &pane);
}

TEST_F (ChooserInAWindow, ListsEveryEffectAndCentresTheCurrentOne)
{
    page->showEffectSelection (1);
    qo::test::click (*chooser().getRows()[12]); // PHASER for pad 2
    ASSERT_EQ (page->getSlot (1).effectType, LiveEffectType::phaser);
    reported.reset();

    struct Case
    {
        juce::Rectangle<int> content;
        int scroll;
    };

    // The viewport is 478 px high in the full panel and 178 px in a 400 x 300 window: the view
    // scrolls to 600 - half of it.
    for (const auto& c : {Case{{0, 20, 1000, 800}, 361}, Case{{0, 20, 400, 300}, 511}})
    {
        content.setBounds (c.content);
        page->showEffectSelection (1);

        // Rows repeat every 50 px, so row 12 starts at 12 * 50 = 600. That gives 600 - 239 = 361
        // in the full panel and 600 - 89 = 511 in the small one. The chooser takes the new content
        // size when it is shown again.
        EXPECT_EQ (chooser().getViewport().getViewPositionY(), c.scroll) << c.content.toString();
        ASSERT_EQ (chooser().getRows().size(), 17u);

        for (size_t row = 0; row < chooser().getRows().size(); ++row)
        {
            const auto& effectRow = *chooser().getRows()[row];
            EXPECT_EQ (effectRow.getBadgeText(), row == 12 ? "SELECTED" : "") << row;
            EXPECT_EQ (effectRow.getHeight(), 44);
        }

        page->getEffectSelectionModal().close();
    }

    // Only the selected row is filled with the accent colour.
    const auto accent = theme.getColour (qo::ui::ThemeColourRole::accent);
    for (const auto row : {11, 12})
    {
        auto& effectRow = *chooser().getRows()[static_cast<size_t> (row)];
        const auto fill = effectRow.createComponentSnapshot (effectRow.getLocalBounds()).getPixelAt (8, 40);
        // Row 11 is the counter-check: its pixel must not be near the accent, or a fill on
        // unselected rows would go unnoticed.
        EXPECT_EQ (qo::test::nearColour (fill, accent), row == 12) << row << ": " << fill.toString();
    }

    const auto& first = *chooser().getRows().front();
    EXPECT_EQ (first.getName(), "NO EFFECT");
    EXPECT_EQ (first.getLabelsText(), "X: -   Y: -");
    EXPECT_EQ (chooser().getRows()[1]->getLabelsText(), "X: TIME   Y: DEPTH");
    EXPECT_EQ (chooser().getRows()[16]->getName(), "STEREO SPIN");
}

TEST_F (ChooserInAWindow, PressesBesideThePanelCloseWithoutReportingAndOnItsMarginDoNothing)
{
    page->showEffectSelection (4);
    const auto panel = chooser().getPanel();

    // 4 px inside the corner lies within the panel but outside the title, the close button and the
    // list.
    qo::test::pressAt (chooser(), {static_cast<float> (panel.getX() + 4), static_cast<float> (panel.getY() + 4)});
    EXPECT_TRUE (chooser().isVisible()) << "the panel's margin";
    EXPECT_EQ (chooser().getParentComponent(), &content);

    qo::test::pressAt (chooser(), {static_cast<float> (panel.getX() - 1), static_cast<float> (panel.getCentreY())});
    EXPECT_FALSE (chooser().isVisible());
    EXPECT_EQ (chooser().getParentComponent(), nullptr);
    EXPECT_FALSE (reported.has_value());
}

TEST_F (ChooserInAWindow, ChoosingTheCurrentEffectStillReportsIt)
{
    page->showEffectSelection (4);
    // A new page gives pad 5 ISOLATOR, whose value is 5, so this row is selected without any
    // setup.
    const auto& current = *chooser().getRows()[5];
    ASSERT_EQ (current.getBadgeText(), "SELECTED"); // ISOLATOR

    qo::test::click (*chooser().getRows()[5]);

    ASSERT_TRUE (reported.has_value());
    EXPECT_EQ (reported->first, 4);
    EXPECT_EQ (reported->second, LiveEffectType::isolator);
    EXPECT_FALSE (chooser().isVisible());
    EXPECT_EQ (chooser().getParentComponent(), nullptr);
}

TEST (EffectChooserHost, TheTopLevelsChildHoldingThePageOrElseThePagesParent)
{
    qo::ui::ThemeSettings theme;

    // Directly on a top-level component: the top-level itself.
    {
        // Declared before the page, so the page and its chooser are destroyed while their parent
        // still exists.
        juce::Component top;
        top.setBounds (0, 0, 600, 500);
        DesktopLiveWorkspace page (theme);
        top.addAndMakeVisible (page);
        page.showEffectSelection (0);
        // The top-level's child that holds the page is here the page itself, yet the chooser goes
        // one level up to cover the whole top-level.
        EXPECT_EQ (page.getEffectSelectionModal().getParentComponent(), &top);
        EXPECT_EQ (page.getEffectSelectionModal().getBounds(), top.getLocalBounds());
    }

    // Without any parent: the page.
    {
        DesktopLiveWorkspace page (theme);
        page.setBounds (0, 0, 300, 200);
        page.showEffectSelection (3);
        EXPECT_EQ (page.getEffectSelectionModal().getParentComponent(), &page);
        EXPECT_EQ (page.getEffectSelectionModal().getBounds(), page.getLocalBounds());
    }
}

TEST (LiveEffectTable, NamesEveryKindAndReadsStrangersAsNoEffect)
{
    const auto& table = qo::desktop::liveEffectTable();
    ASSERT_EQ (table.size(), 17u);

    // Each entry must sit at the index of its own value, because rows are picked by that number.
    for (size_t value = 0; value < table.size(); ++value)
        EXPECT_EQ (table[value].value, static_cast<int> (value));

    EXPECT_EQ (qo::desktop::liveEffectEntry (14).name, "RING MOD");
    EXPECT_EQ (qo::desktop::liveEffectEntry (14).xLabel, "FREQUENCY");
    // 17 is the first value past the table; it and negative values fall back to entry 0.
    EXPECT_EQ (qo::desktop::liveEffectEntry (17).name, "NO EFFECT");
    EXPECT_EQ (qo::desktop::liveEffectEntry (-2).yLabel, "-");
}
