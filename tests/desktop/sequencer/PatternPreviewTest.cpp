/*
 * Checks the pattern preview in two stages: the note rectangles as numbers, then the pixels
 * painted into an in-memory image. The drawing tests mostly compare two images that differ in one
 * input, so whatever both have in common cancels out. The bar worked out in the layout table for a
 * note at 120 with length 24 is the same one probed in the pixels, so a change to the layout shows
 * up in both stages.
 */
#include "desktop/sequencer/PatternPreview.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using Notes = std::vector<PatternPreviewNote>;
using Rects = std::vector<juce::Rectangle<int>>;

TEST (PatternPreviewLayout, NoteBarsFollowTheWorkedNumbers)
{
    const struct
    {
        const char* what;
        juce::Rectangle<int> bounds;
        int bars;
        Notes notes;
        // Across, 8 pixels are left free on each side and a bar is drawn 2 narrower than its share
        // of the width. In the first case, 184 pixels stand for 384 ticks: a note at 96 starts at
        // 8 + 46 = 54 and is 46 - 2 = 44 wide. The notes area is 40 less than the height, so 48
        // leaves the 8 pixels that are just enough.
        Rects expected;
    } cases[] = {
        // 60 high: a 20-pixel notes area; three rows of 6.67 pixels, notes 3 high centred on 3, 10 and 17.
        {"three pad rows",
         {0, 0, 200, 60},
         1,
         {{0, 96, 2}, {96, 96, 5}, {192, 24, 9}},
         {{8, 23, 44, 3}, {54, 30, 44, 3}, {100, 37, 10, 3}}},
        // 168 x 120 / 384 = 52.5 and 168 x 24 / 384 = 10.5 round to the even 52 and 10.
        {"halves go to the even neighbour", {0, 0, 184, 60}, 1, {{120, 24, 0}}, {{60, 27, 8, 9}}},
        {"short notes are at least 4 wide", {0, 0, 184, 60}, 1, {{0, 1, 0}}, {{8, 27, 4, 9}}},
        {"starts and lengths are held inside the pattern", {0, 0, 184, 60}, 1, {{-50, 900, 0}}, {{8, 27, 166, 9}}},
        {"the bounds' origin moves everything", {10, 20, 184, 60}, 1, {{120, 24, 0}}, {{70, 47, 8, 9}}},
        {"a signature sets the length", {0, 0, 184, 60}, 2, {{288, 288, 4}}, {{92, 27, 82, 9}}},
        // More than 64 bars has no length in the model: one tick, so only notes at 0 stay inside.
        {"above 64 bars the length is one tick",
         {0, 0, 184, 60},
         65,
         {{0, 24, 0}, {96, 24, 0}},
         {{8, 27, 166, 9}, {176, 27, 166, 9}}},
        {"a notes area 8 high still draws", {0, 0, 200, 48}, 1, {{0, 96, 0}}, {{8, 23, 44, 4}}},
        {"a notes area 7 high draws nothing", {0, 0, 200, 47}, 1, {{0, 96, 0}}, {}},
        {"8 pixels wide draws nothing", {0, 0, 8, 200}, 1, {{0, 96, 0}}, {}},
        {"8 pixels high draws nothing", {0, 0, 200, 8}, 1, {{0, 96, 0}}, {}},
        {"no notes", {0, 0, 200, 60}, 1, {}, {}},
    };

    for (const auto& c : cases)
    {
        // The two-bar case alone runs in 3/4, which makes 2 x 288 = 576 ticks. Its note at 288
        // starts halfway, at 8 + 84 = 92.
        const auto numerator = c.bars == 2 ? 3 : 4;
        EXPECT_EQ (computePatternPreviewNoteLayout (c.bounds, c.bars, numerator, 4, c.notes).notes, c.expected)
            << c.what;
    }

    // With a length of one tick, the start at 96 is held to 1, the full width: 8 + 168 = 176, just
    // past the area's right edge.
    const auto beyond = computePatternPreviewNoteLayout ({0, 0, 184, 60}, 65, 4, 4, {{96, 24, 0}});
    EXPECT_FALSE (beyond.area.intersects (beyond.notes.front())) << "clipped away when drawn";
}

namespace
{
/** The preview drawn into an opaque black image the size of its bounds. */
juce::Image drawn (int width, int height, const Notes& notes, bool ghost = false,
                   std::optional<juce::Colour> accent = std::nullopt)
{
    qo::ui::ThemeSettings theme;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The opaque ground gives translucent paint a known colour to blend with, which the ghost
    // comparison relies on.
    g.fillAll (juce::Colours::black);
    drawPatternPreview (g, {0, 0, width, height}, "VERSE", 1, 4, 4, 0, notes, theme, ghost, accent);
    return image;
}

/** Which of the probed pixels differ between the two images. */
std::vector<bool> differsAt (const juce::Image& a, const juce::Image& b, std::initializer_list<juce::Point<int>> probes)
{
    // The answers keep the order of the probes, so a failure shows which edge of a bar has moved.
    std::vector<bool> result;

    for (const auto& p : probes)
        result.push_back (a.getPixelAt (p.x, p.y) != b.getPixelAt (p.x, p.y));

    return result;
}

float brightnessAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getPerceivedBrightness();
}
} // namespace

TEST (PatternPreviewDrawing, PaintsEachNoteOnExactlyItsPixels)
{
    // The same preview without notes is the baseline: only pixels painted by the note can differ
    // from it.
    const auto empty = drawn (184, 60, {});
    const auto single = drawn (184, 60, {{120, 24, 0}});

    // The bar spans x 60..67 and y 27..35: rounding half away from zero would give 53..61.
    EXPECT_EQ (differsAt (single, empty, {{59, 31}, {60, 31}, {67, 31}, {68, 31}}),
               (std::vector<bool>{false, true, true, false}));
    // Column 63 runs through the bar, and the probes sit just outside and just inside its top and
    // bottom edges.
    EXPECT_EQ (differsAt (single, empty, {{63, 26}, {63, 27}, {63, 35}, {63, 36}}),
               (std::vector<bool>{false, true, true, false}));

    // Column 20 crosses the first bar, at rows 23 to 25, and column 104 the third, at rows 37 to
    // 39.
    const auto rows = drawn (200, 60, {{0, 96, 2}, {96, 96, 5}, {192, 24, 9}});
    const auto none = drawn (200, 60, {});

    // Three rows in 20 pixels: every bar is 3 pixels high.
    EXPECT_EQ (differsAt (rows, none, {{20, 22}, {20, 23}, {20, 25}, {20, 26}, {104, 36}, {104, 37}, {104, 39}}),
               (std::vector<bool>{false, true, true, false, false, true, true}));
}

TEST (PatternPreviewDrawing, SmallBoundsDrawNothingAndTheGhostIsFainter)
{
    // One side of 8 pixels is enough to suppress the drawing, whichever side it is.
    for (const auto& size : {juce::Point<int> (8, 60), juce::Point<int> (60, 8)})
    {
        qo::ui::ThemeSettings theme;
        // The image starts out transparent and gets no black fill here, so a painted pixel shows
        // up as an alpha above 0.
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        drawPatternPreview (g, {0, 0, size.x, size.y}, "X", 1, 4, 4, 0, {{0, 24, 0}}, theme, false);

        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << size.toString() << " at " << x << "," << y;
    }

    const auto normal = drawn (184, 60, {{120, 24, 0}});
    const auto ghost = drawn (184, 60, {{120, 24, 0}}, true);
    // The point at 63 lies in the note and the one at 100 beside it on the same row. Measuring the
    // note against its own surroundings matters because the ghost changes the fill as well.
    const auto noteContrast = [] (const juce::Image& image)
    { return std::abs (brightnessAt (image, 63, 31) - brightnessAt (image, 100, 31)); };
    EXPECT_GT (noteContrast (normal), noteContrast (ghost));
    EXPECT_GT (brightnessAt (normal, 100, 31), brightnessAt (ghost, 100, 31)) << "the ghost's fill lets black through";
}

TEST (PatternPreviewDrawing, TheFrameTakesTheOverrideColourOrTheGroupColour)
{
    // The probe is the middle of the top edge, 184 / 2 = 92. Comparing channels by ratio leaves
    // room for the frame's colour to be blended with what is under it.
    const auto red = drawn (184, 60, {}, false, juce::Colours::red).getPixelAt (92, 0);
    EXPECT_GT (red.getRed(), 2 * red.getGreen());
    EXPECT_GT (red.getRed(), 2 * red.getBlue());

    const auto group = drawn (184, 60, {}).getPixelAt (92, 0); // group 0: (42, 207, 190)
    // Only red is compared, since the group colour's blue of 190 is nearly as strong as its green.
    EXPECT_GT (group.getGreen(), 2 * group.getRed());
}
