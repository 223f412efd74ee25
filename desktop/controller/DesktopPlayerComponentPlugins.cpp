#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/plugins/LivePluginStates.h"

// The controller's side of the plug-in host: the engine's processor, the freeing of slots the
// project no longer names, and the plug-in states written into the project before a save and
// around each undo step.
namespace qo::desktop
{

void DesktopPlayerComponent::Impl::connectPluginHost()
{
    engine.setExternalPluginProcessor (&pluginHost);
    engineSync.refreshPluginSlots = [this]
    { pluginHost.releaseUnusedInserts (collectExternalPluginInserts (session)); };
    editTransactions.writeLiveState = [this] { return writeLivePluginStates (session, pluginHost); };
}

void DesktopPlayerComponent::Impl::capturePluginStatesIntoProject()
{
    editTransactions.writeLiveStateIntoProject();
}

} // namespace qo::desktop
