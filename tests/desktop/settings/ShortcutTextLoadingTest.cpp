/*
 * Checks how the shortcut texts are built from stored settings: a missing key gives the command's
 * default, a stored former default is replaced by the current one, and other stored texts are
 * kept. The replacement happens only in the loaded result, so the settings keep their old value.
 */
#include "desktop/settings/ShortcutTextLoading.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace
{
juce::String loaded (const juce::PropertySet& settings, SettingsShortcutAction action)
{
    // The action's enum value serves as the index into the loaded texts.
    return loadShortcutTexts (&settings)[static_cast<size_t> (action)];
}
} // namespace

TEST (ShortcutTextLoading, WithoutSettingsEveryCommandHasItsDefault)
{
    const auto texts = loadShortcutTexts (nullptr);
    const juce::PropertySet empty;

    EXPECT_EQ (texts, loadShortcutTexts (&empty));
    EXPECT_EQ (texts[0], "CMND/CTRL+S");
    EXPECT_EQ (texts[4], "CMND/CTRL+,");
    EXPECT_EQ (texts[16], "=");
    EXPECT_EQ (texts[20], "CMND/CTRL+SHIFT+B");
    EXPECT_EQ (texts[27], "6");
}

TEST (ShortcutTextLoading, StoredValuesWinAndOnlyFormerDefaultsAreMigrated)
{
    using A = SettingsShortcutAction;

    struct Case
    {
        A action;
        const char* key;
        const char* stored;
        const char* text;
    };

    // Former defaults belong to one command each: "1" becomes CMND/CTRL+1 for openPads but stays
    // "1" for openBrowser. The timeline tools go the other way, from CMND/CTRL+2 to 2, and case is
    // ignored. An empty stored text means no shortcut and does not bring the default back.
    const Case cases[] = {
        {A::openPads, "desktop.shortcut.openPads", "1", "CMND/CTRL+1"},
        {A::openPads, "desktop.shortcut.openPads", "2", "2"},
        {A::openBrowser, "desktop.shortcut.openBrowser", "8", "CMND/CTRL+8"},
        {A::openBrowser, "desktop.shortcut.openBrowser", "1", "1"},
        {A::cutTimelineTool, "desktop.shortcut.cutTimelineTool", "cmnd/ctrl+2", "2"},
        {A::eraseTimelineTool, "desktop.shortcut.eraseTimelineTool", "CMND/CTRL+3", "3"},
        {A::eraseTimelineTool, "desktop.shortcut.eraseTimelineTool", "CMND/CTRL+2", "CMND/CTRL+2"},
        // LISTEN never had a control default: its stored text stays.
        {A::listenTimelineTool, "desktop.shortcut.listenTimelineTool", "CMND/CTRL+4", "CMND/CTRL+4"},
        {A::undo, "desktop.shortcut.undo", "", ""},
        {A::saveProject, "desktop.shortcut.saveProject", "F2", "F2"},
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue (c.key, c.stored);
        EXPECT_EQ (loaded (settings, c.action), c.text) << c.key << " = \"" << c.stored << "\"";
    }
}

TEST (ShortcutTextLoading, MigrationWritesNothingBack)
{
    juce::PropertySet settings;
    settings.setValue ("desktop.shortcut.openPads", "1");

    EXPECT_EQ (loaded (settings, SettingsShortcutAction::openPads), "CMND/CTRL+1");
    // The old value stays stored, so each load has to migrate it again.
    EXPECT_EQ (settings.getValue ("desktop.shortcut.openPads"), "1");
    EXPECT_FALSE (settings.containsKey ("desktop.shortcut.openSteps"));
}
