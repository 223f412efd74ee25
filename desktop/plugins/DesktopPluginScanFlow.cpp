/*
 * Connects the plug-in host with the settings modal, the tool hooks, the two choosers and the
 * problem overlay. The host holds the formats, folders and plug-in switches; a change made from
 * the modal or through a hook goes to the host first, and the modal is then refilled from what the
 * host reports. The modal and the file choosers are looked up at each use, because they may not
 * exist, and the work that needs them is then skipped. Failures travel the other way, from the
 * host's callback through handlePluginProblem to the overlay.
 */
#include "desktop/plugins/DesktopPluginScanFlow.h"

#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mixer/DesktopInsertEffectChooserModal.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopInstrumentPluginChooserModal.h"
#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "desktop/settings/SettingsModal.h"
#include "project/Utf8Text.h"

namespace qo::desktop
{

using project::toJuceString;

DesktopPluginScanFlow::DesktopPluginScanFlow (Context contextToUse)
    : context (std::move (contextToUse))
{
    // The context holds the host by reference, so this alias names the host itself and not a
    // member of this flow. Lambdas that capture it therefore depend on the host's lifetime only.
    auto& host = context.pluginHost;
    host.setOnPluginProblem ([this] (std::string effectId, ExternalPluginLoadResult result)
                             { handlePluginProblem (effectId, result); });

    // The choosers outlive this flow but not the host: their lists reach the host alone.
    context.insertChooser.pluginChoicesProvider = [&host] { return host.getAvailableEffectPlugins(); };
    context.instrumentChooser.choicesProvider = [&host] { return host.getAvailableInstrumentPlugins(); };
    context.insertChooser.pluginChoicesRevision = [&host] { return host.getPluginChoicesRevision(); };
    context.instrumentChooser.choicesRevision = [&host] { return host.getPluginChoicesRevision(); };
}

bool DesktopPluginScanFlow::isAlive() const
{
    // The lock keeps the flag in existence while it is read. An expired flag and one set to false
    // count the same.
    const auto living = context.alive.lock();
    return living != nullptr && living->load();
}

PluginScanReport DesktopPluginScanFlow::makeScanReport() const
{
    const auto& host = context.pluginHost;
    PluginScanReport report;
    report.scanFormatMode = host.getScanFormatMode();
    report.scanFormatLabel = host.getScanFormatModeLabel();
    report.customScanPaths = host.getCustomScanPaths();
    report.quarantine = host.getScanQuarantine();
    report.scanLogFile = host.getScanLogFile();

    // Disabled plug-ins are listed too, each with its switch.
    for (const auto& plugin : host.getScannedPlugins())
    {
        const auto& state = plugin.description;
        // Filled by position: seven strings, then the flag. Two swapped strings would still
        // compile and put the values under the wrong names, so the order must follow the row
        // type's fields.
        report.scannedPlugins.push_back ({toJuceString (state.name), toJuceString (state.descriptiveName),
                                          toJuceString (state.formatName), toJuceString (state.identifier),
                                          toJuceString (state.fileOrIdentifier), toJuceString (state.manufacturerName),
                                          toJuceString (state.category), plugin.enabled});
    }

    return report;
}

// Installs the callbacks first and then pushes the current values, so the page starts out with the
// host's state. The callbacks are stored in the modal, so a newly created modal needs this call
// again.
void DesktopPluginScanFlow::connectSettingsModal()
{
    auto* modal = context.settingsModal();

    if (modal == nullptr)
        return;

    // This is the modal's own set of callbacks, not the plug-in host, which is reached through the
    // context below.
    auto& host = modal->host;
    host.onScanPlugins = [this] { startPluginScanFromSettings(); };
    host.onVstScanFormatModeChanged = [this] (juce::String mode)
    {
        context.pluginHost.setScanFormatMode (mode);

        // The mode is read back from the host instead of echoing the argument, so the page shows
        // the mode in force even if the host kept another one.
        if (auto* shown = context.settingsModal())
            shown->setVstScanFormatMode (context.pluginHost.getScanFormatMode());
    };
    host.onAddVstScanPath = [this] { beginChooseVstScanPath(); };
    host.onRemoveVstScanPath = [this] (juce::File folder)
    {
        context.pluginHost.removeCustomScanPath (folder.getFullPathName());
        refreshSettingsScanPaths();
    };
    host.onVstPluginEnabledChanged = [this] (juce::String identifier, bool enabled)
    {
        context.pluginHost.setPluginEnabled (identifier, enabled);
        refreshScannedPluginRows();
    };

    modal->setVstScanFormatMode (context.pluginHost.getScanFormatMode());
    refreshSettingsScanPaths();
    refreshScannedPluginRows();
}

void DesktopPluginScanFlow::startPluginScanFromSettings()
{
    auto* modal = context.settingsModal();

    if (modal == nullptr)
        return;

    // Written before the host is asked to scan, so that a status it reports, however early,
    // replaces this text and is not overwritten by it.
    modal->setPluginScanStatus (true, 0.0f, 0, "STARTING PLUGIN SCAN");
    modal->setScannedPlugins ({});

    context.pluginHost.startPluginScan (
        [shown = juce::Component::SafePointer<SettingsModal> (modal), this] (ExternalPluginScanStatus status)
        {
            // The safe pointer turns null when the modal is deleted, and later statuses are then
            // dropped. It stays tied to the modal that started the scan, so one opened in its
            // place gets no progress from this callback.
            if (shown == nullptr)
                return;

            shown->setPluginScanStatus (status.scanning, status.progress, status.knownPluginCount, status.message);

            if (! status.scanning && isAlive())
                refreshScannedPluginRows();
        });
}

// Without a modal nothing is lost: the host keeps the folders, and connectSettingsModal pushes
// them into the next one.
void DesktopPluginScanFlow::refreshSettingsScanPaths()
{
    if (auto* modal = context.settingsModal())
        modal->setVstScanPaths (context.pluginHost.getCustomScanPaths());
}

void DesktopPluginScanFlow::refreshScannedPluginRows()
{
    auto* modal = context.settingsModal();

    if (modal == nullptr)
        return;

    // The whole list is rebuilt from the host on each call, so a switch changed through a tool
    // hook shows up in the same way as one changed on the page.
    std::vector<ScannedPluginRow> rows;

    for (const auto& plugin : context.pluginHost.getScannedPlugins())
        rows.push_back (makeScannedPluginRow (plugin.description, plugin.enabled));

    modal->setScannedPlugins (std::move (rows));
}

void DesktopPluginScanFlow::beginChooseVstScanPath()
{
    auto* choosers = context.fileChoosers();

    if (choosers == nullptr)
        return;

    const auto folders = context.pluginHost.getCustomScanPaths();
    // With the folders A and B already added, the dialog starts in B, the last in the list.
    const auto start =
        ! folders.isEmpty() ? folders.getLast() : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    choosers->chooseFolder (DesktopFileChoosers::vstScanLocationTitle, start,
                            [this, weakAlive = context.alive] (juce::File chosen)
                            {
                                // The answer may arrive after this flow is gone. The weak flag was
                                // copied into the lambda, so it can be tested without touching
                                // this, and that test has to stay ahead of any use of the context.
                                const auto living = weakAlive.lock();

                                if (living == nullptr || ! living->load() || ! chosen.isDirectory())
                                    return;

                                context.pluginHost.addCustomScanPath (chosen.getFullPathName());
                                refreshSettingsScanPaths();
                            });
}

// Hooks that only read capture the host alone. Those that change something capture this flow,
// because they also bring an open settings modal up to date.
void DesktopPluginScanFlow::fillToolHooks (DesktopMcpHostHooks& hooks)
{
    auto& host = context.pluginHost;
    hooks.getPluginScanFormatMode = [&host] { return host.getScanFormatMode(); };
    hooks.getPluginScanFormatLabel = [&host] { return host.getScanFormatModeLabel(); };
    hooks.setPluginScanFormat = [this] (const juce::String& mode)
    {
        const auto changed = context.pluginHost.setScanFormatMode (mode);

        // The page is updated whether or not the host accepted the mode; the caller learns the
        // outcome from the returned value.
        if (auto* modal = context.settingsModal())
            modal->setVstScanFormatMode (context.pluginHost.getScanFormatMode());

        return changed;
    };
    hooks.listScannedPlugins = [&host]
    {
        std::vector<McpExternalPluginListItem> items;

        for (const auto& plugin : host.getScannedPlugins())
        {
            const auto& state = plugin.description;
            McpExternalPluginListItem item;
            item.identifier = toJuceString (state.identifier);
            // A plug-in without a display name is listed under its identifier, so the name is
            // empty only if both are.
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
    hooks.listExternalInsertPlugins = [&host]
    {
        std::vector<domain::ExternalPluginInsertState> states;

        // Moving the states out relies on the host returning a list made for this call. If it
        // returned a reference to a list it keeps, the moves would empty the host's own entries.
        for (auto& choice : host.getAvailableEffectPlugins())
            states.push_back (std::move (choice.plugin));

        return states;
    };
    hooks.setScannedPluginEnabled = [this] (const juce::String& identifier, bool enabled)
    {
        const auto changed = context.pluginHost.setPluginEnabled (identifier, enabled);
        // Refreshed even when the host reports no change, which costs a rebuild but keeps the rows
        // equal to the host's switches.
        refreshScannedPluginRows();
        return changed;
    };
    hooks.getVstScanPaths = [&host]
    {
        // Copied one by one, because the hook returns a standard vector while the host has its own
        // container type.
        std::vector<juce::File> folders;

        for (const auto& folder : host.getCustomScanPaths())
            folders.push_back (folder);

        return folders;
    };
    hooks.addVstScanPath = [this] (const juce::File& folder)
    {
        const auto added = context.pluginHost.addCustomScanPath (folder.getFullPathName());
        refreshSettingsScanPaths();
        return added;
    };
    hooks.removeVstScanPath = [this] (const juce::File& folder)
    {
        const auto removed = context.pluginHost.removeCustomScanPath (folder.getFullPathName());
        refreshSettingsScanPaths();
        return removed;
    };
}

//==============================================================================
void DesktopPluginScanFlow::handlePluginProblem (const std::string& effectId, const ExternalPluginLoadResult& result)
{
    // A result that reports a loaded plug-in is no problem, so no overlay appears.
    if (result.loaded)
        return;

    // The insert is looked up when the problem arrives, so one removed in the meantime falls
    // through to the general message below. The pointer leads into the session and is used at
    // once, not kept.
    if (const auto* insert = findExternalPluginInsertById (context.session, effectId))
    {
        showPluginLoadProblem (*insert, result);
        return;
    }

    context.showProblem ("EXTERNAL PLUGIN", "Plugin failed",
                         result.message.empty() ? juce::String ("External plugin reported a runtime failure.")
                                                : toJuceString (result.message));
}

void DesktopPluginScanFlow::showPluginLoadProblem (const domain::InsertEffectState& insert,
                                                   const ExternalPluginLoadResult& result)
{
    // The heading is the first non-empty text of display name, identifier and a fixed phrase. A
    // plug-in with no display name and the identifier "abc" is thus headed "abc".
    const auto& plugin = insert.plugin;
    auto heading = toJuceString (plugin.displayName());

    if (heading.isEmpty())
        heading = toJuceString (plugin.identifier);

    if (heading.isEmpty())
        heading = "Plugin load problem";

    context.showProblem ("EXTERNAL PLUGIN", heading,
                         result.message.empty() ? juce::String ("The plugin could not be loaded.")
                                                : toJuceString (result.message));
}

void DesktopPluginScanFlow::showInstrumentPluginProblem (const juce::String& message)
{
    context.showProblem ("EXTERNAL PLUGIN", "Instrument plugin failed",
                         message.isNotEmpty() ? message : juce::String ("Instrument plugin could not be opened."));
}

//==============================================================================
std::function<std::vector<domain::ExternalPluginInsertState>()> DesktopPluginScanFlow::instrumentPluginChoicesProvider()
{
    // The returned function captures the host and not this flow, so it may be kept longer than the
    // flow but not longer than the host.
    return [&host = context.pluginHost]
    {
        std::vector<domain::ExternalPluginInsertState> states;

        for (auto& choice : host.getAvailableInstrumentPlugins())
            states.push_back (std::move (choice.plugin));

        return states;
    };
}

void DesktopPluginScanFlow::showInsertEffectChooser (const runtime::MixerInsertTarget& target,
                                                     const juce::String& title)
{
    // The bounds are taken anew at each opening, before the chooser is shown, so it covers the
    // player at its present size.
    context.insertChooser.setBounds (context.playerBounds());
    context.insertChooser.showForTarget (target, title, {});
}

void DesktopPluginScanFlow::showReplaceInsertEffectChooser (const runtime::MixerInsertTarget& target,
                                                            const juce::String& title, const std::string& insertId)
{
    context.insertChooser.setBounds (context.playerBounds());
    // The insert id is what sets this apart from showInsertEffectChooser, which passes an empty
    // value in its place.
    context.insertChooser.showForTarget (target, title, insertId);
}

} // namespace qo::desktop
