/*
 * Lays out the VST page, rebuilds its two lists and paints the scan status. Data enters through
 * the setters, which store it and refresh the page; what the user asks for leaves through the
 * host's callbacks, so a removed folder stays listed until setVstScanPaths brings a new list. Rows
 * are owned by vectors and shown as children of the list contents, so a rebuild has to empty both.
 * The title, progress bar, count and status have no component of their own: layOutVstPage stores
 * their rectangles for painting.
 */
#include "desktop/settings/SettingsVstPage.h"

#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"
#include "ui/widgets/SpacedMenuItem.h"

#include <algorithm>

namespace qo::desktop
{

// Each cut shrinks the rectangle that the next one works on, so the order of the lines is the
// order on the page. JUCE limits a cut to what is left: a narrow title row shrinks the title
// first, then the format box.
SettingsVstPageLayout computeSettingsVstPageLayout (juce::Rectangle<int> area)
{
    SettingsVstPageLayout layout;
    auto titleRow = area.removeFromTop (60);
    layout.scan = titleRow.removeFromRight (118);
    titleRow.removeFromRight (12);
    layout.format = titleRow.removeFromRight (170);
    titleRow.removeFromRight (12);
    layout.title = titleRow;

    area.removeFromTop (18);
    auto progressRow = area.removeFromTop (18);
    layout.foundCount = progressRow.removeFromRight (110);
    progressRow.removeFromRight (12);
    layout.progressBar = progressRow;
    area.removeFromTop (12);
    layout.status = area.removeFromTop (24);

    area.removeFromTop (18);
    const auto locationsRow = takeSettingsTitleRow (area, 36, 180, 12);
    layout.addLocation = locationsRow.button;
    layout.locationsTitle = locationsRow.title;
    area.removeFromTop (8);

    // Half of what is left above the scanned plug-ins' title row and its gap (16 + 28).
    layout.locationList = area.removeFromTop (std::max (0, area.getHeight() - 44) / 2);
    area.removeFromTop (16);
    layout.scannedTitle = area.removeFromTop (28);
    // This gap is not part of the 44 above, so the second list comes out slightly shorter. With
    // 306 px left before the location list, that list gets (306 - 44) / 2 = 131 and the scanned
    // list 125.
    area.removeFromTop (6);
    layout.scannedList = area;
    return layout;
}

//==============================================================================
// The modal's VST page: the scan's FORMAT menu and status, and the rows of both lists. What the
// rows and buttons ask for goes to the controller through `host`; the controller answers with
// the setters here.

void SettingsModal::layOutVstPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsVstPageLayout (area);
    scanButton.setBounds (layout.scan);
    formatDropdown.setBounds (layout.format);
    pageTitleArea = layout.title;
    vstProgressBarArea = layout.progressBar;
    vstFoundCountArea = layout.foundCount;
    vstStatusArea = layout.status;
    addLocationButton.setBounds (layout.addLocation);
    vstLocationsTitleArea = layout.locationsTitle;
    vstScanPathListViewport.setBounds (layout.locationList);
    vstScannedTitleArea = layout.scannedTitle;
    vstScannedPluginListViewport.setBounds (layout.scannedList);
    // The rows come last because their contents are sized through the viewports, which have their
    // new bounds by now.
    layoutVstScanPathRows();
    layoutVstScannedPluginRows();
}

namespace
{
    /** Rows stacked from the top, as wide as the list's content. */
    template <typename Row>
    void stackRows (const juce::Component& content, const std::vector<std::unique_ptr<Row>>& rows, int rowHeight)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->setBounds (0, rowHeight * (int)i, content.getWidth(), rowHeight);
    }
} // namespace

void SettingsModal::layoutVstScanPathRows()
{
    // Sized before stacking, since stackRows takes the row width from the content. Three folders
    // need 180 px, with rows at 0, 60 and 120.
    sizeListContent (vstScanPathListViewport, VstScanPathRow::height * (int)vstScanPathRows.size());
    stackRows (vstScanPathListContent, vstScanPathRows, VstScanPathRow::height);
}

void SettingsModal::layoutVstScannedPluginRows()
{
    sizeListContent (vstScannedPluginListViewport, VstScannedPluginRow::height * (int)vstScannedPluginRows.size());
    stackRows (vstScannedPluginListContent, vstScannedPluginRows, VstScannedPluginRow::height);
}

// Progress is clamped so that the painted bar stays inside its frame, and an empty text shows as
// READY. The scan button is disabled while a scan runs, so a click on it cannot ask for another.
// The status is painted by the modal itself, hence the repaint of the whole component.
void SettingsModal::setPluginScanStatus (bool scanning, float progress, int foundCount, const juce::String& text)
{
    pluginScanning = scanning;
    pluginScanProgress = std::clamp (progress, 0.0f, 1.0f);
    pluginScanFoundCount = foundCount;
    pluginScanStatusText = text.isNotEmpty() ? text : juce::String ("READY");
    scanButton.setEnabled (! scanning);
    repaint();
}

// Shows a mode without telling the host; the menu's callback does that itself. Storing the
// normalised form lets that callback compare it directly with the menu's own mode strings.
void SettingsModal::setVstScanFormatMode (const juce::String& mode)
{
    vstScanFormatMode = normalizeScanFormatMode (mode);
    formatDropdown.setValue (scanFormatModeLabel (parseScanFormatMode (vstScanFormatMode)), {});
}

void SettingsModal::openVstScanFormatMenu (SettingsDropdownButton& dropdown)
{
    if (menuOverlay == nullptr)
        return;

    const auto mode = normalizeScanFormatMode (vstScanFormatMode);
    std::vector<ui::DropdownMenuItem> items;
    const std::pair<const char*, const char*> entries[] = {{"VST", "vst"}, {"AU", "au"}, {"VST + AU", "vst_au"}};

    // Ids run from 1 in the order of entries. The callback below turns them back by number (2 is
    // au, 3 is vst_au, anything else vst), so a change to the entries needs the same change there.
    for (int i = 0; i < 3; ++i)
        items.push_back (ui::makeSpacedMenuItem (i + 1, entries[i].first, mode == entries[i].second));

    dropdown.menuOpened();
    const auto w = dropdown.getWidth();
    const auto h = dropdown.getHeight();
    // The menu is narrower than the dropdown by a fifth of its width, but at least 38 px and at
    // most the dropdown's height. At 170 by 60 that is max (38, 34) = 38, which leaves 132; the
    // result does not go under 120.
    const auto width = std::max (120, w - std::min (std::max (38, w / 5), h));

    ui::DropdownPlacementOptions placement;
    placement.verticalPreference = 0;
    placement.horizontalAlignment = 1;
    // Preferred, least and greatest width are the same, which leaves the placement no choice of
    // width.
    placement.preferredWidth = width;
    placement.minWidth = width;
    placement.maxWidth = width;
    placement.gap = 0;
    placement.cornerRadius = 0.0f;
    placement.rowDensity = 0;
    // The choice arrives after this method has returned, when the modal may be gone. The
    // SafePointer turns null then, where a captured this would dangle.
    menuOverlay->showSimpleMenu (
        dropdown, std::move (items),
        [safe = juce::Component::SafePointer<SettingsModal> (this)] (int id)
        {
            if (safe == nullptr)
                return;

            const juce::String chosen = id == 2 ? "au" : id == 3 ? "vst_au" : "vst";

            // Picking the mode already in use ends here, so the host hears of real changes and not
            // of repeated picks.
            if (chosen == safe->vstScanFormatMode)
                return;

            safe->setVstScanFormatMode (chosen);

            if (safe->host.onVstScanFormatModeChanged != nullptr)
                safe->host.onVstScanFormatModeChanged (chosen);

            // Checked again because the host's callback may have closed and destroyed the modal.
            if (safe != nullptr)
                safe->repaint();
        },
        placement, makeMenuDismissCallback (&dropdown));
}

void SettingsModal::setVstScanPaths (const juce::Array<juce::File>& folders)
{
    vstScanPaths = folders;
    rebuildVstScanPathRows();
    resized();
    repaint();
}

void SettingsModal::setScannedPlugins (std::vector<ScannedPluginRow> plugins)
{
    scannedPlugins = std::move (plugins);
    rebuildVstScannedPluginRows();
    resized();
    repaint();
}

void SettingsModal::rebuildVstScanPathRows()
{
    // Destroying a row also takes it out of the content, as a JUCE component leaves its parent in
    // its destructor. This can run inside the callback of one of these rows, which is why a row
    // must not touch itself after firing.
    vstScanPathRows.clear();
    vstScanPathListContent.removeAllChildren();
    vstScanPathListContent.setEmpty (vstScanPaths.isEmpty());

    for (const auto& folder : vstScanPaths)
    {
        auto row = std::make_unique<VstScanPathRow> (theme, folder);
        // The folder comes by value: the host may answer by rebuilding the list, which destroys
        // the row holding the original.
        row->onRemove = [this] (juce::File removed)
        {
            if (host.onRemoveVstScanPath != nullptr)
                host.onRemoveVstScanPath (removed);
        };
        vstScanPathListContent.addAndMakeVisible (*row);
        vstScanPathRows.push_back (std::move (row));
    }

    layoutVstScanPathRows();
}

void SettingsModal::rebuildVstScannedPluginRows()
{
    vstScannedPluginRows.clear();
    vstScannedPluginListContent.removeAllChildren();
    vstScannedPluginListContent.setEmpty (scannedPlugins.empty());

    for (const auto& plugin : scannedPlugins)
    {
        auto row = std::make_unique<VstScannedPluginRow> (theme, plugin);
        // The row has already flipped its own copy of the item. This callback leaves the entry in
        // scannedPlugins as it was, so a rebuild shows the new switch once setScannedPlugins has
        // delivered it.
        row->onToggle = [this] (juce::String identifier, bool enabled)
        {
            if (host.onVstPluginEnabledChanged != nullptr)
                host.onVstPluginEnabledChanged (identifier, enabled);
        };
        vstScannedPluginListContent.addAndMakeVisible (*row);
        vstScannedPluginRows.push_back (std::move (row));
    }

    layoutVstScannedPluginRows();
}

void SettingsModal::paintVstScanStatus (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    // Half a pixel in, so that the 1 px outline falls on whole pixels.
    const auto bar = vstProgressBarArea.toFloat().reduced (0.5f);
    g.setColour (theme.getColour (Role::inactiveControlBackground));
    g.fillRoundedRectangle (bar, 4.0f);
    g.setColour (theme.getColour (Role::inactiveControlBorder));
    g.drawRoundedRectangle (bar, 4.0f, 1.0f);

    const auto inner = bar.reduced (2.0f);
    g.setColour (theme.getColour (Role::accent).withMultipliedAlpha (pluginScanning ? 0.82f : 0.52f));
    // The fill is a share of the inside of the frame: a 100 px area leaves 99 for the frame and 95
    // inside it, so progress 0.4 paints 38 px. After a scan the last progress stays visible in the
    // weaker tint.
    g.fillRoundedRectangle (inner.withWidth (inner.getWidth() * pluginScanProgress), 3.0f);

    const auto font = ui::makeUiFont (10.5f);
    g.setColour (theme.getColour (Role::secondaryText));
    drawSettingsTextRight (g, juce::String (pluginScanFoundCount) + " FOUND", vstFoundCountArea, font);
    drawSettingsTextLeft (g, pluginScanStatusText.toUpperCase(), vstStatusArea, font);
}

} // namespace qo::desktop
