/*
 * Pins down the text form of input source ids and the listing order of input channels. Ids are
 * checked from text to channel and count, and back, with malformed text giving fixed fallbacks.
 * The sort tests reorder a list in place and compare the labels.
 */
#include "audio/devices/InputSourceIds.h"

#include <gtest/gtest.h>

using namespace qo::audio;

TEST (InputSourceIds, IdsNameChannelsAndCounts)
{
    struct Case
    {
        const char* id;
        int channel;
        int count;
    };

    // An unknown prefix, matched with case, gives -1 and 0; after a known one, a missing or
    // negative number becomes channel 0 and trailing text is ignored.
    const Case cases[] = {
        {"device-mono:3", 3, 1}, {"device:0", 0, 2},     {"device:-2", 0, 2},     {"Device:3", -1, 0},
        {"device:7x", 7, 2},     {"device-mono:", 0, 1}, {"system:audio", -1, 0}, {"", -1, 0},
        {"device: 12", 12, 2},   {"device:16", 16, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (parseInputSourceChannel (c.id), c.channel);
        EXPECT_EQ (inputSourceChannelCount (c.id), c.count);
    }

    EXPECT_EQ (makeInputSourceId (5, 1), "device-mono:5");
    EXPECT_EQ (makeInputSourceId (2, 2), "device:2");
    // A negative channel is raised to 0, and a count of 0 takes the mono form.
    EXPECT_EQ (makeInputSourceId (-4, 0), "device-mono:0");
}

TEST (InputSourceIds, FirstNumberInTextReadsFromTheFirstDigit)
{
    EXPECT_EQ (firstNumberInText ("Mic 12 left", 99), 12);
    // Without a digit, the second argument comes back.
    EXPECT_EQ (firstNumberInText ("ADAT", 4), 4);
    EXPECT_EQ (firstNumberInText ("In3b", 0), 3);
}

TEST (InputSourceIds, AnalogChannelsComeBeforeAdatAndAdatSortsByItsOwnNumber)
{
    // As an interface might number them: the ADAT channels ahead of the analog ones.
    std::vector<AudioChannelChoice> choices = {
        {0, 1, "1 (MONO) - ADAT 2"},
        {1, 1, "2 (MONO) - ADAT 1"},
        {2, 1, "3 (MONO) - Analog 1"},
        {3, 1, "4 (MONO) - Analog 2"},
        {0, 2, "1/2 - ADAT 2 / ADAT 1"},
        {2, 2, "3/4 - Analog 1 / Analog 2"},
        {4, 1, "5 (MONO)"},
    };

    sortInputChannelChoices (choices);

    std::vector<juce::String> labels;

    for (const auto& choice : choices)
        labels.push_back (choice.label);

    // Monos precede pairs within each group, and the unnamed channel 5 counts as non-ADAT. ADAT 1
    // precedes ADAT 2 although its channel is 1 and the other's 0.
    const std::vector<juce::String> expected = {
        "3 (MONO) - Analog 1", "4 (MONO) - Analog 2",   "5 (MONO)", "3/4 - Analog 1 / Analog 2", "2 (MONO) - ADAT 1",
        "1 (MONO) - ADAT 2",   "1/2 - ADAT 2 / ADAT 1",
    };
    EXPECT_EQ (labels, expected);
}

TEST (InputSourceIds, SortIsStableAndFallsBackToChannelThenLabel)
{
    // Unnamed channels sort by position; equal keys keep their order only when labels tie.
    std::vector<AudioChannelChoice> choices = {
        {2, 2, "3/4"}, {0, 2, "1/2"}, {1, 1, "2 (MONO) - b"}, {1, 1, "2 (MONO) - a"}};
    sortInputChannelChoices (choices);

    // Channel and count tie here, so the label puts "a" ahead of "b".
    EXPECT_EQ (choices[0].label, "2 (MONO) - a");
    EXPECT_EQ (choices[1].label, "2 (MONO) - b");
    EXPECT_EQ (choices[2].label, "1/2");
    EXPECT_EQ (choices[3].label, "3/4");
}
