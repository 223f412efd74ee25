/*
 * Hands each incoming MIDI message to the footer monitor, the mapped control and the note router,
 * and ties the song page's armed instrument track to the transport recording. A note reaches that
 * track through the link: the router calls `routeMidiNoteToRecordingTrack`, and the link's
 * function, set by `wireMidiRecording`, leads back to `recordArmedTrackNoteOn`. The link therefore
 * has to be wired before a track can take notes this way. The arming itself is kept by the page's
 * track area, which is looked up afresh at each use because the page can be absent.
 */
#include "desktop/midi/DesktopMidiInputRouting.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/chrome/MidiMonitorText.h"
#include "desktop/controller/DesktopMidiNoteRouter.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/controller/RecordedNotePreviews.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "runtime/ProjectSession.h"
#include "ui/platform/InputEventTime.h"

namespace qo::desktop
{

DesktopMidiInputRouting::DesktopMidiInputRouting (Context contextToUse)
    : context (std::move (contextToUse))
    , noteRouter (std::make_unique<DesktopMidiNoteRouter> (context.session, context.padAudition,
                                                           context.lowerWorkspaceHostInUse))
{
    // Both functions are asked when a note comes in, so arming a track or wiring the link after
    // construction takes effect without touching the router. They hold `this`, which stays valid
    // because the class owns the router and cannot be copied.
    noteRouter->midiArmedTrack = [this] { return armedInstrumentTrack(); };
    noteRouter->routeToRecordingTrack =
        [this] (int note, int velocity, bool isNoteOn, const juce::String& source, std::optional<double> played)
    { return routeMidiNoteToRecordingTrack (note, velocity, isNoteOn, source, played); };
}

// Defined here because the unique_ptr needs the complete DesktopMidiNoteRouter to delete it, and
// the header merely declares that class.
DesktopMidiInputRouting::~DesktopMidiInputRouting() = default;

std::optional<std::uint64_t> DesktopMidiInputRouting::armedInstrumentTrack() const
{
    auto& link = context.timelineLink();
    // A link that is not wired yet counts as having no armed track.
    return link.midiArmedTrack != nullptr ? link.midiArmedTrack() : std::optional<std::uint64_t>{};
}

void DesktopMidiInputRouting::deliver (const DesktopMidiInputHandOver::Message& delivered)
{
    const auto& message = delivered.message;
    const auto control = makeMidiControlMessage (message);

    // A learn waiting for a message reports its own result for a mappable one.
    if (isMidiLearnPending != nullptr && isMidiLearnPending())
    {
        if (! control.has_value())
            context.showMidiInputActivity ("MAP MIDI: UNSUPPORTED " + formatMidiMonitorLine (message));
    }
    else
    {
        context.showMidiInputActivity (formatMidiMonitorLine (message));
    }

    // Has to follow the learn check above: the handler may complete the learn, and a check made
    // afterwards would treat the learned message as an ordinary one.
    if (control.has_value() && onMidiControlMessage != nullptr)
        onMidiControlMessage (*control);

    // Taken from the message's own timestamp rather than from the moment of delivery, because
    // messages arrive here in batches.
    const auto played = ui::midiMessageEngineSeconds (message.getTimeStamp());

    // JUCE's `isNoteOn` is false for a note-on with velocity 0, while `isNoteOff (true)` accepts
    // it, so a keyboard that ends its notes that way still releases them. A release is passed on
    // with a fixed velocity of 127; the one it came with is dropped.
    if (message.isNoteOn())
        noteRouter->handleMidiNoteMessage (message.getNoteNumber(), message.getVelocity(), true,
                                           delivered.sourceIdentifier, played);
    else if (message.isNoteOff (true))
        noteRouter->handleMidiNoteMessage (message.getNoteNumber(), 127, false, delivered.sourceIdentifier, played);

    if (onMidiMessage != nullptr)
        onMidiMessage (delivered);
}

// Notes entering here carry no played time, unlike those from `deliver`.
void DesktopMidiInputRouting::handleMidiNoteMessage (int note, int velocity, bool isNoteOn,
                                                     const juce::String& sourceIdentifier)
{
    noteRouter->handleMidiNoteMessage (note, velocity, isNoteOn, sourceIdentifier);
}

void DesktopMidiInputRouting::handleComputerKeyboardNote (int note, unsigned int padIndex, bool isNoteOn,
                                                          std::optional<double> playedAtSeconds)
{
    noteRouter->handleComputerKeyboardNote (note, padIndex, isNoteOn, playedAtSeconds);
}

bool DesktopMidiInputRouting::armedTrackUsesInternalKeyboard() const
{
    return noteRouter->armedTrackUsesInternalKeyboard();
}

// False tells the router that the note was not taken: its number lies outside 0 to 127, or the
// link has no routing function yet. Otherwise the link's answer is returned.
bool DesktopMidiInputRouting::routeMidiNoteToRecordingTrack (int note, int velocity, bool isNoteOn,
                                                             const juce::String& sourceIdentifier,
                                                             std::optional<double> playedAtSeconds)
{
    auto& link = context.timelineLink();

    if (note < 0 || note > 127 || link.routeMidiNoteToRecordingTrack == nullptr)
        return false;

    return link.routeMidiNoteToRecordingTrack (note, velocity, isNoteOn, sourceIdentifier, playedAtSeconds);
}

void DesktopMidiInputRouting::releaseMidiPadNote (int note)
{
    context.padAudition.releaseMidiPadNote (note);
}

//==============================================================================
// Notes played into the song timeline's armed instrument track: the note router hands every
// note to `recordArmedTrackNoteOn` while an instrument track is armed; it plays the note on the
// track's instrument and, while the song records, the transport recording writes it into the
// track's clip.

void DesktopMidiInputRouting::wireMidiRecording (DesktopTimelineSettingsLink& link)
{
    // The track area reports 0 when no instrument track is armed. It becomes an empty optional
    // here, so callers cannot mistake 0 for a track id.
    link.midiArmedTrack = [this]() -> std::optional<std::uint64_t>
    {
        if (auto* page = context.findTimelineWorkspace())
            if (const auto armed = page->getTrackArea().getArmedInstrumentTrack(); armed != 0)
                return armed;

        return std::nullopt;
    };
    link.routeMidiNoteToRecordingTrack =
        [this] (int note, int velocity, bool isNoteOn, const juce::String& source, std::optional<double> played)
    { return recordArmedTrackNoteOn (note, velocity, isNoteOn, source, played); };
    link.liveMidiBounceInProgress = [this]
    { return context.isLiveMidiBounceActive != nullptr && context.isLiveMidiBounceActive(); };

    // What the transport recording asks of the page: its arming (a live bounce puts it back)
    // and the track whose MIDI input holds notes.
    auto& transport = context.transportRecording.timeline;
    transport.repaint = [this]
    {
        if (auto* page = context.findTimelineWorkspace())
            page->getTrackArea().repaint();
    };
    transport.armedTrackIds = [this]
    {
        if (auto* page = context.findTimelineWorkspace())
            return page->getTrackArea().getArmedAudioTracks();

        return std::set<std::uint64_t>{};
    };
    // Refuses instrument tracks and unknown ids, then reads the arming back instead of assuming it
    // worked. The set holds an id at most once, so arming expects a count of 1 and disarming a
    // count of 0; anything else returns false.
    transport.setTrackArmed = [this] (std::uint64_t trackId, bool armed)
    {
        auto* page = context.findTimelineWorkspace();
        const auto* track = context.session.findAudioTrack (trackId);

        if (page == nullptr || track == nullptr || track->isInstrument())
            return false;

        page->getTrackArea().setAudioTrackArmed (trackId, armed);
        return page->getTrackArea().getArmedAudioTracks().count (trackId) == (armed ? 1u : 0u);
    };
    transport.clearMidiInputTrack = [this]
    {
        if (auto* page = context.findTimelineWorkspace())
            if (const auto armed = page->getTrackArea().getArmedInstrumentTrack(); armed != 0)
                page->getTrackArea().setInstrumentTrackArmed (armed, false);
    };
    // Empty both when nothing is armed and when the armed id no longer belongs to a track in the
    // session.
    transport.currentMidiInputTrack = [this]() -> std::optional<std::pair<std::uint64_t, std::string>>
    {
        const auto armed = armedInstrumentTrack();
        const auto* track = armed.has_value() ? context.session.findAudioTrack (*armed) : nullptr;

        if (track == nullptr)
            return std::nullopt;

        return std::make_pair (*armed, track->instrumentMidiInputSourceId());
    };
}

// The result says whether the armed track claimed the note, not whether it sounded: a note from an
// input the track does not listen to also returns true.
bool DesktopMidiInputRouting::recordArmedTrackNoteOn (int note, int velocity, bool noteOn,
                                                      const juce::String& sourceIdentifier,
                                                      std::optional<double> playedAtSeconds)
{
    const auto armed = armedInstrumentTrack();

    if (note < 0 || note > 127 || ! armed.has_value())
        return false;

    const auto source = sourceIdentifier.toStdString();
    const auto* track = context.session.findAudioTrack (*armed);
    const auto instrument = track != nullptr ? track->instrumentPlugin() : std::nullopt;

    // Releases are handled before the input filter below, so a held note can still end after the
    // track's input was changed. A note-on also lands here when the track is missing or has no
    // valid instrument, and is then treated as a release.
    if (track == nullptr || ! track->isInstrument() || ! instrument.has_value() || ! instrument->isValid() || ! noteOn)
    {
        context.transportRecording.releaseMidiInstrumentNote (note, source, playedAtSeconds);
        return true;
    }

    // A track listening to one input ignores the others' notes.
    if (const auto& wanted = track->instrumentMidiInputSourceId(); ! wanted.empty() && wanted != source)
        return true;

    // Ends a pad press that the same note may still hold, for instance one begun before the track
    // was armed, before the instrument takes the note over.
    releaseMidiPadNote (note);

    DesktopTransportRecording::ArmedTrackNoteOn played;
    played.trackId = *armed;
    // A name of spaces alone counts as none: " bass " gives "BASS", while a blank name on track 7
    // gives "7".
    const auto name = juce::String::fromUTF8 (track->name().c_str()).trim();
    played.trackLabel = name.isNotEmpty() ? name.toUpperCase() : juce::String (*armed);
    played.slotKey = makeInstrumentTrackPluginSlotKey (*armed, *instrument);
    played.instrument = *instrument;
    played.note = note;
    played.velocity = velocity;
    played.sourceIdentifier = source;
    played.playedAtSeconds = playedAtSeconds;
    context.transportRecording.recordArmedTrackNoteOn (played);
    return true;
}

std::vector<TimelineMidiNotePreview> DesktopMidiInputRouting::getMidiNotePreviews() const
{
    const auto& session = context.session;
    // Both conditions are needed: recording with another playback target than the song does not
    // count as recording on the song.
    const auto recordingOnSong = session.getTransportState() == runtime::ProjectSession::TransportState::recording &&
                                 session.getActivePlaybackTarget().kind() == domain::PlaybackTargetKind::song;
    const auto& recording = context.transportRecording;
    return collectRecordedNotePreviews (
        recording.getHeldInstrumentTrackNotes(),
        [&recording] (std::uint64_t trackId) { return recording.findRecordingMidiClip (trackId); }, recordingOnSong,
        context.engine.getPlayheadTick());
}

} // namespace qo::desktop
