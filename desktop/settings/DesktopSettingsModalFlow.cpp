/*
 * Owns the settings modal, connects its controls to the flows that carry them out, and places,
 * shows and hides it inside the player component. The constructor builds and wires the modal,
 * makes it the current view and then fills in its starting values. Placing, showing and closing go
 * through `view` and do nothing while it is null, whereas page contents are set on `ownedModal`
 * directly. `openPreferences` refreshes several pages before it shows the modal.
 */
#include "desktop/settings/DesktopSettingsModalFlow.h"

#include "audio/devices/InputSourceIds.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopSettingsModalView.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/keyboard/DesktopShortcuts.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/PhoneTransferEnvironment.h"
#include "desktop/settings/QOImportFromPhoneSettingsPanel.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "desktop/stems/StemServiceKeyFlow.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopSettingsModalFlow::DesktopSettingsModalFlow (Context contextToUse)
    : context (std::move (contextToUse))
{
    ownedModal = std::make_unique<SettingsModal> (
        context.theme, context.properties, context.deviceCoordinator,
        [this]
        {
            // The theme is written into the user settings first, so that the save that follows
            // includes it. Without user settings that step is skipped.
            if (auto* settings = context.properties.getUserSettings())
                context.theme.saveToProperties (*settings);

            DesktopSettingsStore::saveIfNeeded (context.properties);
        },
        [this] { close(); });

    auto& modal = *ownedModal;
    modal.menuOverlay = &context.menuOverlay;
    wirePages (modal);

    modal.setImportFromPhonePanel (
        std::make_unique<QOImportFromPhoneSettingsPanel> (context.theme, makeApplicationTransferEnvironment()));
    // `view` only points at the modal; `ownedModal` keeps the ownership.
    setView (&modal);
    context.projectFlows.attachProjectsPage (&modal);
    auto& changes = context.settingChanges;
    changes.setSettingViewsLink (modal.makeSettingViewsLink());

    // Starting values for the rows. Of these, `openPreferences` sets only the import options and
    // the key again, so the pad and LOD rows depend on this and on later updates through the link.
    modal.setAudioImportOptions (changes.getAudioImportOptions());
    modal.setInvertPads (changes.isInvertPads());
    modal.setWaveformLodSwitches (readTimelineWaveformLodSwitches (context.properties.getUserSettings()));
    modal.showStemServiceKey (changes.getAiStemsLicenseKey());
    showDiagnosticsPage();
}

// Defaulted here, where SettingsModal.h is included, because deleting the owned modal needs the
// complete type.
DesktopSettingsModalFlow::~DesktopSettingsModalFlow() = default;

// The captured references are bound to the objects behind `context`, not to the local names, so
// the callbacks stay usable after this method returns, for as long as those objects live.
void DesktopSettingsModalFlow::wirePages (SettingsModal& modal)
{
    auto& host = modal.host;
    auto& flows = context.projectFlows;
    auto& changes = context.settingChanges;
    auto& diagnostics = context.diagnosticsFlows;

    host.onNewProject = [&flows] { flows.beginNewProject(); };
    host.onOpenProject = [&flows] { flows.beginLoadProject(); };
    host.onSaveProject = [&flows] { flows.beginSaveProject ({}); };
    host.onSaveProjectAs = [&flows] { flows.beginSaveProjectAs ({}); };
    host.onShortcutChanged = [this] (SettingsShortcutAction action, juce::String text)
    {
        // Looked up on each call, not at wiring time, and may be null; the new shortcut text is
        // then dropped.
        if (auto* shortcuts = context.shortcuts())
            shortcuts->setShortcutText (action, text);
    };
    host.onAudioImportOptionsChanged = [&changes] (project::AudioAssetImportOptions options)
    { changes.recordAudioImportSettingsChange (options); };
    // The page supplies channel numbers, while the recorder wants a source id. Its result is
    // returned, so the page learns how the change went, as with the two block size callbacks
    // below.
    host.onInputChannelsChosen = [&changes] (int firstChannel, int channelCount)
    { return changes.recordAudioInputChannelChange (audio::makeInputSourceId (firstChannel, channelCount)); };
    host.onDeviceBlockSizeChosen = [&changes] (int samples) { return changes.recordAudioBlockSizeChange (samples); };
    host.onProcessBlockSizeChosen = [&changes] (int samples)
    { return changes.recordAudioProcessBlockSizeChange (samples); };
    host.onOpenLogs = [&diagnostics] { diagnostics.openLogsFolder(); };
    host.onExportSupportBundle = [&diagnostics] { diagnostics.exportSupportBundleFromSettings(); };
    host.onClearOldLogs = [&diagnostics] { diagnostics.clearOldDiagnosticsFromSettings(); };
    host.onIncludeProjectPathsChanged = [&diagnostics] (bool include)
    { diagnostics.recordDiagnosticProjectPathsChange (include); };
    host.onIncludeMcpHistoryChanged = [&diagnostics] (bool include)
    { diagnostics.recordDiagnosticMcpHistoryChange (include); };
    host.onInvertPadsChanged = [&changes] (bool inverted) { changes.recordInvertPadsChange (inverted); };
    host.onWaveformLodOnMovementChanged = [&changes] (bool on)
    { changes.recordTimelineWaveformLodOnMovementChange (on); };
    host.onWaveformLodOnAudioClipEditChanged = [&changes] (bool on)
    { changes.recordTimelineWaveformLodOnAudioClipEditChange (on); };
    host.onWaveformLodOnPlayChanged = [&changes] (bool on) { changes.recordTimelineWaveformLodOnPlayChange (on); };
    // The theme records the choice as one step through its preset change recorder.
    host.onThemePresetChosen = [&theme = context.theme] (ui::ThemePalettePreset preset)
    { theme.choosePreset (preset); };
    host.onSaveStemsKey = [this] (juce::String key)
    {
        if (auto* keys = context.stemServiceKeys())
            keys->recordKeyChange (key);
    };
    // Testing the key and checking the minutes run the same request and differ only in the text
    // passed along. Neither one records the key; that is left to the save callback.
    host.onTestStemsKey = [this] (juce::String key)
    {
        if (auto* keys = context.stemServiceKeys())
            keys->runMinutesCheck (key, "Testing LALAL.AI key...");
    };
    host.onCheckStemsMinutes = [this] (juce::String key)
    {
        if (auto* keys = context.stemServiceKeys())
            keys->runMinutesCheck (key, "Checking LALAL.AI minutes...");
    };
}

//==============================================================================
void DesktopSettingsModalFlow::setView (DesktopSettingsModalView* newView)
{
    // The old view leaves the player before the new one is inserted, so the index looked up below
    // already accounts for its removal.
    if (view != nullptr)
        context.player.removeChildComponent (&view->getModalComponent());

    view = newView;

    if (view == nullptr)
        return;

    // Above the transport footer and below the pad context modal and the dropdown overlay.
    auto& component = view->getModalComponent();
    // A higher child index lies further in front. With `placedBelow` at index 3, the modal takes 3
    // and pushes it to 4, directly above. `addChildComponent` does not make the component visible,
    // so it stays hidden until `show`.
    context.player.addChildComponent (component, context.player.getIndexOfChildComponent (&context.placedBelow));
    component.setBounds (context.player.getLocalBounds());
    updateThemePresetButtons();
}

// Returns false when there is no view to show. Each opening starts afresh, on page 1 and scrolled
// to the top, whatever was left open before.
bool DesktopSettingsModalFlow::show()
{
    if (view == nullptr)
        return false;

    auto& component = view->getModalComponent();
    view->setRenderSetup (context.renderSetup());
    view->setActivePage (1);
    view->scrollAreasToTop();
    component.setBounds (context.player.getLocalBounds());
    component.setVisible (true);
    component.toFront (false);

    // JUCE expects a component to be on screen before it takes the keyboard focus; being visible
    // is not enough while a parent is hidden.
    if (component.isShowing())
        component.grabKeyboardFocus();

    return true;
}

void DesktopSettingsModalFlow::close()
{
    if (view == nullptr)
        return;

    // Menus and sub-panels are closed before hiding, so they are not still open the next time the
    // modal is shown.
    view->closeMenusAndSubPanels();
    view->getModalComponent().setVisible (false);
}

// Derives the button selection from the view's own preset index, so it has to be called again when
// that index changes.
void DesktopSettingsModalFlow::updateThemePresetButtons()
{
    if (view != nullptr)
        view->showThemePresetSelection (themePresetButtonSelection (view->getThemePresetIndex()));
}

void DesktopSettingsModalFlow::placeIn (juce::Rectangle<int> playerBounds)
{
    if (view != nullptr)
        view->getModalComponent().setBounds (playerBounds);
}

//==============================================================================
void DesktopSettingsModalFlow::openPreferences()
{
    // The pages are filled before `show`, so that the modal does not appear with values that went
    // stale while it was hidden.
    auto& modal = *ownedModal;
    context.projectFlows.refreshProjectList();
    modal.showStemServiceKey (context.settingChanges.getAiStemsLicenseKey());
    context.diagnosticsFlows.refreshDiagnosticsSettings();
    modal.setAudioImportOptions (context.settingChanges.getAudioImportOptions());
    show();
}

void DesktopSettingsModalFlow::openImportFromPhone()
{
    // The preferences come first because `show` resets the page and scroll position; the phone
    // panel is then opened on top of that state.
    openPreferences();
    ownedModal->openImportFromPhone();
}

void DesktopSettingsModalFlow::showDiagnosticsPage()
{
    // Copies the diagnostics flow's current state to the page and does not refresh it.
    const auto& page = context.diagnosticsFlows.getPageState();
    ownedModal->showDiagnostics (page.includeProjectPaths, page.includeMcpHistory, page.statusText);
}

// Has to be called both when a project operation starts and when it ends, since it applies the
// state of that moment only.
void DesktopSettingsModalFlow::enableProjectControls()
{
    ownedModal->setProjectControlsEnabled (! context.session.isProjectOperationInProgress());
}

} // namespace qo::desktop
