/*
 * Stores metronome settings in a settings file and loads them again, checking both the written
 * texts and the values that come back. Loading starts from a set of current values and replaces
 * those the file can supply, so the second test spoils the file's texts to see which fields
 * survive. Levels are limited to 1.0 on both ways.
 */
#include "desktop/settings/MetronomeSettingsStorage.h"

#include "tests/desktop/settings/TemporarySettingsFile.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
namespace keys = qo::desktop::metronomeSettingKeys;

namespace metronome_settings_storage_test
{
struct MetronomeStorage : ::testing::Test, qo::desktop::test::TemporarySettingsFile
{
};
} // namespace metronome_settings_storage_test

using namespace metronome_settings_storage_test;

TEST_F (MetronomeStorage, WrittenSettingsReadBackAsTheyWere)
{
    DesktopMetronomeSettings settings;
    settings.division = 16;
    settings.type = 2;
    settings.countIn = 0;
    settings.barAccent = 1.5f;
    settings.quarterAccent = 0.25f;
    settings.eighthAccent = 0.0f;
    settings.sixteenthAccent = 0.75f;

    // The caller's struct keeps its 1.5 bar accent while the file gets 1.0, which is why the
    // comparison after loading clamps the original first.
    storeMetronomeSettings (*file, settings);
    EXPECT_EQ (file->getValue (keys::division), "1/16");
    EXPECT_EQ (file->getValue (keys::type), "PLAY + REC");
    EXPECT_EQ (file->getValue (keys::countIn), "NO COUNT IN");
    EXPECT_EQ (file->getDoubleValue (keys::barAccent), 1.0) << "levels are written clamped";

    // The defaults passed in differ from what was stored (division 4 against 16, count-in 8
    // against 0), so a field that was not read would show.
    const auto loaded = loadMetronomeSettings (file.get(), DesktopMetronomeSettings{});
    EXPECT_TRUE (metronomeSettingsEqual (loaded, clampMetronomeLevels (settings)));
    EXPECT_EQ (loaded.countIn, 0);
    EXPECT_EQ (loaded.division, 16);
}

TEST_F (MetronomeStorage, UnreadableTextsKeepTheCurrentValuesAndLevelsAreClamped)
{
    DesktopMetronomeSettings current;
    current.type = 1;
    current.quarterAccent = 0.4f;

    file->setValue (keys::division, "every bar");
    file->setValue (keys::type, "sometimes");
    file->setValue (keys::countIn, "2 bars");
    file->setValue (keys::barAccent, "2.5");
    file->setValue (keys::quarterAccent, "   ");
    file->setValue (keys::eighthAccent, "loud");

    const auto loaded = loadMetronomeSettings (file.get(), current);
    EXPECT_EQ (loaded.division, 4);
    EXPECT_EQ (loaded.type, 1);
    EXPECT_EQ (loaded.countIn, 8);
    EXPECT_EQ (loaded.barAccent, 1.0f);
    EXPECT_EQ (loaded.quarterAccent, 0.4f) << "an empty level keeps the current one";
    EXPECT_EQ (loaded.eighthAccent, 0.0f) << "a text that is not a number reads as 0";
    EXPECT_EQ (loaded.sixteenthAccent, 0.5f) << "absent: the current level";

    // Without a file the current values come back, but still clamped: 3.0 becomes 1.0.
    current.barAccent = 3.0f;
    EXPECT_EQ (loadMetronomeSettings (nullptr, current).barAccent, 1.0f);
}
