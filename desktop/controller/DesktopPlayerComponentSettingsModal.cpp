/*
 * Builds the settings modal and joins it to the flows that do the work. A choice made in the modal
 * calls a function in its host, which passes it to the project flows, setting changes, diagnostics
 * flows, shortcuts, theme or stem key flow; the state to show comes back as calls that push values
 * into the modal. The controller owns the modal, so the other parts hold no ownership. Creation
 * must come first: opening or refreshing does nothing until the modal exists. Opening refreshes
 * the project list, stem key, diagnostics and import options before the modal is shown.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/keyboard/DesktopShortcuts.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "audio/devices/InputSourceIds.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/PhoneTransferEnvironment.h"
#include "desktop/settings/QOImportFromPhoneSettingsPanel.h"
#include "desktop/settings/SettingsModal.h"
#include "runtime/stems/LalalAiStemSeparationService.h"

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
            // The theme goes into the user settings before the store saves them; saved the other
            // way round, the file would miss the latest theme. Without user settings the theme
            // step is skipped.
            if (auto* settings = applicationProperties.getUserSettings())
                theme.saveToProperties (*settings);

            DesktopSettingsStore::saveIfNeeded (applicationProperties);
        },
        [this] { closeSettingsModal(); });

    auto& modal = *ownedSettingsModal;
    modal.menuOverlay = &dropdownOverlay;
    auto& host = modal.host;
    auto& flows = *projectFlows;

    // The captured reference stands for the object behind projectFlows, not for a local variable,
    // so these callbacks stay valid after this method returns. They do need that object to live as
    // long as the modal can call them.
    host.onNewProject = [&flows] { flows.beginNewProject(); };
    host.onOpenProject = [&flows] { flows.beginLoadProject(); };
    host.onSaveProject = [&flows] { flows.beginSaveProject ({}); };
    host.onSaveProjectAs = [&flows] { flows.beginSaveProjectAs ({}); };
    host.onShortcutChanged = [this] (SettingsShortcutAction action, juce::String text)
    { shortcuts->setShortcutText (action, text); };
    host.onAudioImportOptionsChanged = [this] (project::AudioAssetImportOptions options)
    { settingChanges->recordAudioImportSettingsChange (options); };
    // The recorder takes one source id, so the first channel and the channel count are folded into
    // it here. This callback and the two block size ones return the recorder's result to the
    // modal.
    host.onInputChannelsChosen = [this] (int firstChannel, int channelCount)
    { return settingChanges->recordAudioInputChannelChange (audio::makeInputSourceId (firstChannel, channelCount)); };
    host.onDeviceBlockSizeChosen = [this] (int samples)
    { return settingChanges->recordAudioBlockSizeChange (samples); };
    host.onProcessBlockSizeChosen = [this] (int samples)
    { return settingChanges->recordAudioProcessBlockSizeChange (samples); };
    host.onOpenLogs = [this] { diagnosticsFlows->openLogsFolder(); };
    host.onExportSupportBundle = [this] { diagnosticsFlows->exportSupportBundleFromSettings(); };
    host.onClearOldLogs = [this] { diagnosticsFlows->clearOldDiagnosticsFromSettings(); };
    host.onIncludeProjectPathsChanged = [this] (bool include)
    { diagnosticsFlows->recordDiagnosticProjectPathsChange (include); };
    host.onIncludeMcpHistoryChanged = [this] (bool include)
    { diagnosticsFlows->recordDiagnosticMcpHistoryChange (include); };
    host.onInvertPadsChanged = [this] (bool inverted) { settingChanges->recordInvertPadsChange (inverted); };
    host.onWaveformLodOnMovementChanged = [this] (bool on)
    { settingChanges->recordTimelineWaveformLodOnMovementChange (on); };
    host.onWaveformLodOnAudioClipEditChanged = [this] (bool on)
    { settingChanges->recordTimelineWaveformLodOnAudioClipEditChange (on); };
    host.onWaveformLodOnPlayChanged = [this] (bool on) { settingChanges->recordTimelineWaveformLodOnPlayChange (on); };
    // The theme records the choice as one step through its preset change recorder.
    host.onThemePresetChosen = [this] (ui::ThemePalettePreset preset) { theme.choosePreset (preset); };
    // The key callbacks below use this flow without a null test, so it has to exist before the
    // modal can be used.
    stemServiceKeyFlow = std::make_unique<StemServiceKeyFlow> (makeStemServiceKeyContext());
    host.onSaveStemsKey = [this] (juce::String key) { stemServiceKeyFlow->recordKeyChange (key); };
    host.onTestStemsKey = [this] (juce::String key)
    { stemServiceKeyFlow->runMinutesCheck (key, "Testing LALAL.AI key..."); };
    host.onCheckStemsMinutes = [this] (juce::String key)
    { stemServiceKeyFlow->runMinutesCheck (key, "Checking LALAL.AI minutes..."); };

    // The diagnostics flows hold the page's state and only signal that it changed; the page then
    // reads the whole state again.
    diagnosticsFlows->onPageChanged = [this] { showDiagnosticsPage(); };
    openSettingsModal = [this] { openPreferences(); };

    modal.setImportFromPhonePanel (
        std::make_unique<QOImportFromPhoneSettingsPanel> (theme, makeApplicationTransferEnvironment()));
    // Passes a plain pointer; ownership stays with ownedSettingsModal, which must outlive its use
    // here and in the project flows.
    setSettingsModal (&modal);
    flows.attachProjectsPage (&modal);
    settingChanges->setSettingViewsLink (modal.makeSettingViewsLink());

    // The host callbacks report changes only, so the values held at start-up are pushed into the
    // modal once here.
    modal.setAudioImportOptions (settingChanges->getAudioImportOptions());
    modal.setInvertPads (settingChanges->isInvertPads());
    modal.setWaveformLodSwitches (readTimelineWaveformLodSwitches (applicationProperties.getUserSettings()));
    modal.showStemServiceKey (settingChanges->getAiStemsLicenseKey());
    showDiagnosticsPage();
    createSongRender (modal);
}

// Copies the page state from the diagnostics flows into the modal. It serves both the first fill
// and later change signals, and does nothing while there is no modal.
void DesktopPlayerComponent::Impl::showDiagnosticsPage()
{
    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->showDiagnostics (diagnosticsFlows->getPageState().includeProjectPaths,
                                             diagnosticsFlows->getPageState().includeMcpHistory,
                                             diagnosticsFlows->getPageState().statusText);
}

// Reads the session's state afresh instead of taking a flag, so a caller can run it at both the
// start and the end of a project operation.
void DesktopPlayerComponent::Impl::enableSettingsProjectControls()
{
    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->setProjectControlsEnabled (! session.isProjectOperationInProgress());
}

// Brings the pages up to date and shows the modal last, so that it does not appear with old
// values. The key and import options are read again because they can change while the modal is
// closed, for example by undo.
void DesktopPlayerComponent::Impl::openPreferences()
{
    if (ownedSettingsModal == nullptr)
        return;

    auto& modal = *ownedSettingsModal;
    projectFlows->refreshProjectList();
    modal.showStemServiceKey (settingChanges->getAiStemsLicenseKey());
    diagnosticsFlows->refreshDiagnosticsSettings();
    modal.setAudioImportOptions (settingChanges->getAudioImportOptions());
    showSettingsModal();
}

// The import panel lies inside the settings modal, so the modal is opened first. openPreferences
// returns quietly when there is no modal, hence the second test here.
void DesktopPlayerComponent::Impl::openImportFromPhone()
{
    openPreferences();

    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->openImportFromPhone();
}

// Packs what the stem key flow needs into callbacks, so the flow reaches the settings, the modal,
// the undo history and the threads only through this context. The callbacks capture this, so the
// controller's Impl must outlive the flow.
StemServiceKeyContext DesktopPlayerComponent::Impl::makeStemServiceKeyContext()
{
    StemServiceKeyContext context;
    context.loadKey = [this] { return settingChanges->getAiStemsLicenseKey(); };
    context.storeKey = [this] (const juce::String& key) { settingChanges->storeAiStemsLicenseKey (key); };
    context.showKey = [this] (const juce::String& key)
    {
        // Goes through the views link rather than the modal, and the link's function may be unset,
        // in which case the key is simply not shown.
        if (auto& views = settingChanges->getSettingViewsLink(); views.showStemServiceKey != nullptr)
            views.showStemServiceKey (key);
    };
    context.showStatus = [this] (const juce::String& text, bool isError)
    {
        // The modal is looked up at each call, not captured, so a status that arrives when there
        // is none is dropped.
        if (auto* modal = getSettingsModal())
            modal->setStemsStatus (text, isError);
    };
    context.setControlsEnabled = [this] (bool enabled)
    {
        if (auto* modal = getSettingsModal())
            modal->setAiStemsControlsEnabled (enabled);
    };
    context.performStep = [this] (std::unique_ptr<juce::UndoableAction> step, const juce::String& name)
    { undoHistory.perform (std::move (step), name, true); };
    // The work runs in the stem separation slot. The flag that the worker start supplies is not
    // passed on, so the work itself cannot watch it.
    context.startWorker = [this] (std::function<void()> work)
    { return startWorkerThread (WorkerSlot::stemSeparation, [work] (const std::atomic<bool>&) { work(); }); };
    context.postToMessageThread = [this] (std::function<void()> call) { postToMessageThread (std::move (call)); };

    // The service's address; a start-up override (tests, a staging service) only when permitted.
    juce::String ignored;
    context.service = &stemService;
    // An unset variable reads as an empty string. The call may also fill the second argument with
    // a message, which is logged below.
    context.apiBaseUrl = runtime::LalalAiStemSeparationService::chooseApiBaseUrl (
        juce::SystemStats::getEnvironmentVariable (runtime::LalalAiStemSeparationService::apiBaseUrlVariable, {}),
        ignored);

    if (ignored.isNotEmpty())
        juce::Logger::writeToLog ("QO Studio stems: " + ignored);

    return context;
}

} // namespace qo::desktop
