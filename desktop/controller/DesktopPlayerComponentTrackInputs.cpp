#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "audio/devices/MidiDevicePorts.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/trackmenus/TimelineTrackMenuItems.h"

namespace qo::desktop
{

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

    beginProjectEdit ("Change MIDI input to " + label.toUpperCase() + " for " +
                      juce::String::fromUTF8 (track->name().c_str()).toUpperCase());

    if (! session.setInstrumentTrackMidiInputSource (trackId, sourceId.toStdString()))
    {
        cancelProjectEdit();
        return false;
    }

    commitProjectEdit();

    if (auto* page = findTimelineWorkspace())
        page->repaint();

    return true;
}

} // namespace qo::desktop
