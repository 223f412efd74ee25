/*
 * Feeds tables of raw options and texts to free functions and compares the results with literal
 * values. Normalisation underlies the rest: the comparison, the step name and the stored text all
 * treat 47999.5 Hz as 48000 Hz. Those tests need no state, while the last one shares a settings
 * file, and its steps build on one another because each read sees what the previous step wrote.
 */
#include "desktop/settings/AudioImportSettings.h"

#include "tests/desktop/settings/TemporarySettingsFile.h"

#include <gtest/gtest.h>

#include <limits>

// The import format the user picks: six formats only, whatever the input, read back from what
// was written, and the undo step named after what changed.

using namespace qo::desktop;
using qo::project::AudioAssetImportOptions;

namespace audio_import_settings_test
{
// Kept apart from the AudioImportSettings suite because GoogleTest fails a suite that mixes TEST
// and TEST_F under one name. A new fixture object is built for each test.
struct AudioImportSettingsFile : ::testing::Test, qo::desktop::test::TemporarySettingsFile
{
};
} // namespace audio_import_settings_test

using namespace audio_import_settings_test;

TEST (AudioImportSettings, NormalisingKeepsSixFormats)
{
    struct Case
    {
        double rate;
        int depth;
        double expectedRate;
        int expectedDepth;
    };
    // A rate within 1 Hz of 48000, limits included, becomes 48000: 47999.0 and 48001.0 do, 47998.9
    // and 48001.1 do not. Other rates here, NaN among them, become 44100. Depths outside 1 to 3
    // become 2, independently of the rate.
    const Case cases[] = {
        {48000.0, 1, 48000.0, 1},  {47999.5, 3, 48000.0, 3}, {47999.0, 2, 48000.0, 2},
        {48001.0, 0, 48000.0, 2},  {47998.9, 2, 44100.0, 2}, {48001.1, 4, 44100.0, 2},
        {96000.0, -1, 44100.0, 2}, {0.0, 3, 44100.0, 3},     {std::numeric_limits<double>::quiet_NaN(), 1, 44100.0, 1},
    };

    for (const auto& c : cases)
    {
        const auto normalised = normaliseAudioImportOptions ({c.rate, c.depth});
        EXPECT_EQ (normalised.targetSampleRate, c.expectedRate) << c.rate;
        EXPECT_EQ (normalised.bitDepth, c.expectedDepth) << c.depth;
    }

    EXPECT_TRUE (isSameAudioImportFormat ({47999.5, 2}, {48000.0, 0}));
    EXPECT_FALSE (isSameAudioImportFormat ({48000.0, 2}, {44100.0, 2}));
    EXPECT_FALSE (isSameAudioImportFormat ({48000.0, 2}, {48000.0, 3}));
}

TEST (AudioImportSettings, BitDepthTextsReadStoredFormsAndLabels)
{
    struct Case
    {
        const char* text;
        int depth;
        bool recognised;
    };
    // Case, spaces, underscores, hyphens and the trailing newline do not matter, but the remaining
    // letters must match: "32 BIT FLOAT" is read, "32 bits" is not. A failed parse still yields
    // depth 2, so only the recognised flag tells it from a real "24".
    const Case cases[] = {
        {"16", 1, true},
        {"16 BIT", 1, true},
        {"24", 2, true},
        {"24-bit", 2, true},
        {"32f", 3, true},
        {"32 BIT FLOAT", 3, true},
        {" 32_bit-float\n", 3, true},
        {"32", 3, true},
        {"32Float", 3, true},
        {"8", 2, false},
        {"", 2, false},
        {"32 bits", 2, false},
        {"float", 2, false},
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseAudioImportBitDepth (c.text);
        EXPECT_EQ (parsed.bitDepth, c.depth) << c.text;
        EXPECT_EQ (parsed.recognised, c.recognised) << c.text;
    }

    // Both written forms, the stored one and the label, must parse back to the same depth, so a
    // new wording needs a matching case in the parser.
    for (const auto depth : {1, 2, 3})
    {
        EXPECT_EQ (parseAudioImportBitDepth (audioImportBitRateSettingText (depth)).bitDepth, depth);
        EXPECT_EQ (parseAudioImportBitDepth (audioImportBitDepthText (depth)).bitDepth, depth);
    }
}

TEST (AudioImportSettings, StepNamesSayWhatChanged)
{
    struct Case
    {
        AudioAssetImportOptions before;
        AudioAssetImportOptions after;
        const char* name;
    };
    // Names come from the normalised formats, not the raw numbers. In the second row depth 7
    // counts as 2, so only the rate has changed. In the last row 48000.4 and depth 0 normalise to
    // the starting format, and the empty name says there is no change.
    const Case cases[] = {
        {{44100.0, 2}, {47999.5, 2}, "Change SAMPLE RATE to 48000 HZ for audio import"},
        {{48000.0, 2}, {44100.0, 7}, "Change SAMPLE RATE to 44100 HZ for audio import"},
        {{44100.0, 2}, {44100.0, 3}, "Change BIT RATE to 32 BIT FLOAT for audio import"},
        {{44100.0, 3}, {44100.0, 1}, "Change BIT RATE to 16 BIT for audio import"},
        {{44100.0, 2}, {48000.0, 1}, "Change audio import format to 48000 HZ / 16 BIT"},
        {{48000.0, 2}, {48000.4, 0}, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (audioImportChangeStepName (c.before, c.after), c.name);
}

TEST_F (AudioImportSettingsFile, TheStoredFormatReadsBackAndMissingOrUnreadableValuesTakeTheDefaults)
{
    // A null file is allowed and gives the same defaults as a file without these keys.
    EXPECT_EQ (loadAudioImportOptions (nullptr).targetSampleRate, 44100.0);
    EXPECT_EQ (loadAudioImportOptions (nullptr).bitDepth, 2);
    EXPECT_EQ (loadAudioImportOptions (file.get()).targetSampleRate, 44100.0);
    EXPECT_EQ (loadAudioImportOptions (file.get()).bitDepth, 2);

    // Options are normalised before writing, so the file holds "48000" rather than 47999.5, and
    // depth 3 is stored as its short form "32f".
    storeAudioImportOptions (*file, {47999.5, 3});
    EXPECT_EQ (file->getValue (audioImportSettingKeys::sampleRate), "48000");
    EXPECT_EQ (file->getValue (audioImportSettingKeys::bitRate), "32f");
    EXPECT_EQ (loadAudioImportOptions (file.get()).targetSampleRate, 48000.0);
    EXPECT_EQ (loadAudioImportOptions (file.get()).bitDepth, 3);

    file->setValue (audioImportSettingKeys::bitRate, "32-Bit Float");
    EXPECT_EQ (loadAudioImportOptions (file.get()).bitDepth, 3);
    // 22050 is a well-formed number but not an offered rate, so it falls back just as the
    // unreadable word does.
    file->setValue (audioImportSettingKeys::bitRate, "twelve");
    file->setValue (audioImportSettingKeys::sampleRate, "22050");
    EXPECT_EQ (loadAudioImportOptions (file.get()).bitDepth, 2);
    EXPECT_EQ (loadAudioImportOptions (file.get()).targetSampleRate, 44100.0);
}
