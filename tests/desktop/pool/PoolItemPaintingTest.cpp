#include "desktop/pool/PoolItemPainting.h"

#include "desktop/sequencer/PatternDragDescription.h"
#include "sequencer/Pattern.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "ui/theme/GroupPalette.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// Where the pool's cards and sequence strips put their note bars, and what the drawn card and
// row show.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;
using Rects = std::vector<Rect>;

namespace
{
qo::sequencer::PhraseEvent event (std::uint64_t id, qo::sequencer::Tick start, qo::sequencer::Tick length)
{
    qo::sequencer::PhraseEvent e;
    e.eventId = id;
    e.startTick = start;
    e.lengthTicks = length;
    return e;
}
} // namespace

TEST (PoolCardNotes, RowsByGlobalPadZeroLengthAtTheMinimumWidthAnd64BitTicks)
{
    // Two bars of 4/4 (768 ticks) in a card 176 x 74: notes area (8, 21, 160, 34).
    qo::sequencer::Pattern pattern;
    pattern.groupIndex = 0;
    pattern.padPhrases.push_back ({1, 3, 0, {event (1, 0, 96)}});
    // Pads 3 and 19 are the same pad of their groups, but different rows here.
    pattern.padPhrases.push_back (
        {2, 19, 0, {event (2, 384, 0), event (3, std::int64_t (1) << 33, 24), event (4, -50, 1000)}});
    pattern.padPhrases.push_back ({3, 7, 0, {}});

    const auto layout = poolCardNoteLayout ({0, 0, 176, 74}, pattern);

    EXPECT_EQ (layout.area, Rect (8, 21, 160, 34));
    // Two rows of 17 px: notes 8 high centred on rows at 8 and 26 (halves go to even).
    EXPECT_EQ (layout.notes, (Rects{{8, 25, 18, 8},    // 96 of 768 ticks: 20 px less 2
                                    {88, 43, 4, 8},    // zero length: the 5 px minimum less 1
                                    {168, 43, 4, 8},   // far past the end: held at the end, not wrapped
                                    {8, 43, 158, 8}})) // before the start and too long: held in the pattern
        << "the phrase without events gives no row";

    // The same pattern's drag description carries no notes, so every reader refuses it.
    qo::sequencer::Pattern silent;
    silent.padPhrases.push_back ({1, 3, 0, {event (1, 0, 0), event (2, 96, 0)}});
    EXPECT_EQ (poolCardNoteLayout ({0, 0, 176, 74}, silent).notes.size(), 2u);
    EXPECT_EQ (encodePatternDragNotes (silent), "");

    EXPECT_TRUE (poolCardNoteLayout ({0, 0, 8, 74}, pattern).notes.empty()) << "a card of 8 px draws nothing";
    EXPECT_TRUE (poolCardNoteLayout ({0, 0, 176, 46}, pattern).notes.empty()) << "a notes area under 8 px";
}

TEST (PoolSequenceStrip, SlotsOfEveryGroupShareRowsByGlobalPad)
{
    qo::test::SequencerTestEngine stores;
    qo::sequencer::PhraseEventSettings quarter;
    quarter.lengthTicks = 96;
    const auto a = stores.patterns().createPattern (0, "");
    stores.patterns().addEvent (a, 5, 0, quarter);
    stores.patterns().addEvent (a, 5, 384, quarter);
    const auto c = stores.patterns().createPattern (2, "");
    stores.patterns().addEvent (c, 40, 192, quarter);
    const auto number = stores.sequences().createSequence ("");
    stores.sequences().addPatternSlot (stores.patterns(), number, 0, a, 0);
    stores.sequences().addPatternSlot (stores.patterns(), number, 2, c, 0);
    const auto n = static_cast<std::uint8_t> (number);

    // 768 ticks over 192 px: 4 ticks a pixel. Two rows of 15 px: notes 8 high (7.5 to even) on
    // centres 8 and 22.
    const auto notes = poolSequenceStripNotes ({10, 20, 192, 30}, &stores.engine, n);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].bounds, Rect (10, 24, 22, 8));
    EXPECT_EQ (notes[0].group, 0);
    EXPECT_EQ (notes[1].bounds, Rect (106, 24, 22, 8));
    EXPECT_EQ (notes[2].bounds, Rect (58, 38, 22, 8));
    EXPECT_EQ (notes[2].group, 2);

    EXPECT_TRUE (poolSequenceStripNotes ({0, 0, 192, 8}, &stores.engine, n).empty()) << "lower than 9";
    EXPECT_TRUE (poolSequenceStripNotes ({0, 0, 18, 30}, &stores.engine, n).empty()) << "narrower than 19";
    EXPECT_TRUE (poolSequenceStripNotes ({0, 0, 192, 30}, nullptr, n).empty());
    EXPECT_TRUE (poolSequenceStripNotes ({0, 0, 192, 30}, &stores.engine, 9).empty());
    EXPECT_EQ (poolSequenceStripArea ({680, 46, 286, 76}), Rect (688, 72, 270, 29));
}

TEST (PoolItems, CardAndRowDrawInTheirGroupAndAccentColours)
{
    qo::test::SequencerTestEngine stores;
    qo::ui::ThemeSettings theme;
    const auto id = stores.addPattern (3, "", {{48, 0}});
    const auto number = static_cast<std::uint8_t> (stores.sequences().createSequence ("intro"));

    juce::Image image (juce::Image::ARGB, 400, 100, true);
    {
        juce::Graphics g (image);
        drawPoolPatternCard (g, {0, 0, 176, 74}, &stores.engine, id, 3, theme, false);
        drawPoolSequenceRow (g, {200, 0, 190, 76}, &stores.engine, number, theme, false);
        drawPoolPatternCard (g, {0, 80, 0, 20}, &stores.engine, id, 3, theme, false);
    }

    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 40 && std::abs (a.getGreen() - b.getGreen()) <= 40 &&
               std::abs (a.getBlue() - b.getBlue()) <= 40;
    };
    // The outlines' left edges, half-way down.
    EXPECT_TRUE (near (image.getPixelAt (0, 37), qo::ui::groupColour (3)))
        << image.getPixelAt (0, 37).toString() << " against " << qo::ui::groupColour (3).toString();
    EXPECT_TRUE (near (image.getPixelAt (200, 38), theme.getColour (qo::ui::ThemeColourRole::accent)))
        << image.getPixelAt (200, 38).toString();
    EXPECT_EQ (image.getPixelAt (100, 90).getAlpha(), 0) << "a card without width draws nothing";
}
