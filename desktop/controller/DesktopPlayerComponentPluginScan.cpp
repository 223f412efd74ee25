/*
 * Connects the plug-in host to the choosers, the diagnostics report, the settings page and the
 * tool hooks. The host owns the scan state: changes go to it first, and the page is then refilled
 * from what it reports, so both the page and the tools show the same values. The settings modal
 * may be absent, in which case the refresh methods do nothing and the tool hooks still work.
 * Callbacks that can arrive late, from a scan or a folder chooser, check that their targets still
 * exist before using them.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "desktop/settings/SettingsModal.h"
#include "project/Utf8Text.h"

// The controller's side of plug-in scanning: the plug-in page of the settings modal (SCAN, FORMAT,
// ADD LOCATION, the folder and plug-in rows), the tool service's scan hooks and the diagnostics'
// scan report, all answered from the plug-in host. Message thread.
namespace qo::desktop
{

using project::toJuceString;

void DesktopPlayerComponent::Impl::wirePluginScanning()
{
    pluginHost.setOnPluginProblem ([this] (std::string effectId, ExternalPluginLoadResult result)
                                   { handlePluginProblem (effectId, result); });

    // The choosers get functions rather than lists, so a scan finished after this wiring still
    // shows up in them. The revision functions read from the same host as the choices they belong
    // to.
    insertEffectChooser.pluginChoicesProvider = [this] { return pluginHost.getAvailableEffectPlugins(); };
    instrumentPluginChooser.choicesProvider = [this] { return pluginHost.getAvailableInstrumentPlugins(); };
    insertEffectChooser.pluginChoicesRevision = [this] { return pluginHost.getPluginChoicesRevision(); };
    instrumentPluginChooser.choicesRevision = [this] { return pluginHost.getPluginChoicesRevision(); };

    // The report is built when diagnostics asks for it, not at wiring time. The diagnostics flows
    // must exist before this line.
    diagnosticsFlows->sources.pluginScanReport = [this]
    {
        PluginScanReport report;
        report.scanFormatMode = pluginHost.getScanFormatMode();
        report.scanFormatLabel = pluginHost.getScanFormatModeLabel();
        report.customScanPaths = pluginHost.getCustomScanPaths();
        report.quarantine = pluginHost.getScanQuarantine();
        report.scanLogFile = pluginHost.getScanLogFile();

        for (const auto& plugin : pluginHost.getScannedPlugins())
        {
            const auto& state = plugin.description;
            report.scannedPlugins.push_back (
                {toJuceString (state.name), toJuceString (state.descriptiveName), toJuceString (state.formatName),
                 toJuceString (state.identifier), toJuceString (state.fileOrIdentifier),
                 toJuceString (state.manufacturerName), toJuceString (state.category), plugin.enabled});
        }

        return report;
    };

    // This check comes after the choosers and diagnostics are wired, so those work without a
    // settings modal.
    if (ownedSettingsModal == nullptr)
        return;

    auto& host = ownedSettingsModal->host;
    host.onScanPlugins = [this] { startPluginScanFromSettings(); };
    host.onVstScanFormatModeChanged = [this] (juce::String mode)
    {
        pluginHost.setScanFormatMode (mode);

        // The mode is read back from the host instead of reusing the argument, so the page shows
        // the mode actually in force, even if the host did not take the requested one.
        if (ownedSettingsModal != nullptr)
            ownedSettingsModal->setVstScanFormatMode (pluginHost.getScanFormatMode());
    };
    host.onAddVstScanPath = [this] { beginChooseVstScanPath(); };
    host.onRemoveVstScanPath = [this] (juce::File folder)
    {
        pluginHost.removeCustomScanPath (folder.getFullPathName());
        refreshSettingsScanPaths();
    };
    host.onVstPluginEnabledChanged = [this] (juce::String identifier, bool enabled)
    {
        pluginHost.setPluginEnabled (identifier, enabled);
        refreshScannedPluginRows();
    };

    // Fills the page once now, so it shows the host's current format, folders and plug-ins before
    // any scan is run.
    ownedSettingsModal->setVstScanFormatMode (pluginHost.getScanFormatMode());
    refreshSettingsScanPaths();
    refreshScannedPluginRows();
}

void DesktopPlayerComponent::Impl::startPluginScanFromSettings()
{
    if (ownedSettingsModal == nullptr)
        return;

    // The page is reset before the scan is started; done afterwards, this could overwrite a status
    // the scan had already reported.
    ownedSettingsModal->setPluginScanStatus (true, 0.0f, 0, "STARTING PLUGIN SCAN");
    ownedSettingsModal->setScannedPlugins ({});

    // The modal and the controller are guarded separately. The safe pointer becomes null when the
    // modal is deleted, and the weak pointer tells whether the controller is still alive, since
    // capturing it directly does not keep it so.
    pluginHost.startPluginScan (
        [modal = juce::Component::SafePointer<SettingsModal> (ownedSettingsModal.get()),
         weakAlive = std::weak_ptr<std::atomic<bool>> (alive), this] (ExternalPluginScanStatus status)
        {
            if (modal == nullptr)
                return;

            modal->setPluginScanStatus (status.scanning, status.progress, status.knownPluginCount, status.message);

            // Rows are rebuilt once the scan reports that it has stopped. A status with scanning
            // true and progress 0.4 just moves the progress display and leaves the list empty.
            if (const auto living = weakAlive.lock(); ! status.scanning && living != nullptr && living->load())
                refreshScannedPluginRows();
        });
}

void DesktopPlayerComponent::Impl::refreshSettingsScanPaths()
{
    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->setVstScanPaths (pluginHost.getCustomScanPaths());
}

// Replaces the whole list from the host, so callers need not work out which row changed.
void DesktopPlayerComponent::Impl::refreshScannedPluginRows()
{
    if (ownedSettingsModal == nullptr)
        return;

    std::vector<ScannedPluginRow> rows;

    for (const auto& plugin : pluginHost.getScannedPlugins())
        rows.push_back (makeScannedPluginRow (plugin.description, plugin.enabled));

    ownedSettingsModal->setScannedPlugins (std::move (rows));
}

void DesktopPlayerComponent::Impl::beginChooseVstScanPath()
{
    if (fileChoosers == nullptr)
        return;

    // The chooser opens at the last custom folder in the list: with folders A and B it starts at
    // B, and with none it starts in the user's home directory.
    const auto folders = pluginHost.getCustomScanPaths();
    const auto start =
        ! folders.isEmpty() ? folders.getLast() : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    fileChoosers->chooseFolder (DesktopFileChoosers::vstScanLocationTitle, start,
                                [this, weakAlive = std::weak_ptr<std::atomic<bool>> (alive)] (juce::File chosen)
                                {
                                    // The chooser answers later, so the controller's alive flag is
                                    // tested before any member is touched. A cancelled choice
                                    // arrives as an empty file, which is not a directory and is
                                    // dropped by the same test.
                                    const auto living = weakAlive.lock();

                                    if (living == nullptr || ! living->load() || ! chosen.isDirectory())
                                        return;

                                    pluginHost.addCustomScanPath (chosen.getFullPathName());
                                    refreshSettingsScanPaths();
                                });
}

// Gives the tool service the same host operations as the settings page. Each changing hook also
// refreshes that page, so an open modal follows changes made by a tool. The hooks capture the
// controller and must not be called after it is gone.
void DesktopPlayerComponent::Impl::fillPluginScanHooks (DesktopMcpHostHooks& hooks)
{
    hooks.getPluginScanFormatMode = [this] { return pluginHost.getScanFormatMode(); };
    hooks.getPluginScanFormatLabel = [this] { return pluginHost.getScanFormatModeLabel(); };
    hooks.setPluginScanFormat = [this] (const juce::String& mode)
    {
        // The host's result is kept for the caller, while the page is updated whatever that result
        // was.
        const auto changed = pluginHost.setScanFormatMode (mode);

        if (ownedSettingsModal != nullptr)
            ownedSettingsModal->setVstScanFormatMode (pluginHost.getScanFormatMode());

        return changed;
    };
    hooks.listScannedPlugins = [this]
    {
        std::vector<McpExternalPluginListItem> items;

        for (const auto& plugin : pluginHost.getScannedPlugins())
        {
            const auto& state = plugin.description;
            McpExternalPluginListItem item;
            item.identifier = toJuceString (state.identifier);
            // A plug-in without a display name is listed under its identifier, which is why the
            // identifier is filled in first.
            item.name = state.displayName().empty() ? item.identifier : toJuceString (state.displayName());
            item.format = toJuceString (state.formatName);
            item.manufacturer = toJuceString (state.manufacturerName);
            item.category = toJuceString (state.category);
            item.fileOrIdentifier = toJuceString (state.fileOrIdentifier);
            item.enabled = plugin.enabled;
            items.push_back (item);
        }

        return items;
    };
    // Lists effect plug-ins that can be inserted, in the form stored in the project, unlike the
    // scanned list above, which describes each scanned plug-in along with its enabled flag.
    hooks.listExternalInsertPlugins = [this]
    {
        std::vector<domain::ExternalPluginInsertState> states;

        for (auto& choice : pluginHost.getAvailableEffectPlugins())
            states.push_back (std::move (choice.plugin));

        return states;
    };
    hooks.setScannedPluginEnabled = [this] (const juce::String& identifier, bool enabled)
    {
        // The rows are rebuilt even if the host reports no change, which costs a refresh but keeps
        // the page in step with the host.
        const auto changed = pluginHost.setPluginEnabled (identifier, enabled);
        refreshScannedPluginRows();
        return changed;
    };
    hooks.getVstScanPaths = [this]
    {
        std::vector<juce::File> folders;

        for (const auto& folder : pluginHost.getCustomScanPaths())
            folders.push_back (folder);

        return folders;
    };
    hooks.addVstScanPath = [this] (const juce::File& folder)
    {
        // The folder is passed on as a full path without the directory check made for the chooser,
        // so the returned value is the host's own answer.
        const auto added = pluginHost.addCustomScanPath (folder.getFullPathName());
        refreshSettingsScanPaths();
        return added;
    };
    hooks.removeVstScanPath = [this] (const juce::File& folder)
    {
        const auto removed = pluginHost.removeCustomScanPath (folder.getFullPathName());
        refreshSettingsScanPaths();
        return removed;
    };
}

} // namespace qo::desktop
