/*
 * Checks the functions that turn tempo, key, notes, names and channel modes into the panel's
 * texts, and the parsing of leading digits. Most tests run a table of inputs and expected texts,
 * with entries beyond the valid range to pin down the fallback: an "UNKNOWN" text, a clamped value
 * or a default.
 */
#include "ui/pads/details/PadDetailsTexts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::ui;
using qo::domain::SampleChannelMode;

TEST (PadDetailsTexts, TempoShowsWholeNumbersWithinFiveHundredthsElseOneDecimal)
{
    // 119.96 is 0.04 from 120 and shows as whole; 119.9 is 0.1 away and keeps its decimal. Zero,
    // negative and NaN tempos have no meaning and read UNKNOWN.
    const std::pair<double, const char*> cases[]{
        {119.97, "120"}, {119.96, "120"},  {119.9, "119.9"},  {120.04, "120"},
        {92.5, "92.5"},  {0.0, "UNKNOWN"}, {-3.0, "UNKNOWN"}, {std::numeric_limits<double>::quiet_NaN(), "UNKNOWN"},
    };

    for (const auto& [bpm, text] : cases)
        EXPECT_EQ (formatBpm (bpm), text) << bpm;
}

TEST (PadDetailsTexts, KeyTextNamesRootAndMode)
{
    // A fresh analysis has no key. Roots count semitones from C, so 1 is C#, 9 is A and 12 is
    // already out of range. The text brings its own three leading spaces.
    qo::domain::AudioSampleAnalysis analysis;
    EXPECT_EQ (padKeyText (analysis), "   KEY UNKNOWN");

    analysis.keyRoot = 1;
    EXPECT_EQ (padKeyText (analysis), "   KEY C# MAJ");

    analysis.keyRoot = 9;
    analysis.keyMode = qo::domain::KeyMode::minor;
    EXPECT_EQ (padKeyText (analysis), "   KEY A MIN");

    analysis.keyRoot = 12;
    EXPECT_EQ (padKeyText (analysis), "   KEY UNKNOWN");
}

TEST (PadDetailsTexts, MidiNotesReadFromCMinusTwo)
{
    // The octave is note / 12 - 2: 60 gives 5 - 2 = 3, and 127 gives 10 - 2 = 8 with remainder 7,
    // a G. Notes outside 0 to 127 are clamped first, so -7 reads as 0 and 300 as 127.
    const std::pair<int, const char*> cases[]{
        {60, "C3"}, {36, "C1"}, {96, "C6"}, {0, "C-2"}, {61, "C#3"}, {127, "G8"}, {-7, "C-2"}, {300, "G8"},
    };

    for (const auto& [note, text] : cases)
        EXPECT_EQ (midiNoteName (note), text) << note;
}

TEST (PadDetailsTexts, InstrumentNamePrefersTheDescriptiveName)
{
    // The fields are filled from the least preferred up, so each step shows the new one taking
    // over. Names are trimmed before use.
    qo::domain::ExternalPluginInsertState plugin;
    EXPECT_EQ (instrumentDisplayName (plugin), "INSTRUMENT");

    plugin.identifier = " id ";
    EXPECT_EQ (instrumentDisplayName (plugin), "id");

    plugin.name = "Synth ";
    EXPECT_EQ (instrumentDisplayName (plugin), "Synth");

    plugin.descriptiveName = "  ";
    EXPECT_EQ (instrumentDisplayName (plugin), "Synth") << "a blank descriptive name does not count";

    plugin.descriptiveName = "Big Synth";
    EXPECT_EQ (instrumentDisplayName (plugin), "Big Synth");
}

TEST (PadDetailsTexts, ChannelModesStepLeftRightMonoStereo)
{
    // Both directions are checked against the same order, so the two mappings stay inverse.
    // Indexes outside 0 to 3 clamp to the nearest end.
    const SampleChannelMode order[]{SampleChannelMode::monoLeft, SampleChannelMode::monoRight, SampleChannelMode::mono,
                                    SampleChannelMode::stereo};

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (channelModeStepIndex (order[i]), i);
        EXPECT_EQ (channelModeForStepIndex (i), order[i]);
    }

    EXPECT_EQ (channelModeForStepIndex (-1), SampleChannelMode::monoLeft);
    EXPECT_EQ (channelModeForStepIndex (9), SampleChannelMode::stereo);
    EXPECT_EQ (channelModeStepIndex (static_cast<SampleChannelMode> (42)), 3) << "an unknown mode counts as stereo";

    EXPECT_EQ (channelModeText (SampleChannelMode::monoRight, 2), "RIGHT");
    EXPECT_EQ (channelModeText (SampleChannelMode::stereo, 1), "MONO") << "a mono sample";
    EXPECT_EQ (channelModeText (SampleChannelMode::stereo, std::nullopt), "MONO") << "no sample";
}

TEST (PadDetailsTexts, OwnerNamesCarryTheGroupLetter)
{
    using qo::domain::PadTrackId;

    EXPECT_EQ (padParameterOwnerName (PadTrackId::fromGroupAndPad (1, 3)), "GROUP A PAD 3");
    EXPECT_EQ (padParameterOwnerName (PadTrackId::fromGroupAndPad (8, 16)), "GROUP H PAD 16");
    // 26 is the last group with a letter; from 27 the number itself is shown. An id that cannot be
    // parsed counts as group 0, pad 0.
    EXPECT_EQ (padParameterOwnerName (PadTrackId::fromGroupAndPad (26, 1)), "GROUP Z PAD 1");
    EXPECT_EQ (padParameterOwnerName (PadTrackId::fromGroupAndPad (27, 1)), "GROUP 27 PAD 1");
    EXPECT_EQ (padParameterOwnerName (PadTrackId ("not-a-pad")), "GROUP 0 PAD 0");
}

TEST (PadDetailsTexts, LeadingDigitsSaturateInsteadOfOverflowing)
{
    // Reading stops at the first character that is not a digit. A minus sign is one, so "-5" gives
    // 0, not 5.
    const std::pair<const char*, int> cases[]{
        {"250", 250}, {"abc", 0}, {"", 0}, {"12ab3", 12}, {"007", 7}, {"-5", 0},
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (leadingDigitsValue (text), value) << text;

    // Forty nines do not fit an int. The check asks for a large positive value, not for a
    // particular limit.
    EXPECT_GT (leadingDigitsValue (juce::String::repeatedString ("9", 40)), 100);
}
