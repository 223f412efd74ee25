#include "desktop/settings/ColorEditorOverlay.h"

#include "tests/support/ColourMatch.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The colour editor under Xvfb: what opening, the picker's changes and DONE do to the theme
// and to the callback that stores the palette; its layout; its painting.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;
using Role = qo::ui::ThemeColourRole;

namespace qo::desktop::test
{
struct CountingThemeListener final : qo::ui::ThemeListener
{
    void themeChanged() override { ++changes; }
    int changes = 0;
};

struct ColourEditor : ::testing::Test
{
    ColourEditor()
    {
        theme.addListener (&listener);
        editor.setBounds (0, 0, 700, 700);
    }

    ~ColourEditor() override { theme.removeListener (&listener); }

    /** A movement in the picker, delivered as the picker delivers it: asynchronously. */
    void pick (juce::Colour colour)
    {
        editor.getSelector().setCurrentColour (colour, juce::sendNotification);
        qo::test::drainPostedMessages();
    }

    qo::ui::ThemeSettings theme;
    CountingThemeListener listener;
    int stores = 0;
    ColorEditorOverlay editor{theme, [this] { ++stores; }};
};
} // namespace qo::desktop::test

using ColourEditor = qo::desktop::test::ColourEditor;

TEST (ColourEditorLayout, ThePanelCentresAndTheSelectorFillsItBelowDone)
{
    const auto big = computeColourEditorLayout (700, 700);
    EXPECT_EQ (big.panel, Rect (90, 70, 520, 560));
    EXPECT_EQ (big.title, Rect (106, 70, 488, 42));
    EXPECT_EQ (big.done, Rect (504, 84, 92, 40));
    EXPECT_EQ (big.selector, Rect (104, 128, 492, 484));

    const auto small = computeColourEditorLayout (200, 120);
    EXPECT_EQ (small.panel, Rect (16, 16, 168, 88));
    EXPECT_EQ (small.done, Rect (78, 30, 92, 40));
    EXPECT_EQ (small.selector, Rect (30, 74, 140, 12));
    EXPECT_EQ (computeColourEditorLayout (40, 40).selector.getHeight(), 0);
}

TEST_F (ColourEditor, OpeningWritesNothingAndEachPickerMovementIsAppliedAndStored)
{
    const auto before = theme.getColour (Role::primaryText);
    editor.openForRole (Role::primaryText);
    qo::test::drainPostedMessages();
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.isOpen());
    EXPECT_EQ (editor.getSelector().getCurrentColour(), before);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (stores, 0);

    pick (juce::Colour (0xff3366cc));
    EXPECT_EQ (theme.getColour (Role::primaryText), juce::Colour (0xff3366cc));
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (stores, 1);

    // Alpha is kept in the theme; the row shows only #RRGGBB.
    pick (juce::Colour (0x803366cc));
    EXPECT_EQ (theme.getColour (Role::primaryText), juce::Colour (0x803366cc));
    EXPECT_EQ (qo::ui::colourToHexText (theme.getColour (Role::primaryText)), "#3366CC");

    // The role's own colour again: nobody repaints, the palette is stored all the same.
    editor.getSelector().sendSynchronousChangeMessage();
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ (stores, 3);

    // A movement still queued when DONE is clicked is ignored.
    editor.getSelector().setCurrentColour (juce::Colours::red, juce::sendNotification);
    qo::test::click (editor.getDoneButton());
    qo::test::drainPostedMessages();
    EXPECT_FALSE (editor.isVisible());
    EXPECT_FALSE (editor.isOpen());
    EXPECT_EQ (theme.getColour (Role::primaryText), juce::Colour (0x803366cc));
    EXPECT_EQ (stores, 3);

    // Another role: the picker starts from that role's colour.
    editor.openForRole (Role::accent);
    EXPECT_EQ (editor.getRole(), Role::accent);
    EXPECT_EQ (editor.getSelector().getCurrentColour(), theme.getColour (Role::accent));
    editor.closePanel();
    EXPECT_FALSE (editor.isOpen());
}

TEST_F (ColourEditor, PaintsTheDimmedBackdropThePanelAndTheSelectorInTheThemesColours)
{
    editor.openForRole (Role::accent);
    EXPECT_EQ (editor.getSelector().findColour (juce::ColourSelector::backgroundColourId),
               theme.getColour (Role::elevatedPanelBackground));
    EXPECT_EQ (editor.getSelector().findColour (juce::ColourSelector::labelTextColourId),
               theme.getColour (Role::primaryText));

    juce::Image image (juce::Image::RGB, 700, 700, true);
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }

    EXPECT_TRUE (
        qo::test::nearColour (image.getPixelAt (5, 5),
                              juce::Colours::black.interpolatedWith (theme.getColour (Role::appBackground), 0.86f), 2));
    EXPECT_EQ (image.getPixelAt (100, 100), theme.getColour (Role::modalBackground));
}
