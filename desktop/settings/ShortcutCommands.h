#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace qo::desktop
{

/** The 28 commands a user can give a keyboard shortcut, in the fixed order in which their
    texts are stored, listed and matched. */
enum class SettingsShortcutAction : int
{
    saveProject = 0,
    saveProjectAs,
    undo,
    redo,
    openSettings,
    openRender,
    openPads,
    openSteps,
    openPiano,
    openSequence,
    openPool,
    openMixer,
    openLive,
    openBrowser,
    increaseTimelineGrid,
    decreaseTimelineGrid,
    toggleWorkspace,
    toggleTransportLoop,
    duplicateTimelineSelection,
    bounceTimelineSelection,
    bounceTimelineSelectionInPlace,
    reverseTimelineAudioClip,
    selectTimelineTool,
    cutTimelineTool,
    eraseTimelineTool,
    listenTimelineTool,
    bendTimelineTool,
    drawTimelineTool,
};

inline constexpr int settingsShortcutActionCount = 28;

/** One row of the command table: the label the settings page and the menu bar name it by,
    the shortcut a fresh installation gives it, and its key in the user settings. */
struct SettingsShortcutCommand
{
    SettingsShortcutAction action;
    const char* label;
    const char* defaultText;
    const char* settingsKey;
};

/** The command table, in command order. */
const std::array<SettingsShortcutCommand, settingsShortcutActionCount>& settingsShortcutCommands() noexcept;

/** The row of a command index; null outside 0..27. */
const SettingsShortcutCommand* findSettingsShortcutCommand (int index) noexcept;

/** One shortcut text per command, in command order; an empty text: no shortcut. */
using ShortcutTexts = std::array<juce::String, settingsShortcutActionCount>;

/** The index of the first command whose text is not empty and equals `text`, ignoring case;
    -1 for an empty text or no match. Of two commands with one text, only the first is
    reached. */
int findShortcutCommandIndex (const ShortcutTexts& texts, const juce::String& text);

/** The text of the command with that label ("SAVE PROJECT"); empty for an unknown label. */
juce::String shortcutTextForLabel (const ShortcutTexts& texts, const juce::String& label);

} // namespace qo::desktop
