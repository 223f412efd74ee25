#include "desktop/settings/SettingsModal.h"

#include "desktop/settings/ColorEditorOverlay.h"
#include "desktop/settings/ConfirmOverlay.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsProjectPage.h"
#include "desktop/settings/SettingsText.h"
#include "desktop/settings/ShortcutEditOverlay.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::desktop
{

// The frame of the settings modal: construction, the page table and switching, opening and
// closing, the backdrop and keys, the frame's layout and painting. Each page's own logic is in
// its page file. Message thread only.

namespace
{
    constexpr std::array<int, SettingsModal::pageCount> pageIdsByTab{1, 2, 3, 4, 5, 6, 7, 8};

    std::vector<juce::String> pageLabels()
    {
        return {"PROJECT", "AUDIO", "STEMS", "MIDI", "UI", "VST", "SHORTCUTS", "DIAG"};
    }

    void call (const std::function<void()>& callback)
    {
        if (callback != nullptr)
            callback();
    }

    template <typename Panel> std::unique_ptr<Panel> hiddenStandIn()
    {
        auto panel = std::make_unique<Panel>();
        panel->setVisible (false);
        return panel;
    }
} // namespace

SettingsModal::SettingsModal (ui::ThemeSettings& themeToUse, juce::ApplicationProperties& propertiesToUse,
                              audio::SafeAudioDeviceCoordinator& coordinatorToUse,
                              std::function<void()> themeChangedAction, std::function<void()> closeAction)
    : openWebPage ([] (const juce::URL& url) { url.launchInDefaultBrowser(); })
    , theme (themeToUse)
    , properties (propertiesToUse)
    , onThemeChanged (std::move (themeChangedAction))
    , coordinator (coordinatorToUse)
    , pageSelector (themeToUse, pageLabels())
    , uiContent (themeToUse, {})
    , projectListContent (themeToUse, "NO RECENT PROJECTS")
    , shortcutListContent (themeToUse, shortcutTexts)
    , midiMappingListContent (themeToUse, "NO MIDI MAPPINGS")
    , vstScanPathListContent (themeToUse, "DEFAULT PLUGIN LOCATIONS ONLY")
    , vstScannedPluginListContent (themeToUse, "NO SCANNED PLUGINS")
    , scrollBarLook (themeToUse)
    , closeButton (themeToUse)
    , newButton (themeToUse, "NEW")
    , loadButton (themeToUse, "LOAD")
    , saveButton (themeToUse, "SAVE")
    , saveAsButton (themeToUse, "SAVE AS")
    , exportButton (themeToUse, "EXPORT")
    , renderButton (themeToUse, "RENDER")
    , importFromAppButton (themeToUse, "IMPORT FROM APP")
    , sortButton (themeToUse, "SORT")
    , resetColoursButton (themeToUse, "RESET MODERN COLORS")
    , scanButton (themeToUse, "SCAN")
    , formatDropdown (themeToUse, "FORMAT")
    , addLocationButton (themeToUse, "ADD LOCATION")
    , inputDeviceDropdown (themeToUse, "INPUT DEVICE")
    , outputDeviceDropdown (themeToUse, "OUTPUT DEVICE")
    , inputChannelsDropdown (themeToUse, "INPUT CHANNELS")
    , outputChannelsDropdown (themeToUse, "OUTPUT CHANNELS")
    , sampleRateDropdown (themeToUse, "SAMPLE RATE")
    , bitRateDropdown (themeToUse, "BIT RATE")
    , deviceBlockSizeDropdown (themeToUse, "DEVICE BLOCK SIZE")
    , processBlockSizeDropdown (themeToUse, "PROCESS BLOCK SIZE")
    , providerDropdown (themeToUse, "PROVIDER")
    , keyEditor ("LALAL.AI LICENSE KEY", static_cast<juce::juce_wchar> (0x2022))
    , saveKeyButton (themeToUse, "SAVE KEY")
    , testKeyButton (themeToUse, "TEST KEY")
    , minutesLeftButton (themeToUse, "MINUTES LEFT")
    , createAccountButton (themeToUse, "CREATE ACCOUNT")
    , midiInputDropdown (themeToUse, "MIDI INPUT")
    , midiMappingPresetDropdown (themeToUse, "MIDI MAPPING PRESET")
    , loadPresetButton (themeToUse, "LOAD PRESET")
    , savePresetButton (themeToUse, "SAVE PRESET")
    , removePresetButton (themeToUse, "REMOVE PRESET")
    , audioRefreshButton (themeToUse, "REFRESH")
    , midiRefreshButton (themeToUse, "REFRESH")
    , openLogsButton (themeToUse, "OPEN LOGS")
    , exportSupportBundleButton (themeToUse, "EXPORT SUPPORT BUNDLE")
    , clearOldLogsButton (themeToUse, "CLEAR OLD LOGS")
    , includeProjectPathsRow (themeToUse, "INCLUDE PROJECT PATHS",
                              "Add full current project path to support bundle summary.")
    , includeMcpHistoryRow (themeToUse, "INCLUDE MCP HISTORY", "Add recent MCP tool calls to support bundle.")
    , invertPadsRow (themeToUse, "INVERT PADS", {})
    , lodOnMovementRow (themeToUse, "LOD ON MOVEMENT", {})
    , lodOnAudioClipEditRow (themeToUse, "LOD ON EDIT AUDIO CLIP", {})
    , lodOnPlayRow (themeToUse, "LOD ON PLAY", {})
    , feelHeader (themeToUse, "FEEL & PERFORMANCE")
    , themeHeader (themeToUse, "THEME")
    , colourEditor (std::make_unique<ColorEditorOverlay> (themeToUse, onThemeChanged))
    , colourResetConfirmation (std::make_unique<ConfirmOverlay> (themeToUse,
                                                                 [this]
                                                                 {
                                                                     theme.resetToDefaultPalette();
                                                                     call (onThemeChanged);
                                                                 }))
    , projectDeleteConfirmation (themeToUse,
                                 [this] (juce::File folder)
                                 {
                                     if (onDeleteProject != nullptr)
                                         onDeleteProject (folder);
                                 })
    , phoneImportPanel (hiddenStandIn<SettingsPhoneImportPanel>())
    , shortcutEditor (std::make_unique<ShortcutEditOverlay> (themeToUse))
    , renderModal (hiddenStandIn<SettingsRenderPanelStandIn>())
    , renderProgress (hiddenStandIn<SettingsModalPanel>())
    , onClose (std::move (closeAction))
{
    theme.addListener (this);
    setWantsKeyboardFocus (true);

    buildPageControls();

    for (auto* overlay : overlays())
        addChildComponent (overlay);

    for (auto* viewport : listViewports())
        viewport->getVerticalScrollBar().setLookAndFeel (&scrollBarLook);

    uiViewport.setViewedComponent (&uiContent, false);
    projectListViewport.setViewedComponent (&projectListContent, false);
    shortcutListViewport.setViewedComponent (&shortcutListContent, false);
    midiMappingListViewport.setViewedComponent (&midiMappingListContent, false);
    vstScanPathListViewport.setViewedComponent (&vstScanPathListContent, false);
    vstScannedPluginListViewport.setViewedComponent (&vstScannedPluginListContent, false);

    showMidiInputMenu = [this] (SettingsDropdownButton&) { openMidiInputMenu(); };
    showMidiMappingPresetMenu = [this] (SettingsDropdownButton&) { openMidiMappingPresetMenu(); };
    wirePageControls();

    buildThemePresetButtons();
    syncThemePresetButtons();
    buildColourRows();
    buildShortcutKeyButtons();
    formatDropdown.setValue ("VST");
    showVstScanFormatMenu = [this] (SettingsDropdownButton& dropdown) { openVstScanFormatMenu (dropdown); };
    providerDropdown.setValue ("LALAL.AI");
    providerDropdown.setEnabled (false);
    keyEditor.setMultiLine (false);
    keyEditor.setReturnKeyStartsNewLine (false);
    keyEditor.setScrollbarsShown (false);
    keyEditor.setSelectAllWhenFocused (true);
    keyEditor.setInputRestrictions (512);
    keyEditor.setFont (ui::makeUiFont (13.0f, juce::Font::bold));
    applyKeyEditorColours();

    setActivePage (1);
    setVisible (false);
}

SettingsModal::~SettingsModal()
{
    for (auto* viewport : listViewports())
        viewport->getVerticalScrollBar().setLookAndFeel (nullptr);

    theme.removeListener (this);
}

std::array<juce::Viewport*, 6> SettingsModal::listViewports() noexcept
{
    return {&uiViewport,
            &projectListViewport,
            &shortcutListViewport,
            &midiMappingListViewport,
            &vstScanPathListViewport,
            &vstScannedPluginListViewport};
}

std::array<juce::Component*, 7> SettingsModal::overlays() noexcept
{
    return {colourEditor.get(),     colourResetConfirmation.get(), &projectDeleteConfirmation,
            phoneImportPanel.get(), shortcutEditor.get(),          renderModal.get(),
            renderProgress.get()};
}

void SettingsModal::buildPageControls()
{
    addAndMakeVisible (pageSelector);
    addAndMakeVisible (closeButton);

    const auto any = [] { return true; };
    const auto set = [] (const auto& callback) { return [&callback] { return callback != nullptr; }; };
    const auto menus = [this] { return menuOverlay != nullptr; };
    const auto menuOf = [this] (const std::function<void (SettingsDropdownButton&)>& show)
    { return [this, &show] { return menuOverlay != nullptr && show != nullptr; }; };

    pageControls = {
        {&newButton, 1, set (host.onNewProject)},
        {&loadButton, 1, set (host.onOpenProject)},
        {&saveButton, 1, set (host.onSaveProject)},
        {&saveAsButton, 1, set (host.onSaveProjectAs)},
        {&exportButton, 1, set (onExportProject)},
        {&renderButton, 1, [this] { return renderModal->isAvailable(); }},
        {&importFromAppButton, 1, [this] { return phoneImportPanel->isAvailable(); }},
        {&sortButton, 1, menus},
        {&projectListViewport, 1, any},
        {&inputDeviceDropdown, 2, menus},
        {&outputDeviceDropdown, 2, menus},
        {&inputChannelsDropdown, 2, menus},
        {&outputChannelsDropdown, 2, menus},
        {&sampleRateDropdown, 2, menus},
        {&bitRateDropdown, 2, menus},
        {&deviceBlockSizeDropdown, 2, menus},
        {&processBlockSizeDropdown, 2, menus},
        {&audioRefreshButton, 2, any},
        {&providerDropdown, 3, any},
        {&keyEditor, 3, any},
        {&saveKeyButton, 3, set (host.onSaveStemsKey)},
        {&testKeyButton, 3, set (host.onTestStemsKey)},
        {&minutesLeftButton, 3, set (host.onCheckStemsMinutes)},
        {&createAccountButton, 3, set (openWebPage)},
        {&midiInputDropdown, 4, menuOf (showMidiInputMenu)},
        {&midiMappingPresetDropdown, 4, menuOf (showMidiMappingPresetMenu)},
        {&loadPresetButton, 4, set (host.onLoadMidiMappingPresetFile)},
        {&savePresetButton, 4, set (host.onSaveMidiMappingPreset)},
        {&removePresetButton, 4, set (host.onRemoveMidiMappingPreset)},
        {&midiMappingListViewport, 4, any},
        {&midiRefreshButton, 4, any},
        {&uiViewport, 5, any},
        {&resetColoursButton, 5, [this] { return colourResetConfirmation->isAvailable(); }},
        {&invertPadsRow, 5, set (host.onInvertPadsChanged)},
        {&lodOnMovementRow, 5, set (host.onWaveformLodOnMovementChanged)},
        {&lodOnAudioClipEditRow, 5, set (host.onWaveformLodOnAudioClipEditChanged)},
        {&lodOnPlayRow, 5, set (host.onWaveformLodOnPlayChanged)},
        {&scanButton, 6, set (host.onScanPlugins)},
        {&formatDropdown, 6,
         [this]
         { return menuOverlay != nullptr && showVstScanFormatMenu != nullptr && host.onVstScanFormatModeChanged; }},
        {&addLocationButton, 6, set (host.onAddVstScanPath)},
        {&vstScanPathListViewport, 6, any},
        {&vstScannedPluginListViewport, 6, any},
        {&shortcutListViewport, 7, any},
        {&openLogsButton, 8, set (host.onOpenLogs)},
        {&exportSupportBundleButton, 8, set (host.onExportSupportBundle)},
        {&clearOldLogsButton, 8, set (host.onClearOldLogs)},
        {&includeProjectPathsRow, 8, set (host.onIncludeProjectPathsChanged)},
        {&includeMcpHistoryRow, 8, set (host.onIncludeMcpHistoryChanged)},
    };

    // The four option rows and the two headers live in the UI page's scrolling content.
    for (auto& control : pageControls)
    {
        auto* component = control.component;
        const auto inContent = component == &invertPadsRow || component == &lodOnMovementRow ||
                               component == &lodOnAudioClipEditRow || component == &lodOnPlayRow;
        (inContent ? static_cast<juce::Component&> (uiContent) : *this).addChildComponent (component);
    }

    uiContent.addAndMakeVisible (feelHeader);
    uiContent.addAndMakeVisible (themeHeader);
}

void SettingsModal::wirePageControls()
{
    closeButton.onClick = [this]
    {
        if (! renderProgress->isVisible())
            call (onClose);
    };
    pageSelector.onPageSelected = [this] (int tab) { setActivePage (pageIdForTab (tab)); };

    newButton.onClick = [this] { call (host.onNewProject); };
    loadButton.onClick = [this] { call (host.onOpenProject); };
    saveButton.onClick = [this] { call (host.onSaveProject); };
    saveAsButton.onClick = [this] { call (host.onSaveProjectAs); };
    exportButton.onClick = [this] { call (onExportProject); };
    renderButton.onClick = [this] { openRenderModal(); };
    importFromAppButton.onClick = [this] { openImportFromPhone(); };
    sortButton.onClick = [this] { showSortMenu(); };
    resetColoursButton.onClick = [this] { colourResetConfirmation->openPanel(); };

    scanButton.onClick = [this] { call (host.onScanPlugins); };
    formatDropdown.onClick = [this]
    {
        if (menuOverlay != nullptr && showVstScanFormatMenu != nullptr)
            showVstScanFormatMenu (formatDropdown);
    };
    addLocationButton.onClick = [this] { call (host.onAddVstScanPath); };

    inputDeviceDropdown.onClick = [this] { showAudioDeviceMenu (true); };
    outputDeviceDropdown.onClick = [this] { showAudioDeviceMenu (false); };
    inputChannelsDropdown.onClick = [this] { showAudioChannelMenu (true); };
    outputChannelsDropdown.onClick = [this] { showAudioChannelMenu (false); };
    deviceBlockSizeDropdown.onClick = [this] { showAudioBlockSizeMenu(); };
    processBlockSizeDropdown.onClick = [this] { showAudioProcessBlockSizeMenu(); };
    sampleRateDropdown.onClick = [this] { showAudioImportSampleRateMenu(); };
    bitRateDropdown.onClick = [this] { showAudioImportBitRateMenu(); };
    audioRefreshButton.onClick = [this] { refreshAudioDeviceSection(); };

    const auto withKey = [this] (const std::function<void (juce::String)>& callback)
    {
        if (callback != nullptr)
            callback (keyEditor.getText().trim());
    };
    saveKeyButton.onClick = [this, withKey] { withKey (host.onSaveStemsKey); };
    testKeyButton.onClick = [this, withKey] { withKey (host.onTestStemsKey); };
    minutesLeftButton.onClick = [this, withKey] { withKey (host.onCheckStemsMinutes); };
    createAccountButton.onClick = [this]
    {
        if (openWebPage != nullptr)
            openWebPage (juce::URL (stemServiceAccountAddress));
    };

    midiInputDropdown.onClick = [this]
    {
        if (menuOverlay != nullptr && showMidiInputMenu != nullptr)
            showMidiInputMenu (midiInputDropdown);
    };
    midiMappingPresetDropdown.onClick = [this]
    {
        if (menuOverlay != nullptr && showMidiMappingPresetMenu != nullptr)
            showMidiMappingPresetMenu (midiMappingPresetDropdown);
    };
    loadPresetButton.onClick = [this] { call (host.onLoadMidiMappingPresetFile); };
    savePresetButton.onClick = [this] { call (host.onSaveMidiMappingPreset); };
    removePresetButton.onClick = [this]
    {
        // "NO" (index 0) is no preset and can never be removed.
        if (selectedMidiMappingPresetIndex > 0 && host.onRemoveMidiMappingPreset != nullptr)
            host.onRemoveMidiMappingPreset (midiMappingPresetNameAt (selectedMidiMappingPresetIndex));
    };
    midiRefreshButton.onClick = [this] { refreshAudioDeviceSection(); };

    openLogsButton.onClick = [this] { call (host.onOpenLogs); };
    exportSupportBundleButton.onClick = [this] { call (host.onExportSupportBundle); };
    clearOldLogsButton.onClick = [this] { call (host.onClearOldLogs); };

    const auto forward = [] (std::function<void (bool)>& callback)
    {
        return [&callback] (bool on)
        {
            if (callback != nullptr)
                callback (on);
        };
    };
    includeProjectPathsRow.onToggle = forward (host.onIncludeProjectPathsChanged);
    includeMcpHistoryRow.onToggle = forward (host.onIncludeMcpHistoryChanged);
    invertPadsRow.onToggle = forward (host.onInvertPadsChanged);
    lodOnMovementRow.onToggle = forward (host.onWaveformLodOnMovementChanged);
    lodOnAudioClipEditRow.onToggle = forward (host.onWaveformLodOnAudioClipEditChanged);
    lodOnPlayRow.onToggle = forward (host.onWaveformLodOnPlayChanged);

    audioRefreshButton.setActive (true);
    midiRefreshButton.setActive (true);

    for (auto& control : pageControls)
    {
        if (auto* underline = dynamic_cast<SettingsUnderlineButton*> (control.component))
            underline->setTracking (1.0f);
        else if (auto* dropdown = dynamic_cast<SettingsDropdownButton*> (control.component))
            dropdown->setTracking (1.0f);
    }
}

//==============================================================================
int SettingsModal::pageIdForTab (int tabIndex) noexcept
{
    return pageIdsByTab[static_cast<size_t> (std::clamp (tabIndex, 0, pageCount - 1))];
}

int SettingsModal::tabForPageId (int pageId) noexcept
{
    const auto found = std::find (pageIdsByTab.begin(), pageIdsByTab.end(), pageId);
    return found != pageIdsByTab.end() ? static_cast<int> (found - pageIdsByTab.begin()) : 0;
}

void SettingsModal::dismissOpenMenu()
{
    if (menuOverlay != nullptr && menuOverlay->isShowingMenu())
        menuOverlay->dismiss();
}

std::function<void()> SettingsModal::makeMenuDismissCallback (SettingsDropdownButton* dropdown)
{
    auto clearMark =
        dropdown != nullptr ? SettingsDropdownButton::makeMenuDismissCallback (*dropdown) : std::function<void()>();
    return [safe = juce::Component::SafePointer<SettingsModal> (this), clearMark = std::move (clearMark)]
    {
        if (clearMark != nullptr)
            clearMark();

        if (safe != nullptr && safe->isShowing())
            safe->grabKeyboardFocus();
    };
}

void SettingsModal::setActivePage (int pageId)
{
    dismissOpenMenu();
    shortcutEditor->closePanel();
    renderModal->closePanel();
    activePage = pageId;

    if (! pageSelector.getLabels().empty())
    {
        pageSelector.selectedIndex =
            std::clamp (tabForPageId (pageId), 0, static_cast<int> (pageSelector.getLabels().size()) - 1);
        pageSelector.updateButtonStates();
    }

    showControlsOfActivePage();

    if (activePage == 2 || activePage == 4)
        refreshAudioDeviceStatus();

    resized();
    repaint();
}

void SettingsModal::showControlsOfActivePage()
{
    for (auto& control : pageControls)
        control.component->setVisible (control.page == activePage && control.hasTarget());

    const auto keysEditable = shortcutEditor->isAvailable();

    for (auto& button : shortcutKeyButtons)
        button->setVisible (activePage == 7 && keysEditable);

    shortcutListContent.showKeyTexts = ! keysEditable;
}

void SettingsModal::open()
{
    setActivePage (1);
    scrollAreasToTop();
    setVisible (true);
    toFront (false);

    if (isShowing())
        grabKeyboardFocus();
}

void SettingsModal::scrollAreasToTop()
{
    for (auto* viewport : {&uiViewport, &projectListViewport, &shortcutListViewport})
        viewport->setViewPosition (0, 0);
}

void SettingsModal::closeMenusAndSubPanels()
{
    dismissOpenMenu();
    colourEditor->closePanel();
    colourResetConfirmation->closePanel();
    projectDeleteConfirmation.setVisible (false);
    phoneImportPanel->closePanel();
    shortcutEditor->closePanel();
    renderModal->closePanel();
    renderProgress->closePanel();
}

void SettingsModal::close()
{
    closeMenusAndSubPanels();
    setVisible (false);
}

void SettingsModal::refreshAudioDeviceSection()
{
    dismissOpenMenu();
    coordinator.getStore().clearProbeCache();
    refreshAudioDeviceStatus();
    resized();
    repaint();
}

//==============================================================================
bool SettingsModal::isBackdropBlocked() const
{
    return colourEditor->isVisible() || colourResetConfirmation->isVisible() || projectDeleteConfirmation.isVisible() ||
           renderModal->isVisible() || renderProgress->isVisible();
}

void SettingsModal::mouseUp (const juce::MouseEvent& event)
{
    if (computeSettingsModalFrameLayout (getLocalBounds()).panel.contains (event.getPosition()) || isBackdropBlocked())
        return;

    call (onClose);
}

bool SettingsModal::keyPressed (const juce::KeyPress& key)
{
    // While a render runs nothing reaches anything else through the modal.
    if (renderProgress->isVisible())
        return true;

    if (key == juce::KeyPress::escapeKey)
    {
        call (onClose);
        return true;
    }

    return false;
}

void SettingsModal::resized()
{
    const auto frame = computeSettingsModalFrameLayout (getLocalBounds());
    closeButton.setBounds (frame.closeButton);
    titleArea = frame.title;
    pageSelector.setBounds (frame.pageSelector);
    layOutActivePage (frame.page);

    for (auto* overlay : overlays())
        overlay->setBounds (frame.panel);
}

void SettingsModal::layOutActivePage (juce::Rectangle<int> pageArea)
{
    switch (activePage)
    {
    case 1:
        layOutProjectPage (pageArea);
        break;
    case 2:
        layOutAudioPage (pageArea);
        break;
    case 3:
        layOutStemsPage (pageArea);
        break;
    case 4:
        layOutMidiPage (pageArea);
        break;
    case 5:
        layOutUiPage (pageArea);
        break;
    case 6:
        layOutVstPage (pageArea);
        break;
    case 7:
        layOutShortcutsPage (pageArea);
        break;
    case 8:
        layOutDiagPage (pageArea);
        break;
    default:
        break;
    }
}

void SettingsModal::sizeListContent (juce::Viewport& viewport, int rowsHeight)
{
    if (auto* content = viewport.getViewedComponent())
        content->setSize (std::max (360, viewport.getMaximumVisibleWidth()),
                          std::max (viewport.getHeight(), rowsHeight));
}

//==============================================================================
void SettingsModal::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    g.fillAll (theme.getColour (Role::appBackground).withMultipliedAlpha (0.82f));

    const auto frame = computeSettingsModalFrameLayout (getLocalBounds());
    const auto panel = frame.panel.toFloat();
    g.setColour (theme.getColour (Role::modalBackground));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (theme.getColour (Role::modalBorder));
    g.drawRoundedRectangle (panel, 8.0f, 1.0f);

    const auto title =
        titleArea.isEmpty() ? frame.inner.withHeight (std::min (frame.inner.getHeight(), 40)) : titleArea;
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (title);
        g.setColour (theme.getColour (Role::primaryText));
        g.setFont (ui::makeUiFont (18.0f, juce::Font::bold).withHorizontalScale (1.06f));
        ui::drawTextLine (g, "SETTINGS", title, juce::Justification::centredLeft, false);
    }

    paintActivePage (g);
}

void SettingsModal::paintActivePage (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto statusFont = ui::makeUiFont (10.5f);
    const auto secondary = theme.getColour (Role::secondaryText);
    const auto statusColour = [this, secondary] (const juce::String& text)
    { return text.startsWithIgnoreCase ("ERROR") ? theme.getColour (Role::accent) : secondary; };
    const auto title = [this, &g] (const juce::String& text, juce::Rectangle<int> area, int alignment = 0)
    { drawSettingsSectionTitle (g, theme, text, area, alignment); };
    const auto status = [&g, &statusFont] (const juce::String& text, juce::Rectangle<int> area, juce::Colour colour)
    {
        g.setColour (colour);
        drawSettingsTextLeft (g, text, area, statusFont);
    };

    switch (activePage)
    {
    case 1:
        title ("RECENT PROJECTS", pageTitleArea);
        g.setColour (secondary);
        ui::drawSpacedTextRight (g, settingsProjectSortLabel (projectSortOrder), sortLabelArea, statusFont, 1.0f);
        break;
    case 2:
        title ("AUDIO", pageTitleArea);
        status (audioStatusLine, audioStatusArea, statusColour (audioStatusLine));
        status (driverStatusLine, driverStatusArea, secondary.withMultipliedAlpha (0.82f));
        status (processStatusLine, processStatusArea, secondary.withMultipliedAlpha (0.82f));
        break;
    case 3:
        title ("AI STEMS", pageTitleArea);
        status (stemsStatusText, stemsMessageArea, stemsStatusIsError ? theme.getColour (Role::accent) : secondary);
        break;
    case 4:
        title ("MIDI", pageTitleArea);
        status (midiStatusText, midiStatusArea, statusColour (midiStatusText));

        if (midiMappingListViewport.isVisible())
            title ("MIDI MAPPINGS", midiMappingsTitleArea);

        break;
    case 6:
        title ("VST PLUGINS", pageTitleArea);
        paintVstScanStatus (g);
        title ("SCAN LOCATIONS", vstLocationsTitleArea);
        title ("SCANNED PLUGINS", vstScannedTitleArea);
        break;
    case 7:
        title ("SHORTCUTS", pageTitleArea);
        title ("FUNCTION", shortcutFunctionHeaderArea);
        title ("SHORTCUT", shortcutKeyHeaderArea, 1);
        break;
    case 8:
    {
        title ("DIAGNOSTICS", pageTitleArea);
        // Its folders are one line each: a line break is never drawn inside a line.
        const auto lines = juce::StringArray::fromLines (diagnosticsText);
        auto area = diagnosticsTextArea;
        const auto lineHeight = lines.isEmpty() ? 0 : area.getHeight() / lines.size();

        for (const auto& line : lines)
            status (line, area.removeFromTop (lineHeight), secondary);

        break;
    }
    default:
        break;
    }
}

void SettingsModal::themeChanged()
{
    syncThemePresetButtons();
    applyKeyEditorColours();
    repaint();

    for (auto* viewport : listViewports())
        if (auto* content = viewport->getViewedComponent())
            content->repaint();
}

//==============================================================================
template <typename Panel> void SettingsModal::installPanel (std::unique_ptr<Panel>& slot, std::unique_ptr<Panel> panel)
{
    if (panel == nullptr)
        return;

    // The new panel takes the old one's place among the overlays, so their order holds.
    const auto index = getIndexOfChildComponent (slot.get());
    removeChildComponent (slot.get());
    slot = std::move (panel);
    slot->setVisible (false);
    addChildComponent (slot.get(), index);
    resized();
    showControlsOfActivePage();
}

void SettingsModal::setColourEditor (std::unique_ptr<SettingsColourEditorPanel> panel)
{
    installPanel (colourEditor, std::move (panel));
}

void SettingsModal::setColourResetConfirmation (std::unique_ptr<SettingsModalPanel> panel)
{
    installPanel (colourResetConfirmation, std::move (panel));
}

void SettingsModal::setRenderProgressOverlay (std::unique_ptr<SettingsModalPanel> panel)
{
    installPanel (renderProgress, std::move (panel));
}

void SettingsModal::setImportFromPhonePanel (std::unique_ptr<SettingsPhoneImportPanel> panel)
{
    installPanel (phoneImportPanel, std::move (panel));

    // The package the phone sent opens through the project flows, as a listed project would.
    phoneImportPanel->onProjectImported = [this] (juce::File package)
    {
        if (onOpenPhoneProject != nullptr)
            onOpenPhoneProject (package);
    };
}

void SettingsModal::setShortcutEditor (std::unique_ptr<SettingsShortcutEditorPanel> panel)
{
    installPanel (shortcutEditor, std::move (panel));
}

void SettingsModal::setRenderModal (std::unique_ptr<SettingsRenderPanel> panel)
{
    installPanel (renderModal, std::move (panel));
}

//==============================================================================
DesktopSettingViewsLink SettingsModal::makeSettingViewsLink()
{
    const juce::Component::SafePointer<SettingsModal> safe (this);
    DesktopSettingViewsLink link;
    link.isSettingsModalShowing = [safe] { return safe != nullptr && safe->isShowing(); };
    link.refreshAudioDeviceSection = [safe]
    {
        if (safe != nullptr)
            safe->refreshAudioDeviceSection();
    };
    link.showAudioImportOptions = [safe] (const project::AudioAssetImportOptions& options)
    {
        if (safe != nullptr)
            safe->setAudioImportOptions (options);
    };
    link.showInvertPads = [safe] (bool inverted)
    {
        if (safe != nullptr)
            safe->setInvertPads (inverted);
    };
    link.showWaveformLodSwitches = [safe] (const TimelineWaveformLodSwitches& switches)
    {
        if (safe != nullptr)
            safe->setWaveformLodSwitches (switches);
    };
    link.showPalettePreset = [safe] (std::optional<ui::ThemePalettePreset> preset)
    {
        if (safe == nullptr)
            return;

        // A palette of the user's own keeps the last mark.
        if (preset.has_value())
            safe->themePresetIndex = static_cast<int> (*preset);

        safe->showThemePresetSelection (themePresetButtonSelection (safe->themePresetIndex));
    };
    link.showStemServiceKey = [safe] (const juce::String& key)
    {
        if (safe != nullptr)
            safe->showStemServiceKey (key);
    };
    return link;
}

} // namespace qo::desktop
