/*
 * Checks the fixed command table and the lookups that work on a set of shortcut texts. The texts
 * share the table's order, so a command's index in the table is also the index of its text. One
 * lookup goes from a text to the first matching index, the other from a command's label to its
 * text.
 */
#include "desktop/settings/ShortcutCommands.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (ShortcutCommands, TheTableNamesEachCommandItsLabelDefaultAndKey)
{
    const auto& table = settingsShortcutCommands();
    juce::StringArray keys, labels;

    for (const auto& command : table)
    {
        keys.addIfNotAlreadyThere (command.settingsKey);
        labels.addIfNotAlreadyThere (command.label);
    }

    // Repeats are dropped while collecting, so a key or label used twice would bring its count
    // below 28.
    EXPECT_EQ (keys.size(), 28);
    EXPECT_EQ (labels.size(), 28);
    EXPECT_STREQ (table[1].label, "SAVE AS PROJECT");
    EXPECT_STREQ (table[17].settingsKey, "desktop.shortcut.toggleTransportLoop");
    EXPECT_STREQ (table[19].label, "BOUNCE TO NEW TRACK");
    EXPECT_STREQ (table[21].defaultText, "CMND/CTRL+R");
    EXPECT_EQ (findSettingsShortcutCommand (-1), nullptr);
    EXPECT_EQ (findSettingsShortcutCommand (28), nullptr);
    EXPECT_EQ (findSettingsShortcutCommand (27)->action, SettingsShortcutAction::drawTimelineTool);
}

TEST (ShortcutCommands, TheFirstNonEmptyEqualTextIgnoringCaseSelectsTheCommand)
{
    ShortcutTexts texts;
    texts[3] = "CMND/CTRL+K";
    texts[9] = "cmnd/ctrl+k";
    texts[12] = "F3";

    EXPECT_EQ (findShortcutCommandIndex (texts, "CMND/CTRL+K"), 3);
    // With slot 3 emptied the search goes on to slot 9, which differs only in case.
    texts[3] = {};
    EXPECT_EQ (findShortcutCommandIndex (texts, "CMND/CTRL+K"), 9);
    EXPECT_EQ (findShortcutCommandIndex (texts, "f3"), 12);
    EXPECT_EQ (findShortcutCommandIndex (texts, ""), -1) << "an empty text never matches an unassigned command";
    EXPECT_EQ (findShortcutCommandIndex (texts, "F4"), -1);
    EXPECT_EQ (shortcutTextForLabel (texts, "OPEN LIVE"), "F3");
    EXPECT_EQ (shortcutTextForLabel (texts, "OPEN MIXER"), "");
}
