#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/timeline/DesktopTimelineCommands.h"
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/render/DraggedAudioRenders.h"
#include "desktop/render/TimelineBounces.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "sequencer/TickRules.h"

namespace qo::desktop
{

// The controller's SONG page: built after the header into the timeline slot, given the engine
// and the asset roots, laid out on the upper pane's body, and handed the waveform detail
// switches through the timeline settings link. A test may put another component in the slot:
// every step finds the page again and does nothing without it.

void DesktopPlayerComponent::Impl::createTimelineWorkspace()
{
    auto page = std::make_unique<DesktopTimelineWorkspace> (theme, session);
    page->onBeginSequencerEdit = [this] (const juce::String& stepName) { beginSequencerEdit (stepName); };
    page->onCommitSequencerEdit = [this] { commitSequencerEdit(); };
    page->onAudioImportFailed = [this] (const juce::String& message) { showAudioImportFailed (message); };
    page->onBeginProjectEdit = [this] (const juce::String& stepName) { beginProjectEdit (stepName); };
    page->onCommitProjectEdit = [this] { commitProjectEdit(); };
    page->onCancelProjectEdit = [this] { cancelProjectEdit(); };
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
    page->onOpenMidiClipEditor = [this] (std::uint64_t midiClipId) { openMidiClipEditor (midiClipId); };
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
    wireMidiRecording (link);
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

void DesktopPlayerComponent::Impl::refreshTimelineAfterUndoRedo()
{
    if (auto* page = findTimelineWorkspace())
        page->getTrackArea().repaint();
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

} // namespace qo::desktop
