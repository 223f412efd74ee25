/*
 * Checks how PadTrackId turns text into a group and pad number and those into one global index.
 * The text is kept exactly as given and decides equality, while the index comes from the numbers,
 * so unequal ids can address the same pad. Text that does not parse raises no error: it yields 0
 * for both numbers and an index of -1.
 */
#include "domain/PadTrackId.h"

#include <gtest/gtest.h>

using namespace qo::domain;

TEST (PadTrackId, ParsesGroupAndPadFromText)
{
    struct Case
    {
        const char* text;
        std::uint16_t group;
        std::uint16_t pad;
    };
    // Each number must be plain digits worth 1 to 65535, leading zeros allowed. One bad part
    // zeroes both: "pad-track-3-0" loses its group 3 as well.
    const Case cases[] = {
        {"pad-track-2-7", 2, 7},
        {"pad-track-02-07", 2, 7},
        {"pad-track-3-12", 3, 12},
        {"pad-track-65535-1", 65535, 1},
        {"pad-track-1-65535", 1, 65535},
        {"pad-track-0-5", 0, 0},
        {"pad-track-3-0", 0, 0},
        {"pad-track-1-", 0, 0},
        {"pad-track--1", 0, 0},
        {"pad-track-1-2-3", 0, 0},
        {"pad-track-x-1", 0, 0},
        {"pad-track-1-x", 0, 0},
        {"pad-track-65536-1", 0, 0},
        {"pad-track-1-99999999999999999999", 0, 0},
        {"pad-track-+1-2", 0, 0},
        {"pad-track- 1-2", 0, 0},
        {"PAD-TRACK-1-1", 0, 0},
        {"pad-track-", 0, 0},
        {"pad-track-12", 0, 0},
        {"pad-trac", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases)
    {
        const PadTrackId id (c.text);
        EXPECT_EQ (id.text(), c.text);
        EXPECT_EQ (id.group(), c.group) << c.text;
        EXPECT_EQ (id.pad(), c.pad) << c.text;
    }
}

TEST (PadTrackId, TextIsTheIdentityNotTheNumbers)
{
    const PadTrackId canonical ("pad-track-2-7");
    const PadTrackId padded ("pad-track-02-07");
    EXPECT_EQ (padded.group(), canonical.group());
    EXPECT_EQ (padded.pad(), canonical.pad());
    EXPECT_FALSE (padded == canonical);
    EXPECT_TRUE (canonical == PadTrackId::fromGroupAndPad (2, 7));
}

TEST (PadTrackId, FromGroupAndPadBuildsCanonicalTextWithoutChecks)
{
    const auto id = PadTrackId::fromGroupAndPad (3, 12);
    EXPECT_EQ (id.text(), "pad-track-3-12");
    EXPECT_EQ (id.group(), 3);
    EXPECT_EQ (id.pad(), 12);

    const auto unchecked = PadTrackId::fromGroupAndPad (0, 3);
    EXPECT_EQ (unchecked.text(), "pad-track-0-3");
    EXPECT_EQ (unchecked.group(), 0);
    EXPECT_EQ (unchecked.pad(), 3);

    // The factory kept 0 and 3, but parsing refuses group 0, so this id does not survive a round
    // trip through its text.
    const PadTrackId reparsed (unchecked.text());
    EXPECT_EQ (reparsed.group(), 0);
    EXPECT_EQ (reparsed.pad(), 0);
}

TEST (PadTrackId, GlobalPadIndexCoversEightGroupsOfSixteenPads)
{
    struct Case
    {
        std::uint16_t group;
        std::uint16_t pad;
        int index;
    };
    // The index is (group - 1) * 16 + (pad - 1): group 3, pad 12 gives 32 + 11 = 43. Groups
    // outside 1 to 8 and pads outside 1 to 16 give -1.
    const Case cases[] = {
        {1, 1, 0},
        {1, 16, 15},
        {2, 1, 16},
        {3, 12, 43},
        {8, 16, 127},
        {0, 1, -1},
        {1, 0, -1},
        {9, 1, -1},
        {1, 17, -1},
        // Numbers that would alias a valid address if only their low byte counted.
        {257, 1, -1},
        {1, 257, -1},
        {65535, 65535, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PadTrackId::fromGroupAndPad (c.group, c.pad).toGlobalPadIndex(), c.index) << c.group << "/" << c.pad;

    // Zero padding does not matter here, as the parsed numbers 2 and 7 give 16 + 6.
    EXPECT_EQ (PadTrackId ("pad-track-02-07").toGlobalPadIndex(), 22);
    EXPECT_EQ (PadTrackId ("not-a-pad").toGlobalPadIndex(), -1);
    EXPECT_EQ (PadTrackId().toGlobalPadIndex(), -1);
}
