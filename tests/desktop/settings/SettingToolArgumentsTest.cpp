/*
 * Feeds JSON values through the argument readers and compares the results with tables of expected
 * values. A reader answers with a usable setting or with nothing (an empty optional or an empty
 * id), so a caller can tell a bad argument from a real value. Numbers and texts are both accepted
 * for sizes, rates and depths.
 */
#include "desktop/settings/SettingToolArguments.h"

#include <gtest/gtest.h>

// The loosely typed values the settings tools accept, as tables of what an assistant sends and
// what the AUDIO page's settings take from it.

namespace qo::desktop
{
namespace
{
    // JUCE's parse takes an object or array at the top level, so a bare value such as 512 is
    // wrapped in brackets and picked out again as element 0.
    juce::var json (const char* text)
    {
        return juce::JSON::parse (juce::String ("[") + text + "]")[0];
    }

    TEST (SettingToolArguments, BlockSizesAreNumbersOrTextsOfDigits)
    {
        // Fractions are cut off, so 256.9 gives 256 and -0.5 gives 0, which is refused like any
        // size below 1. In texts the digits are joined across spaces, making "1 024" 1024, and a
        // number too large for an int gives nothing.
        const std::pair<const char*, std::optional<int>> cases[] = {
            {"512", 512},
            {"256.9", 256},
            {"\"512 SAMPLES\"", 512},
            {"\"  1 024 \"", 1024},
            {"0", std::nullopt},
            {"-64", std::nullopt},
            {"\"SAMPLES\"", std::nullopt},
            {"true", std::nullopt},
            {"null", std::nullopt},
            {"\"99999999999999\"", std::nullopt},
            {"-0.5", std::nullopt},
        };

        for (const auto& [text, expected] : cases)
            EXPECT_EQ (readBlockSizeArgument (json (text)), expected) << text;
    }

    TEST (SettingToolArguments, ImportRatesLieWithinOneHertzOfTheTwoRates)
    {
        // The limit is inclusive: 44099 is exactly 1 Hz away and counts as 44100, while 48001.5 is
        // too far from 48000. A text in kHz is not converted.
        const std::pair<const char*, std::optional<double>> cases[] = {
            {"48000.4", 48000.0},    {"44099", 44100.0},           {"\"48000 HZ\"", 48000.0},
            {"\"44100\"", 44100.0},  {"\"48 kHz\"", std::nullopt}, {"48001.5", std::nullopt},
            {"96000", std::nullopt}, {"false", std::nullopt},      {"{}", std::nullopt},
        };

        for (const auto& [text, expected] : cases)
            EXPECT_EQ (readImportSampleRateArgument (json (text)), expected) << text;
    }

    TEST (SettingToolArguments, BitDepthWordsIgnoreCaseSpacesHyphensAndUnderscores)
    {
        // The results are the codes 1, 2 and 3 for 16 bit, 24 bit and 32 bit float, not the bit
        // counts. A fraction is refused here instead of cut: 32.0 passes, 24.5 does not.
        const std::pair<const char*, std::optional<int>> cases[] = {
            {"16", 1},
            {"24", 2},
            {"32", 3},
            {"32.0", 3},
            {"\"32-bit float\"", 3},
            {"\"32 BIT FLOAT\"", 3},
            {"\"32f\"", 3},
            {"\"24 bit\"", 2},
            {"\"16_BIT\"", 1},
            {"\"8 BIT\"", std::nullopt},
            {"24.5", std::nullopt},
            {"true", std::nullopt},
            {"{\"bits\": 16}", std::nullopt},
        };

        for (const auto& [text, expected] : cases)
            EXPECT_EQ (readImportBitDepthArgument (json (text)), expected) << text;
    }

    TEST (SettingToolArguments, AnInputSourceIsAnIdOrAFirstChannelWithACount)
    {
        // A source id is trimmed, keeps its case and wins over a first channel. Otherwise the
        // channel is cut to a whole number and raised to at least 0, so 4.7 gives 4 and -3 gives
        // 0. A count of 1 after cutting selects the mono form, and a missing count means a pair.
        // Without id or first channel the result is empty.
        const std::pair<const char*, const char*> cases[] = {
            {R"({"sourceId": "  device:2 "})", "device:2"},
            {R"({"sourceId": "DEVICE:0"})", "DEVICE:0"},
            {R"({"firstChannel": 2, "channelCount": 1})", "device-mono:2"},
            {R"({"firstChannel": 2})", "device:2"},
            {R"({"firstChannel": -3, "channelCount": 2})", "device:0"},
            {R"({"firstChannel": 4.7, "channelCount": 1.5})", "device-mono:4"},
            {R"({"sourceId": "device:0", "firstChannel": 6})", "device:0"},
            {R"({"channelCount": 1})", ""},
            {R"([1, 2])", ""},
        };

        for (const auto& [arguments, expected] : cases)
            EXPECT_EQ (readInputSourceIdArguments (juce::JSON::parse (arguments)), expected) << arguments;
    }

} // namespace
} // namespace qo::desktop
