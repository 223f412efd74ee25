/*
 * Checks a pad cell by painting it into an image without a window and reading single pixels or
 * searching areas for text. The fixture supplies a theme with strongly different colours, a
 * project whose first pad is loaded and second is empty, and a cell of 80 by 80. Tests set states
 * through the cell's setters or hand-made mouse events, then render again to see their effect.
 * Sample points are chosen away from text and outlines, so moving what the cell draws can
 * invalidate them. Accessible texts and the order of mouse callbacks are checked directly.
 */
#include "ui/pads/PadCellComponent.h"

#include "domain/ProjectFactory.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qo::ui;
using namespace qo::test;
using qo::domain::PadTrack;

namespace pad_cell_component_test
{

// Sums the differences of the three channels and ignores alpha, so the range is 0 to 765. For
// 202020 against 203060 it is 0 + 16 + 64 = 80.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
           std::abs (a.getBlue() - b.getBlue());
}

// The tolerance applies to the sum over the channels, not to each one, and leaves room for
// rounding when colours are mixed.
void expectColourNear (juce::Colour actual, juce::Colour expected, const std::string& what, int tolerance = 4)
{
    EXPECT_LE (distance (actual, expected), tolerance)
        << what << ": " << actual.toDisplayString (false) << " instead of " << expected.toDisplayString (false);
}

class PadCellTest : public ::testing::Test
{
protected:
    PadCellTest()
        : project (qo::domain::makeNewProjectWithEightGroups())
    {
        // Far-apart colours, so every tint shows in the pixels.
        theme.setColour (ThemeColourRole::padBackground, juce::Colour (0xff202020));
        theme.setColour (ThemeColourRole::padSelectedBackground, juce::Colour (0xff203060));
        theme.setColour (ThemeColourRole::desktopPadSelectedAccent, juce::Colour (0xffe03030));
        theme.setColour (ThemeColourRole::accent, juce::Colour (0xff30e030));
        theme.setColour (ThemeColourRole::padBorder, juce::Colour (0xff909090));

        // Giving the first pad a sample source is what makes it loaded; the second is left as the
        // factory made it.
        qo::domain::AudioSampleSource sample;
        sample.asset.assetId = "asset-1";
        sample.asset.packageRelativeAssetPath = "assets/kick.wav";
        sample.asset.displayName = "KICK";
        loadedPad().setAudioSampleSource (sample);

        cell.setBounds (0, 0, 80, 80);
        cell.setVisible (true);
    }

    PadTrack& loadedPad() { return project.groups()[0].padTracks()[0]; }
    PadTrack& emptyPad() { return project.groups()[0].padTracks()[1]; }

    // At scale 1 an image pixel has the same coordinates as the component, so tests can use layout
    // positions directly.
    juce::Image render() { return cell.createComponentSnapshot (cell.getLocalBounds(), true, 1.0f); }
    juce::Colour colour (ThemeColourRole role) const { return theme.getColour (role); }

    // The pixel farthest from the fill colour inside an area: the core of the text drawn there.
    juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill)
    {
        // Starting from the fill means a blank area returns the fill itself, at distance 0.
        auto strongest = fill;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (distance (image.getPixelAt (x, y), fill) > distance (strongest, fill))
                    strongest = image.getPixelAt (x, y);

        return strongest;
    }

    bool hasInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill)
    {
        // The threshold of 24 keeps slight colour differences from counting as text.
        return distance (strongestInk (image, area, fill), fill) > 24;
    }

    ThemeSettings theme;
    qo::domain::Project project;
    // Declared last because it is built from the theme; members are destroyed in reverse order, so
    // theme and project also outlive it.
    PadCellComponent cell{theme};
};

} // namespace pad_cell_component_test

using namespace pad_cell_component_test;

TEST_F (PadCellTest, ACellWithoutPadOrLabelPaintsFillAndOutlineOnly)
{
    // All three states are on while no pad is bound, so any text or mark that one of them added
    // inside the cell would show.
    cell.setSelected (true);
    cell.setUnavailable (true);
    cell.setPlaying (true);
    const auto image = render();
    const auto fill = image.getPixelAt (40, 40);

    // Inside the playing ring (inset 2) nothing is drawn but the fill.
    EXPECT_FALSE (hasInk (image, {6, 6, 68, 68}, fill));
    // The middle of the left edge lies on the outline; selection decides its colour although the
    // cell is also unavailable and playing.
    expectColourNear (image.getPixelAt (0, 40), colour (ThemeColourRole::desktopPadSelectedAccent), "outline");

    cell.setLabel ("C3");
    EXPECT_TRUE (hasInk (render(), {6, 6, 68, 68}, fill)) << "a label is drawn";
}

TEST_F (PadCellTest, FillMixesTheStateTintsInOrder)
{
    const auto pad = colour (ThemeColourRole::padBackground);
    const auto selectedPad = colour (ThemeColourRole::padSelectedBackground);
    const auto padAccent = colour (ThemeColourRole::desktopPadSelectedAccent);
    const auto accent = colour (ThemeColourRole::accent);

    struct Case
    {
        const char* name;
        // The rows fill these flags by position, so a new flag must be added to every row in the
        // same place.
        bool selected, hover, down, dragSource, playing, dropTarget, highlighted;
        juce::Colour fill;
    };

    // JUCE paints a pressed button as hovered too.
    const Case cases[]{
        {"plain", false, false, false, false, false, false, false, pad},
        {"hovered", false, true, false, false, false, false, false, pad.interpolatedWith (padAccent, 0.08f)},
        {"hovered but selected", true, true, false, false, false, false, false, selectedPad},
        {"pressed", false, false, true, false, false, false, false,
         pad.interpolatedWith (padAccent, 0.08f).interpolatedWith (padAccent, 0.14f)},
        {"pressed and selected", true, false, true, false, false, false, false,
         selectedPad.interpolatedWith (padAccent, 0.14f)},
        {"drag source", false, false, false, true, false, false, false, pad.interpolatedWith (padAccent, 0.18f)},
        {"playing", false, false, false, false, true, false, false, pad.interpolatedWith (accent, 0.14f)},
        {"playing and selected", true, false, false, false, true, false, false,
         selectedPad.interpolatedWith (accent, 0.10f)},
        {"drop target and highlighted", false, false, false, false, false, true, true,
         pad.interpolatedWith (accent, 0.16f)},
    };

    // A new cell for each row keeps the hover and press of one case from leaking into the next.
    for (const auto& c : cases)
    {
        PadCellComponent probe (theme);
        probe.setBounds (0, 0, 80, 80);
        probe.setVisible (true);
        probe.setSelected (c.selected);
        probe.setDragSource (c.dragSource);
        probe.setPlaying (c.playing);
        probe.setDropTarget (c.dropTarget);
        probe.setHighlighted (c.highlighted);

        if (c.hover)
            hoverAt (probe, {40.0f, 40.0f});

        // There is no release, so the button is still down when the snapshot is taken.
        if (c.down)
            probe.mouseDown (makeMouseEvent (probe, {40.0f, 40.0f}));

        const auto image = probe.createComponentSnapshot (probe.getLocalBounds(), true, 1.0f);
        // The centre is free of text because no pad or label is set. The tighter tolerance helps
        // to tell close tints apart, such as 0.14 and 0.16 of the accent, whose greens are about
        // 59 and 63.
        expectColourNear (image.getPixelAt (40, 40), c.fill, c.name, 3);
    }
}

TEST_F (PadCellTest, OutlinesShowSelectionDropTargetAndHighlight)
{
    struct Case
    {
        const char* name;
        bool selected, dropTarget, highlighted;
        ThemeColourRole outline;
        bool innerRing;
    };

    // Drop target and highlight share an outline colour, so only the inner ring tells them apart.
    const Case cases[]{
        {"plain", false, false, false, ThemeColourRole::padBorder, false},
        {"selected", true, false, false, ThemeColourRole::desktopPadSelectedAccent, false},
        {"drop target", false, true, false, ThemeColourRole::accent, false},
        {"highlighted", false, false, true, ThemeColourRole::accent, true},
    };

    for (const auto& c : cases)
    {
        // Each row sets all three states, because the cell is reused and would otherwise keep
        // those of the row before.
        cell.setSelected (c.selected);
        cell.setDropTarget (c.dropTarget);
        cell.setHighlighted (c.highlighted);
        const auto image = render();

        expectColourNear (image.getPixelAt (0, 40), colour (c.outline), c.name);
        // The inner ring runs 2.5 px in (x 3) with a width of 1.5.
        EXPECT_EQ (distance (image.getPixelAt (3, 40), image.getPixelAt (40, 40)) > 24, c.innerRing) << c.name;
    }
}

TEST_F (PadCellTest, ASmallCellShowsTheNameFromFortySixPixels)
{
    cell.setPadTrack (&loadedPad());
    cell.setSizeClass (2);

    // The two widths lie on either side of the limit: the number shows at both, the name only from
    // 46.
    for (const auto& [width, nameShown] : {std::pair (45, false), std::pair (46, true)})
    {
        cell.setSize (width, 80);
        const auto image = render();
        // Read near the left edge and below both text lines, since the centre can be covered by
        // the name.
        const auto fill = image.getPixelAt (2, 60);

        EXPECT_TRUE (hasInk (image, {6, 6, width - 12, 16}, fill)) << width << ": number line";
        EXPECT_EQ (hasInk (image, {4, 32, width - 8, 16}, fill), nameShown) << width << ": name line";
    }
}

TEST_F (PadCellTest, ALabelReplacesNumberAndName)
{
    cell.setPadTrack (&loadedPad());
    cell.setLabel ("VEL 102");
    const auto image = render();
    // x 75 lies between the end of the text area at 72 and the outline.
    const auto fill = image.getPixelAt (75, 40);

    // The number line (left-aligned from x 8) is as wide as the label, not as "01".
    auto right = 0;
    // Finds the rightmost inked column of the number line. If nothing were drawn, right would stay
    // 0 and the width below would come out as -7.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 72; ++x)
            if (distance (image.getPixelAt (x, y), fill) > 24)
                right = std::max (right, x);

    // The font, size and letter spacing must match those the cell uses for this line, or the
    // widths drift apart.
    const auto labelWidth = spacedTextWidth (makeUiFont (11.0f, juce::Font::bold), "VEL 102", 1.0f);
    // Adding 1 turns the last inked column into an end position and 8 is the start, so ink up to x
    // 57 counts as a width of 50.
    EXPECT_NEAR (right + 1 - 8, labelWidth, 3.0f);
}

TEST_F (PadCellTest, NamesAreDrawnInTheColourOfThePadsState)
{
    struct Case
    {
        const char* name;
        bool loaded, selected, unavailable;
        ThemeColourRole nameColour;
    };

    // The last row is selected too, which shows that unavailable wins over selected and gives a
    // loaded pad the text colour of an empty one.
    const Case cases[]{
        {"loaded", true, false, false, ThemeColourRole::desktopWorkspacePrimaryText},
        {"empty", false, false, false, ThemeColourRole::desktopPadEmptyText},
        {"selected", true, true, false, ThemeColourRole::padSelectedText},
        {"unavailable", true, true, true, ThemeColourRole::desktopPadEmptyText},
    };

    for (const auto& c : cases)
    {
        cell.setPadTrack (c.loaded ? &loadedPad() : &emptyPad());
        cell.setSelected (c.selected);
        cell.setUnavailable (c.unavailable);
        const auto image = render();
        const auto fill = image.getPixelAt (75, 40);

        // Thin, smoothed letters may not reach their full colour in any pixel, hence the wide
        // tolerance of 40.
        expectColourNear (strongestInk (image, {8, 30, 64, 20}, fill), colour (c.nameColour), c.name, 40);
    }
}

TEST_F (PadCellTest, AccessibleTitleAndDescriptionFollowThePad)
{
    cell.setPadTrack (&loadedPad());
    EXPECT_EQ (cell.getTitle(), "Pad 01, KICK, Loaded");

    // Unbinding straight after a loaded pad shows that the old title stays; binding another pad
    // then replaces number, name and state together.
    cell.setPadTrack (nullptr);
    EXPECT_EQ (cell.getTitle(), "Pad 01, KICK, Loaded") << "kept when no pad is bound";

    cell.setPadTrack (&emptyPad());
    EXPECT_EQ (cell.getTitle(), "Pad 02, EMPTY, Empty");

    EXPECT_EQ (cell.getName(), "Pad");
    cell.setSelected (true);
    EXPECT_EQ (cell.getDescription(), "Selected");
    // Deselecting must clear the description, not leave the old word behind.
    cell.setSelected (false);
    EXPECT_EQ (cell.getDescription(), "");
}

TEST_F (PadCellTest, MouseCallbacksFollowTheButtonsOwnHandling)
{
    std::vector<std::string> log;
    // The log records the button's state at the time of each callback: already pressed on mouse
    // down and already released on mouse up, so both callbacks run after the button's own
    // handling.
    cell.onMouseDown = [&] (const juce::MouseEvent&) { log.push_back (cell.isDown() ? "down (pressed)" : "down"); };
    cell.onMouseDrag = [&] (const juce::MouseEvent&) { log.push_back ("drag"); };
    cell.onMouseUp = [&] (const juce::MouseEvent&) { log.push_back (cell.isDown() ? "up (pressed)" : "up"); };

    // One step gives exactly one drag event, and its end point is still inside the cell.
    dragFromTo (cell, {40.0f, 40.0f}, {45.0f, 40.0f}, 1);

    EXPECT_EQ (log, (std::vector<std::string>{"down (pressed)", "drag", "up"}));
}
