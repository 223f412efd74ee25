/*
 * Builds the table of shortcut texts from the user settings, replacing outdated defaults by
 * current ones in the returned copy only. Each command is resolved on its own, so two commands may
 * end up with the same text.
 */
#include "desktop/settings/ShortcutTextLoading.h"

namespace qo::desktop
{

namespace
{
    /** The default an older version gave the command, now read as the current one; empty
        for commands whose default never changed. */
    juce::String formerDefault (SettingsShortcutAction action)
    {
        const auto index = static_cast<int> (action);
        const auto firstPage = static_cast<int> (SettingsShortcutAction::openPads);
        const auto lastPage = static_cast<int> (SettingsShortcutAction::openBrowser);
        const auto firstTool = static_cast<int> (SettingsShortcutAction::selectTimelineTool);
        const auto lastMovedTool = static_cast<int> (SettingsShortcutAction::eraseTimelineTool);

        // The number follows from the position in the enum: openMixer is 11 and openPads 6, giving
        // "6". Reordering these commands would change which stored texts count as outdated.
        if (index >= firstPage && index <= lastPage)
            return juce::String (index - firstPage + 1);

        if (index >= firstTool && index <= lastMovedTool)
            return "CMND/CTRL+" + juce::String (index - firstTool + 1);

        return {};
    }
} // namespace

ShortcutTexts loadShortcutTexts (const juce::PropertySet* userSettings)
{
    ShortcutTexts texts;

    for (const auto& command : settingsShortcutCommands())
    {
        auto& text = texts[static_cast<size_t> (command.action)];

        if (userSettings == nullptr || ! userSettings->containsKey (command.settingsKey))
        {
            text = command.defaultText;
            continue;
        }

        text = userSettings->getValue (command.settingsKey);
        const auto former = formerDefault (command.action);

        // Without the empty check, a stored empty text would equal the empty former default and
        // bring back a shortcut the user had removed.
        if (former.isNotEmpty() && text.equalsIgnoreCase (former))
            text = command.defaultText;
    }

    return texts;
}

} // namespace qo::desktop
