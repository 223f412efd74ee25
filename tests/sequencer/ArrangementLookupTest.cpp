/*
 * Compares a lookup object built from an arrangement with the arrangement's own search methods, id
 * by id. One test reads 300 seeded random sections and asks both sides for the same ids, including
 * ids that no list holds. The other replaces the clip list with three clips sharing one id and
 * pins which of them is found. The lookup is built after readJson from the very arrangement it is
 * compared with, so pointers from both sides can be equal.
 */
#include "sequencer/ArrangementLookup.h"
#include "sequencer/SequencerArrangement.h"
#include "tests/sequencer/RandomArrangementDocument.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qo::sequencer;

namespace
{
/** The events the arrangement's own per-event accessor hands out for a clip id. */
std::vector<PhraseEvent> eventsOneByOne (const SequencerArrangement& arrangement,
                                         const SequencerPatternEngine& patterns, std::uint64_t clipId)
{
    std::vector<PhraseEvent> events;
    PhraseEvent event;

    for (int index = 0; index < arrangement.padClipEventCount (patterns, clipId); ++index)
        if (arrangement.padClipEventAt (patterns, clipId, index, event))
            events.push_back (event);

    return events;
}
} // namespace

// The extent and the schedule builders changed from the arrangement's walking
// finders to the look-ups and nothing else: equal answers mean equal results.
TEST (ArrangementLookup, AnswersAsTheArrangementsOwnFindersOnDamagedSongs)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        test::RandomArrangementDocument document (seed);
        SequencerArrangement arrangement;
        ASSERT_TRUE (arrangement.readJson (document.section()));

        const ArrangementLookup lookup (arrangement);

        // The random section gives clips ids 1 to 30, phrases 1 to 14 and blocks 1 to 8, so 0, 31
        // and 32 also ask for ids it never hands out.
        for (std::uint64_t id = 0; id <= 32; ++id)
        {
            SCOPED_TRACE ("seed " + std::to_string (seed) + ", id " + std::to_string (id));
            // The pointers are compared, not the contents, so finding a second clip that shares
            // the id would fail here.
            EXPECT_EQ (lookup.findPadClip (id), arrangement.findPadClip (id));
            EXPECT_EQ (lookup.findSequenceBlock (id), arrangement.findSequenceBlock (id));
            EXPECT_EQ (lookup.findLocalPadPhrase (id), arrangement.findLocalPadPhrase (id));
            EXPECT_EQ (lookup.validateSequenceBlock (document.patterns, id),
                       arrangement.validateSequenceBlock (document.patterns, id));

            const auto* events = lookup.eventsPlayedBy (document.patterns, id);
            // A null answer counts as an empty list, because the event-by-event walk returns an
            // empty vector when there is nothing to play.
            EXPECT_EQ (events != nullptr ? *events : std::vector<PhraseEvent>{},
                       eventsOneByOne (arrangement, document.patterns, id));
        }
    }
}

TEST (ArrangementLookup, RepeatedIdsFindTheFirstInListOrder)
{
    test::RandomArrangementDocument document (7);
    auto section = document.section();
    juce::Array<juce::var> clips;

    // The starts are deliberately out of order: 100 is second in the document but first in the
    // arrangement's list after reading, so it shows that "first" means the arrangement's order and
    // not the document's.
    for (const auto start : {300, 100, 200})
    {
        juce::DynamicObject::Ptr clip (new juce::DynamicObject());
        clip->setProperty ("clipId", 5);
        clip->setProperty ("globalPadIndex", 2);
        clip->setProperty ("timelineStartTick", start);
        clip->setProperty ("timelineLengthTicks", 96);
        clips.add (juce::var (clip.get()));
    }

    section.getDynamicObject()->setProperty ("PadClips", clips);
    SequencerArrangement arrangement;
    ASSERT_TRUE (arrangement.readJson (section));

    const ArrangementLookup lookup (arrangement);
    ASSERT_NE (lookup.findPadClip (5), nullptr);
    EXPECT_EQ (lookup.findPadClip (5)->timelineStartTick, 100);
    EXPECT_EQ (lookup.findPadClip (5), arrangement.padClipAt (0));
    EXPECT_EQ (lookup.findPadClip (0), nullptr);
    EXPECT_EQ (lookup.findPadClip (6), nullptr);
}
