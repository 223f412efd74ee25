/*
 * Keeps the fixed table of shortcut commands and answers lookups by index, by shortcut text and by
 * label. A row's position equals the value of its action, which is checked when compiling, so one
 * number serves for the table and for the caller's ShortcutTexts. A search by text goes through
 * the texts passed in and not those in the table, so it follows whatever the caller has assigned.
 * The table is constant, and the lookups keep no state.
 */
#include "desktop/settings/ShortcutCommands.h"

namespace qo::desktop
{

namespace
{
    using A = SettingsShortcutAction;

    // A new action needs its row at the position of its enum value. A forgotten row at the end
    // does not go unnoticed: it would be filled with zeros, and its action 0 fails the check
    // below.
    constexpr std::array<SettingsShortcutCommand, settingsShortcutActionCount> commands{{
        {A::saveProject, "SAVE PROJECT", "CMND/CTRL+S", "desktop.shortcut.saveProject"},
        {A::saveProjectAs, "SAVE AS PROJECT", "CMND/CTRL+SHIFT+S", "desktop.shortcut.saveProjectAs"},
        {A::undo, "UNDO", "CMND/CTRL+Z", "desktop.shortcut.undo"},
        {A::redo, "REDO", "CMND/CTRL+Y", "desktop.shortcut.redo"},
        {A::openSettings, "OPEN SETTINGS", "CMND/CTRL+,", "desktop.shortcut.openSettings"},
        {A::openRender, "OPEN RENDER", "CMND/CTRL+SHIFT+R", "desktop.shortcut.openRender"},
        {A::openPads, "OPEN PADS", "CMND/CTRL+1", "desktop.shortcut.openPads"},
        {A::openSteps, "OPEN STEPS", "CMND/CTRL+2", "desktop.shortcut.openSteps"},
        {A::openPiano, "OPEN PIANO", "CMND/CTRL+3", "desktop.shortcut.openPiano"},
        {A::openSequence, "OPEN SEQUENCE", "CMND/CTRL+4", "desktop.shortcut.openSequence"},
        {A::openPool, "OPEN POOL", "CMND/CTRL+5", "desktop.shortcut.openPool"},
        {A::openMixer, "OPEN MIXER", "CMND/CTRL+6", "desktop.shortcut.openMixer"},
        {A::openLive, "OPEN LIVE", "CMND/CTRL+7", "desktop.shortcut.openLive"},
        {A::openBrowser, "OPEN BROWSER", "CMND/CTRL+8", "desktop.shortcut.openBrowser"},
        {A::increaseTimelineGrid, "INCREASE TIMELINE GRID", "CMND/CTRL+=", "desktop.shortcut.increaseTimelineGrid"},
        {A::decreaseTimelineGrid, "DECREASE TIMELINE GRID", "CMND/CTRL+-", "desktop.shortcut.decreaseTimelineGrid"},
        {A::toggleWorkspace, "TOGGLE WORKSPACE", "=", "desktop.shortcut.toggleWorkspace"},
        {A::toggleTransportLoop, "TOGGLE LOOP", "CMND/CTRL+L", "desktop.shortcut.toggleTransportLoop"},
        {A::duplicateTimelineSelection, "DUPLICATE", "CMND/CTRL+D", "desktop.shortcut.duplicateTimelineSelection"},
        {A::bounceTimelineSelection, "BOUNCE TO NEW TRACK", "CMND/CTRL+B", "desktop.shortcut.bounceTimelineSelection"},
        {A::bounceTimelineSelectionInPlace, "BOUNCE HERE", "CMND/CTRL+SHIFT+B",
         "desktop.shortcut.bounceTimelineSelectionInPlace"},
        {A::reverseTimelineAudioClip, "REVERSE AUDIO CLIP", "CMND/CTRL+R", "desktop.shortcut.reverseTimelineAudioClip"},
        {A::selectTimelineTool, "SELECT TIMELINE TOOL", "1", "desktop.shortcut.selectTimelineTool"},
        {A::cutTimelineTool, "CUT TIMELINE TOOL", "2", "desktop.shortcut.cutTimelineTool"},
        {A::eraseTimelineTool, "ERASE TIMELINE TOOL", "3", "desktop.shortcut.eraseTimelineTool"},
        {A::listenTimelineTool, "LISTEN TIMELINE TOOL", "4", "desktop.shortcut.listenTimelineTool"},
        {A::bendTimelineTool, "BEND TIMELINE TOOL", "5", "desktop.shortcut.bendTimelineTool"},
        {A::drawTimelineTool, "DRAW TIMELINE TOOL", "6", "desktop.shortcut.drawTimelineTool"},
    }};

    // Runs at compile time. If UNDO and REDO changed places, row 2 would hold action 3 and the
    // build would stop, where otherwise index lookups would silently return the wrong command.
    constexpr bool rowsFollowTheActions()
    {
        for (int i = 0; i < settingsShortcutActionCount; ++i)
            if (static_cast<int> (commands[static_cast<size_t> (i)].action) != i)
                return false;

        return true;
    }

    static_assert (rowsFollowTheActions(), "the table's rows are in command order");
} // namespace

// The reference is to a table that lives as long as the program, so callers may keep it.
const std::array<SettingsShortcutCommand, settingsShortcutActionCount>& settingsShortcutCommands() noexcept
{
    return commands;
}

// Accepts any int and gives null outside the table, so the -1 of findShortcutCommandIndex can be
// passed in unchecked as long as the result is tested. The pointer is into the table and must not
// be deleted.
const SettingsShortcutCommand* findSettingsShortcutCommand (int index) noexcept
{
    if (index < 0 || index >= settingsShortcutActionCount)
        return nullptr;

    return &commands[static_cast<size_t> (index)];
}

// Returns the index of the first command with this text, or -1. If two commands share a text, the
// one earlier in the table wins.
int findShortcutCommandIndex (const ShortcutTexts& texts, const juce::String& text)
{
    // Commands without a shortcut have empty texts, and an empty search must not find one of them.
    if (text.isEmpty())
        return -1;

    for (int i = 0; i < settingsShortcutActionCount; ++i)
    {
        const auto& candidate = texts[static_cast<size_t> (i)];

        // Compares the whole text without regard to case: "cmnd/ctrl+s" matches "CMND/CTRL+S",
        // while "1" does not match "CMND/CTRL+1". The parts are not reordered, so a text with its
        // modifiers in another order is a different shortcut.
        if (candidate.isNotEmpty() && candidate.equalsIgnoreCase (text))
            return i;
    }

    return -1;
}

// The label must match the table exactly, including case. The table supplies the action, and the
// text comes from the caller's array at that action's index.
juce::String shortcutTextForLabel (const ShortcutTexts& texts, const juce::String& label)
{
    for (const auto& command : commands)
        if (label == command.label)
            return texts[static_cast<size_t> (command.action)];

    // An unknown label gives the same empty text as a command without a shortcut, so the caller
    // cannot tell the two apart.
    return {};
}

} // namespace qo::desktop
