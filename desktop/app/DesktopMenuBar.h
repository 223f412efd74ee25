#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qo::desktop
{

class DesktopUpdater;

/** One "Load Recent" entry: the text shown and the project package it loads. */
struct DesktopRecentProjectEntry
{
    juce::String label;
    juce::File file;
};

/**
    What the menu bar asks of the player controller. Every member is supplied
    by the controller; an empty query answers false (the item is grayed), an
    empty command does nothing, an empty shortcut lookup shows no shortcut and
    an empty recent-projects lookup lists none.

    Shortcut lookups are given the shortcut action's name, e.g. "SAVE PROJECT".
*/
struct DesktopMenuCommands
{
    std::function<bool()> canRunProjectCommands, canUndo, canRedo, canCopyTimelineSelection, canPasteTimelineClipboard,
        canDuplicateTimelineSelection, canBounceTimelineSelection, canBounceTimelineSelectionInPlace,
        canReverseTimelineAudioClip;

    std::function<juce::String (const juce::String& actionName)> shortcutTextFor;
    std::function<std::vector<DesktopRecentProjectEntry>()> getRecentProjects;

    std::function<void()> newProject, loadProject, saveProject, saveProjectAs, openRenderSettings, openPreferences,
        undo, redo, copyTimelineSelection, pasteTimelineClipboard, duplicateTimelineSelection,
        bounceTimelineSelectionToNewTrack, bounceTimelineSelectionInPlace, reverseTimelineAudioClip, toggleWorkspace,
        toggleKeyboardWindow, toggleMetronomeWindow, showUndoHistory, toggleMidiMonitor, openImportFromApp;

    /** 0 select, 1 cut, 2 erase, 3 listen, 4 bend, 5 draw. */
    std::function<void (int tool)> selectTimelineTool;
    /** A mode-bar page index: 0 PADS, 1 STEPS, 2 PIANO, 3 SEQUENCE, 4 POOL, 6 LIVE, 7 BROWSER. */
    std::function<void (int pageIndex)> showWorkspacePage;
    /** Whether that page exists; an empty query offers none. */
    std::function<bool (int pageIndex)> canShowWorkspacePage;
    std::function<void (const juce::File& project)> loadProjectFile;
    /** Shows a problem (heading, message) over the window, e.g. a user guide no browser opened. */
    std::function<void (const juce::String& heading, const juce::String& message)> showProblem;
};

/**
    The main window's menu bar (File, Edit, View, Help) as a JUCE menu bar
    model: fixed item ids, texts and enable rules; every command goes to the
    controller's `DesktopMenuCommands`, "Check for Updates..." to the
    application's updater and "Exit" to the application's quit request.

    `rebuild` re-reads the recent projects and the shortcut texts; enabled
    states are read again each time a menu opens. The controller's
    command-state callback calls `rebuild`.

    Message thread only. The commands and the updater lookup must outlive it.
*/
class DesktopMenuBar final : public juce::MenuBarModel
{
public:
    enum CommandId
    {
        newId = 1,
        loadId = 2,
        saveId = 3,
        saveAsId = 4,
        renderId = 5,
        preferencesId = 6,
        checkForUpdatesId = 7,
        exitId = 8,
        noRecentProjectsId = 9,
        undoId = 10,
        redoId = 11,
        firstTimelineToolId = 12,
        lastTimelineToolId = 17,
        copyId = 18,
        pasteId = 19,
        duplicateId = 20,
        bounceToNewTrackId = 21,
        bounceHereId = 22,
        reverseId = 23,
        firstPageId = 24,
        lastPageId = 30,
        toggleWorkspaceId = 31,
        keyboardId = 32,
        metronomeId = 33,
        historyId = 34,
        midiId = 35,
        importFromAppId = 36,
        userGuideEnglishId = 38,
        userGuidePolishId = 39,
        firstRecentProjectId = 1000
    };

    static constexpr const char* userGuideEnglishUrl = "https://qostudio.app/guide/en";
    static constexpr const char* userGuidePolishUrl = "https://qostudio.app/guide/pl";

    DesktopMenuBar (DesktopMenuCommands& commands, std::function<DesktopUpdater*()> findUpdater);

    /** Reads the recent projects and shortcut texts again and redraws the bar. */
    void rebuild();

    /** Runs a command; false for ids below 1000 that name no command. Every
        id from 1000 up is consumed, even past the end of the recent list. */
    bool handleCommand (int commandId);

    const std::vector<DesktopRecentProjectEntry>& getRecentProjects() const noexcept { return recentProjects; }

    /** How "Exit" ends the application; tests replace it. By default the
        running application's quit request, else a plain quit. */
    std::function<void()> requestQuit;
    /** How a user guide opens; by default the system's web browser (`openWebPage`), and when
        there is none the controller's `showProblem` names the address to open. */
    std::function<void (const juce::URL&)> openUrl;

    static constexpr const char* noBrowserHeading = "No web browser";

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    juce::PopupMenu makeFileMenu();
    juce::PopupMenu makeEditMenu();
    juce::PopupMenu makeViewMenu();
    juce::PopupMenu makeHelpMenu();
    juce::String shortcutFor (const juce::String& action) const;
    void addItem (juce::PopupMenu& menu, int id, const juce::String& text, const juce::String& shortcutText,
                  bool enabled);
    bool canCheckForUpdates() const;

    DesktopMenuCommands& commands;
    std::function<DesktopUpdater*()> findUpdater;
    std::vector<DesktopRecentProjectEntry> recentProjects;
    bool projectCommandsEnabledAtRebuild = false;
    /** Lets a browser check that ends after this menu bar is gone do nothing. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::map<juce::String, juce::String> shortcutTexts;

    JUCE_DECLARE_NON_COPYABLE (DesktopMenuBar)
};

} // namespace qo::desktop
