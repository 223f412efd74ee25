/*
 * Starts the drags that begin on a list row and opens a row's menus. Instrument and audio file
 * drags check their input, look for a drag container above the row and meet in one shared starter.
 * A folder drag is run by the page itself: begin, then updates as the pointer moves, then a drop
 * or an end. Its state is the label, the card and the highlighted tab, which endFolderDrag resets
 * together. A successful drop goes through the folder slot code, which stores it and records the
 * undo step.
 */
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/browser/BrowserAudioTagPanel.h"
#include "desktop/browser/BrowserPluginDescription.h"
#include "desktop/browser/BrowserRowPainting.h"
#include "ui/pads/BrowserAudioFileDrag.h"
#include "ui/widgets/DropdownMenuOverlay.h"

// What leaves the list: audio files and instruments through the window's drag container (the
// pads pages and the song page's track area take them), folders onto the empty folder slot tabs
// with a card following the pointer; and the menus of a row's right click. Message thread.
namespace qo::desktop
{

// A set dragStarter replaces the container's own call entirely and receives the same arguments,
// with the offset as a value.
void DesktopBrowserWorkspace::startDraggingThroughContainer (juce::DragAndDropContainer& container,
                                                             const juce::var& description, juce::Component* source,
                                                             const juce::Image& image, bool toOtherWindows,
                                                             const juce::MouseEvent& event)
{
    const juce::Point<int> offset (dragImageOffset, dragImageOffset);

    if (dragStarter != nullptr)
    {
        dragStarter (container, description, source, image, offset, toOtherWindows, event);
        return;
    }

    // Passing the event's source ties the drag to the mouse or touch that began it.
    container.startDragging (description, source, juce::ScaledImage (image, 1.0), toOtherWindows, &offset,
                             &event.source);
}

void DesktopBrowserWorkspace::startInstrumentDrag (int index, juce::Component* sourceRow, const juce::MouseEvent& event)
{
    // Each listing refills entryList, so the index is checked against the list as it is now.
    if (index < 0 || index >= static_cast<int> (entryList.size()) || sourceRow == nullptr)
        return;

    const auto& entry = entryList[static_cast<std::size_t> (index)];

    if (! entry.isInstrument || ! entry.plugin.isValid())
        return;

    // The search climbs the row's parents, so a row outside such a container starts no drag.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (sourceRow);

    if (container == nullptr)
        return;

    // In this window only: a pad of another window plays through no plug-in slot of ours.
    startDraggingThroughContainer (*container, makeBrowserInstrumentDragDescription (entry.plugin), sourceRow,
                                   makeBrowserInstrumentDragImage (theme, browserInstrumentDisplayName (entry.plugin)),
                                   false, event);
}

// Returns true once the drag has been handed on, and false when there is no row, no container or
// no such file on disk.
bool DesktopBrowserWorkspace::startAudioFileDrag (const juce::File& file, juce::Component* sourceRow,
                                                  const juce::MouseEvent& event)
{
    auto* container =
        sourceRow != nullptr ? juce::DragAndDropContainer::findParentDragContainerFor (sourceRow) : nullptr;

    if (container == nullptr || ! file.existsAsFile())
        return false;

    // The detached workspace window's panes take the file too; past every window of ours the
    // controller hands it to the system's own drag.
    startDraggingThroughContainer (*container, ui::makeBrowserAudioFileDragDescription (file), sourceRow,
                                   makeBrowserAudioFileDragImage (theme, file.getFileName()), true, event);
    return true;
}

//==============================================================================
int DesktopBrowserWorkspace::folderSlotTabAt (juce::Point<int> screenPosition) const
{
    // A null source component means screen coordinates. The tabs' bounds are in their parent's
    // coordinates, so the test below holds while the tabs are direct children of the page.
    const auto local = getLocalPoint (nullptr, screenPosition);

    for (int i = firstFolderSlot; i <= lastFolderSlot; ++i)
        if (slotTabs[static_cast<std::size_t> (i)]->getBounds().contains (local))
            return i;

    // -1 lies below firstFolderSlot, so callers reject it with one comparison before using it as
    // an index.
    return -1;
}

void DesktopBrowserWorkspace::beginFolderDrag (const juce::String& label, juce::Point<int> screenPosition)
{
    // The label goes in first, because updateFolderDrag shows the card only while the label is not
    // empty.
    folderDragLabel = label;
    updateFolderDrag (screenPosition);
}

void DesktopBrowserWorkspace::updateFolderDrag (juce::Point<int> screenPosition)
{
    if (folderDragLabel.isNotEmpty())
    {
        const auto local = getLocalPoint (nullptr, screenPosition);
        folderDragPreview.setLabel (folderDragLabel);
        // The offset keeps the card clear of the pointer: at local (100, 50) its top left corner
        // is at (114, 62).
        folderDragPreview.setBounds (local.x + 14, local.y + 12, DesktopBrowserFolderDragPreview::width,
                                     DesktopBrowserFolderDragPreview::height);
        folderDragPreview.setVisible (true);
        // false brings the card forward without taking the keyboard focus.
        folderDragPreview.toFront (false);
        folderDragPreview.repaint();
    }

    auto tab = folderSlotTabAt (screenPosition);

    // An occupied slot never lights up and never takes the folder.
    if (tab < firstFolderSlot || getFolderSlotPaths().paths[static_cast<std::size_t> (tab)].isNotEmpty())
        tab = -1;

    // -1 here turns off the tab lit by an earlier move.
    setFolderDropHighlight (tab);
}

// The target is looked up again from the drop point, not taken from the highlight. A slot whose
// folder has vanished from disk has an empty path in getFolderSlotPaths, so it takes a drop like
// an unused one.
void DesktopBrowserWorkspace::dropFolderAt (const juce::File& folder, juce::Point<int> screenPosition)
{
    const auto tab = folderSlotTabAt (screenPosition);

    if (folder.isDirectory() && tab >= firstFolderSlot &&
        getFolderSlotPaths().paths[static_cast<std::size_t> (tab)].isEmpty())
    {
        setFolderSlotWithUndo (tab, folder, "Assign browser folder slot " + juce::String (tab + 1));
        endFolderDrag();
        repaint();
        return;
    }

    // A refused drop still ends the drag, but changes no slot and records no step.
    endFolderDrag();
}

void DesktopBrowserWorkspace::setFolderDropHighlight (int tabIndex)
{
    // Moves within one tab stop here, so the tab is not set again for every pointer event.
    if (tabIndex == dropHighlightTab)
        return;

    // The old tab goes dark before the new one lights up, so this drag never shows two targets.
    if (dropHighlightTab >= firstFolderSlot)
        slotTabs[static_cast<std::size_t> (dropHighlightTab)]->setActive (false);

    dropHighlightTab = tabIndex;

    if (tabIndex >= firstFolderSlot)
        slotTabs[static_cast<std::size_t> (tabIndex)]->setActive (true);
}

void DesktopBrowserWorkspace::endFolderDrag()
{
    folderDragPreview.setVisible (false);
    folderDragPreview.setLabel ({});
    // With the label gone, a late updateFolderDrag cannot bring the card back.
    folderDragLabel.clear();

    if (dropHighlightTab != -1)
    {
        if (dropHighlightTab >= firstFolderSlot)
            slotTabs[static_cast<std::size_t> (dropHighlightTab)]->setActive (false);

        dropHighlightTab = -1;
    }
}

//==============================================================================
void DesktopBrowserWorkspace::showFolderEntryOptionsMenu (juce::Component& anchor, const juce::File& folder)
{
    if (dropdownOverlay == nullptr)
        return;

    std::vector<ui::DropdownMenuItem> items (1);
    items[0].id = 2;
    items[0].text = "ANALYZE TAGS";
    // Fixed when the menu opens; startTagAnalysis tests the flag again when the item is chosen.
    items[0].enabled = ! analysisRunning;

    dropdownOverlay->showSimpleMenu (
        anchor, std::move (items),
        [safe = juce::Component::SafePointer<DesktopBrowserWorkspace> (this), folder] (int chosen)
        {
            // The choice arrives later, when the page may be gone. The folder is a captured copy,
            // so a new listing in between does not change it.
            if (safe != nullptr && chosen == 2)
                safe->startTagAnalysis (folder);
        });
}

void DesktopBrowserWorkspace::showAudioTagPanel (juce::Component& anchor, const juce::File& file)
{
    if (dropdownOverlay == nullptr || ! file.existsAsFile())
        return;

    // The path must be set before the chips are rebuilt, as the one panel serves whichever file
    // was clicked.
    audioTagPanel->filePath = file.getFullPathName();
    audioTagPanel->rebuildChips();
    const auto size = browserTagPanelSize (getAvailableAudioTags());
    ui::DropdownPlacementOptions placement;
    // Equal preferred, minimum and maximum widths pin the panel's width, leaving the height to
    // follow the available tags.
    placement.preferredWidth = browserTagPanelWidth;
    placement.minWidth = browserTagPanelWidth;
    placement.maxWidth = browserTagPanelWidth;
    dropdownOverlay->showComponent (anchor, *audioTagPanel, size.getWidth(), size.getHeight(), placement);
}

} // namespace qo::desktop
