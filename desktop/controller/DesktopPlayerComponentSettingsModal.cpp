#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingsModalFlow.h"

namespace qo::desktop
{

// The settings modal the controller owns: built hidden once the workspaces exist, after the
// project flows, the setting changes and the diagnostics it reaches, with the stem service's
// key flow its STEMS page uses. Message thread only.

void DesktopPlayerComponent::Impl::createSettingsModal()
{
    stemServiceKeyFlow = std::make_unique<StemServiceKeyFlow> (makeStemServiceKeyContext());
    settingsModalFlow = std::make_unique<DesktopSettingsModalFlow> (DesktopSettingsModalFlow::Context{
        theme, applicationProperties, deviceCoordinator, session, dropdownOverlay, *projectFlows, *settingChanges,
        *diagnosticsFlows, *this, padContextModal, [this] { return shortcuts.get(); },
        [this] { return stemServiceKeyFlow.get(); }, [this] { return buildRenderSetup(); }});

    diagnosticsFlows->onPageChanged = [this] { settingsModalFlow->showDiagnosticsPage(); };
    openSettingsModal = [this] { settingsModalFlow->openPreferences(); };
    createSongRender (*settingsModalFlow->getSettingsModal());
}

SettingsModal* DesktopPlayerComponent::Impl::getSettingsModal() const noexcept
{
    return settingsModalFlow != nullptr ? settingsModalFlow->getSettingsModal() : nullptr;
}

} // namespace qo::desktop
