/*
 * Checks the value that says what playback runs: the pattern, a numbered sequence or the song.
 * Targets are built with the named constructors, then read back through the kind tests, the
 * optional number and equality. A raw integer passes through makeSequenceNumber first, which
 * yields a number from 1 to 99 or nothing. The kinds also have fixed integers and texts, checked
 * in both directions.
 */
#include "domain/PlaybackTarget.h"

#include <gtest/gtest.h>

using namespace qo::domain;

TEST (PlaybackTarget, SequenceNumbersFromOutsideAreCheckedForRange)
{
    struct Case
    {
        std::uint32_t number;
        bool present;
    };
    // The row 256 + 5 would turn into 5 if the input were cut to eight bits before the range
    // check, so the check has to see the full 32-bit value.
    const Case cases[] = {{0, false},   {1, true},        {50, true},          {99, true},
                          {100, false}, {256 + 5, false}, {0xffffffffu, false}};
    for (const auto& c : cases)
    {
        const auto number = makeSequenceNumber (c.number);
        EXPECT_EQ (number.has_value(), c.present) << c.number;
        if (number)
            EXPECT_EQ (*number, c.number);
    }
}

TEST (PlaybackTarget, NamedConstructorsSetKindAndNumber)
{
    EXPECT_TRUE (PlaybackTarget::pattern().isPattern());
    EXPECT_FALSE (PlaybackTarget::pattern().sequenceNumber().has_value());
    EXPECT_TRUE (PlaybackTarget::song().isSong());
    EXPECT_FALSE (PlaybackTarget::song().sequenceNumber().has_value());

    const auto seven = PlaybackTarget::sequence (7);
    EXPECT_TRUE (seven.isSequence());
    EXPECT_FALSE (seven.isPattern() || seven.isSong());
    ASSERT_TRUE (seven.sequenceNumber().has_value());
    EXPECT_EQ (*seven.sequenceNumber(), 7);

    // A default-constructed target is a pattern, while defaultTarget() is sequence 1, so one
    // cannot stand in for the other.
    EXPECT_TRUE (PlaybackTarget().isPattern());
}

TEST (PlaybackTarget, DefaultTargetIsSequenceOne)
{
    const auto target = PlaybackTarget::defaultTarget();
    EXPECT_EQ (target, PlaybackTarget::sequence (1));
    EXPECT_NE (target, PlaybackTarget::sequence (2));
    EXPECT_NE (target, PlaybackTarget::song());
    EXPECT_NE (target, PlaybackTarget::pattern());
}

TEST (PlaybackTarget, EqualityComparesKindAndNumber)
{
    EXPECT_EQ (PlaybackTarget::pattern(), PlaybackTarget::pattern());
    EXPECT_EQ (PlaybackTarget::song(), PlaybackTarget::song());
    EXPECT_NE (PlaybackTarget::pattern(), PlaybackTarget::song());
    EXPECT_EQ (PlaybackTarget::sequence (99), PlaybackTarget::sequence (99));
    EXPECT_NE (PlaybackTarget::sequence (3), PlaybackTarget::sequence (4));
}

TEST (PlaybackTarget, KindsHaveStableTextForms)
{
    struct Case
    {
        PlaybackTargetKind kind;
        std::int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {PlaybackTargetKind::pattern, 0, "pattern"},
        {PlaybackTargetKind::sequence, 1, "sequence"},
        {PlaybackTargetKind::song, 2, "song"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (static_cast<std::int32_t> (c.kind), c.value);
        EXPECT_EQ (playbackTargetKindName (c.kind), c.text);
        EXPECT_EQ (parsePlaybackTargetKind (c.text), c.kind);
    }

    // 3 is one past the last kind, and its name is empty text. Parsing needs an exact match, so a
    // capital letter or an extra "s" gives no kind.
    EXPECT_EQ (playbackTargetKindName (static_cast<PlaybackTargetKind> (3)), "");
    EXPECT_FALSE (parsePlaybackTargetKind ("Song").has_value());
    EXPECT_FALSE (parsePlaybackTargetKind ("").has_value());
    EXPECT_FALSE (parsePlaybackTargetKind ("patterns").has_value());
}
