/*
 * Exercises the free functions that decide which tags the browser offers, which files a tag filter
 * lets through, and how assignments are pruned in place. Those match tags without regard to case.
 * The equality checks on whole states do the opposite: case and order both count there, so a mere
 * respelling is a change.
 */
#include "desktop/browser/BrowserTagState.h"

#include <gtest/gtest.h>

using qo::desktop::BrowserFolderSlotState;
using qo::desktop::BrowserTagState;
using qo::desktop::TagAssignment;

TEST (BrowserTagState, AvailableTagsAreTheDefaultsNotRemovedThenTheCustomOnes)
{
    EXPECT_EQ (qo::desktop::availableAudioTags ({}, {}),
               juce::StringArray ({"KICK", "SNARE", "HIHAT", "BASS", "PIANO"}));
    // Removal ignores case, so "hihat" takes out HIHAT. A custom tag may reuse a removed default's
    // name: KICK leaves the front and returns at the end, since custom tags follow the defaults.
    EXPECT_EQ (qo::desktop::availableAudioTags ({"hihat", "KICK"}, {"FX", "KICK"}),
               juce::StringArray ({"SNARE", "BASS", "PIANO", "FX", "KICK"}));
    EXPECT_EQ (qo::desktop::normaliseBrowserTag ("  snare\t"), "SNARE");
}

TEST (BrowserTagState, TheFilterPassesFilesHoldingOneActiveTag)
{
    struct Case
    {
        juce::StringArray tags;
        juce::StringArray filters;
        bool passes;
    };

    // An empty filter passes even an untagged file; once a filter is set, an untagged file fails.
    const Case cases[]{
        {{}, {}, true},
        {{"SNARE"}, {"KICK", "SNARE"}, true},
        {{}, {"KICK", "SNARE"}, false},
        {{"bass"}, {"BASS"}, true},
        {{"HIHAT", "BASS"}, {"KICK"}, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::passesTagFilter (c.tags, c.filters), c.passes)
            << c.tags.joinIntoString (",") << " / " << c.filters.joinIntoString (",");
}

TEST (BrowserTagState, PruningKeepsAvailableTagsOnceAndDropsFilesLeftWithout)
{
    std::vector<TagAssignment> assignments{
        {"/a.wav", {"HIHAT"}},
        {"/b.wav", {"HIHAT", "KICK"}},
        {"/c.wav", {"kick", "KICK"}},
        {"/d.wav", {"SNARE"}},
    };

    // The result tells whether anything changed. HIHAT is not available, so /a.wav loses its sole
    // tag and its entry goes: four become three.
    EXPECT_TRUE (qo::desktop::pruneTagAssignmentsTo (assignments, {"KICK", "SNARE"}));
    ASSERT_EQ (assignments.size(), 3u);
    EXPECT_EQ (assignments[0].path, "/b.wav");
    EXPECT_EQ (assignments[0].tags, juce::StringArray ("KICK"));
    EXPECT_EQ (assignments[1].tags, juce::StringArray ("kick")) << "the first of two equal ignoring case";
    EXPECT_EQ (assignments[2].path, "/d.wav");

    EXPECT_FALSE (qo::desktop::pruneTagAssignmentsTo (assignments, {"KICK", "SNARE"})) << "nothing left to prune";
}

TEST (BrowserTagState, StatesCompareByTextsInOrder)
{
    const BrowserTagState state{{"FX"}, {"HIHAT"}, {"KICK"}, {{"/a.wav", {"KICK", "FX"}}}};
    EXPECT_TRUE (qo::desktop::tagStatesEqual (state, state));

    // Each check starts from a fresh copy, so a single field differs at a time.
    auto other = state;
    other.tagAssignments[0].tags = {"FX", "KICK"};
    EXPECT_FALSE (qo::desktop::tagStatesEqual (state, other)) << "tag order counts";

    other = state;
    other.tagAssignments[0].path = "/A.wav";
    EXPECT_FALSE (qo::desktop::tagStatesEqual (state, other)) << "paths compare with case";

    other = state;
    other.activeTagFilters.clear();
    EXPECT_FALSE (qo::desktop::tagStatesEqual (state, other));

    other = state;
    other.customTags = {"fx"};
    EXPECT_FALSE (qo::desktop::tagStatesEqual (state, other));

    const BrowserFolderSlotState slots{{"", "", "/samples"}};
    EXPECT_TRUE (qo::desktop::folderSlotStatesEqual (slots, slots));
    // Slots compare by text with case, and by how many there are.
    EXPECT_FALSE (qo::desktop::folderSlotStatesEqual (slots, BrowserFolderSlotState{{"", "", "/Samples"}}));
    EXPECT_FALSE (qo::desktop::folderSlotStatesEqual (slots, BrowserFolderSlotState{{"", ""}}));
}
