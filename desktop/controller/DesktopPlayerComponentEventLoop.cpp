#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/sequencer/DesktopMidiClipEditorFlow.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"
#include "desktop/undo/DesktopUndoSteps.h"

namespace qo::desktop
{

// The controller's event loop (theme, session and device notifications, keys, the timer), the
// transport, the undo history and the project flows' reach into the rest of the controller.

//==============================================================================
// The controller's reactions to the world: the session's announcements, the 30 Hz timer,
// keys, MIDI input (the one callback off the message thread), device changes and the theme.

void DesktopPlayerComponent::Impl::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId pad)
{
    engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad);
    requestAudioEngineSync();
    undoSteps->recordPadTrackUndo (pad);
}

void DesktopPlayerComponent::Impl::playbackTargetChanged (runtime::ProjectSession&)
{
    transportRecording->applyPlaybackTargetToEngine (true);
    diagnosticsFlows->publishDiagnosticsSnapshot();
}

void DesktopPlayerComponent::Impl::transportStateChanged (runtime::ProjectSession& changed)
{
    transportRecording->updateMetronomeForTransport();

    if (changed.getTransportState() != runtime::ProjectSession::TransportState::recording)
        transportRecording->finishMidiRecording();

    if (timelineRecording != nullptr)
        timelineRecording->syncTimelineInputRecording();

    diagnosticsFlows->publishDiagnosticsSnapshot();
}

void DesktopPlayerComponent::Impl::projectChanged (runtime::ProjectSession&)
{
    engineSync.invalidateAutomationPresence();
    rebuildAudioAssetRoots();

    // A project replaced from outside (not by an open edit, not by an undo or redo) starts a
    // history of its own.
    if (! editTransactions.isProjectEditOpen() && ! undoHistory.isPerformingUndoRedo())
    {
        editTransactions.dropAll();
        undoHistory.clearHistory();
    }

    refreshWorkspaces();
    undoSteps->rebuildPadBaselines();
    undoSteps->resetSequencerUndoBaseline();
    engineSync.rebuildAllPadPlaybackSources();
    // Armed tracks of the new project need their device inputs (or none any more).
    audioDevices->updateTimelineHardwareInputs();
    syncAudioEngineNow (true, true);
    publishTimelineAudioClipsToAuditionEngine();
    // An undo, a redo or a load changes the mappings the settings rows show.
    if (midiMapping != nullptr)
        midiMapping->refreshMidiMappingRows();

    lowerWorkspaceHost.repaint();
}

void DesktopPlayerComponent::Impl::sequencerStateChanged (runtime::ProjectSession&)
{
    // Pages edit patterns and sequences without a bracket; the change becomes a named step here.
    undoSteps->captureSequencerChange();
    publishTimelineAudioClipsToAuditionEngine();
    lowerWorkspaceHost.repaint();
}

void DesktopPlayerComponent::Impl::mixerChanged (runtime::ProjectSession&)
{
    syncAudioEngineNow (true, ! insertChangeInProgress);
    lowerWorkspaceHost.repaint();
}

void DesktopPlayerComponent::Impl::mixStateChanged (runtime::ProjectSession&)
{
    // Mix edits record their own steps; the pad baselines only follow them.
    undoSteps->rebuildPadBaselines();
    refreshWorkspaces();
    requestAudioEngineSync();
}

void DesktopPlayerComponent::Impl::insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget,
                                                           const std::string&, int)
{
    undoSteps->rebuildPadBaselines();
    refreshWorkspaces();
    requestAudioEngineSync();
}

void DesktopPlayerComponent::Impl::insertChainChanged (runtime::ProjectSession& changed)
{
    projectChanged (changed);
}

void DesktopPlayerComponent::Impl::projectOperationStateChanged (runtime::ProjectSession&)
{
    if (settingsModalFlow != nullptr)
        settingsModalFlow->enableProjectControls();

    notifyCommandStateChanged();
    diagnosticsFlows->publishDiagnosticsSnapshot();
}

double DesktopPlayerComponent::Impl::nowMilliseconds() const
{
    return services.nowMilliseconds != nullptr ? services.nowMilliseconds() : juce::Time::getMillisecondCounterHiRes();
}

//==============================================================================
void DesktopPlayerComponent::Impl::timerCallback()
{
    // A tick that holds the message thread (clicks and repaints wait behind it) is logged with
    // the part that took the time.
    timerTicks.begin();
    engineSync.followPlayhead();
    timerTicks.partDone ("playhead");

    if (liveMidiBounce != nullptr)
        liveMidiBounce->update();

    timerTicks.partDone ("live-bounce");
    updateProjectTitle();
    timerTicks.partDone ("title");
    transportRecording->extendRecordingMidiClips();
    timerTicks.partDone ("midi-recording");
    dragExports->purgeWhenDue();
    timerTicks.partDone ("drag-exports");

    // A burst of MIDI control values is one undo step, recorded once the values pause.
    if (midiMapping != nullptr)
        midiMapping->getMidiMappedControl().commitWhenIdle();

    timerTicks.partDone ("midi-mapping");
    audioDevices->checkWatchdogWhenDue();
    timerTicks.partDone ("device-watchdog");
    timerTicks.end();
}

bool DesktopPlayerComponent::Impl::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // A bouncing key or a quick double press toggles the keyboard window once.
        const auto now = nowMilliseconds();

        if (lastTabToggleMs > 0.0 && now - lastTabToggleMs < tabDebounceMilliseconds)
            return true;

        lastTabToggleMs = now;

        if (toggleKeyboardWindow != nullptr)
            toggleKeyboardWindow();

        return true;
    }

    if (handleShortcutKey != nullptr && handleShortcutKey (key))
        return true;

    if (key.getKeyCode() == juce::KeyPress::spaceKey && runPlayAction != nullptr)
    {
        runPlayAction();
        return true;
    }

    return false;
}

void DesktopPlayerComponent::Impl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == deviceManager.get())
    {
        diagnosticsFlows->refreshDiagnosticsMidiPorts();
        audioDevices->handleAudioDeviceChange();
    }
}

void DesktopPlayerComponent::Impl::themeChanged()
{
    if (! settingsLoading)
    {
        if (auto* settings = applicationProperties.getUserSettings())
            theme.saveToProperties (*settings);

        DesktopSettingsStore::saveIfNeeded (applicationProperties);
    }

    repaint();
    resized();
}

//==============================================================================
// The controller's transport: the recording's actions behind the footer's STOP, PLAY and REC
// and the space bar, and the footer in the window's transport row.

void DesktopPlayerComponent::Impl::createTransport()
{
    transportRecording = std::make_unique<DesktopTransportRecording> (session, engine, engineSync, editTransactions);

    auto footer = std::make_unique<DesktopTransportFooter> (theme, session);
    footer->setEngine (&engine);
    footer->setMenuOverlay (&dropdownOverlay);
    wireTransportFooter (*footer);
    transportFooterView = footer.get();
    setChromeComponent (ChromeSlot::transportFooter, std::move (footer));

    runPlayAction = [this] { transportRecording->togglePlayback(); };
}

void DesktopPlayerComponent::Impl::wireTransportFooter (DesktopTransportFooter& footer)
{
    footer.nowMilliseconds = services.nowMilliseconds;
    footer.setTransportCallbacks ([this] { return transportRecording->handleStopButton(); },
                                  [this] { return transportRecording->togglePlayback(); },
                                  [this] { return transportRecording->handleRecordButton(); });
    // LOOP changes what the ruler draws and where the song wraps: the song's views repaint.
    footer.setLoopChangedCallback (
        [this]
        {
            if (timelineWorkspace != nullptr)
                timelineWorkspace->repaint();
        });
}

//==============================================================================
// What an undo, a redo or a history jump refreshes beyond the baselines (desktop/undo/
// DesktopUndoSteps.h refreshes those first).

void DesktopPlayerComponent::Impl::refreshViewsAfterUndoRedo()
{
    lowerWorkspaceHost.repaint();

    if (auto* page = findTimelineWorkspace())
        page->getTrackArea().repaint();

    midiClipEditor->refreshAfterUndoRedo();

    if (insertEffectEditorModal != nullptr)
        insertEffectEditorModal->refreshWindowsFromSession();

    repaint();
}

//==============================================================================
// The controller's side of the project flows: the overlays they ask with, the outcome
// handling's reach into the rest of the controller.

void DesktopPlayerComponent::Impl::createProjectFlows()
{
    DesktopProjectFlowHost host;
    host.quitApplication = [this]
    {
        if (services.quitApplication != nullptr)
            services.quitApplication();
        else
            juce::JUCEApplicationBase::quit();
    };
    host.showProblem = [this] (const juce::String& title, const juce::String& heading, const juce::String& message)
    { showProblemOverlay (title, heading, message); };
    host.rebuildAssetRoots = [this] { rebuildAudioAssetRoots(); };
    host.capturePluginStates = [this] { editTransactions.writeLiveStateIntoProject(); };
    host.resetHeldState = [this]
    {
        padAudition->resetHeldState();
        transportRecording->resetHeldState();
    };
    host.rebuildUndoBaselines = [this]
    {
        undoSteps->rebuildPadBaselines();
        undoSteps->resetSequencerUndoBaseline();
    };
    host.updateProjectTitle = [this] { updateProjectTitle(); };
    host.refreshViews = [this]
    {
        refreshWorkspaces();
        notifyCommandStateChanged();
    };

    fileChoosers = services.makeFileChoosers != nullptr ? services.makeFileChoosers() : makeNativeFileChoosers();
    projectFlows =
        std::make_unique<DesktopProjectFlows> (session, engine, undoHistory, editTransactions, projectDecisionOverlay,
                                               projectNameOverlay, *fileChoosers, std::move (host));
}

} // namespace qo::desktop
