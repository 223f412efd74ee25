#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "desktop/settings/DesktopSettingsStore.h"

namespace qo::desktop
{

// The controller's reactions to the world: the session's announcements, the 30 Hz timer,
// keys, MIDI input (the one callback off the message thread), device changes and the theme.

void DesktopPlayerComponent::Impl::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId pad)
{
    engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad);
    requestAudioEngineSync();
    padUndoRecorder->recordPadTrackUndo (pad);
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
    rebuildPadBaselines();
    resetSequencerUndoBaseline();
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
    if (sequencerUndoBaseline != nullptr)
        sequencerUndoBaseline->captureSequencerChange();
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
    rebuildPadBaselines();
    refreshWorkspaces();
    requestAudioEngineSync();
}

void DesktopPlayerComponent::Impl::insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget,
                                                           const std::string&, int)
{
    rebuildPadBaselines();
    refreshWorkspaces();
    requestAudioEngineSync();
}

void DesktopPlayerComponent::Impl::insertChainChanged (runtime::ProjectSession& changed)
{
    projectChanged (changed);
}

void DesktopPlayerComponent::Impl::projectOperationStateChanged (runtime::ProjectSession&)
{
    enableSettingsProjectControls();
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
    engineSync.followPlayhead();
    if (liveMidiBounce != nullptr)
        liveMidiBounce->update();

    updateProjectTitle();
    transportRecording->extendRecordingMidiClips();
    dragExports->purgeWhenDue();

    // A burst of MIDI control values is one undo step, recorded once the values pause.
    if (midiMapping != nullptr)
        midiMapping->getMidiMappedControl().commitWhenIdle();

    audioDevices->checkWatchdogWhenDue();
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

} // namespace qo::desktop
