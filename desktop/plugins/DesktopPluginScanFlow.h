#pragma once

#include "desktop/diagnostics/DesktopDiagnosticsReport.h"
#include "desktop/plugins/ExternalPluginLoadResult.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopExternalPluginHost;
class DesktopFileChoosers;
class DesktopInsertEffectChooserModal;
class DesktopInstrumentPluginChooserModal;
class SettingsModal;
struct DesktopMcpHostHooks;

/**
    The player's side of plug-in scanning and choosing: the plug-in page of the settings modal
    (SCAN, FORMAT, ADD LOCATION, the folder and plug-in rows), the tool service's scan hooks and
    the diagnostics' scan report, all answered from the plug-in host; the two choosers' lists
    and the insert chooser laid over the player; and the problem overlay for a plug-in that
    failed.

    Message thread only. Everything in the context outlives it. The host's problem callback it
    installs arrives through the message loop, which runs no more between the controller's
    teardown of this flow and of the host; the choosers' lists reach the host alone.
*/
class DesktopPluginScanFlow
{
public:
    struct Context
    {
        DesktopExternalPluginHost& pluginHost;
        runtime::ProjectSession& session;
        DesktopInsertEffectChooserModal& insertChooser;
        DesktopInstrumentPluginChooserModal& instrumentChooser;
        /** The area the insert chooser covers. */
        std::function<juce::Rectangle<int>()> playerBounds;
        /** The settings modal while the player has one. */
        std::function<SettingsModal*()> settingsModal;
        /** The file choosers while the player has them. */
        std::function<DesktopFileChoosers*()> fileChoosers;
        /** The problem overlay: title, heading, message. */
        std::function<void (const juce::String&, const juce::String&, const juce::String&)> showProblem;
        /** The controller's alive flag: a scan status or a chosen folder arriving after it
            closed changes nothing. */
        std::weak_ptr<std::atomic<bool>> alive;
    };

    /** Installs the host's problem callback and the choosers' lists. */
    explicit DesktopPluginScanFlow (Context context);

    /** The plug-in page's callbacks and values, once the settings modal exists. */
    void connectSettingsModal();
    /** The host's format, folders, quarantine, log and scanned plug-ins for the diagnostics. */
    PluginScanReport makeScanReport() const;
    /** The tool service's scan hooks: format, scanned plug-ins, switches and folders. */
    void fillToolHooks (DesktopMcpHostHooks& hooks);

    /** The page's SCAN: status "STARTING PLUGIN SCAN", the list emptied, then the host's
        statuses until the final one rebuilds the rows. */
    void startPluginScanFromSettings();
    /** The host's custom folders and usable plug-ins into the plug-in page's rows. */
    void refreshSettingsScanPaths();
    void refreshScannedPluginRows();
    /** "Choose VST scan location" from the last custom folder (else home); an existing folder
        chosen is added and the rows refreshed. */
    void beginChooseVstScanPath();

    /** The host's problem callback: an insert's failure names the insert's plug-in, anything
        else (an instrument key, an insert gone) is "Plugin failed". */
    void handlePluginProblem (const std::string& effectId, const ExternalPluginLoadResult& result);
    void showPluginLoadProblem (const domain::InsertEffectState& insert, const ExternalPluginLoadResult& result);
    void showInstrumentPluginProblem (const juce::String& message);

    /** Each call: the states of a fresh list of the host's enabled instruments. */
    std::function<std::vector<domain::ExternalPluginInsertState>()> instrumentPluginChoicesProvider();
    /** The insert chooser over the player, to add to or replace on the target's chain. */
    void showInsertEffectChooser (const runtime::MixerInsertTarget& target, const juce::String& title);
    void showReplaceInsertEffectChooser (const runtime::MixerInsertTarget& target, const juce::String& title,
                                         const std::string& insertId);

private:
    bool isAlive() const;

    Context context;

    JUCE_DECLARE_NON_COPYABLE (DesktopPluginScanFlow)
};

} // namespace qo::desktop
