/*
 * Joins the timeline page's track arming to live note input and to the transport recording. The
 * wiring fills two sets of callbacks: the settings link answers which instrument track is armed
 * and takes notes, and the transport's timeline hooks read and change arming. Arming is not stored
 * here; the page is asked on every call, and a missing page counts as nothing armed. The note
 * handler finds the armed track through the link held by the setting changes, so that link must be
 * wired before notes are taken.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"

namespace qo::desktop
{

// Notes played into the song timeline's armed instrument track: the note router hands every
// note to `recordArmedTrackNoteOn` while an instrument track is armed; it plays the note on the
// track's instrument and, while the song records, the transport recording writes it into the
// track's clip. Message thread.

void DesktopPlayerComponent::Impl::wireMidiRecording (DesktopTimelineSettingsLink& link)
{
    link.midiArmedTrack = [this]() -> std::optional<std::uint64_t>
    {
        // The page reports 0 when no instrument track is armed, which becomes an empty optional
        // here.
        if (auto* page = findTimelineWorkspace())
            if (const auto armed = page->getTrackArea().getArmedInstrumentTrack(); armed != 0)
                return armed;

        return std::nullopt;
    };
    link.routeMidiNoteToRecordingTrack =
        [this] (int note, int velocity, bool isNoteOn, const juce::String& source, std::optional<double> played)
    { return recordArmedTrackNoteOn (note, velocity, isNoteOn, source, played); };
    link.liveMidiBounceInProgress = [this]
    { return liveMidiBounce != nullptr && liveMidiBounce->isLiveMidiBounceActive(); };

    // What the transport recording asks of the page: its arming (a live bounce puts it back)
    // and the track whose MIDI input holds notes.
    auto& transport = transportRecording->timeline;
    transport.repaint = [this]
    {
        if (auto* page = findTimelineWorkspace())
            page->getTrackArea().repaint();
    };
    transport.armedTrackIds = [this]
    {
        if (auto* page = findTimelineWorkspace())
            return page->getTrackArea().getArmedAudioTracks();

        return std::set<std::uint64_t>{};
    };
    // Reports whether the track ended up as asked, not just that the call was made. Arming track 5
    // succeeds if the armed set then contains 5 (count 1 against 1), and disarming it succeeds if
    // the set does not (0 against 0). A missing page, an unknown track or an instrument track
    // gives false and changes nothing.
    transport.setTrackArmed = [this] (std::uint64_t trackId, bool armed)
    {
        auto* page = findTimelineWorkspace();
        const auto* track = session.findAudioTrack (trackId);

        if (page == nullptr || track == nullptr || track->isInstrument())
            return false;

        page->getTrackArea().setAudioTrackArmed (trackId, armed);
        return page->getTrackArea().getArmedAudioTracks().count (trackId) == (armed ? 1u : 0u);
    };
    transport.clearMidiInputTrack = [this]
    {
        if (auto* page = findTimelineWorkspace())
            if (const auto armed = page->getTrackArea().getArmedInstrumentTrack(); armed != 0)
                page->getTrackArea().setInstrumentTrackArmed (armed, false);
    };
    // Pairs the armed track with its chosen input. An empty input id means the track listens to
    // every source, and a track id that the session no longer knows gives no value.
    transport.currentMidiInputTrack = [this]() -> std::optional<std::pair<std::uint64_t, std::string>>
    {
        const auto armed = settingChanges->getTimelineSettingsLink().midiArmedTrack != nullptr
                               ? settingChanges->getTimelineSettingsLink().midiArmedTrack()
                               : std::nullopt;
        const auto* track = armed.has_value() ? session.findAudioTrack (*armed) : nullptr;

        if (track == nullptr)
            return std::nullopt;

        return std::make_pair (*armed, track->instrumentMidiInputSourceId());
    };
}

// Returns true when the armed track has claimed the note, even if nothing sounds, and false when
// the number is outside 0 to 127 or no track is armed.
bool DesktopPlayerComponent::Impl::recordArmedTrackNoteOn (int note, int velocity, bool noteOn,
                                                           const juce::String& sourceIdentifier,
                                                           std::optional<double> playedAtSeconds)
{
    const auto armed = settingChanges->getTimelineSettingsLink().midiArmedTrack != nullptr
                           ? settingChanges->getTimelineSettingsLink().midiArmedTrack()
                           : std::nullopt;

    if (note < 0 || note > 127 || ! armed.has_value())
        return false;

    const auto source = sourceIdentifier.toStdString();
    const auto* track = session.findAudioTrack (*armed);
    const auto instrument = track != nullptr ? track->instrumentPlugin() : std::nullopt;

    // Note-offs end here, and so do note-ons for a track that has no valid instrument. This comes
    // before the input filter below, so a release is passed on even after the track was switched
    // to another input, and a held note can still end.
    if (track == nullptr || ! track->isInstrument() || ! instrument.has_value() || ! instrument->isValid() || ! noteOn)
    {
        transportRecording->releaseMidiInstrumentNote (note, source, playedAtSeconds);
        return true;
    }

    // A track listening to one input ignores the others' notes.
    if (const auto& wanted = track->instrumentMidiInputSourceId(); ! wanted.empty() && wanted != source)
        return true;

    releaseMidiPadNote (note);

    DesktopTransportRecording::ArmedTrackNoteOn played;
    played.trackId = *armed;
    // A blank name falls back to the track id: " bass " is labelled "BASS", while an empty name on
    // track 12 gives "12".
    const auto name = juce::String::fromUTF8 (track->name().c_str()).trim();
    played.trackLabel = name.isNotEmpty() ? name.toUpperCase() : juce::String (*armed);
    played.slotKey = makeInstrumentTrackPluginSlotKey (*armed, *instrument);
    played.instrument = *instrument;
    played.note = note;
    played.velocity = velocity;
    played.sourceIdentifier = source;
    played.playedAtSeconds = playedAtSeconds;
    transportRecording->recordArmedTrackNoteOn (played);
    return true;
}

} // namespace qo::desktop
