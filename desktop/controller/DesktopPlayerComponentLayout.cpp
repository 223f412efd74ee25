#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopHeader.h"
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "desktop/chrome/DesktopTempoSignatureChanges.h"
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "desktop/controller/DragPointerOverWindows.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/keyboard/DesktopKeyboardWindowFlow.h"
#include "desktop/keyboard/DesktopShortcuts.h"
#include "desktop/mcp/DesktopMcpServerSwitch.h"
#include "desktop/metronome/DesktopMetronomeWindowFlow.h"
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/sequencer/DesktopMidiClipEditorFlow.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/stems/StemSeparations.h"
#include "desktop/stems/StemServiceKeyFlow.h"
#include "desktop/timeline/DesktopTimelineCommands.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "desktop/workspace/PadAutomationParameters.h"
#include "project/ProjectFolders.h"
#include "ui/layout/UiLayout.h"
#include "ui/pads/BrowserAudioFileDrag.h"

namespace qo::desktop
{

// The controller's layout and chrome: its children placed from one layout computation, the
// header, the mode bar, the overlays it shows, the floating windows, the shortcuts and the
// settings modal's construction.

//==============================================================================
// The controller paints only its background and places every child from one layout
// computation; modals and overlays cover the whole controller.

void DesktopPlayerComponent::Impl::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::appBackground));
}

void DesktopPlayerComponent::Impl::resized()
{
    const auto layout = computeDesktopPlayerLayout (
        getLocalBounds(), splitRatio, workspaceWindow->isLowerWorkspaceHidden(), midiMonitor->isMidiMonitorShown());
    const auto& window = layout.window;

    if (header != nullptr)
        header->setBounds (window.headerArea);

    if (timelineWorkspace != nullptr)
        timelineWorkspace->setBounds (window.upperPaneArea);

    placeTimelineWorkspace (window);

    if (splitter != nullptr)
    {
        splitter->setBounds (window.splitterArea);
        splitter->setVisible (layout.splitterVisible);
    }

    if (modeBar != nullptr)
    {
        placeModeBar (window);
        modeBar->setBounds (window.footerArea);
    }

    if (midiFooterMonitor != nullptr)
    {
        midiFooterMonitor->setBounds (window.midiMonitorArea);
        midiFooterMonitor->setVisible (layout.midiMonitorVisible);
    }

    lowerWorkspaceHost.setBounds (window.lowerPaneArea);
    lowerWorkspaceHost.setPlaceholderBounds (layout.hostContentArea);
    // An open MIDI clip editor takes the lower pane in the host's place.
    const auto editorShown = midiClipEditor != nullptr &&
                             midiClipEditor->placeMidiClipEditor (window.lowerPaneArea, layout.lowerPaneVisible);
    lowerWorkspaceHost.setVisible (layout.lowerPaneVisible && ! editorShown);
    lowerWorkspaceHost.repaint();

    if (transportFooter != nullptr)
        transportFooter->setBounds (window.transportArea);

    for (auto* overlay : std::initializer_list<juce::Component*>{
             &undoHistoryModal, &projectDecisionOverlay, &projectNameOverlay, &mcpModal, &insertEffectChooser,
             &instrumentPluginChooser, &problemOverlay, &padContextModal, &dropdownOverlay})
        overlay->setBounds (getLocalBounds());

    if (diagnosticsFlows != nullptr)
        diagnosticsFlows->playerResized();

    if (stemSeparations != nullptr)
        stemSeparations->getOverlay().setBounds (getLocalBounds());

    if (settingsModalFlow != nullptr)
        settingsModalFlow->placeIn (getLocalBounds());

    floatingWindows->keepInside();

    if (keyboardWindow != nullptr)
        keyboardWindow->keepInside();

    if (metronomeWindow != nullptr)
        metronomeWindow->keepInside();
}

void DesktopPlayerComponent::Impl::handleSplitterDrag (int y)
{
    if (workspaceWindow->isLowerWorkspaceHidden())
        return;

    splitRatio = splitRatioForSplitterDrag (getLocalBounds(), y);
    resized();
}

//==============================================================================
// The controller's header: TEMPO and SIG through the tempo and signature operations, the
// project's name in the title, the phone opening the import from the phone app over the
// settings modal, the gear opening the settings modal and the tool server's panel.

void DesktopPlayerComponent::Impl::createHeader()
{
    tempoSignatureChanges =
        std::make_unique<DesktopTempoSignatureChanges> (session, engine, editTransactions, undoHistory);
    tempoSignatureChanges->showStretchFailure = [this] (const juce::String& message)
    { showAudioImportFailed (message); };
    tempoSignatureChanges->repaintTimeline = [this]
    {
        if (timelineWorkspace != nullptr)
            timelineWorkspace->repaint();
    };
    editTransactions.onProjectEditCancelled = [this]
    {
        if (tempoSignatureChanges != nullptr)
            tempoSignatureChanges->projectEditCancelled();
    };

    auto& changes = *tempoSignatureChanges;
    DesktopHeader::ValueCallbacks tempo{[&changes] { return changes.tempoText(); },
                                        [&changes] (int delta) { changes.stepTempo (delta); },
                                        [&changes] (int direction) { return changes.canStepTempo (direction); },
                                        [&changes] (juce::String text) { changes.commitTempoText (text); },
                                        [&changes] { changes.beginTempoChange(); },
                                        [&changes] { changes.finishTempoChange(); }};
    DesktopHeader::ValueCallbacks signature{[&changes] { return changes.signatureText(); },
                                            [&changes] (int delta) { changes.stepSignature (delta); },
                                            [] (int) { return true; },
                                            [&changes] (juce::String text) { changes.commitSignatureText (text); },
                                            [&changes] { changes.beginSignatureChange(); },
                                            [&changes] { changes.finishSignatureChange(); }};

    auto bar = std::make_unique<DesktopHeader> (
        theme, std::move (tempo), std::move (signature), [this] { settingsModalFlow->openImportFromPhone(); },
        [this] { mcpServerSwitch->showMcpModal(); }, [this] { settingsModalFlow->openPreferences(); });
    setChromeComponent (ChromeSlot::header, std::move (bar));
    updateProjectTitle();
}

DesktopHeader* DesktopPlayerComponent::Impl::findHeader() const
{
    return dynamic_cast<DesktopHeader*> (header.get());
}

//==============================================================================
// The controller's mode bar: page buttons show the installed pages, HISTORY opens the undo
// history, MIDI shows and hides the footer's MIDI monitor, the toggle hides and shows the lower
// workspace (its menu detaches and attaches it), KEYBOARD and METRONOME show and hide the
// computer keyboard and metronome windows.

void DesktopPlayerComponent::Impl::createModeBar()
{
    auto bar = std::make_unique<DesktopWorkspaceModeBar> (
        theme, [this] (Page page) { handleModeBarPageChoice (page); },
        [this] { workspaceWindow->toggleWorkspaceVisibility(); },
        [this] (bool on)
        {
            if (keyboardWindow != nullptr)
                keyboardWindow->show (on);
        },
        [this] (bool on)
        {
            if (metronomeWindow != nullptr)
                metronomeWindow->show (on);
        },
        [this] { undoSteps->showUndoHistory(); }, [this] (bool on) { midiMonitor->handleMidiToggle (on); });
    bar->setMenuOverlay (&dropdownOverlay);
    bar->setPageAvailability ([this] (Page page) { return canShowWorkspacePage (page); });
    bar->setActivePage (currentLowerPage(), false);
    auto& view = *bar;
    setChromeComponent (ChromeSlot::modeBar, std::move (bar));

    // The bar spans the whole bottom row: the transport footer and the MIDI monitor lie on it.
    view.toBack();
}

DesktopWorkspaceModeBar* DesktopPlayerComponent::Impl::findModeBar() const
{
    return dynamic_cast<DesktopWorkspaceModeBar*> (modeBar.get());
}

void DesktopPlayerComponent::Impl::placeModeBar (const ui::MainWindowLayout& window)
{
    auto* modeBarView = findModeBar();

    if (modeBarView == nullptr)
        return;

    const auto origin = window.footerArea.getPosition();
    WorkspaceModeBarLayout supplied;

    for (size_t i = 0; i < supplied.utilityButtons.size(); ++i)
        supplied.utilityButtons[i] = window.footerUtilityButtonAreas[i] - origin;

    for (size_t i = 0; i < supplied.pageButtons.size(); ++i)
        supplied.pageButtons[i] = window.footerButtonAreas[i] - origin;

    supplied.toggleButton = window.footerSquareButtonArea - origin;
    modeBarView->setSuppliedLayout (supplied);
}

//==============================================================================
// Small controller operations that show things: the problem overlay, the floating windows'
// places, the header's title, the render setup, pad stem status, the automatable pad
// parameters and the files dragged out of the program.

void DesktopPlayerComponent::Impl::showProblemOverlay (const juce::String& title, const juce::String& heading,
                                                       const juce::String& message)
{
    problemOverlay.setBounds (getLocalBounds());
    problemOverlay.showProblem (title, heading, message);
}

void DesktopPlayerComponent::Impl::showAudioImportFailed (const juce::String& message)
{
    showProblemOverlay (DesktopProjectFlows::problemTitle, "Audio import failed",
                        message.isNotEmpty() ? message : juce::String ("Selected file could not be imported."));
}

void DesktopPlayerComponent::Impl::updateProjectTitle()
{
    if (auto* headerView = findHeader())
        headerView->setProjectText (headerProjectText (juce::String::fromUTF8 (session.getProjectName().c_str()),
                                                       session.hasProjectLocation(), session.hasUnsavedChanges()));
}

//==============================================================================
DesktopRenderSetup DesktopPlayerComponent::Impl::buildRenderSetup() const
{
    return qo::desktop::buildRenderSetup (session.getProject(), engine.getArrangement(), engine.isSongLoopEnabled(),
                                          project::projectLibraryDirectory());
}

bool DesktopPlayerComponent::Impl::shouldDropFilesWhenDraggedExternally (
    const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files, bool& canMoveFiles)
{
    // Asked once per drag, after a while over no drop target: still over our window, the drag
    // stays inside and can be dropped there.
    if (dragPointerIsOverOwnWindow (juce::Desktop::getMousePosition()))
        return false;

    if (const auto file = ui::browserAudioFileFromDragDescription (details.description); file && file->existsAsFile())
    {
        files.add (file->getFullPathName());
        canMoveFiles = false;
        return true;
    }

    // Song audio clips, song bounces and pads leave the window as rendered WAV files.
    const auto drag = dragExports->prepare (details.description);

    if (! drag.succeeded)
        return false;

    files.addArray (drag.files);
    canMoveFiles = false;
    return true;
}

//==============================================================================
// The computer keyboard and metronome windows built for the life of the player, and the
// keyboard shortcuts over the timeline commands. Message thread only.

void DesktopPlayerComponent::Impl::createFloatingWindows()
{
    const auto modeBarInUse = [this] { return findModeBar(); };
    keyboardWindow = std::make_unique<DesktopKeyboardWindowFlow> (DesktopKeyboardWindowFlow::Context{
        theme, *this, modeBarInUse,
        [this] { return workspaceWindow->lowerWorkspaceHostInUse().findPadsPageOnScreen(); },
        [this] { return midiInputRouting->armedTrackUsesInternalKeyboard(); },
        [this] (int note, unsigned int keyIndex, bool isDown, std::optional<double> played)
        { midiInputRouting->handleComputerKeyboardNote (note, keyIndex, isDown, played); },
        services.keyboardKeyState});
    toggleKeyboardWindow = [this] { keyboardWindow->setShown (! keyboardWindow->isShown()); };

    metronomeWindow = std::make_unique<DesktopMetronomeWindowFlow> (
        DesktopMetronomeWindowFlow::Context{theme, *this, *settingChanges, dropdownOverlay, modeBarInUse});
    toggleMetronomeWindow = [this] { metronomeWindow->setShown (! metronomeWindow->isShown()); };
}

//==============================================================================
void DesktopPlayerComponent::Impl::installShortcuts()
{
    timelineCommands = std::make_unique<DesktopTimelineCommands> (DesktopTimelineCommands::Context{
        session, engine, [this] { return findTimelineCommands(); },
        [this] (const juce::String& name) { editTransactions.beginProjectEdit (name); },
        [this] (const juce::String& name) { editTransactions.commitProjectEdit (name); },
        [this] { editTransactions.cancelProjectEdit(); }, [this] { notifyCommandStateChanged(); }});

    DesktopShortcuts::Context context{applicationProperties,
                                      *timelineCommands,
                                      [this] { return findTimelineCommands(); },
                                      [this] { return keyboardWindow->getVisibleWindow(); },
                                      [this] { notifyCommandStateChanged(); },
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {}};
    context.saveProject = [this] { projectFlows->beginSaveProject ({}); };
    context.saveProjectAs = [this] { projectFlows->beginSaveProjectAs ({}); };
    context.undo = [this] { return undoSteps->undo(); };
    context.redo = [this] { return undoSteps->redo(); };
    context.openSettings = [this]
    {
        if (openSettingsModal == nullptr)
            return false;

        openSettingsModal();
        return true;
    };
    context.openRender = [this]
    {
        if (openRenderSettings == nullptr || ! canRunProjectCommands())
            return false;

        openRenderSettings();
        return true;
    };
    context.toggleWorkspace = [this] { workspaceWindow->toggleWorkspaceVisibility(); };
    context.toggleTransportLoop = [this] { getTransportFooter().toggleLoop(); };
    context.showWorkspacePage = [this] (Page page) { return showWorkspacePage (page); };
    shortcuts = std::make_unique<DesktopShortcuts> (std::move (context));
    handleShortcutKey = [this] (const juce::KeyPress& key) { return shortcuts->dispatchShortcutKey (key); };
}

DesktopTimelineCommandTarget* DesktopPlayerComponent::Impl::findTimelineCommands() const
{
    return dynamic_cast<DesktopTimelineCommandTarget*> (timelineWorkspace.get());
}

//==============================================================================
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
