/*
 * Checks how tags are read off a file name and how found tags join those a file already has. Both
 * sides keep to at most two tags per file.
 */
#include "desktop/browser/BrowserTagMatching.h"

#include <gtest/gtest.h>

using qo::desktop::TagAssignment;

TEST (BrowserTagMatching, NamesCarryTagsAsWordsOrInsideWordsOfFourLettersAndMore)
{
    const juce::StringArray defaults{"KICK", "SNARE", "HIHAT", "BASS", "PIANO"};
    const juce::StringArray withFx{"KICK", "SNARE", "HIHAT", "BASS", "PIANO", "FX"};

    struct Case
    {
        const char* name;
        const juce::StringArray* tags;
        juce::StringArray expected;
    };

    // Expected tags follow the order of the tag list, not of the name: "BassKick" gives KICK
    // first. HAT and FX are too short to count inside a longer word, so "hats" and "sfxriser" give
    // nothing, and "kick snare hat" stops after two.
    const Case cases[]{
        {"closed_hat_03", &defaults, {"HIHAT"}},
        {"hats", &defaults, {}},
        {"BassKick", &defaults, {"KICK", "BASS"}},
        {"kick snare hat", &defaults, {"KICK", "SNARE"}},
        {"OpenHiHat 2", &defaults, {"HIHAT"}},
        {"Bassline-Am", &defaults, {"BASS"}},
        {"fx riser", &withFx, {"FX"}},
        {"sfxriser", &withFx, {}},
        {"Piano_C4", &defaults, {"PIANO"}},
        {"", &defaults, {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::tagsForFileName (c.name, *c.tags), c.expected) << c.name;

    // Only letters and digits remain, in upper case.
    EXPECT_EQ (qo::desktop::normaliseTagText (" hi-hat 2! "), "HIHAT2");
    EXPECT_EQ (qo::desktop::tagKeywords ("HIHAT"), juce::StringArray ({"HIHAT", "HAT"}));
    EXPECT_EQ (qo::desktop::tagKeywords ("KICK"), juce::StringArray ("KICK"));
}

TEST (BrowserTagMatching, FoundTagsFillOnlyFreePlacesAndNewFilesComeLast)
{
    std::vector<TagAssignment> assignments{{"/a/full.wav", {"KICK", "SNARE"}}, {"/a/one.wav", {"BASS"}}};
    const std::vector<TagAssignment> found{
        {"/a/full.wav", {"HIHAT"}}, {"/a/one.wav", {"KICK", "PIANO"}}, {"/a/new.wav", {"SNARE"}}};

    // The result says whether anything changed. For one.wav the first found tag, KICK, takes the
    // free place and PIANO is dropped; new.wav is appended.
    EXPECT_TRUE (qo::desktop::mergeFoundTags (assignments, found));
    ASSERT_EQ (assignments.size(), 3u);
    EXPECT_EQ (assignments[0].tags, juce::StringArray ({"KICK", "SNARE"})) << "two tags stay as they were";
    EXPECT_EQ (assignments[1].tags, juce::StringArray ({"BASS", "KICK"})) << "one free place";
    EXPECT_EQ (assignments[2].path, "/a/new.wav");

    EXPECT_FALSE (qo::desktop::mergeFoundTags (assignments, found)) << "found again: nothing changes";
    EXPECT_FALSE (qo::desktop::mergeFoundTags (assignments, {}));
}
