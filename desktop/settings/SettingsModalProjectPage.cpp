/*
 * Runs the project page of the settings modal: it places the buttons, keeps the project list and
 * passes on what the user asks for. The items are stored as given; a new list or a new sort order
 * rebuilds the row widgets from a sorted copy and then positions them. The rows report clicks
 * through callbacks, which send a load to onOpenProject and a removal to a confirmation.
 */
#include "desktop/settings/SettingsModal.h"

#include "desktop/settings/SettingsProjectPage.h"
#include "ui/widgets/DropdownMenuOverlay.h"
#include "ui/widgets/SpacedMenuItem.h"

#include <algorithm>

namespace qo::desktop
{

void SettingsModal::layOutProjectPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsProjectPageLayout (area);
    newButton.setBounds (layout.newButton);
    loadButton.setBounds (layout.loadButton);
    saveButton.setBounds (layout.saveButton);
    saveAsButton.setBounds (layout.saveAsButton);
    exportButton.setBounds (layout.exportButton);
    renderButton.setBounds (layout.renderButton);
    importFromAppButton.setBounds (layout.importButton);
    sortButton.setBounds (layout.sortButton);
    sortLabelArea = layout.sortLabel;
    pageTitleArea = layout.title;
    // The viewport gets its bounds before the rows are laid out, because their width is read from
    // it.
    projectListViewport.setBounds (layout.list);
    layoutProjectRows();
}

void SettingsModal::setProjects (const std::vector<SettingsProjectListItem>& projects)
{
    projectItems = projects;
    rebuildProjectRows();
}

void SettingsModal::rebuildProjectRows()
{
    // The old rows go first, so a repeated call replaces them instead of adding to them.
    projectRows.clear();

    for (const auto& item : sortSettingsProjectItems (projectItems, projectSortOrder))
    {
        auto row = std::make_unique<ProjectListRow> (theme, item);
        row->onLoad = [this] (juce::File folder)
        {
            if (onOpenProject != nullptr)
                onOpenProject (folder);
        };
        row->onRemove = [this] (juce::File folder) { requestProjectRemoval (folder); };
        // A fresh row takes the stored enabled state; otherwise a list arriving while the controls
        // are disabled would bring usable buttons with it.
        row->getLoadButton().setEnabled (projectControlsEnabled);
        row->getRemoveButton().setEnabled (projectControlsEnabled);
        projectListContent.addAndMakeVisible (*row);
        projectRows.push_back (std::move (row));
    }

    projectListContent.setEmpty (projectRows.empty());
    layoutProjectRows();
}

void SettingsModal::layoutProjectRows()
{
    // Rows of a hidden viewport are not positioned, so the layout must run again once it is shown.
    if (! projectListViewport.isVisible())
        return;

    const auto width = projectListViewport.getMaximumVisibleWidth();

    for (int i = 0; i < static_cast<int> (projectRows.size()); ++i)
        projectRows[static_cast<size_t> (i)]->setBounds (settingsProjectRowBounds (i, width));

    // 62 px is the row step of settingsProjectRowBounds and must change with it: three rows give
    // 186 px, the last one ending at 178.
    sizeListContent (projectListViewport, 62 * static_cast<int> (projectRows.size()));
}

void SettingsModal::requestProjectRemoval (const juce::File& folder)
{
    if (folder == juce::File())
        return;

    projectDeleteConfirmation.showForProject (folder, folder.getFileNameWithoutExtension());
}

void SettingsModal::setProjectControlsEnabled (bool enabled)
{
    for (auto* button : {&newButton, &loadButton, &saveButton, &saveAsButton, &exportButton, &renderButton,
                         &importFromAppButton, &sortButton})
        button->setEnabled (enabled);

    projectControlsEnabled = enabled;

    for (auto& row : projectRows)
    {
        row->getLoadButton().setEnabled (enabled);
        row->getRemoveButton().setEnabled (enabled);
    }
}

void SettingsModal::showSortMenu()
{
    if (menuOverlay == nullptr)
        return;

    std::vector<ui::DropdownMenuItem> items;

    // Ids are the order plus 1: choosing A-Z sends id 2, which the callback turns back into order
    // 1.
    for (int order = 0; order < 3; ++order)
        items.push_back (
            ui::makeSpacedMenuItem (order + 1, settingsProjectSortLabel (order), order == projectSortOrder));

    // Below SORT, right edges aligned, measured between 120 and 180 px.
    ui::DropdownPlacementOptions placement;
    placement.minWidth = 120;
    placement.maxWidth = 180;
    menuOverlay->showSimpleMenu (
        sortButton, std::move (items),
        [safe = juce::Component::SafePointer<SettingsModal> (this)] (int id)
        {
            // The menu may answer after the modal is destroyed; the SafePointer then reads null.
            if (safe == nullptr || id < 1 || id > 3)
                return;

            safe->projectSortOrder = id - 1;
            safe->rebuildProjectRows();
            safe->repaint();
        },
        placement, makeMenuDismissCallback (nullptr));
}

void SettingsModal::openRenderModal()
{
    dismissOpenMenu();
    renderModal->openWithSetup (renderSetup);
}

void SettingsModal::openImportFromPhone()
{
    phoneImportPanel->openPanel();
}

} // namespace qo::desktop
