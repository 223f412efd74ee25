#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/plugins/DesktopPluginScanFlow.h"
#include "desktop/plugins/LivePluginStates.h"
#include "desktop/settings/SettingsModal.h"

// The controller's side of the plug-in host: the engine's processor, the freeing of slots the
// project no longer names, the plug-in states written into the project before a save and
// around each undo step, and the scan flow with what it reaches of the player.
namespace qo::desktop
{

void DesktopPlayerComponent::Impl::connectPluginHost()
{
    engine.setExternalPluginProcessor (&pluginHost);
    engineSync.refreshPluginSlots = [this]
    { pluginHost.releaseUnusedInserts (collectExternalPluginInserts (session)); };
    editTransactions.writeLiveState = [this] { return writeLivePluginStates (session, pluginHost); };

    pluginScanFlow = std::make_unique<DesktopPluginScanFlow> (DesktopPluginScanFlow::Context{
        pluginHost, session, insertEffectChooser, instrumentPluginChooser, [this] { return getLocalBounds(); },
        [this] { return getSettingsModal(); }, [this] { return fileChoosers.get(); },
        [this] (const juce::String& title, const juce::String& heading, const juce::String& message)
        { showProblemOverlay (title, heading, message); },
        alive});
    diagnosticsFlows->sources.pluginScanReport = [this] { return pluginScanFlow->makeScanReport(); };
}

void DesktopPlayerComponent::Impl::capturePluginStatesIntoProject()
{
    editTransactions.writeLiveStateIntoProject();
}

} // namespace qo::desktop
