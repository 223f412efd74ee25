#pragma once

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "desktop/controller/DesktopProjectsPage.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/controller/DesktopSettingsModalView.h"
#include "desktop/overlays/ProjectDeleteConfirmOverlay.h"
#include "desktop/overlays/ProjectListRow.h"
#include "desktop/settings/ColorRow.h"
#include "desktop/settings/DesktopSettingViewsLink.h"
#include "desktop/settings/SettingsDropdownButton.h"
#include "desktop/settings/SettingsListContent.h"
#include "desktop/settings/SettingsMidiMappingRow.h"
#include "desktop/settings/SettingsModalPanels.h"
#include "desktop/settings/SettingsSectionHeader.h"
#include "desktop/settings/SettingsToggleRow.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "desktop/settings/SettingsVstRows.h"
#include "desktop/settings/ShortcutCommands.h"
#include "desktop/settings/ShortcutKeyButton.h"
#include "domain/MidiMapping.h"
#include "project/AudioAssetImport.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemePresets.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"
#include "ui/widgets/SettingsScrollBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace qo::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

/** What the settings modal's controls ask of the controller. Every member may stay empty:
    a control whose request has no handler stays hidden (its place kept). The projects page's
    row LOAD, delete confirmation, EXPORT and phone import go through `DesktopProjectsPage`. */
struct SettingsModalHostCallbacks
{
    std::function<void()> onNewProject, onOpenProject, onSaveProject, onSaveProjectAs;
    std::function<void()> onScanPlugins;
    std::function<void (juce::String mode)> onVstScanFormatModeChanged;
    std::function<void()> onAddVstScanPath;
    std::function<void (juce::File)> onRemoveVstScanPath;
    std::function<void (juce::String identifier, bool enabled)> onVstPluginEnabledChanged;
    std::function<void (SettingsShortcutAction, juce::String)> onShortcutChanged;
    std::function<void (project::AudioAssetImportOptions)> onAudioImportOptionsChanged;
    /** Each returns its error text, empty on success. */
    std::function<juce::String (int firstChannel, int channelCount)> onInputChannelsChosen;
    std::function<juce::String (int samples)> onDeviceBlockSizeChosen;
    std::function<juce::String (int samples)> onProcessBlockSizeChosen;
    std::function<void (domain::MidiMappedParameter)> onChangeMidiMapping, onRemoveMidiMapping;
    std::function<void (juce::String name)> onLoadMidiMappingPreset;
    std::function<void()> onLoadMidiMappingPresetFile, onSaveMidiMappingPreset;
    std::function<void (juce::String name)> onRemoveMidiMappingPreset;
    std::function<void()> onOpenLogs, onExportSupportBundle, onClearOldLogs;
    std::function<void (bool)> onIncludeProjectPathsChanged, onIncludeMcpHistoryChanged;
    std::function<void (bool)> onInvertPadsChanged;
    std::function<void (bool)> onWaveformLodOnMovementChanged, onWaveformLodOnAudioClipEditChanged,
        onWaveformLodOnPlayChanged;
    std::function<void (ui::ThemePalettePreset)> onThemePresetChosen;
    std::function<void (juce::String key)> onSaveStemsKey, onTestStemsKey, onCheckStemsMinutes;
};

/**
    SETTINGS: the one modal of the project library actions and the program's
    settings, laid over the whole main window: a dimmed backdrop, a centred
    panel with its title, a close button, eight page tabs (PROJECT, AUDIO,
    STEMS, MIDI, UI, VST, SHORTCUTS, DIAG) and one page at a time.

    It holds no project, device or service logic: every action leaves through
    `host`, the `DesktopProjectsPage` callbacks, the audio device coordinator
    (device choices, which are not undo steps) or the theme. The controller
    fills it through setters and the `DesktopSettingViewsLink` it builds.
    Menus go through the window's dropdown overlay (`menuOverlay`) and hold the
    modal and their dropdown by safe pointers; without the overlay no menu
    opens and the dropdowns stay hidden.

    Its page logic lives in one file per page (SettingsProjectPage.cpp ...
    SettingsDiagPage.cpp), each with the page's layout as a pure function of
    the page area; this file is the frame. Message thread only; the theme,
    the properties and the coordinator outlive it.
*/
class SettingsModal final : public juce::Component,
                            public DesktopSettingsModalView,
                            public DesktopProjectsPage,
                            private ui::ThemeListener
{
public:
    static constexpr int pageCount = 8;
    static constexpr const char* stemServiceAccountAddress = "https://www.lalal.ai/";
    static constexpr const char* stemsKeyPrompt = "Enter your LALAL.AI license key to enable stem separation.";

    SettingsModal (ui::ThemeSettings& theme, juce::ApplicationProperties& properties,
                   audio::SafeAudioDeviceCoordinator& coordinator, std::function<void()> onThemeChanged,
                   std::function<void()> onClose);
    ~SettingsModal() override;

    SettingsModalHostCallbacks host;
    /** The window's dropdown overlay; null until the controller sets it. */
    ui::DropdownMenuOverlay* menuOverlay = nullptr;
    /** Opens a web page (CREATE ACCOUNT); the default browser unless a test replaces it. */
    std::function<void (const juce::URL&)> openWebPage;
    /** The MIDI page's two menus and the plug-in page's FORMAT menu, shown against their
        dropdown by the parts that own them; unset, the dropdown stays hidden. */
    std::function<void (SettingsDropdownButton&)> showMidiInputMenu, showMidiMappingPresetMenu, showVstScanFormatMenu;

    //==============================================================================
    // Frame

    /** Page 1, its lists scrolled to the top, visible and in front, then the focus. */
    void open();
    /** Hides the modal with every menu and overlay open in it. */
    void close();
    /** Page ids 1..8; an unknown id shows page 1's tab and no page. */
    void setActivePage (int pageId) override;
    int getActivePage() const noexcept { return activePage; }
    /** Page id of tab i (clamped to 0..7) and tab of a page id (0 for an unknown id). */
    static int pageIdForTab (int tabIndex) noexcept;
    static int tabForPageId (int pageId) noexcept;

    /** Dismisses the open menu, drops the store's probed buffer sizes, rebuilds the device
        texts from a fresh snapshot, lays out and repaints (the REFRESH buttons). */
    void refreshAudioDeviceSection();
    /** The link through which the controller's setting changes reach this modal. */
    DesktopSettingViewsLink makeSettingViewsLink();

    //==============================================================================
    // DesktopSettingsModalView

    juce::Component& getModalComponent() override { return *this; }
    void scrollAreasToTop() override;
    void closeMenusAndSubPanels() override;
    void setRenderSetup (const DesktopRenderSetup& setup) override { renderSetup = setup; }
    int getThemePresetIndex() const override { return themePresetIndex; }
    void showThemePresetSelection (const std::array<bool, 4>& selected) override;

    //==============================================================================
    // DesktopProjectsPage and the PROJECT page (SettingsProjectPage.cpp)

    void setProjects (const std::vector<SettingsProjectListItem>& projects) override;
    void setProjectControlsEnabled (bool enabled) override;
    void closeSettingsModal() override { close(); }
    void finishPhoneImport() override { phoneImportPanel->closePanel(); }
    void rebuildProjectRows();
    void layoutProjectRows();
    void showSortMenu();
    /** 0 RECENT, 1 A-Z, 2 Z-A. */
    int getProjectSortOrder() const noexcept { return projectSortOrder; }
    void openRenderModal();
    void openImportFromPhone();
    const std::vector<std::unique_ptr<ProjectListRow>>& getProjectRows() const noexcept { return projectRows; }

    //==============================================================================
    // AUDIO page (SettingsAudioPage.cpp)

    void showAudioDeviceMenu (bool input);
    void showAudioChannelMenu (bool input);
    void showAudioBlockSizeMenu();
    void showAudioProcessBlockSizeMenu();
    void showAudioImportSampleRateMenu();
    void showAudioImportBitRateMenu();
    /** Every dropdown value and status line of the AUDIO and MIDI pages from a fresh
        snapshot and the coordinator's status. */
    void refreshAudioDeviceStatus();
    void setAudioImportOptions (const project::AudioAssetImportOptions& options);
    void updateAudioImportLabels();
    const project::AudioAssetImportOptions& getAudioImportOptions() const noexcept { return audioImportOptions; }
    const juce::String& getAudioStatusLine() const noexcept { return audioStatusLine; }
    const juce::String& getDriverStatusLine() const noexcept { return driverStatusLine; }
    const juce::String& getProcessStatusLine() const noexcept { return processStatusLine; }
    const juce::String& getMidiStatusText() const noexcept { return midiStatusText; }

    //==============================================================================
    // STEMS page (SettingsStemsPage.cpp)

    /** An empty text shows the key prompt; `isError` paints it in `accent`. */
    void setStemsStatus (const juce::String& text, bool isError);
    /** SAVE KEY, TEST KEY, MINUTES LEFT and CREATE ACCOUNT together. */
    void setAiStemsControlsEnabled (bool enabled);
    void applyKeyEditorColours();
    /** The stored key in the editor, without notification, and its status line. */
    void showStemServiceKey (const juce::String& key);
    const juce::String& getStemsStatusText() const noexcept { return stemsStatusText; }
    bool isStemsStatusError() const noexcept { return stemsStatusIsError; }

    //==============================================================================
    // MIDI page (SettingsMidiPage.cpp)

    using MidiMappingRow = SettingsMidiMappingRow;

    /** Keeps the list and builds one row per mapping ("NO MIDI MAPPINGS" when none). */
    void setMidiMappings (const domain::MidiMappingList& mappings);
    const domain::MidiMappingList& getMidiMappings() const noexcept { return midiMappings; }
    void rebuildMidiMappingRows();
    /** Rows 60 px high, as wide as the viewport but at least 420 px; the content at least as
        high as the viewport. */
    void layoutMidiMappingRows();
    const std::vector<std::unique_ptr<MidiMappingRow>>& getMidiMappingRows() const noexcept { return midiMappingRows; }
    SettingsListContent& getMidiMappingListContent() noexcept { return midiMappingListContent; }
    /** MIDI INPUT's menu: "OFF", then the snapshot's inputs; a new choice goes to the
        coordinator, a refusal shows "ERROR: " and its text in the status line. */
    void openMidiInputMenu();
    /** MIDI MAPPING PRESET's menu: "NO", then the presets; a preset chosen is loaded. */
    void openMidiMappingPresetMenu();

    /** "NO" first, then the names trimmed (empty ones skipped); the selected name chosen by
        exact match, else "NO". */
    void setMidiMappingPresets (const juce::StringArray& names, const juce::String& selectedName);
    juce::String midiMappingPresetNameAt (int index) const;
    const juce::StringArray& getMidiMappingPresetNames() const noexcept { return midiMappingPresetNames; }
    int getSelectedMidiMappingPresetIndex() const noexcept { return selectedMidiMappingPresetIndex; }

    //==============================================================================
    // UI page (SettingsUiPage.cpp)

    /** Marks the preset whose palette is the theme's, keeping the mark when none is. */
    void syncThemePresetButtons();
    void layoutThemePresetButtons (juce::Rectangle<int> area);
    void chooseThemePreset (int presetIndex);
    void setInvertPads (bool inverted) { invertPadsRow.setOn (inverted); }
    /** The editable colour roles, one row each, in role order. */
    const std::vector<std::unique_ptr<ColorRow>>& getColourRows() const noexcept { return colourRows; }
    void setWaveformLodSwitches (const TimelineWaveformLodSwitches& switches);

    //==============================================================================
    // VST page (SettingsVstPage.cpp)

    /** Progress clamped to 0..1, an empty text shown as "READY"; SCAN enabled exactly when not
        scanning. */
    void setPluginScanStatus (bool scanning, float progress, int foundCount, const juce::String& text);
    /** Stores the normalised mode ("vst", "au", "vst_au") and shows its label on FORMAT. */
    void setVstScanFormatMode (const juce::String& mode);
    const juce::String& getVstScanFormatMode() const noexcept { return vstScanFormatMode; }
    /** The FORMAT menu: VST, AU, VST + AU; a new choice is shown, then reported. */
    void openVstScanFormatMenu (SettingsDropdownButton& dropdown);
    /** The custom folders (then their rows) and the scanned plug-ins (then theirs). */
    void setVstScanPaths (const juce::Array<juce::File>& folders);
    void setScannedPlugins (std::vector<ScannedPluginRow> plugins);
    void rebuildVstScanPathRows();
    void rebuildVstScannedPluginRows();
    void layoutVstScanPathRows();
    void layoutVstScannedPluginRows();

    bool isPluginScanning() const noexcept { return pluginScanning; }
    float getPluginScanProgress() const noexcept { return pluginScanProgress; }
    int getPluginScanFoundCount() const noexcept { return pluginScanFoundCount; }
    const juce::String& getPluginScanStatusText() const noexcept { return pluginScanStatusText; }
    const std::vector<std::unique_ptr<VstScanPathRow>>& getVstScanPathRows() const noexcept { return vstScanPathRows; }
    const std::vector<std::unique_ptr<VstScannedPluginRow>>& getVstScannedPluginRows() const noexcept
    {
        return vstScannedPluginRows;
    }
    /** Where the scan's progress bar was last laid out (modal coordinates). */
    juce::Rectangle<int> getVstProgressBarArea() const noexcept { return vstProgressBarArea; }

    //==============================================================================
    // SHORTCUTS page (SettingsShortcutsPage.cpp)

    /** The 28 texts by the loading rule (stored, old defaults read as today's). */
    void loadShortcutTexts();
    void openShortcutEditor (int index);
    /** A confirmed shortcut: the text, its key in the settings file (saved), `onShortcutChanged`,
        the key button. */
    void commitShortcut (int index, const juce::String& text);
    const ShortcutTexts& getShortcutTexts() const noexcept { return shortcutTexts; }

    //==============================================================================
    // DIAG page (SettingsDiagPage.cpp)

    /** The two switches (without calling their callbacks) and the page's text. */
    void showDiagnostics (bool includeProjectPaths, bool includeMcpHistory, const juce::String& text);
    const juce::String& getDiagnosticsText() const noexcept { return diagnosticsText; }

    //==============================================================================
    // The overlays: the modal's own, or a later part's in place of the stand-in; a test may put
    // its own in their place.

    void setColourEditor (std::unique_ptr<SettingsColourEditorPanel> panel);
    void setColourResetConfirmation (std::unique_ptr<SettingsModalPanel> panel);
    void setImportFromPhonePanel (std::unique_ptr<SettingsPhoneImportPanel> panel);
    void setShortcutEditor (std::unique_ptr<SettingsShortcutEditorPanel> panel);
    void setRenderModal (std::unique_ptr<SettingsRenderPanel> panel);
    void setRenderProgressOverlay (std::unique_ptr<SettingsModalPanel> panel);

    SettingsColourEditorPanel& getColourEditor() noexcept { return *colourEditor; }
    SettingsModalPanel& getColourResetConfirmation() noexcept { return *colourResetConfirmation; }
    ProjectDeleteConfirmOverlay& getProjectDeleteConfirmation() noexcept { return projectDeleteConfirmation; }
    SettingsPhoneImportPanel& getImportFromPhonePanel() noexcept { return *phoneImportPanel; }
    SettingsShortcutEditorPanel& getShortcutEditor() noexcept { return *shortcutEditor; }
    SettingsRenderPanel& getRenderModal() noexcept { return *renderModal; }
    SettingsModalPanel& getRenderProgressOverlay() noexcept { return *renderProgress; }

private:
    // The frame, built before the page controls.
    ui::ThemeSettings& theme;
    juce::ApplicationProperties& properties;
    std::function<void()> onThemeChanged;
    audio::SafeAudioDeviceCoordinator& coordinator;
    int activePage = 1;

    ui::SettingsPageSelectorComponent pageSelector;
    juce::Viewport uiViewport;
    SettingsListContent uiContent;
    juce::Viewport projectListViewport;
    SettingsListContent projectListContent;
    juce::Viewport shortcutListViewport;
    /** The 28 shortcut texts, which the list shows where no editor exists. */
    ShortcutTexts shortcutTexts;
    SettingsShortcutListContent shortcutListContent;
    juce::Viewport midiMappingListViewport;
    SettingsListContent midiMappingListContent;
    juce::Viewport vstScanPathListViewport;
    SettingsListContent vstScanPathListContent;
    juce::Viewport vstScannedPluginListViewport;
    SettingsListContent vstScannedPluginListContent;
    ui::SettingsScrollBarLookAndFeel scrollBarLook;
    SettingsCloseButton closeButton;

public:
    //==============================================================================
    // Controls, for the controller's and the tests' reach

    ui::SettingsPageSelectorComponent& getPageSelector() noexcept { return pageSelector; }
    SettingsCloseButton& getCloseButton() noexcept { return closeButton; }
    juce::Viewport& getUiViewport() noexcept { return uiViewport; }
    juce::Viewport& getProjectListViewport() noexcept { return projectListViewport; }
    juce::Viewport& getShortcutListViewport() noexcept { return shortcutListViewport; }
    juce::Viewport& getMidiMappingListViewport() noexcept { return midiMappingListViewport; }
    juce::Viewport& getVstScanPathListViewport() noexcept { return vstScanPathListViewport; }
    juce::Viewport& getVstScannedPluginListViewport() noexcept { return vstScannedPluginListViewport; }
    SettingsListContent& getProjectListContent() noexcept { return projectListContent; }
    SettingsListContent& getUiContent() noexcept { return uiContent; }
    SettingsShortcutListContent& getShortcutListContent() noexcept { return shortcutListContent; }
    SettingsListContent& getVstScanPathListContent() noexcept { return vstScanPathListContent; }
    SettingsListContent& getVstScannedPluginListContent() noexcept { return vstScannedPluginListContent; }

    SettingsUnderlineButton newButton, loadButton, saveButton, saveAsButton, exportButton, renderButton,
        importFromAppButton, sortButton, resetColoursButton, scanButton;
    SettingsDropdownButton formatDropdown;
    SettingsUnderlineButton addLocationButton;
    SettingsDropdownButton inputDeviceDropdown, outputDeviceDropdown, inputChannelsDropdown, outputChannelsDropdown,
        sampleRateDropdown, bitRateDropdown, deviceBlockSizeDropdown, processBlockSizeDropdown, providerDropdown;
    juce::TextEditor keyEditor;
    SettingsUnderlineButton saveKeyButton, testKeyButton, minutesLeftButton, createAccountButton;
    SettingsDropdownButton midiInputDropdown, midiMappingPresetDropdown;
    SettingsUnderlineButton loadPresetButton, savePresetButton, removePresetButton, audioRefreshButton,
        midiRefreshButton, openLogsButton, exportSupportBundleButton, clearOldLogsButton;
    SettingsToggleRow includeProjectPathsRow, includeMcpHistoryRow, invertPadsRow, lodOnMovementRow,
        lodOnAudioClipEditRow, lodOnPlayRow;
    SettingsSectionHeader feelHeader, themeHeader;

    std::array<std::unique_ptr<SettingsUnderlineButton>, 4>& getThemePresetButtons() noexcept
    {
        return themePresetButtons;
    }
    std::vector<std::unique_ptr<ShortcutKeyButton>>& getShortcutKeyButtons() noexcept { return shortcutKeyButtons; }

    //==============================================================================
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** One page control: the page it belongs to and whether what it raises exists. */
    struct PageControl
    {
        juce::Component* component = nullptr;
        int page = 0;
        std::function<bool()> hasTarget;
    };

    void themeChanged() override;
    /** The six scrolling lists and the seven overlays, in their order (the later above). */
    std::array<juce::Viewport*, 6> listViewports() noexcept;
    std::array<juce::Component*, 7> overlays() noexcept;
    void buildPageControls();
    void wirePageControls();
    template <typename Panel> void installPanel (std::unique_ptr<Panel>& slot, std::unique_ptr<Panel> panel);
    void showControlsOfActivePage();
    bool isBackdropBlocked() const;
    void dismissOpenMenu();
    /** Lays out the active page in its area (one function per page file). */
    void layOutActivePage (juce::Rectangle<int> pageArea);
    void layOutProjectPage (juce::Rectangle<int> area);
    void layOutAudioPage (juce::Rectangle<int> area);
    void layOutStemsPage (juce::Rectangle<int> area);
    void layOutMidiPage (juce::Rectangle<int> area);
    void layOutUiPage (juce::Rectangle<int> area);
    void layOutVstPage (juce::Rectangle<int> area);
    void layOutShortcutsPage (juce::Rectangle<int> area);
    void layOutDiagPage (juce::Rectangle<int> area);
    void paintActivePage (juce::Graphics& g);
    void paintVstScanStatus (juce::Graphics& g);
    /** A list's content as wide as its viewport shows (at least 360) and as high as its rows,
        at least the viewport's height: it shrinks with the viewport. */
    static void sizeListContent (juce::Viewport& viewport, int rowsHeight);
    void requestProjectRemoval (const juce::File& folder);
    void buildShortcutKeyButtons();
    void buildThemePresetButtons();
    void buildColourRows();
    void showAudioChoiceMenu (SettingsDropdownButton& dropdown, std::vector<std::pair<juce::String, bool>> entries,
                              const juce::String& emptyText, bool compactWhenLong,
                              std::function<void (SettingsModal&, int index)> choose);
    void finishDeviceChoice (const juce::String& error);
    /** The dismiss callback of a menu shown from the modal: the dropdown's mark cleared (when
        there is one) and the keyboard back with the modal while it shows, so that Escape
        still closes it after a choice. */
    std::function<void()> makeMenuDismissCallback (SettingsDropdownButton* dropdown);
    void chooseImportOptions (const project::AudioAssetImportOptions& chosen);

    std::array<std::unique_ptr<SettingsUnderlineButton>, 4> themePresetButtons;
    std::vector<std::unique_ptr<ShortcutKeyButton>> shortcutKeyButtons;
    std::vector<std::unique_ptr<ColorRow>> colourRows;
    std::vector<std::unique_ptr<ProjectListRow>> projectRows;
    domain::MidiMappingList midiMappings;
    std::vector<std::unique_ptr<MidiMappingRow>> midiMappingRows;
    std::vector<std::unique_ptr<VstScanPathRow>> vstScanPathRows;
    std::vector<std::unique_ptr<VstScannedPluginRow>> vstScannedPluginRows;
    juce::Array<juce::File> vstScanPaths;
    std::vector<ScannedPluginRow> scannedPlugins;
    juce::String vstScanFormatMode{"vst"};
    bool pluginScanning = false;
    float pluginScanProgress = 0.0f;
    int pluginScanFoundCount = 0;
    juce::String pluginScanStatusText{"READY"};
    std::vector<PageControl> pageControls;

    juce::StringArray midiMappingPresetNames{"NO"};
    std::vector<SettingsProjectListItem> projectItems;
    project::AudioAssetImportOptions audioImportOptions{44100.0, 2};
    DesktopRenderSetup renderSetup;
    int projectSortOrder = 0;

    /** Where painting puts the page titles and status texts; laid out with the page. */
    juce::Rectangle<int> titleArea, pageTitleArea, sortLabelArea, audioStatusArea, driverStatusArea, processStatusArea,
        stemsMessageArea, midiStatusArea, midiMappingsTitleArea, vstLocationsTitleArea, vstScannedTitleArea,
        vstProgressBarArea, vstFoundCountArea, vstStatusArea, shortcutFunctionHeaderArea, shortcutKeyHeaderArea,
        diagnosticsTextArea;

    juce::String audioStatusLine{"NO ACTIVE AUDIO DEVICE"};
    juce::String driverStatusLine{"DRIVER IN -- / OUT --"};
    juce::String processStatusLine{"PROCESS -- / PLUGIN COMP --"};
    juce::String stemsStatusText{stemsKeyPrompt};
    juce::String midiStatusText{"MIDI INPUT OFF"};
    juce::String diagnosticsText{"Support bundles include logs, session markers, audio/MIDI state, VST scan "
                                 "details, UndoRedo history, and optional MCP history."};

    int selectedMidiMappingPresetIndex = 0;
    int themePresetIndex = 0;
    bool projectControlsEnabled = true;
    bool stemsStatusIsError = false;

    std::unique_ptr<SettingsColourEditorPanel> colourEditor;
    std::unique_ptr<SettingsModalPanel> colourResetConfirmation;
    ProjectDeleteConfirmOverlay projectDeleteConfirmation;
    std::unique_ptr<SettingsPhoneImportPanel> phoneImportPanel;
    std::unique_ptr<SettingsShortcutEditorPanel> shortcutEditor;
    std::unique_ptr<SettingsRenderPanel> renderModal;
    std::unique_ptr<SettingsModalPanel> renderProgress;

    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE (SettingsModal)
};

} // namespace qo::desktop
