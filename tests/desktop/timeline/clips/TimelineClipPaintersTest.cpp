#include "desktop/timeline/clips/TimelineClipPainters.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The arithmetic of the clip looks: when labels show, where the notes of pattern and MIDI clips
// lie, and which ticks a looped or local pad clip draws its events at.

using namespace qo::desktop;
using qo::sequencer::Tick;

TEST (TimelineClipPainters, LabelsShowFromTheirWidthsOnly)
{
    EXPECT_FALSE (patternClipShowsLabel (58, true));
    EXPECT_TRUE (patternClipShowsLabel (59, true));
    EXPECT_FALSE (patternClipShowsLabel (400, false)) << "group rows show no pattern labels";

    EXPECT_FALSE (midiClipShowsLabel (54));
    EXPECT_TRUE (midiClipShowsLabel (55));

    // A narrow MIDI clip keeps its notes 5 px below its top, a labelled one 13 px.
    EXPECT_EQ (midiClipNoteArea ({10, 20, 54, 38}, false), juce::Rectangle<int> (10, 25, 54, 28));
    EXPECT_EQ (midiClipNoteArea ({10, 20, 55, 38}, true), juce::Rectangle<int> (10, 33, 55, 20));
}

TEST (TimelineClipPainters, OneKeyNotesLieOnTheBottomEdgeAndHeldNotesAloneSetTheRange)
{
    const juce::Rectangle<int> area (0, 100, 80, 30);
    const std::vector<qo::sequencer::MidiNote> sameKey{{1, 0, 24, 60, 100}, {2, 96, 24, 60, 100}};

    const auto oneKey = midiClipKeyRange (sameKey, {});
    ASSERT_TRUE (oneKey.has_value());
    EXPECT_EQ (oneKey->range, 1);
    EXPECT_EQ (midiNoteBarHeight (30), 5);
    EXPECT_EQ (midiNoteBarTop (area, *oneKey, 60), 130 - 5) << "the lowest key sits on the bottom edge";

    // No stored notes: the held notes set the range; one whose start is not before its end
    // counts for nothing.
    const std::vector<TimelineHeldNote> held{{7, 0, 48, 64}, {7, 10, 60, 72}, {7, 50, 50, 20}};
    const auto fromHeld = midiClipKeyRange ({}, held);
    ASSERT_TRUE (fromHeld.has_value());
    EXPECT_EQ (fromHeld->lowest, 64);
    EXPECT_EQ (fromHeld->range, 8);
    EXPECT_EQ (midiNoteBarTop (area, *fromHeld, 72), 100) << "the highest key on top";

    EXPECT_FALSE (midiClipKeyRange ({}, {{7, 5, 5, 60}}).has_value());
    EXPECT_EQ (midiNoteBarHeight (6), 2);
    EXPECT_EQ (midiNoteBarHeight (60), 6);
}

TEST (TimelineClipPainters, PatternNotesRepeatOverTheLoopAndStartFromTheSourceStart)
{
    using Bars = std::vector<std::pair<Tick, Tick>>;
    const auto barsOf = [] (const std::vector<PatternPreviewEvent>& events, Tick sourceStart, Tick loop, Tick span,
                            Tick from = 0, Tick to = 1 << 30)
    {
        Bars bars;
        forEachPatternPreviewBar (
            events, sourceStart, loop, span, [&] (Tick a, Tick b) { bars.emplace_back (a, b); }, from, to);
        return bars;
    };

    // A looped linked clip whose source start (900) lies past the 384-tick pattern draws its
    // events at (start - source start) mod 384: 0 -> 252, 96 -> 348, every loop after.
    const std::vector<PatternPreviewEvent> events{{0, 24}, {96, 24}, {400, 24}, {10, 0}};
    EXPECT_EQ (barsOf (events, 900, 384, 800), (Bars{{252, 276}, {636, 660}, {348, 372}, {732, 756}}))
        << "events outside the loop and without length are left out";

    // A local phrase plays once: an event starting before the source start and ending inside
    // the clip is drawn from the clip's left edge.
    EXPECT_EQ (barsOf ({{80, 40}, {300, 500}}, 100, 0, 384), (Bars{{0, 20}, {200, 384}}));

    // A window shows only the loops it meets.
    EXPECT_EQ (barsOf ({{0, 24}}, 0, 384, 384 * 200, 384 * 150, 384 * 151), (Bars{{384 * 150, 384 * 150 + 24}}));
}

TEST (TimelineClipPainters, NoteRowsFollowTheClipsLaneAmongItsSiblings)
{
    // A group row of 4 sibling pads, 40 px of notes: lanes of 10 px, bars round(5.4) = 5 high.
    const juce::Rectangle<int> notes (0, 50, 100, 40);
    const std::vector<std::uint8_t> siblings{2, 5, 9, 12};
    EXPECT_EQ (patternClipNoteRow (notes, false, siblings, 9).top, 50 + 25 - 2);
    EXPECT_EQ (patternClipNoteRow (notes, false, siblings, 9).height, 5);
    EXPECT_EQ (patternClipNoteRow (notes, false, siblings, 6).top, 50 + 25 - 2) << "the first sibling not below";
    EXPECT_EQ (patternClipNoteRow (notes, false, siblings, 13).top, 50 + 5 - 2) << "none: the first lane";

    // A pad row is one lane: round(0.42 x 40) = 17, held at 5.
    EXPECT_EQ (patternClipNoteRow (notes, true, siblings, 9).height, 5);
    EXPECT_EQ (patternClipNoteRow (notes, true, siblings, 9).top, 50 + 20 - 2);
    EXPECT_EQ (patternClipNoteRow ({0, 0, 10, 2}, true, {}, 0).height, 2);
}

TEST (TimelineClipPainters, TheSequenceDropPreviewNamesItsSequence)
{
    EXPECT_EQ (sequenceDropPreviewName ("  verse ", 3), "VERSE");
    EXPECT_EQ (sequenceDropPreviewName ("  ", 3), "SEQUENCE 3");
    EXPECT_EQ (sequenceDropPreviewName ("verse", 0), "SEQUENCE");
}
