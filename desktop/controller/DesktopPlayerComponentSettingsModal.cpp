#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/devices/InputSourceIds.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/PhoneTransferEnvironment.h"
#include "desktop/settings/QOImportFromPhoneSettingsPanel.h"
#include "desktop/settings/SettingsModal.h"

namespace qo::desktop
{

// The controller's settings modal: built hidden once the workspaces exist, wired to the
// project flows, the setting changes with undo, the diagnostics page and the device
// coordinator, and opened by File > Preferences..., its shortcut and the header's gear; with the
// import from the phone app over it by File > Import From App and the header's phone.
// Message thread only.

void DesktopPlayerComponent::Impl::createSettingsModal()
{
    ownedSettingsModal = std::make_unique<SettingsModal> (
        theme, applicationProperties, deviceCoordinator,
        [this]
        {
            if (auto* settings = applicationProperties.getUserSettings())
                theme.saveToProperties (*settings);

            DesktopSettingsStore::saveIfNeeded (applicationProperties);
        },
        [this] { closeSettingsModal(); });

    auto& modal = *ownedSettingsModal;
    modal.menuOverlay = &dropdownOverlay;
    auto& host = modal.host;
    auto& flows = *projectFlows;

    host.onNewProject = [&flows] { flows.beginNewProject(); };
    host.onOpenProject = [&flows] { flows.beginLoadProject(); };
    host.onSaveProject = [&flows] { flows.beginSaveProject ({}); };
    host.onSaveProjectAs = [&flows] { flows.beginSaveProjectAs ({}); };
    host.onShortcutChanged = [this] (SettingsShortcutAction action, juce::String text)
    { setShortcutText (action, text); };
    host.onAudioImportOptionsChanged = [this] (project::AudioAssetImportOptions options)
    { recordAudioImportSettingsChange (options); };
    host.onInputChannelsChosen = [this] (int firstChannel, int channelCount)
    { return recordAudioInputChannelChange (audio::makeInputSourceId (firstChannel, channelCount)); };
    host.onDeviceBlockSizeChosen = [this] (int samples) { return recordAudioBlockSizeChange (samples); };
    host.onProcessBlockSizeChosen = [this] (int samples) { return recordAudioProcessBlockSizeChange (samples); };
    host.onOpenLogs = [this] { openLogsFolder(); };
    host.onExportSupportBundle = [this] { exportSupportBundleFromSettings(); };
    host.onClearOldLogs = [this] { clearOldDiagnosticsFromSettings(); };
    host.onIncludeProjectPathsChanged = [this] (bool include) { recordDiagnosticProjectPathsChange (include); };
    host.onIncludeMcpHistoryChanged = [this] (bool include) { recordDiagnosticMcpHistoryChange (include); };
    host.onInvertPadsChanged = [this] (bool inverted) { recordInvertPadsChange (inverted); };
    host.onWaveformLodOnMovementChanged = [this] (bool on) { recordTimelineWaveformLodOnMovementChange (on); };
    host.onWaveformLodOnAudioClipEditChanged = [this] (bool on)
    { recordTimelineWaveformLodOnAudioClipEditChange (on); };
    host.onWaveformLodOnPlayChanged = [this] (bool on) { recordTimelineWaveformLodOnPlayChange (on); };
    // The theme records the choice as one step through its preset change recorder.
    host.onThemePresetChosen = [this] (ui::ThemePalettePreset preset) { theme.choosePreset (preset); };
    stemServiceKeyFlow = std::make_unique<StemServiceKeyFlow> (makeStemServiceKeyContext());
    host.onSaveStemsKey = [this] (juce::String key) { stemServiceKeyFlow->recordKeyChange (key); };
    host.onTestStemsKey = [this] (juce::String key)
    { stemServiceKeyFlow->runMinutesCheck (key, "Testing LALAL.AI key..."); };
    host.onCheckStemsMinutes = [this] (juce::String key)
    { stemServiceKeyFlow->runMinutesCheck (key, "Checking LALAL.AI minutes..."); };

    onDiagnosticsPageChanged = [this] { showDiagnosticsPage(); };
    openSettingsModal = [this] { openPreferences(); };

    modal.setImportFromPhonePanel (
        std::make_unique<QOImportFromPhoneSettingsPanel> (theme, makeApplicationTransferEnvironment()));
    setSettingsModal (&modal);
    flows.attachProjectsPage (&modal);
    setSettingViewsLink (modal.makeSettingViewsLink());

    modal.setAudioImportOptions (audioImportOptions);
    modal.setInvertPads (isInvertPads());
    modal.setWaveformLodSwitches (readTimelineWaveformLodSwitches (applicationProperties.getUserSettings()));
    modal.showStemServiceKey (getAiStemsLicenseKey());
    showDiagnosticsPage();
}

void DesktopPlayerComponent::Impl::showDiagnosticsPage()
{
    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->showDiagnostics (diagnosticsPage.includeProjectPaths, diagnosticsPage.includeMcpHistory,
                                             diagnosticsPage.statusText);
}

void DesktopPlayerComponent::Impl::enableSettingsProjectControls()
{
    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->setProjectControlsEnabled (! session.isProjectOperationInProgress());
}

void DesktopPlayerComponent::Impl::openPreferences()
{
    if (ownedSettingsModal == nullptr)
        return;

    auto& modal = *ownedSettingsModal;
    projectFlows->refreshProjectList();
    modal.showStemServiceKey (getAiStemsLicenseKey());
    refreshDiagnosticsSettings();
    modal.setAudioImportOptions (audioImportOptions);
    showSettingsModal();
}

void DesktopPlayerComponent::Impl::openImportFromPhone()
{
    openPreferences();

    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->openImportFromPhone();
}

} // namespace qo::desktop
