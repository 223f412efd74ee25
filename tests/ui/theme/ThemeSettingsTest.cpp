/*
 * Checks the settings object that holds the current palette: changing it, telling listeners,
 * recording preset choices, and storing it in a properties file. Changes are compared with the
 * current palette first, and listeners hear only of real differences. Storage keeps a version
 * number and the colours that differ from dark, so loading starts from dark and lays the stored
 * colours over it. The last tests cover the text form of a colour that this storage relies on.
 */
#include "ui/theme/ThemeSettings.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qo::ui;

namespace
{

// Records its own name into a shared log each time it is told.
struct RecordingListener : ThemeListener
{
    RecordingListener (std::vector<int>& logToUse, int idToUse)
        : log (logToUse)
        , id (idToUse)
    {
    }

    void themeChanged() override
    {
        // Logged before `onChange` runs, so a listener that removes itself in the callback still
        // appears for that round.
        log.push_back (id);

        if (onChange)
            onChange();
    }

    std::vector<int>& log;
    int id;
    // Optional action run inside the notification, for tests that change the listener list while
    // it is being walked.
    std::function<void()> onChange;
};

std::unique_ptr<juce::PropertiesFile> makeProperties (const juce::String& name)
{
    const auto file = juce::File (qo::test::temporaryHome().string()).getChildFile (name + ".settings");
    // A `PropertiesFile` saves pending changes when destroyed and reads an existing file when
    // made. Without the delete, a test that uses one name in a loop would start with the values of
    // the round before.
    file.deleteFile();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (file, options);
}

int countColourKeys (juce::PropertiesFile& properties)
{
    int count = 0;

    for (const auto& key : properties.getAllProperties().getAllKeys())
        if (key.startsWith ("theme.colour."))
            ++count;

    return count;
}

} // namespace

TEST (ThemeSettings, StartsWithTheDarkPalette)
{
    ThemeSettings theme;
    EXPECT_TRUE (theme.getPalette() == ThemePalette::fromPreset (ThemePalettePreset::dark));
    EXPECT_EQ (theme.getColour (ThemeColourRole::appBackground).getARGB(), 0xff10161au);
}

TEST (ThemeSettings, UnchangedValuesNotifyNobody)
{
    ThemeSettings theme;
    std::vector<int> log;
    RecordingListener listener (log, 1);
    theme.addListener (&listener);

    // This is the dark accent, so it equals the value already held. The calls after it also leave
    // the palette as it was, the last two because 103 and -1 are no roles.
    theme.setColour (ThemeColourRole::accent, juce::Colour (0xff22d3c5u));
    theme.applyPreset (ThemePalettePreset::dark);
    theme.resetToDefaultPalette();
    theme.setPalette (ThemePalette());
    theme.setColour (static_cast<ThemeColourRole> (103), juce::Colours::red);
    theme.setColour (static_cast<ThemeColourRole> (-1), juce::Colours::red);

    // Repeated away from the default, to show that the comparison is with the current palette and
    // not with dark. The first call is a real change, so the log is emptied after it.
    theme.applyPreset (ThemePalettePreset::light);
    log.clear();
    theme.applyPreset (ThemePalettePreset::light);

    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (theme.getPalette() == ThemePalette::fromPreset (ThemePalettePreset::light));
    theme.removeListener (&listener);
}

TEST (ThemeSettings, ChangesNotifyEachListenerOnceInRegistrationOrder)
{
    ThemeSettings theme;
    std::vector<int> log;
    RecordingListener first (log, 1), second (log, 2), third (log, 3);
    theme.addListener (&first);
    theme.addListener (&second);
    theme.addListener (&third);
    // Adding a listener twice has no effect: it is called once and keeps its first place.
    theme.addListener (&first);

    theme.applyPreset (ThemePalettePreset::light);
    EXPECT_EQ (log, (std::vector<int>{1, 2, 3}));

    log.clear();
    theme.setColour (ThemeColourRole::accent, juce::Colours::orange);
    EXPECT_EQ (log, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ (theme.getColour (ThemeColourRole::accent), juce::Colours::orange);

    log.clear();
    theme.removeListener (&second);
    // Removing a listener that is no longer registered does nothing.
    theme.removeListener (&second);
    theme.resetToDefaultPalette();
    EXPECT_EQ (log, (std::vector<int>{1, 3}));

    theme.removeListener (&first);
    theme.removeListener (&third);
}

TEST (ThemeSettings, ListenerRemovedDuringANotificationIsNotCalledLater)
{
    ThemeSettings theme;
    std::vector<int> log;
    RecordingListener first (log, 1), second (log, 2), third (log, 3), fourth (log, 4);

    for (auto* listener : {&first, &second, &third, &fourth})
        theme.addListener (listener);

    // Second removes itself and the third; first and fourth must still run once.
    second.onChange = [&]
    {
        theme.removeListener (&second);
        theme.removeListener (&third);
    };

    theme.applyPreset (ThemePalettePreset::dark2);
    EXPECT_EQ (log, (std::vector<int>{1, 2, 4}));

    log.clear();
    theme.applyPreset (ThemePalettePreset::light2);
    EXPECT_EQ (log, (std::vector<int>{1, 4}));

    theme.removeListener (&first);
    theme.removeListener (&fourth);
}

TEST (ThemeSettings, ChoosingAPresetRecordsOneStepOnlyOnARealChange)
{
    ThemeSettings theme;
    std::vector<int> log;
    RecordingListener listener (log, 1);
    theme.addListener (&listener);

    struct Recorded
    {
        ThemePalettePreset preset;
        ThemePalette before;
        ThemePalette after;
    };
    // Holds copies of both palettes, so `before` stays as it was when the settings change and can
    // be put back later.
    std::vector<Recorded> recorded;
    theme.setPresetChangeRecorder (
        [&] (ThemePalettePreset preset, const ThemePalette& before, const ThemePalette& after) {
            recorded.push_back ({preset, before, after});
        });

    // Dark is already in place, so the choice returns false and reaches neither the recorder nor
    // the listeners.
    EXPECT_FALSE (theme.choosePreset (ThemePalettePreset::dark));
    EXPECT_TRUE (recorded.empty());
    EXPECT_TRUE (log.empty());

    EXPECT_TRUE (theme.choosePreset (ThemePalettePreset::light2));
    ASSERT_EQ (recorded.size(), 1u);
    EXPECT_EQ (recorded[0].preset, ThemePalettePreset::light2);
    EXPECT_TRUE (recorded[0].before == ThemePalette());
    EXPECT_TRUE (recorded[0].after == ThemePalette::fromPreset (ThemePalettePreset::light2));
    EXPECT_EQ (log.size(), 1u);
    EXPECT_EQ (themePresetChangeStepName (ThemePalettePreset::light2), "Change UI palette to LIGHT 2");

    // Undo applies the palette held before; the listeners follow.
    theme.setPalette (recorded[0].before);
    EXPECT_TRUE (theme.getPalette() == ThemePalette());
    EXPECT_EQ (log.size(), 2u);

    theme.removeListener (&listener);
}

TEST (ThemeSettings, SavingTheDarkPaletteWritesOnlyTheVersionAndRemovesColourKeys)
{
    auto properties = makeProperties ("save-dark");
    // Left over from an earlier custom palette. If saving kept these keys beside version 1, the
    // next load would lay them over dark and bring the old colours back.
    properties->setValue ("theme.colour.accent", "FF123456");
    properties->setValue ("theme.colour.modalBorder", "FF654321");

    ThemeSettings theme;
    theme.saveToProperties (*properties);

    EXPECT_EQ (properties->getAllProperties().size(), 1);
    EXPECT_EQ (properties->getIntValue ("theme.paletteVersion", 0), 1);
    EXPECT_EQ (countColourKeys (*properties), 0);
}

TEST (ThemeSettings, SavingWritesOneKeyPerRoleThatDiffersFromDark)
{
    auto properties = makeProperties ("save-light");
    ThemeSettings theme;
    theme.applyPreset (ThemePalettePreset::light);
    theme.saveToProperties (*properties);

    const ThemePalette dark;
    const auto light = ThemePalette::fromPreset (ThemePalettePreset::light);
    int differing = 0;

    for (const auto role : allThemeColourRoles())
    {
        const auto key = "theme.colour." + themeColourRoleKey (role);

        // A colour equal to dark gets no key, since loading supplies it from the dark palette.
        if (light.getColour (role) == dark.getColour (role))
        {
            EXPECT_FALSE (properties->containsKey (key)) << key;
        }
        else
        {
            ++differing;
            EXPECT_EQ (properties->getValue (key), colourToSettingText (light.getColour (role))) << key;
        }
    }

    // Keeps the loop from passing without testing much, as it would if the light and dark palettes
    // were nearly the same.
    EXPECT_GT (differing, 90);
    // The loop looks at the keys of known roles; the total also rules out any extra colour key.
    EXPECT_EQ (countColourKeys (*properties), differing);

    ThemeSettings reloaded;
    reloaded.loadFromProperties (*properties);
    EXPECT_TRUE (reloaded.getPalette() == light);
}

TEST (ThemeSettings, LoadingReadsOnlyVersionOneAndOnlyParsableColours)
{
    struct Case
    {
        const char* stored;
        bool present;
        juce::uint32 expected;
    };

    constexpr juce::uint32 darkAccent = 0xff22d3c5u;
    // Six digits get full alpha, and eight start with the alpha. Five or ten digits, a letter
    // outside hex and an empty text are ignored like a missing key, which leaves the dark accent.
    const Case cases[]{
        {"#a1b2c3", true, 0xffa1b2c3u},   {"  80A1B2C3  ", true, 0x80a1b2c3u}, {"A1B2C", true, darkAccent},
        {"FFA1B2C3D4", true, darkAccent}, {"FFA1B2G3", true, darkAccent},      {"", true, darkAccent},
        {nullptr, false, darkAccent},
    };

    for (const auto& testCase : cases)
    {
        auto properties = makeProperties ("load");
        properties->setValue ("theme.paletteVersion", 1);

        if (testCase.present)
            properties->setValue ("theme.colour.accent", testCase.stored);

        ThemeSettings theme;
        theme.loadFromProperties (*properties);
        EXPECT_EQ (theme.getColour (ThemeColourRole::accent).getARGB(), testCase.expected)
            << (testCase.stored != nullptr ? testCase.stored : "(missing)");
    }
}

TEST (ThemeSettings, LoadingWithoutVersionOneGivesTheDarkPaletteAndTellsListenersOfRealChanges)
{
    // A void `var` stands for a file with no version entry; 0 and 2 are versions that are not
    // read.
    for (const auto& version : {juce::var(), juce::var (0), juce::var (2)})
    {
        auto properties = makeProperties ("no-version");

        if (! version.isVoid())
            properties->setValue ("theme.paletteVersion", version);

        properties->setValue ("theme.colour.accent", "FF123456");

        ThemeSettings theme;
        // Applied before the listener is added, so the log counts just what loading does. The
        // first load goes from light to dark and notifies; the second finds dark in place and does
        // not.
        theme.applyPreset (ThemePalettePreset::light);
        std::vector<int> log;
        RecordingListener listener (log, 1);
        theme.addListener (&listener);

        theme.loadFromProperties (*properties);
        EXPECT_TRUE (theme.getPalette() == ThemePalette());
        EXPECT_EQ (log.size(), 1u);

        theme.loadFromProperties (*properties);
        EXPECT_EQ (log.size(), 1u);
        theme.removeListener (&listener);
    }
}

TEST (ThemeSettings, LoadingAStoredColourNotifiesOnce)
{
    auto properties = makeProperties ("load-notify");
    properties->setValue ("theme.paletteVersion", 1);
    properties->setValue ("theme.colour.modalBorder", "FF010203");

    ThemeSettings theme;
    std::vector<int> log;
    RecordingListener listener (log, 1);
    theme.addListener (&listener);

    theme.loadFromProperties (*properties);
    // Loading sets the palette in one go. A reset to dark followed by separate colour changes must
    // not show up as several notifications.
    EXPECT_EQ (log.size(), 1u);
    EXPECT_EQ (theme.getColour (ThemeColourRole::modalBorder).getARGB(), 0xff010203u);
    theme.removeListener (&listener);
}

TEST (ThemeColourText, ParsesSixOrEightHexDigits)
{
    struct Case
    {
        const char* text;
        bool accepted;
        juce::uint32 argb;
    };

    // Outer white space and one leading # are dropped; what remains must be exactly six or eight
    // hex digits. "0xa1b2c3" has eight characters but fails on the x, and a space between digits
    // is not skipped.
    const Case cases[]{
        {" #a1b2c3 ", true, 0xffa1b2c3u},
        {"A1B2C3", true, 0xffa1b2c3u},
        {"#00000000", true, 0x00000000u},
        {"\t80ff0010\n", true, 0x80ff0010u},
        {"##a1b2c3", false, 0},
        {"#a1b2c", false, 0},
        {"a1b2c3d", false, 0},
        {"ffa1b2c3d4", false, 0},
        {"0xa1b2c3", false, 0},
        {"a1 b2c3", false, 0},
        {"", false, 0},
    };

    for (const auto& testCase : cases)
    {
        // A marker value that no case expects as its result, so a refused text can be seen to
        // leave the colour untouched.
        juce::Colour colour (0x12345678u);
        EXPECT_EQ (parseThemeColour (testCase.text, colour), testCase.accepted) << testCase.text;
        EXPECT_EQ (colour.getARGB(), testCase.accepted ? testCase.argb : 0x12345678u) << testCase.text;
    }
}

TEST (ThemeColourText, WritesSettingAndDisplayForms)
{
    EXPECT_EQ (colourToSettingText (juce::Colour (0xffa1b2c3u)), "FFA1B2C3");
    EXPECT_EQ (colourToHexText (juce::Colour (0xff0a0b0cu)), "#0A0B0C");
    // The display form leaves the alpha out, so it cannot restore this colour; the setting form
    // keeps it.
    EXPECT_EQ (colourToHexText (juce::Colour (0x20a1b2c3u)), "#A1B2C3");

    // Nearly transparent colours keep all eight digits so they read back.
    const juce::Colour faint (0x0a00ff00u);
    EXPECT_EQ (colourToSettingText (faint), "0A00FF00");

    juce::Colour parsed;
    ASSERT_TRUE (parseThemeColour (colourToSettingText (faint), parsed));
    EXPECT_EQ (parsed, faint);
}
