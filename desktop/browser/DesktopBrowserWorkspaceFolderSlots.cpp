/*
 * Keeps a folder per slot in memory, on its tab and in the settings, and turns slot and tag
 * changes into undo steps. showSlotFolder is the one place here that changes a slot and its tab;
 * storeFolderSlot then writes what memory holds, so it has to come second. A user's change takes a
 * snapshot of all paths, sets, stores and records the step with a second snapshot. Undo and redo
 * come back through applyFolderSlotState, which records nothing itself.
 */
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/undo/DesktopCallbackUndoAction.h"
#include "ui/widgets/DropdownMenuOverlay.h"

// The eight folder slots behind tabs 2 to 9: stored one key each in the settings, assigned by a
// folder drop and cleared from the tab's menu, each change one undo step. The undo steps of
// the page's tag edits are made here too. Message thread.
namespace qo::desktop
{

namespace
{
    bool isFolderSlot (int index)
    {
        return index >= DesktopBrowserWorkspace::firstFolderSlot && index <= DesktopBrowserWorkspace::lastFolderSlot;
    }

    // Gives getFolderSlot something lasting to refer to when the index is out of range.
    const juce::File noFolder;

    /** The step's two callbacks apply a state through the page while it exists, and fail once
        it is gone. */
    template <typename State, typename Apply>
    std::unique_ptr<juce::UndoableAction> makePageStateAction (DesktopBrowserWorkspace& page, State before, State after,
                                                               Apply apply)
    {
        // The undo history can outlive the page, so the callbacks hold a pointer that turns null
        // with it. Both states are copied into them whole, not as a difference, so a step does not
        // depend on what the page held in between.
        const juce::Component::SafePointer<DesktopBrowserWorkspace> safe (&page);
        return std::make_unique<DesktopBrowserCallbackUndoAction> (
            [safe, before, apply] { return safe != nullptr && apply (*safe, before); },
            [safe, after, apply] { return safe != nullptr && apply (*safe, after); });
    }
} // namespace

// Accepts every tab index, not just the folder slots, and answers any other with an empty file.
const juce::File& DesktopBrowserWorkspace::getFolderSlot (int index) const
{
    return index >= 0 && index < browserTabCount ? folderSlots[static_cast<std::size_t> (index)] : noFolder;
}

// Changes memory and the tab but stores nothing. The index is not checked here, so callers must
// pass a folder slot.
void DesktopBrowserWorkspace::showSlotFolder (int index, const juce::File& folder)
{
    auto& slot = folderSlots[static_cast<std::size_t> (index)];
    // A path that is no directory now, such as a deleted folder, empties the slot.
    slot = folder.isDirectory() ? folder : juce::File();

    auto& tab = *slotTabs[static_cast<std::size_t> (index)];
    tab.setButtonText (slot == juce::File() ? juce::String ("EMPTY") : slot.getFileName());
    // Also removes the drop highlight a drag may have left on this tab.
    tab.setActive (false);
}

void DesktopBrowserWorkspace::loadFolderSlots()
{
    auto* file = settings != nullptr ? settings->getUserSettings() : nullptr;

    if (file == nullptr)
        return;

    for (int i = firstFolderSlot; i <= lastFolderSlot; ++i)
    {
        // A key never written reads as an empty text, which is no absolute path and so gives an
        // empty slot. The test also keeps relative text away from juce::File, which expects a full
        // path. Nothing is written back here, so a folder missing at load shows EMPTY while its
        // key stays.
        const auto path = file->getValue (folderSlotKeyPrefix + juce::String (i));
        showSlotFolder (i, juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }

    repaint();
}

void DesktopBrowserWorkspace::storeFolderSlot (int index)
{
    auto* file = settings != nullptr ? settings->getUserSettings() : nullptr;

    if (! isFolderSlot (index) || file == nullptr)
        return;

    const auto& slot = folderSlots[static_cast<std::size_t> (index)];
    // An empty slot is stored as an empty text, which loadFolderSlots reads back as empty.
    file->setValue (folderSlotKeyPrefix + juce::String (index),
                    slot.isDirectory() ? slot.getFullPathName() : juce::String());
    DesktopSettingsStore::saveIfNeeded (*settings);
}

DesktopBrowserWorkspace::BrowserFolderSlotState DesktopBrowserWorkspace::getFolderSlotPaths() const
{
    BrowserFolderSlotState state;

    // One entry per element, with an empty text where there is no folder, so that a position in
    // paths equals the tab index.
    for (const auto& slot : folderSlots)
        state.paths.push_back (slot.isDirectory() ? slot.getFullPathName() : juce::String());

    return state;
}

// Changes the slot without storing it or recording a step; setFolderSlotWithUndo adds both.
void DesktopBrowserWorkspace::setFolderSlot (int index, const juce::File& folder)
{
    if (isFolderSlot (index))
        showSlotFolder (index, folder);
}

void DesktopBrowserWorkspace::setFolderSlotWithUndo (int index, const juce::File& folder, const juce::String& stepName)
{
    if (! isFolderSlot (index))
        return;

    // Must be taken before the slot changes, or both snapshots would be equal and no step
    // recorded.
    const auto before = getFolderSlotPaths();
    setFolderSlot (index, folder);
    storeFolderSlot (index);
    recordBrowserFolderSlotUndo (before, getFolderSlotPaths(), stepName);
}

bool DesktopBrowserWorkspace::applyFolderSlotState (BrowserFolderSlotState state)
{
    for (int i = firstFolderSlot; i <= lastFolderSlot; ++i)
    {
        // A state with fewer paths than tabs leaves the remaining slots empty.
        const auto path = static_cast<std::size_t> (i) < state.paths.size() ? state.paths[static_cast<std::size_t> (i)]
                                                                            : juce::String();
        showSlotFolder (i, juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }

    if (settings != nullptr && settings->getUserSettings() != nullptr)
        for (int i = firstFolderSlot; i <= lastFolderSlot; ++i)
            storeFolderSlot (i);

    repaint();
    // The result becomes that of the undo step, so it fails only when the page is gone.
    return true;
}

void DesktopBrowserWorkspace::recordBrowserFolderSlotUndo (const BrowserFolderSlotState& before,
                                                           const BrowserFolderSlotState& after,
                                                           const juce::String& stepName)
{
    // Without an undo hook the change stands but cannot be undone. Equal states, as when the same
    // folder is set again, add no empty step.
    if (performUndoableAction == nullptr || folderSlotStatesEqual (before, after))
        return;

    performUndoableAction (makePageStateAction (*this, before, after,
                                                [] (DesktopBrowserWorkspace& page, const BrowserFolderSlotState& state)
                                                { return page.applyFolderSlotState (state); }),
                           stepName);
}

void DesktopBrowserWorkspace::recordBrowserTagUndo (const BrowserTagState& before, const BrowserTagState& after,
                                                    const juce::String& stepName)
{
    if (performUndoableAction == nullptr || tagStatesEqual (before, after))
        return;

    performUndoableAction (makePageStateAction (*this, before, after,
                                                [] (DesktopBrowserWorkspace& page, const BrowserTagState& state)
                                                { return page.applyTagState (state); }),
                           stepName);
}

void DesktopBrowserWorkspace::showFolderSlotOptionsMenu (int index)
{
    // An empty slot, or one whose folder has vanished, opens no menu.
    if (dropdownOverlay == nullptr || ! isFolderSlot (index) || ! getFolderSlot (index).isDirectory())
        return;

    std::vector<ui::DropdownMenuItem> items (2);
    items[0].id = 2;
    // The ids, not the positions, reach the callback: the first item answers 2 and CLEAR answers
    // 1.
    items[0].text = "ANALYZE TAGS";
    items[0].enabled = ! analysisRunning;
    items[1].id = 1;
    items[1].text = "CLEAR";

    dropdownOverlay->showSimpleMenu (
        *slotTabs[static_cast<std::size_t> (index)], std::move (items),
        [safe = juce::Component::SafePointer<DesktopBrowserWorkspace> (this), index] (int chosen)
        {
            if (safe == nullptr)
                return;

            // Reads the slot at the moment of choice, so a folder changed while the menu was open
            // is the one analysed.
            if (chosen == 2)
                safe->startTagAnalysis (safe->getFolderSlot (index));

            if (chosen != 1)
                return;

            // The empty file is no directory, so showSlotFolder resets the tab to EMPTY. Names
            // count from one: index 1 is called slot 2.
            safe->setFolderSlotWithUndo (index, {}, "Clear browser folder slot " + juce::String (index + 1));
            safe->repaint();
        });
}

} // namespace qo::desktop
