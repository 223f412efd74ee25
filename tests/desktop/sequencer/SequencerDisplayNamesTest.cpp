/*
 * Checks the names and numbers that the sequencer shows for patterns and sequences. Patterns are
 * looked up by id in an engine's stores, and their place within their own group supplies the
 * number when they have no name of their own. Each test fills a fresh engine, and unknown ids,
 * unknown numbers and a null engine must still give a text or a count.
 */
#include "desktop/sequencer/SequencerDisplayNames.h"

#include "tests/desktop/sequencer/SequencerTestEngine.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (PatternDisplayNames, PagesPadTheGroupPlaceAndThePoolDoesNot)
{
    qo::test::SequencerTestEngine fixture;
    const auto first = fixture.addPattern (1, "PATTERN 1");
    fixture.addPattern (0, "PATTERN 1"); // another group: not counted
    fixture.addPattern (1, "PATTERN 2");
    // Third in group 1, so its index is 2 and its number 03. The pattern of group 0 created in
    // between does not move it.
    const auto third = fixture.addPattern (1, "");
    const auto* engine = &fixture.engine;

    const struct
    {
        std::uint64_t id;
        // Counts from 0 within the group; -1 means that the id was not found.
        int index;
        const char *number, *page, *pool;
    } cases[] = {
        {first, 0, "01", "PATTERN 01", "PATTERN 1"},
        {third, 2, "03", "PATTERN 03", "PATTERN 3"},
        {999, -1, "--", "PATTERN --", "PATTERN"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (currentPatternIndexInGroup (engine, c.id), c.index) << c.page;
        EXPECT_EQ (patternNumberText (engine, c.id), c.number);
        EXPECT_EQ (pagePatternDisplayName (engine, c.id), c.page);
        EXPECT_EQ (poolPatternDisplayName (engine, c.id), c.pool);
    }

    EXPECT_EQ (pagePatternDisplayName (nullptr, first), "PATTERN --");
    EXPECT_EQ (poolPatternDisplayName (nullptr, first), "PATTERN");
}

TEST (PatternDisplayNames, OwnNamesShowTrimmedInUpperCaseAndOnlyTheExactDefaultCountsAsUnnamed)
{
    qo::test::SequencerTestEngine fixture;
    const auto id = fixture.addPattern (3, "x");
    const auto* engine = &fixture.engine;

    const struct
    {
        // The stored name is trimmed and then compared, with case, to the default for its place,
        // here "PATTERN 1". A match or a blank name gives the generated text, padded on the page.
        // "pattern 1" does not match, so it counts as an own name and is only put in upper case,
        // without padding.
        const char *stored, *page, *pool;
    } cases[] = {
        {"  verse  ", "VERSE", "VERSE"},
        {"   ", "PATTERN 01", "PATTERN 1"},
        {" PATTERN 1 ", "PATTERN 01", "PATTERN 1"},
        {"pattern 1", "PATTERN 1", "PATTERN 1"},
        {"PATTERN 2", "PATTERN 2", "PATTERN 2"},
    };

    for (const auto& c : cases)
    {
        fixture.patterns().renamePattern (id, c.stored);
        EXPECT_EQ (pagePatternDisplayName (engine, id), c.page) << c.stored;
        EXPECT_EQ (poolPatternDisplayName (engine, id), c.pool) << c.stored;
    }
}

TEST (PatternDisplayNames, NumbersGrowPastTwoDigits)
{
    qo::test::SequencerTestEngine fixture;
    std::uint64_t id = 0;

    for (int i = 0; i < 100; ++i)
        id = fixture.addPattern (0, "");

    // Two digits are a minimum width: index 99 prints as 100 and is not cut.
    EXPECT_EQ (patternNumberText (&fixture.engine, id), "100");
}

TEST (SequenceDisplayNames, NamesAndBarCounts)
{
    qo::test::SequencerTestEngine fixture;
    const auto named = fixture.sequences().createSequence ("  chorus ");
    const auto unnamed = fixture.sequences().createSequence ("");
    fixture.sequences().renameSequence (unnamed, "  ");
    fixture.sequences().setSequenceBars (fixture.patterns(), named, 6);
    const auto* engine = &fixture.engine;

    EXPECT_EQ (sequenceDisplayName (engine, static_cast<std::uint8_t> (named)), "CHORUS");
    EXPECT_EQ (sequenceDisplayName (engine, static_cast<std::uint8_t> (unnamed)), "SEQUENCE 2");
    EXPECT_EQ (sequenceDisplayName (engine, 50), "SEQUENCE 50");
    EXPECT_EQ (sequenceDisplayName (nullptr, 0), "SEQUENCE 1");

    EXPECT_EQ (sequenceBarCount (engine, static_cast<std::uint8_t> (named)), 6);
    // A new sequence has 2 bars, while one that cannot be found reports 1.
    EXPECT_EQ (sequenceBarCount (engine, static_cast<std::uint8_t> (unnamed)), 2);
    EXPECT_EQ (sequenceBarCount (engine, 50), 1);
    EXPECT_EQ (sequenceBarCount (nullptr, static_cast<std::uint8_t> (named)), 1);
}
