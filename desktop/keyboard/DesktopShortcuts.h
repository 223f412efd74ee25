#pragma once

#include "desktop/settings/ShortcutCommands.h"
#include "desktop/workspace/Page.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::desktop
{

class DesktopTimelineCommands;
class DesktopTimelineCommandTarget;

/**
    The 28 assignable keyboard shortcuts: their texts read from the user settings, a confirmed
    change used at once, and a key press turned into its command. While the computer keyboard
    window shows, its keys are notes: they bring it the focus instead of running a shortcut, and
    the eight page commands are used without switching pages.

    Message thread only; everything in the context outlives it.
*/
class DesktopShortcuts
{
public:
    struct Context
    {
        juce::ApplicationProperties& applicationProperties;
        DesktopTimelineCommands& timelineCommands;
        /** The page's commands; null while the timeline slot holds none. */
        std::function<DesktopTimelineCommandTarget*()> findTimelineTarget;
        /** The computer keyboard window while it shows; else null. */
        std::function<juce::Component*()> visibleKeyboardWindow;
        /** After a shortcut text changed: the menu bar shows it. */
        std::function<void()> commandStateChanged;
        std::function<void()> saveProject;
        std::function<void()> saveProjectAs;
        std::function<bool()> undo;
        std::function<bool()> redo;
        /** Each false when the command cannot run now (and then did nothing). */
        std::function<bool()> openSettings;
        std::function<bool()> openRender;
        std::function<void()> toggleWorkspace;
        std::function<void()> toggleTransportLoop;
        std::function<bool (Page)> showWorkspacePage;
    };

    /** Reads the shortcut texts of the user settings. */
    explicit DesktopShortcuts (Context context);

    /** Fills the dispatch array from the user settings (defaults for absent keys). */
    void loadShortcutTexts();
    const ShortcutTexts& getShortcutTexts() const noexcept { return shortcutTexts; }
    /** A confirmed change of one command's shortcut: dispatch uses it at once, the menu bar
        shows it after the command-state callback. */
    void setShortcutText (SettingsShortcutAction action, const juce::String& text);
    /** The key's command run; true when it used the key. */
    bool dispatchShortcutKey (const juce::KeyPress& key);
    /** Runs command 0..27 of the shortcut table; false outside that range and when the
        command did nothing (or its target does not exist yet). */
    bool runShortcutCommand (int commandIndex);

private:
    Context context;
    ShortcutTexts shortcutTexts;
};

} // namespace qo::desktop
