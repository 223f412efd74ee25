/*
 * Covers the text form in which tags are kept: an assignment line is a path, a tab and tags parted
 * by commas, while custom and removed tags take a line each. Reading skips lines and tags that
 * make no sense, and writing leaves out what could not be read back.
 */
#include "desktop/browser/BrowserTagStorage.h"

#include <gtest/gtest.h>

using qo::desktop::TagAssignment;

TEST (BrowserTagStorage, AssignmentLinesKeepThePathAsItIsAndTakeTwoTrimmedTags)
{
    // Three of the six lines survive: one has no path, one no tab, and one just blanks between its
    // commas. A lone carriage return ends a line too, and kick,KICK folds into one tag.
    const auto stored = juce::String (" /samples/kick one.wav \t kick , Bass ,snare\n") + "\tKICK\n" +
                        "/samples/no tab.wav\n" + "/samples/empty.wav\t , ,\r\n" + "/samples/twice.wav\tkick,KICK\r" +
                        "/samples/last.wav\tfx";

    const auto read = qo::desktop::readAudioTagAssignments (stored);
    ASSERT_EQ (read.size(), 3u);
    EXPECT_EQ (read[0].path, " /samples/kick one.wav ") << "spaces around the path stay";
    EXPECT_EQ (read[0].tags, juce::StringArray ({"KICK", "BASS"}));
    EXPECT_EQ (read[1].path, "/samples/twice.wav");
    EXPECT_EQ (read[1].tags, juce::StringArray ("KICK"));
    EXPECT_EQ (read[2].tags, juce::StringArray ("FX")) << "loaded tags need not be available";

    // Entries are written in the order given, not sorted by path.
    EXPECT_EQ (qo::desktop::writeAudioTagAssignments ({{"/b.wav", {"KICK"}}, {"/a.wav", {"HIHAT", "BASS"}}}),
               "/b.wav\tKICK\n/a.wav\tHIHAT,BASS");
}

TEST (BrowserTagStorage, CustomAndRemovedTagsLoadOnceAndOnlyWhenTheyMakeSense)
{
    EXPECT_EQ (qo::desktop::readRemovedDefaultTags ("hihat\r\nKICK\nkick\nFX\n"),
               juce::StringArray ({"HIHAT", "KICK"}));

    struct Case
    {
        const char* stored;
        juce::StringArray removed;
        std::vector<juce::String> expected;
    };

    // A custom tag named like a default is dropped unless that default was removed, as with KICK
    // here.
    const Case cases[]{
        {"FX\nFX", {}, {"FX"}},        {"KICK", {}, {}},
        {"kick", {"KICK"}, {"KICK"}},  {" fx \n\nPERC", {}, {"FX", "PERC"}},
        {"A,B\nC\tD\nOK", {}, {"OK"}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::readCustomTags (c.stored, c.removed), c.expected) << c.stored;
}

TEST (BrowserTagStorage, WhatWouldComeBackAsOtherTagsOrLinesIsNeverStored)
{
    const std::pair<const char*, bool> tags[]{{"KICK", true},  {"", false},     {"A,B", false},
                                              {"A\tB", false}, {"A\nB", false}, {"A\rB", false}};

    for (const auto& [tag, storable] : tags)
        EXPECT_EQ (qo::desktop::isStorableTag (tag), storable) << tag;

    // A tab would end the path too early and a line break would split the entry in two, so such
    // files are skipped.
    const std::vector<TagAssignment> assignments{
        {"/ok.wav", {"KICK"}}, {"/tab\t.wav", {"KICK"}}, {"/line\n.wav", {"KICK"}}, {"/cr\r.wav", {"KICK"}}};
    EXPECT_EQ (qo::desktop::writeAudioTagAssignments (assignments), "/ok.wav\tKICK");
    EXPECT_TRUE (qo::desktop::isStorableTagPath ("/a, b.wav")) << "a comma in a path is safe";
}
