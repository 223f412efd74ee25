/*
 * Builds the File, Edit, View and Help menus from a set of optional callbacks and sends each
 * chosen item id back to its callback. Two kinds of state meet here: rebuild takes a snapshot of
 * the recent projects, their enabled state and the shortcut texts, while the other enabled states
 * are queried each time a menu is made. A chosen item comes in through menuItemSelected and goes
 * to handleCommand, which resolves recent project ids against the same snapshot. Whoever changes
 * the recent projects or the shortcuts has to call rebuild before the menus show it.
 */
#include "desktop/app/DesktopMenuBar.h"

#include "desktop/app/WebPageOpener.h"

#include "desktop/settings/ShortcutCommands.h"
#include "desktop/update/UpdateCheckDesktopUpdater.h"

namespace qo::desktop
{

namespace
{
    // A query that was not supplied counts as "no", so the items that depend on it stay disabled.
    bool ask (const std::function<bool()>& query)
    {
        return query != nullptr && query();
    }

    void run (const std::function<void()>& command)
    {
        if (command != nullptr)
            command();
    }

    /** A command the controller supplies; an item without one is offered disabled. */
    template <typename Function> bool supplied (const Function& command)
    {
        return command != nullptr;
    }

    // One menu row from a table. The shortcutAction is the key looked up in shortcutTexts, so it
    // has to match a command label from settingsShortcutCommands exactly; otherwise the row shows
    // no shortcut.
    struct FixedItem
    {
        int id;
        const char* text;
        const char* shortcutAction;
    };

    // The ids must stay consecutive: handleCommand recognises them as a range and passes the
    // offset from the first id to selectTimelineTool, so renumbering a row changes which tool it
    // picks.
    const FixedItem timelineTools[] = {
        {12, "Select", "SELECT TIMELINE TOOL"}, {13, "Cut", "CUT TIMELINE TOOL"},
        {14, "Erase", "ERASE TIMELINE TOOL"},   {15, "Listen", "LISTEN TIMELINE TOOL"},
        {16, "Bend", "BEND TIMELINE TOOL"},     {17, "Draw", "DRAW TIMELINE TOOL"},
    };

    // Each id also selects an entry of pageIndices by its offset from the first page id. Live, 29,
    // has offset 5 and so opens page 6, not 5. A new row needs an entry at the matching place
    // there.
    const FixedItem pages[] = {
        {24, "Pads", "OPEN PADS"},         {25, "Steps", "OPEN STEPS"}, {26, "Piano", "OPEN PIANO"},
        {27, "Sequence", "OPEN SEQUENCE"}, {28, "Pool", "OPEN POOL"},   {29, "Live", "OPEN LIVE"},
        {30, "Browser", "OPEN BROWSER"},
    };

    // Mode-bar page indices of the View items 24..30; MIXER (5) has no item.
    constexpr int pageIndices[] = {0, 1, 2, 3, 4, 6, 7};
} // namespace

DesktopMenuBar::DesktopMenuBar (DesktopMenuCommands& commandsToUse, std::function<DesktopUpdater*()> updaterLookup)
    : commands (commandsToUse)
    , findUpdater (std::move (updaterLookup))
{
    // Quitting goes through the application's own quit handling when there is an application
    // object; the plain quit only serves a process without one.
    requestQuit = []
    {
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
        else
            juce::JUCEApplicationBase::quit();
    };
    openUrl = [this] (const juce::URL& url)
    {
        const auto address = url.toString (false);
        // The result arrives through a callback that may outlive this menu bar. The weak pointer
        // is therefore tested before commands is read, and a late answer is dropped.
        openWebPage (address,
                     [this, weakAlive = std::weak_ptr<bool> (alive), address] (bool opened)
                     {
                         if (! opened && weakAlive.lock() != nullptr && commands.showProblem != nullptr)
                             commands.showProblem (noBrowserHeading, "No web browser could open the guide. Open " +
                                                                         address + " in a web browser.");
                     });
    };
    rebuild();
}

// Takes the snapshot that the menus are made from. Missing callbacks give an empty recent list and
// no shortcut texts, which the menus accept.
void DesktopMenuBar::rebuild()
{
    projectCommandsEnabledAtRebuild = ask (commands.canRunProjectCommands);
    recentProjects =
        commands.getRecentProjects != nullptr ? commands.getRecentProjects() : std::vector<DesktopRecentProjectEntry>{};
    // Cleared first so that no old text survives when shortcutTextFor is no longer supplied.
    shortcutTexts.clear();

    if (commands.shortcutTextFor != nullptr)
        for (const auto& command : settingsShortcutCommands())
            shortcutTexts[command.label] = commands.shortcutTextFor (command.label);

    // Comes last, so that a menu bar reading the model again finds the new snapshot.
    menuItemsChanged();
}

// The updater is looked up on each call and not kept, so it may appear or go away between two
// openings of the File menu.
bool DesktopMenuBar::canCheckForUpdates() const
{
    auto* updater = findUpdater != nullptr ? findUpdater() : nullptr;
    return updater != nullptr && updater->canCheckForUpdates();
}

juce::StringArray DesktopMenuBar::getMenuBarNames()
{
    // The order is tied to the case numbers in getMenuForIndex.
    return {"File", "Edit", "View", "Help"};
}

juce::PopupMenu DesktopMenuBar::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
    case 0:
        return makeFileMenu();
    case 1:
        return makeEditMenu();
    case 2:
        return makeViewMenu();
    case 3:
        return makeHelpMenu();
    default:
        return {};
    }
}

// An action without an entry gives an empty text, and the item then shows no shortcut.
juce::String DesktopMenuBar::shortcutFor (const juce::String& action) const
{
    const auto found = shortcutTexts.find (action);
    return found != shortcutTexts.end() ? found->second : juce::String();
}

void DesktopMenuBar::addItem (juce::PopupMenu& menu, int id, const juce::String& text, const juce::String& shortcutText,
                              bool enabled)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = enabled;
    item.shortcutKeyDescription = shortcutText;
    menu.addItem (std::move (item));
}

juce::PopupMenu DesktopMenuBar::makeFileMenu()
{
    // Enabled states are read as the menu opens; the recent entries and the
    // "Load Recent" state stay as the last rebuild found them.
    const bool project = ask (commands.canRunProjectCommands);

    juce::PopupMenu recent;
    // Combines the project state of the last rebuild with a present check of the callback, so this
    // can differ from the project flag used for New or Save.
    const auto recentEnabled = projectCommandsEnabledAtRebuild && supplied (commands.loadProjectFile);

    if (recentProjects.empty())
    {
        // A disabled placeholder for an empty list; the submenu holding it is disabled as well.
        recent.addItem (noRecentProjectsId, "No Recent Projects", false);
    }
    else
    {
        // The id carries only the position in the list: the third entry gets firstRecentProjectId
        // + 2, and handleCommand subtracts the base again. There is no upper bound on these ids,
        // so every other item id has to lie below firstRecentProjectId.
        for (size_t i = 0; i < recentProjects.size(); ++i)
            recent.addItem (firstRecentProjectId + static_cast<int> (i), recentProjects[i].label, recentEnabled);
    }

    juce::PopupMenu menu;
    addItem (menu, newId, "New", {}, project && supplied (commands.newProject));
    addItem (menu, loadId, "Load...", {}, project && supplied (commands.loadProject));
    menu.addSubMenu ("Load Recent", recent, recentEnabled && ! recentProjects.empty());
    addItem (menu, importFromAppId, "Import From App", {}, project && supplied (commands.openImportFromApp));
    menu.addSeparator();
    addItem (menu, saveId, "Save", shortcutFor ("SAVE PROJECT"), project && supplied (commands.saveProject));
    addItem (menu, saveAsId, "Save As...", shortcutFor ("SAVE AS PROJECT"),
             project && supplied (commands.saveProjectAs));
    menu.addSeparator();
    addItem (menu, renderId, "Render", shortcutFor ("OPEN RENDER"), project && supplied (commands.openRenderSettings));
    menu.addSeparator();
    // Preferences, the update check and Exit leave out the project flag, so they remain usable
    // while project commands are blocked.
    addItem (menu, preferencesId, "Preferences...", shortcutFor ("OPEN SETTINGS"), supplied (commands.openPreferences));
    addItem (menu, checkForUpdatesId, "Check for Updates...", {}, canCheckForUpdates());
    menu.addSeparator();
    addItem (menu, exitId, "Exit", {}, true);
    return menu;
}

juce::PopupMenu DesktopMenuBar::makeEditMenu()
{
    juce::PopupMenu menu;
    // Edit items need both the command and a "yes" from its query; supplying only one of the two
    // leaves the item disabled.
    addItem (menu, undoId, "Undo", shortcutFor ("UNDO"), supplied (commands.undo) && ask (commands.canUndo));
    addItem (menu, redoId, "Redo", shortcutFor ("REDO"), supplied (commands.redo) && ask (commands.canRedo));
    menu.addSeparator();

    for (const auto& tool : timelineTools)
        addItem (menu, tool.id, tool.text, shortcutFor (tool.shortcutAction), supplied (commands.selectTimelineTool));

    menu.addSeparator();

    // Copy and Paste show fixed texts and do not follow the shortcut settings.
    addItem (menu, copyId, "Copy", "CMND/CTRL+C",
             supplied (commands.copyTimelineSelection) && ask (commands.canCopyTimelineSelection));
    addItem (menu, pasteId, "Paste", "CMND/CTRL+V",
             supplied (commands.pasteTimelineClipboard) && ask (commands.canPasteTimelineClipboard));
    addItem (menu, duplicateId, "Duplicate", shortcutFor ("DUPLICATE"),
             supplied (commands.duplicateTimelineSelection) && ask (commands.canDuplicateTimelineSelection));
    addItem (menu, bounceToNewTrackId, "Bounce To New Track", shortcutFor ("BOUNCE TO NEW TRACK"),
             supplied (commands.bounceTimelineSelectionToNewTrack) && ask (commands.canBounceTimelineSelection));
    menu.addSeparator();
    addItem (menu, bounceHereId, "Bounce Here", shortcutFor ("BOUNCE HERE"),
             supplied (commands.bounceTimelineSelectionInPlace) && ask (commands.canBounceTimelineSelectionInPlace));
    addItem (menu, reverseId, "Reverse", shortcutFor ("REVERSE AUDIO CLIP"),
             supplied (commands.reverseTimelineAudioClip) && ask (commands.canReverseTimelineAudioClip));
    return menu;
}

juce::PopupMenu DesktopMenuBar::makeViewMenu()
{
    juce::PopupMenu menu;

    // Only pages that exist are offered.
    for (const auto& page : pages)
    {
        // The same translation as in handleCommand, so the page asked about here is the page that
        // gets opened.
        const auto index = pageIndices[page.id - firstPageId];
        const auto offered = supplied (commands.showWorkspacePage) && commands.canShowWorkspacePage != nullptr &&
                             commands.canShowWorkspacePage (index);
        addItem (menu, page.id, page.text, shortcutFor (page.shortcutAction), offered);
    }

    menu.addSeparator();
    addItem (menu, toggleWorkspaceId, "Toggle Workspace", shortcutFor ("TOGGLE WORKSPACE"),
             supplied (commands.toggleWorkspace));
    menu.addSeparator();
    addItem (menu, keyboardId, "Keyboard", {}, supplied (commands.toggleKeyboardWindow));
    addItem (menu, metronomeId, "Metronome", {}, supplied (commands.toggleMetronomeWindow));
    addItem (menu, historyId, "History", {}, supplied (commands.showUndoHistory));
    addItem (menu, midiId, "Midi", {}, supplied (commands.toggleMidiMonitor));
    return menu;
}

juce::PopupMenu DesktopMenuBar::makeHelpMenu()
{
    juce::PopupMenu menu;
    addItem (menu, userGuideEnglishId, "User guide (English)", {}, true);
    addItem (menu, userGuidePolishId, "User guide (Polish)", {}, true);
    return menu;
}

// The menu index can be ignored because the item id alone decides the command.
void DesktopMenuBar::menuItemSelected (int menuItemID, int)
{
    handleCommand (menuItemID);
}

// Returns whether the id is known, not whether anything ran: a known item whose callback is
// missing still gives true. Enabled states are not checked again here, so a direct caller gets the
// command even where the menu would show it disabled.
bool DesktopMenuBar::handleCommand (int id)
{
    if (id >= firstRecentProjectId)
    {
        const auto index = static_cast<size_t> (id - firstRecentProjectId);

        // The bounds check covers an id beyond the present list, for instance after a rebuild has
        // shortened it; such an id is accepted and does nothing.
        if (index < recentProjects.size() && commands.loadProjectFile != nullptr)
            commands.loadProjectFile (recentProjects[index].file);

        return true;
    }

    // Tools and pages are matched as ranges, so an id added for another command must not fall
    // between their first and last ids.
    if (id >= firstTimelineToolId && id <= lastTimelineToolId)
    {
        if (commands.selectTimelineTool != nullptr)
            commands.selectTimelineTool (id - firstTimelineToolId);

        menuItemsChanged();
        return true;
    }

    if (id >= firstPageId && id <= lastPageId)
    {
        if (commands.showWorkspacePage != nullptr)
            commands.showWorkspacePage (pageIndices[id - firstPageId]);

        return true;
    }

    // The table points at the callbacks and does not copy them, so the one run is the one set at
    // the moment of selection.
    const std::pair<int, std::function<void()>*> plainCommands[] = {
        {newId, &commands.newProject},
        {loadId, &commands.loadProject},
        {saveId, &commands.saveProject},
        {saveAsId, &commands.saveProjectAs},
        {renderId, &commands.openRenderSettings},
        {preferencesId, &commands.openPreferences},
        {toggleWorkspaceId, &commands.toggleWorkspace},
        {keyboardId, &commands.toggleKeyboardWindow},
        {metronomeId, &commands.toggleMetronomeWindow},
        {historyId, &commands.showUndoHistory},
        {midiId, &commands.toggleMidiMonitor},
        {importFromAppId, &commands.openImportFromApp},
    };

    for (const auto& [commandId, command] : plainCommands)
    {
        if (commandId == id)
        {
            run (*command);
            return true;
        }
    }

    // Edit commands change what the Edit menu offers.
    const std::pair<int, std::function<void()>*> editCommands[] = {
        {undoId, &commands.undo},
        {redoId, &commands.redo},
        {copyId, &commands.copyTimelineSelection},
        {pasteId, &commands.pasteTimelineClipboard},
        {duplicateId, &commands.duplicateTimelineSelection},
        {bounceToNewTrackId, &commands.bounceTimelineSelectionToNewTrack},
        {bounceHereId, &commands.bounceTimelineSelectionInPlace},
        {reverseId, &commands.reverseTimelineAudioClip},
    };

    for (const auto& [commandId, command] : editCommands)
    {
        if (commandId == id)
        {
            run (*command);
            // Sent after the command, so that the refreshed menu asks canUndo, canRedo and the
            // other queries about the new state.
            menuItemsChanged();
            return true;
        }
    }

    switch (id)
    {
    case checkForUpdatesId:
        // Looked up afresh, as the updater may have gone since the menu was made; without one the
        // item does nothing.
        if (auto* updater = findUpdater != nullptr ? findUpdater() : nullptr)
            updater->checkForUpdatesWithUi();
        return true;

    case exitId:
        run (requestQuit);
        return true;

    case userGuideEnglishId:
    case userGuidePolishId:
        if (openUrl != nullptr)
            openUrl (juce::URL (id == userGuideEnglishId ? userGuideEnglishUrl : userGuidePolishUrl));
        return true;

    default:
        return false;
    }
}

} // namespace qo::desktop
