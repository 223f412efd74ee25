#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/devices/MidiDevicePorts.h"
#include "audio/devices/SystemAudioCapture.h"
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/controller/DesktopTimelineListen.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/controller/RecordedNotePreviews.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"
#include "desktop/render/DraggedAudioRenders.h"
#include "desktop/render/TimelineBounces.h"
#include "desktop/sequencer/DesktopMidiClipEditorFlow.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/stems/StemSeparations.h"
#include "desktop/timeline/DesktopTimelineCommands.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"
#include "desktop/timeline/recording/TimelineRecordingRecords.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/trackmenus/TimelineTrackMenuItems.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "sequencer/TickRules.h"
#include "ui/layout/UiLayout.h"

namespace qo::desktop
{

// The controller's SONG page: the timeline workspace, its drops, track inputs and input
// recording, the LISTEN tool and the MIDI clip editor in the lower pane.

//==============================================================================
// The controller's SONG page: built after the header into the timeline slot, given the engine
// and the asset roots, laid out on the upper pane's body, and handed the waveform detail
// switches through the timeline settings link. A test may put another component in the slot:
// every step finds the page again and does nothing without it.

void DesktopPlayerComponent::Impl::createTimelineWorkspace()
{
    auto page = std::make_unique<DesktopTimelineWorkspace> (theme, session);
    page->onBeginSequencerEdit = [this] (const juce::String& stepName)
    { editTransactions.beginSequencerEdit (stepName); };
    page->onCommitSequencerEdit = [this] { editTransactions.commitSequencerEdit(); };
    page->onAudioImportFailed = [this] (const juce::String& message) { showAudioImportFailed (message); };
    page->onBeginProjectEdit = [this] (const juce::String& stepName) { editTransactions.beginProjectEdit (stepName); };
    page->onCommitProjectEdit = [this] { editTransactions.commitProjectEdit(); };
    page->onCancelProjectEdit = [this] { editTransactions.cancelProjectEdit(); };
    page->onSelectionChanged = [this] { notifyCommandStateChanged(); };
    page->getTrackArea().getAssetRoots = [this] { return assetRoots; };
    // A bend or stretch holds its step across its job.
    page->getTrackArea().onBeginOwnedSequencerEdit = [this] (const juce::String& stepName)
    { return editTransactions.beginOwnedSequencerEdit (stepName); };
    page->getTrackArea().onCommitOwnedSequencerEdit = [this] (std::uint64_t owner)
    { editTransactions.commitOwnedSequencerEdit (owner); };
    page->setAuditionEngine (&engine);
    page->setDropdownMenuOverlay (&dropdownOverlay);
    wireTimelineTrackMenus (*page);
    wireTimelineDrops (*page);
    page->onOpenMidiClipEditor = [this] (std::uint64_t midiClipId) { midiClipEditor->openMidiClipEditor (midiClipId); };
    wireTimelineListen (*page);
    wireLiveMidiBounce (*page);
    page->getTrackArea().onSeparateStems =
        [this] (const TimelineBounceSelection& selection, ui::StemSeparationTarget target)
    {
        if (stemSeparations != nullptr)
            stemSeparations->getTimeline().start (selection, target, true, -1);
    };
    page->setSongGridCallbacks (
        [this]
        { return juce::String (std::string (sequencer::songGridName (engine.getArrangement().songTimelineGrid()))); },
        [this] (int delta) { timelineCommands->shiftSongGrid (delta); },
        [this] (int delta)
        {
            // A grid outside the table counts as 1/16, as in the shift itself.
            const auto grid = engine.getArrangement().songTimelineGrid();
            const auto index = sequencer::isValidSongGrid (grid) ? grid : sequencer::defaultSongGrid;
            return (delta < 0 && index > 0) || (delta > 0 && index <= 5);
        });

    setChromeComponent (ChromeSlot::timelineWorkspace, std::move (page));
    settingChanges->setTimelineSettingsLink (makeTimelineSettingsLink());
}

DesktopTimelineWorkspace* DesktopPlayerComponent::Impl::findTimelineWorkspace() const
{
    return dynamic_cast<DesktopTimelineWorkspace*> (timelineWorkspace.get());
}

DesktopTimelineSettingsLink DesktopPlayerComponent::Impl::makeTimelineSettingsLink()
{
    // With the page in the slot its track area keeps the track inputs and the arming; the
    // stand-in answers only while a test put something else there.
    auto link = settingChanges->getTimelineSettingsStandIn().makeLink();
    link.trackInputSource = [this, toStandIn = link.trackInputSource] (std::uint64_t trackId)
    {
        if (auto* page = findTimelineWorkspace())
            return page->getTrackArea().getTrackInputSource (trackId);

        return toStandIn != nullptr ? toStandIn (trackId) : std::nullopt;
    };
    link.setTrackInputSource =
        [this, toStandIn = link.setTrackInputSource] (std::uint64_t trackId, const juce::String& sourceId)
    {
        if (auto* page = findTimelineWorkspace())
            page->getTrackArea().setTrackInputSourceLocal (trackId, sourceId);
        else if (toStandIn != nullptr)
            toStandIn (trackId, sourceId);
    };
    link.armedTrackIds = [this]
    {
        if (auto* page = findTimelineWorkspace())
            return page->getTrackArea().getArmedAudioTracks();

        return std::set<std::uint64_t>{};
    };
    link.waveformLodSwitches = [this]
    {
        if (auto* page = findTimelineWorkspace())
            return page->getTrackArea().getWaveformLodSwitches();

        return settingChanges->getTimelineSettingsStandIn().getWaveformLodSwitches();
    };
    link.setWaveformLodSwitches =
        [this, toStandIn = link.setWaveformLodSwitches] (const TimelineWaveformLodSwitches& switches)
    {
        if (auto* page = findTimelineWorkspace())
            page->getTrackArea().setWaveformLodSwitches (switches);
        else if (toStandIn != nullptr)
            toStandIn (switches);
    };
    midiInputRouting->wireMidiRecording (link);
    return link;
}

void DesktopPlayerComponent::Impl::placeTimelineWorkspace (const ui::MainWindowLayout& window)
{
    if (auto* page = findTimelineWorkspace())
    {
        page->layoutToolbar (window.upperBarArea - window.upperPaneArea.getPosition());
        page->layoutRuler (window.upperStripArea - window.upperPaneArea.getPosition(),
                           window.upperLeftColumnArea.getWidth());
        page->layoutTrackArea (window.upperBodyArea - window.upperPaneArea.getPosition(),
                               window.upperLeftColumnArea.getWidth());
    }
}

void DesktopPlayerComponent::Impl::wireLiveMidiBounce (DesktopTimelineWorkspace& page)
{
    auto& area = page.getTrackArea();
    timelineBounces = std::make_unique<TimelineBounces> (TimelineBounces::Context{
        session, engine, editTransactions, [this] (const juce::String& message) { showAudioImportFailed (message); }});
    dragExports->setRenderer ([this] (const juce::var& description)
                              { return renderDraggedAudio (session, engine, description, true); });
    liveMidiBounce = std::make_unique<DesktopLiveMidiBounce> (DesktopLiveMidiBounce::Context{
        session, engine, editTransactions, engineSync, *deviceManager, *midiOutputs, *transportRecording,
        settingChanges->getTimelineSettingsLink(),
        [this]() -> DesktopTimelineInputRecorder& { return *timelineInputRecorder; },
        [this] (const TimelineBounceSelection& selection) { timelineBounces->bounceToNewTrack (selection); },
        [this] (std::uint64_t trackId) { return timelineRecording->findTimelineTrack (trackId); },
        [this] { return audioDevices->armedTimelineTracks(); },
        [this] (bool refreshPlugins, bool prepareInstruments)
        { syncAudioEngineNow (refreshPlugins, prepareInstruments); },
        [this] (const juce::String& message) { showAudioImportFailed (message); },
        [this]
        {
            if (transportFooterView != nullptr)
                transportFooterView->refreshButtons();
        }});
    area.onBounceToNewTrack = [this] (const TimelineBounceSelection& selection)
    { liveMidiBounce->bounceTimelineSelectionToNewTrack (selection); };
    area.canBounceSelectionToNewTrack = nullptr;
    area.onBounceHere = [this] (const TimelineBounceSelection& selection, std::uint64_t laneId)
    { timelineBounces->bounceInPlace (selection, laneId); };
}

//==============================================================================
// The SONG page's drops as the controller answers them. A multi-file drop that fails halfway
// puts the project back through the open step, then refreshes the pages as an undo does. A pad
// dragged onto the page arrives as the session's offline render of it. Message thread.

void DesktopPlayerComponent::Impl::wireTimelineDrops (DesktopTimelineWorkspace& page)
{
    auto& area = page.getTrackArea();
    area.onRevertProjectEdit = [this]
    {
        if (editTransactions.revertProjectEdit())
            undoSteps->refreshAfterUndoRedo();
    };
    area.isAudioDropAllowed = [] { return true; };
    area.renderPadToTemporaryFile = [this] (const domain::PadTrackId& pad)
    { return renderPadForSongDrop (session, engine, pad); };
}

//==============================================================================
// The song's input recorder and its flow (desktop/timeline/recording), built after the timeline
// page whose lanes show the growing takes. Message thread.

void DesktopPlayerComponent::Impl::createTimelineInputRecorder()
{
    timelineInputRecorder = std::make_unique<DesktopTimelineInputRecorder> (engine, systemAudioCapture.get());

    if (auto* page = findTimelineWorkspace())
        page->getTrackArea().setLiveTakes (timelineInputRecorder.get());

    timelineRecording = std::make_unique<DesktopTimelineRecordingFlow> (DesktopTimelineRecordingFlow::Context{
        session, engine, *deviceManager, *timelineInputRecorder, *audioDevices, *settingChanges, *diagnosticsFlows,
        *transportRecording, systemAudioCapture.get(),
        [this] (TimelineRecordingResult& result)
        { return liveMidiBounce != nullptr && liveMidiBounce->handOverRecordingToLiveMidiBounce (result); },
        [this] (const juce::String& name) { editTransactions.beginProjectEdit (name); },
        [this] { editTransactions.commitProjectEdit(); }, [this] { editTransactions.cancelProjectEdit(); },
        [this] (const juce::String& message) { showAudioImportFailed (message); },
        [this] (const juce::String& title, const juce::String& heading, const juce::String& message)
        { showProblemOverlay (title, heading, message); }});
}

//==============================================================================
// The song timeline's LISTEN tool and the preview of notes being recorded, answered by the
// controller. Message thread.

void DesktopPlayerComponent::Impl::wireTimelineListen (DesktopTimelineWorkspace& page)
{
    if (timelineListen == nullptr)
    {
        DesktopTimelineListen::Hooks hooks;
        hooks.publishTimelineAudioClips = [this] { publishTimelineAudioClipsToAuditionEngine(); };
        hooks.syncEngineWithSession = [this] { syncAudioEngineNow (false, false); };
        hooks.refreshTimeline = [this]
        {
            if (auto* timeline = findTimelineWorkspace())
            {
                timeline->getTrackArea().layoutInteractionOverlay();
                timeline->repaint();
            }
        };
        timelineListen = std::make_unique<DesktopTimelineListen> (session, engine, std::move (hooks));
    }

    auto& area = page.getTrackArea();
    area.onListenRequest = [this] (const TimelineListenRequest& request) { timelineListen->start (request); };
    area.onListenStop = [this] { timelineListen->stop(); };
    area.getMidiNotePreviews = [this]
    {
        std::vector<TimelineHeldNote> held;

        for (const auto& preview : midiInputRouting->getMidiNotePreviews())
            held.push_back ({preview.midiClipId, preview.startTick, preview.endTick, preview.note});

        return held;
    };
}

//==============================================================================
// The song's MIDI clip editor on the lower pane (desktop/sequencer/DesktopMidiClipEditorFlow.h),
// built after the timeline page it repaints. Message thread.

void DesktopPlayerComponent::Impl::createMidiClipEditor()
{
    midiClipEditor = std::make_unique<DesktopMidiClipEditorFlow> (DesktopMidiClipEditorFlow::Context{
        theme, session, engine, editTransactions, *workspaceWindow, *this, lowerWorkspaceHost,
        [this] { return findTimelineWorkspace(); }, [this] { resized(); }});
}

//==============================================================================
// The SONG page's track inputs: what the track list's menus offer (recording inputs, MIDI
// inputs, the default source) and the undoable setters their choices reach. Message thread.

void DesktopPlayerComponent::Impl::wireTimelineTrackMenus (DesktopTimelineWorkspace& page)
{
    auto& area = page.getTrackArea();
    area.getRecordingInputChoices = [this] { return audioDevices->recordingInputSourceChoices(); };
    area.getDefaultInputSourceId = [this] { return deviceCoordinator.defaultTrackInputSourceId(); };
    area.onSetTrackInputSource = [this] (std::uint64_t trackId, const juce::String& sourceId)
    { settingChanges->setAudioTrackInputSourceWithUndo (trackId, sourceId); };
    area.getMidiInputChoices = [this]
    {
        std::vector<TimelineMidiInputSourceChoice> choices;

        for (const auto& port : midiPortsInUse().availableInputs())
            choices.push_back ({port.identifier, port.name.isNotEmpty() ? port.name : port.identifier, true});

        return choices;
    };
    area.getTrackMidiInputSourceId = [this] (std::uint64_t trackId)
    {
        const auto* track = session.findAudioTrack (trackId);
        // Only an instrument track listens to a MIDI input; an audio track's stored id means nothing.
        return track != nullptr && track->isInstrument()
                   ? juce::String::fromUTF8 (track->instrumentMidiInputSourceId().c_str())
                   : juce::String();
    };
    area.onSetTrackMidiInput = [this] (std::uint64_t trackId, const juce::String& sourceId)
    { setInstrumentTrackMidiInputSourceWithUndo (trackId, sourceId); };
    area.getInstrumentPluginChoices = [this] { return session.getSharedInstrumentInstances(); };
    // The instrument menu of a track header runs the controller's instrument flows: choosing
    // a shared instance, the chooser for a new plug-in, the editor of the one on the track.
    area.onSetTrackInstrument = [this, &area] (std::uint64_t trackId, const juce::String& instanceKey)
    {
        if (instrumentFlows->changeInputInstrument (trackId, instanceKey.toStdString()))
            area.repaint();
    };
    area.onSelectTrackInstrument = [this] (std::uint64_t trackId)
    { instrumentFlows->openInstrumentChooserForTrack (trackId); };
    page.onOpenInstrumentTrackEditor = [this] (std::uint64_t trackId)
    { instrumentFlows->openInstrumentTrackEditor (trackId); };
    page.onArmedTracksChanged = [this] { audioDevices->timelineArmingChanged(); };
    page.onArmedInstrumentChanged = [this]
    {
        // A key held on a track that is no longer armed would never hear its note-off.
        transportRecording->releaseStaleMidiInstrumentNotes();
        syncAudioEngineNow (false, false);
    };
}

bool DesktopPlayerComponent::Impl::setInstrumentTrackMidiInputSourceWithUndo (std::uint64_t trackId,
                                                                              const juce::String& sourceId)
{
    const auto* track = session.findAudioTrack (trackId);

    if (track == nullptr || ! track->isInstrument() ||
        sourceId == juce::String::fromUTF8 (track->instrumentMidiInputSourceId().c_str()))
        return false;

    const auto label = [this, &sourceId]
    {
        if (sourceId.isEmpty())
            return juce::String ("ALL MIDI + KEYBOARD");

        if (sourceId == timelineInternalKeyboardSource)
            return juce::String ("INTERNAL KEYBOARD");

        for (const auto& port : midiPortsInUse().availableInputs())
            if (port.identifier == sourceId)
                return port.name.isNotEmpty() ? port.name : port.identifier;

        return sourceId;
    }();

    editTransactions.beginProjectEdit ("Change MIDI input to " + label.toUpperCase() + " for " +
                                       juce::String::fromUTF8 (track->name().c_str()).toUpperCase());

    if (! session.setInstrumentTrackMidiInputSource (trackId, sourceId.toStdString()))
    {
        editTransactions.cancelProjectEdit();
        return false;
    }

    editTransactions.commitProjectEdit();

    if (auto* page = findTimelineWorkspace())
        page->repaint();

    return true;
}

} // namespace qo::desktop
