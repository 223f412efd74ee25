/*
 * Checks the piano roll toolbar in its two variants, one for the piano page and one for the clip
 * editor. The fixture hooks the toolbar's callbacks to a text log, so a run of clicks can be
 * compared as one ordered list. Buttons are looked up by id, while the steppers are areas of the
 * layout and are clicked by position. The toolbar takes its tool and labels from its owner and
 * shows them after a sync.
 */
#include "desktop/sequencer/DesktopPianoRollToolbar.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Both toolbars driven with hand-made clicks: which buttons each has, where they sit, what
// their clicks ask for, and the clip editor's steppers with a refused snap step.

using qo::desktop::DesktopPianoRollToolbar;
using Tool = DesktopPianoRollToolbar::Tool;
using Variant = DesktopPianoRollToolbar::Variant;
using Log = std::vector<std::string>;

namespace desktop_piano_roll_toolbar_test
{
struct Toolbars : ::testing::Test
{
    // Leaves the snap permission callback unset, so a test starts with steps that are not held
    // back. The callbacks write to the fixture's log, which outlives the toolbars made inside the
    // tests.
    void attach (DesktopPianoRollToolbar& toolbar)
    {
        toolbar.onToolSelected = [this] (Tool tool)
        { log.push_back ("tool " + std::to_string (static_cast<int> (tool))); };
        toolbar.onZoomClicked = [this] { log.push_back ("zoom"); };
        toolbar.onPadRangeClicked = [this] { log.push_back ("pads"); };
        toolbar.onBackClicked = [this] { log.push_back ("back"); };
        toolbar.onZoomStep = [this] (int delta) { log.push_back ("zoom " + std::to_string (delta)); };
        toolbar.onSnapStep = [this] (int delta) { log.push_back ("snap " + std::to_string (delta)); };
    }

    std::vector<std::string> captions (const DesktopPianoRollToolbar& toolbar) const
    {
        std::vector<std::string> texts;
        // Walks the button ids in order and skips those the variant lacks, so the list shows both
        // which buttons exist and their sequence.
        for (int id = DesktopPianoRollToolbar::backButton; id <= DesktopPianoRollToolbar::padRangeButton; ++id)
            if (auto* button = toolbar.findButton (static_cast<DesktopPianoRollToolbar::ButtonId> (id)))
                texts.push_back (button->getButtonText().toStdString());
        return texts;
    }

    qo::ui::ThemeSettings theme;
    Log log;
};
} // namespace desktop_piano_roll_toolbar_test

using namespace desktop_piano_roll_toolbar_test;

TEST_F (Toolbars, ThePianoPageHasSevenButtonsOf132AndEachClickAsksForItsAction)
{
    DesktopPianoRollToolbar toolbar{theme, Variant::pianoPage};
    attach (toolbar);
    toolbar.setBounds (0, 0, 1000, 40);

    EXPECT_EQ (captions (toolbar), (Log{"DRAW", "ERASE", "SELECT", "MOVE", "LENGTH", "ZOOM", "1-8"}));
    EXPECT_EQ (toolbar.findButton (DesktopPianoRollToolbar::drawButton)->getWidth(), 132);
    // Buttons are 132 px wide with gaps of 6, one each 138 px. The seventh starts at 6 * 138 = 828
    // and ends at 960.
    EXPECT_EQ (toolbar.findButton (DesktopPianoRollToolbar::padRangeButton)->getBounds(),
               juce::Rectangle<int> (6 * 138, 0, 132, 40));

    // Starts at the draw button, not at the back button: this variant has no back button, and the
    // lookup result is dereferenced unchecked.
    for (int id = DesktopPianoRollToolbar::drawButton; id <= DesktopPianoRollToolbar::padRangeButton; ++id)
        qo::test::click (*toolbar.findButton (static_cast<DesktopPianoRollToolbar::ButtonId> (id)));

    EXPECT_EQ (log, (Log{"tool 0", "tool 1", "tool 2", "tool 3", "tool 4", "zoom", "pads"}));

    // The page mirrors the roll's state into it; only the active tool is marked.
    toolbar.setTool (Tool::move);
    toolbar.setLabel (DesktopPianoRollToolbar::zoomButtonLabel, "ZOOM FIT");
    toolbar.setLabel (DesktopPianoRollToolbar::padRangeLabel, "9-16");
    // Brings the buttons in line with the tool and labels set above, before their captions and
    // highlights are read.
    toolbar.syncButtons();
    EXPECT_TRUE (toolbar.findButton (DesktopPianoRollToolbar::moveButton)->isHighlighted());
    EXPECT_FALSE (toolbar.findButton (DesktopPianoRollToolbar::drawButton)->isHighlighted());
    EXPECT_FALSE (toolbar.findButton (DesktopPianoRollToolbar::zoomButton)->isHighlighted());
    EXPECT_EQ (captions (toolbar), (Log{"DRAW", "ERASE", "SELECT", "MOVE", "LENGTH", "ZOOM FIT", "9-16"}));

    // At x = 990 the click lies to the right of the last button, which ends at 960. The log must
    // still hold only the seven entries from before.
    qo::test::clickAt (toolbar, {990.0f, 20.0f});
    EXPECT_EQ (log.size(), 7u) << "the piano page's toolbar has no steppers";
}

TEST_F (Toolbars, TheClipEditorsSteppersStepAndItsSnapMinusWaitsForPermission)
{
    DesktopPianoRollToolbar toolbar{theme, Variant::clipEditor};
    attach (toolbar);
    toolbar.setBounds (0, 0, 800, 42);

    EXPECT_EQ (captions (toolbar), (Log{"BACK", "DRAW", "ERASE", "SELECT", "MOVE", "LENGTH"}));
    EXPECT_EQ (toolbar.findButton (DesktopPianoRollToolbar::backButton)->getBounds(),
               juce::Rectangle<int> (12, 6, 75, 30));
    // The right edge is 750 + 38 = 788, which leaves the same 12 px margin in a width of 800 as
    // the back button has on the left.
    EXPECT_EQ (toolbar.getLayout().zoomPlus, juce::Rectangle<int> (750, 6, 38, 30));

    qo::test::click (*toolbar.findButton (DesktopPianoRollToolbar::backButton));
    const auto centre = [] (juce::Rectangle<int> area) { return area.getCentre().toFloat(); };
    const auto& layout = toolbar.getLayout();
    qo::test::clickAt (toolbar, centre (layout.zoomPlus));
    qo::test::clickAt (toolbar, centre (layout.zoomMinus));
    qo::test::clickAt (toolbar, centre (layout.snapMinus));
    qo::test::clickAt (toolbar, centre (layout.snapPlus));
    EXPECT_EQ (log, (Log{"back", "zoom 1", "zoom -1", "snap -1", "snap 1"})) << "no permission asked: steps go";

    log.clear();
    // Refuses only downward steps. The click on the minus must then log nothing while the plus
    // still works, and the value between them is no button at all.
    toolbar.canSnapStep = [] (int delta) { return delta > 0; };
    qo::test::clickAt (toolbar, centre (layout.snapMinus));
    qo::test::clickAt (toolbar, centre (layout.snapPlus));
    qo::test::clickAt (toolbar, centre (layout.snapValue));
    EXPECT_EQ (log, (Log{"snap 1"}));

    // Drawn with the refused "-" dimmed: a paint with every rectangle in use must not fail.
    const auto image = toolbar.createComponentSnapshot (toolbar.getLocalBounds(), true, 1.0f);
    // Row 41 is the last of the 42 px height, where the bottom border is drawn. Both colours are
    // made opaque first, so only their colour parts are compared.
    EXPECT_EQ (image.getPixelAt (400, 41).withAlpha (1.0f),
               theme.getColour (qo::ui::ThemeColourRole::timelineToolbarBorder).withAlpha (1.0f));
}
