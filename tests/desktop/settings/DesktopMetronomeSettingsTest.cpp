/*
 * Checks how metronome settings are turned into text and back, and when two sets of settings count
 * as equal. Three separate parsers read division, type and count-in, each returning an empty
 * optional for a text it does not know. The writers accept any integer and fall back to a valid
 * text. Comparison works on clamped accent levels, so values beyond the range do not make settings
 * differ.
 */
#include "desktop/settings/DesktopMetronomeSettings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::desktop;

TEST (MetronomeSettings, TextsParseAsTheSettingsFileAndTheToolsWriteThem)
{
    struct Case
    {
        const char* text;
        std::optional<int> division, type, countIn;
    };
    // Every text goes to all three parsers, which shows where meanings overlap: "off" is both type
    // 3 and count-in 0, whereas "4" is a count-in but not a division. "2 bars" becomes 8 because
    // count-ins are held in beats, four to the bar.
    const Case cases[] = {
        {" 1/8 ", 8, std::nullopt, std::nullopt},
        {"Sixteenth_Note", 16, std::nullopt, std::nullopt},
        {"quarter", 4, std::nullopt, std::nullopt},
        {"PLAY + REC", std::nullopt, 2, std::nullopt},
        {"play_record", std::nullopt, 2, std::nullopt},
        {"Playback", std::nullopt, 1, std::nullopt},
        {"NO METRONOME", std::nullopt, 3, std::nullopt},
        {"off", std::nullopt, 3, 0},
        {"none", std::nullopt, 3, 0},
        {"2 bars", std::nullopt, std::nullopt, 8},
        {"8 BEATS", std::nullopt, std::nullopt, 8},
        {"4", std::nullopt, std::nullopt, 4},
        {"NO COUNT IN", std::nullopt, std::nullopt, 0},
        {"1/2", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto division = parseMetronomeDivision (c.text);
        EXPECT_EQ (division.has_value() ? std::optional<int> (*division) : std::nullopt, c.division);
        EXPECT_EQ (parseMetronomeType (c.text), c.type);
        EXPECT_EQ (parseMetronomeCountIn (c.text), c.countIn);
    }
}

TEST (MetronomeSettings, EveryTextFormParsesBackToItsValue)
{
    for (const int division : {4, 8, 16})
        EXPECT_EQ (parseMetronomeDivision (metronomeDivisionText (division)), division);
    for (const int type : {0, 1, 2, 3})
        EXPECT_EQ (parseMetronomeType (metronomeTypeText (type)), type);
    for (const int countIn : {0, 4, 8})
        EXPECT_EQ (parseMetronomeCountIn (metronomeCountInText (countIn)), countIn);

    // Values outside the known sets still produce a usable text rather than an empty one.
    EXPECT_EQ (metronomeDivisionText (5), "1/4");
    EXPECT_EQ (metronomeTypeText (9), "REC");
    EXPECT_EQ (metronomeCountInText (2), "4 BEATS");
}

TEST (MetronomeSettings, AccentsCompareClampedAndWithinATenThousandth)
{
    DesktopMetronomeSettings a;
    auto b = a;
    // 1.7 is clamped to 1.0 before the comparison, so it matches the default bar accent. The
    // quarter accent is off by less than the tolerance.
    b.barAccent = 1.7f;
    b.quarterAccent = 0.82005f;
    EXPECT_TRUE (metronomeSettingsEqual (a, b));

    b.eighthAccent = 0.6402f;
    EXPECT_FALSE (metronomeSettingsEqual (a, b));

    // Starts again from the defaults, since b already differs in its eighth accent; the type alone
    // must make the settings unequal.
    auto c = a;
    c.type = 2;
    EXPECT_FALSE (metronomeSettingsEqual (a, c));

    c = a;
    // NaN fails every ordered comparison, so a simple range check could let it through. Clamping
    // has to turn it into 0.
    c.sixteenthAccent = std::numeric_limits<float>::quiet_NaN();
    const auto clamped = clampMetronomeLevels (c);
    EXPECT_EQ (clamped.sixteenthAccent, 0.0f);
    EXPECT_EQ (clampMetronomeLevels (b).barAccent, 1.0f);
}
