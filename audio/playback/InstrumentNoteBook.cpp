/*
 * Remembers which notes are held on plug-in pads, MIDI instrument pads and instrument tracks, so
 * that a note-on sent to the plug-in host or the MIDI callback can later be paired with its
 * note-off. Starting a note finds or claims a record, makes room in it, appends the note and sends
 * the note-on; the release methods pick held notes by origin, event or voice key and send the
 * note-offs. The render methods run the host for active plug-in records, and go on for a counted
 * tail after the last note has gone. A record whose instrument changes is released and emptied
 * before it takes the new one.
 */
#include "audio/playback/InstrumentNoteBook.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/engine/EngineCommandKind.h"
#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/EngineMixer.h"

#include <algorithm>
#include <string>

/*
    Everything below the constructor and the two setters runs on the rendering
    thread: it only moves numbers and copies texts into fixed records.
*/
namespace qo::audio
{
namespace
{
    constexpr auto heldCapacity = static_cast<std::uint64_t> (instrumentHeldNoteCapacity);

    // Takes 64 bits so that callers can add offsets before clamping: note 120 with an offset of 12
    // gives 132 and is held as 127.
    std::int32_t clampNote (std::int64_t note) noexcept
    {
        return static_cast<std::int32_t> (std::clamp<std::int64_t> (note, 0, 127));
    }

    // The lower limit is 1 because a MIDI note-on with velocity 0 means a note-off.
    std::int32_t clampVelocity (std::int32_t velocity) noexcept
    {
        return std::clamp (velocity, 1, 127);
    }

    // Texts that are too long are turned away before a record is touched. A record therefore holds
    // the whole key, and comparing it with a requested key is exact.
    bool fitsFixedText (std::string_view text) noexcept
    {
        return text.size() <= EngineCommandText::capacity;
    }

    /** Copies held note `from` over `to` in every parallel array of the record. */
    template <typename Record> void moveNote (Record& record, std::size_t from, std::size_t to) noexcept
    {
        record.notes[to] = record.notes[from];
        record.voiceKeys[to] = record.voiceKeys[from];
        record.origins[to] = record.origins[from];

        // `appendPadNote` also fills these four arrays, while track notes write just the three
        // above. The compile-time test lets one template serve both kinds of record.
        if constexpr (requires { record.velocities; })
        {
            record.velocities[to] = record.velocities[from];
            record.serials[to] = record.serials[from];
            record.eventIds[to] = record.eventIds[from];
            record.noteStartTicks[to] = record.noteStartTicks[from];
        }
    }

    /** Removes the held notes `shouldRemove` picks, keeping the order of the others;
        `released` runs for each before it goes. Returns how many were removed.
    */
    template <typename Record, typename Predicate, typename Released>
    std::uint64_t removeHeldNotes (Record& record, Predicate&& shouldRemove, Released&& released) noexcept
    {
        // Compacts in place. With four notes held and index 1 picked, 2 moves to 1 and 3 moves to
        // 2, leaving a count of 3. Since `kept` never passes `i`, the entry at `i` is still
        // untouched when the predicate and `released` read it.
        const auto held = static_cast<std::size_t> (std::min (record.heldCount, heldCapacity));
        std::size_t kept = 0;

        for (std::size_t i = 0; i < held; ++i)
        {
            if (shouldRemove (i))
            {
                released (i);
                continue;
            }

            if (kept != i)
                moveNote (record, i, kept);

            ++kept;
        }

        record.heldCount = kept;
        return held - kept;
    }

    /** With the record full, releases and removes its oldest note. */
    template <typename Record, typename Released> void makeRoom (Record& record, Released&& released) noexcept
    {
        // Index 0 is the oldest because notes are appended at the end and removal keeps their
        // order. This has to run before an append, which writes at `heldCount` without checking
        // the capacity itself.
        if (record.heldCount >= heldCapacity)
            removeHeldNotes (
                record, [] (std::size_t i) { return i == 0; }, released);
    }

    /** A note-off for every held note of a plug-in record (its own key and voice keys). */
    template <typename Record> void sendNoteOffs (ExternalPluginInsertProcessor& host, const Record& record) noexcept
    {
        // Leaves the record as it is, so the caller must empty it or zero its count afterwards;
        // otherwise the same notes would be ended a second time.
        const auto held = static_cast<std::size_t> (std::min (record.heldCount, heldCapacity));

        for (std::size_t i = 0; i < held; ++i)
            host.instrumentNoteOff (record.instrumentKey.view(), record.notes[i], record.voiceKeys[i]);
    }

    /** Note-offs for the picked notes of a plug-in record; its tail starts when that
        removed its last note. Returns how many were removed.
    */
    template <typename Record, typename Predicate>
    std::uint64_t releaseNotesWhere (ExternalPluginInsertProcessor& host, Record& record,
                                     Predicate&& shouldRelease) noexcept
    {
        const auto removed = removeHeldNotes (
            record, shouldRelease,
            [&] (std::size_t i)
            { host.instrumentNoteOff (record.instrumentKey.view(), record.notes[i], record.voiceKeys[i]); });

        // Without the `removed > 0` test, a release that matches nothing would restart the tail of
        // a record that is already fading out, and repeated releases could keep it rendering.
        if (removed > 0 && record.heldCount == 0)
            record.tailCount = instrumentReleaseTail;

        return removed;
    }

    // The note arrays keep their old contents; with `heldCount` at 0 nothing reads them, and later
    // appends overwrite them.
    void emptyRecord (PadInstrumentState& record) noexcept
    {
        record.padTrackId.assign ({});
        record.instrumentKey.assign ({});
        record.heldCount = 0;
        record.tailCount = 0;
        record.active = false;
    }

    void emptyRecord (InstrumentTrackState& record) noexcept
    {
        record.trackId = 0;
        record.instrumentKey.assign ({});
        record.heldCount = 0;
        record.tailCount = 0;
        record.active = false;
    }

    /** The instrument key of the first mixed track entry with this id that names one. */
    std::string_view scheduledTrackKey (const EngineMixState* mixState, std::uint64_t trackId) noexcept
    {
        // Id 0 stands for no track, so it never matches an entry. An empty result means that the
        // track is not in the mix or names no instrument.
        if (mixState == nullptr || trackId == 0)
            return {};

        const auto count = std::clamp (mixState->audioTrackCount, 0, engineAudioTrackCapacity);

        for (int i = 0; i < count; ++i)
            if (const auto& track = mixState->audioTracks[static_cast<std::size_t> (i)];
                track.trackId == trackId && ! track.instrumentSlotKey.empty())
                return track.instrumentSlotKey;

        return {};
    }
    /** Appends a pad note in start order, with what pairs it with its release. */
    template <typename Record>
    void appendPadNote (Record& record, int note, int velocity, const PadTrigger& trigger,
                        std::uint32_t& startSerial) noexcept
    {
        // The caller must have called `makeRoom` first. The note stored is the number actually
        // sent, after transposing and clamping, so that its release can send the same one. The
        // serial counter belongs to the caller and is raised before use, so a counter at 0 gives
        // the first note serial 1.
        const auto index = static_cast<std::size_t> (record.heldCount++);
        record.notes[index] = note;
        record.velocities[index] = velocity;
        record.voiceKeys[index] = trigger.voiceKey;
        record.origins[index] = trigger.origin;
        record.serials[index] = ++startSerial;
        record.eventIds[index] = trigger.eventId;
        record.noteStartTicks[index] = trigger.noteStartTick;
    }
} // namespace

// Holds the records in one heap block made by the constructor, so starting notes needs no further
// allocation for them. The three empty records are what the getters return for an index out of
// range.
struct InstrumentNoteBook::Tables
{
    std::array<PadInstrumentState, padCount> pads{};
    std::array<InstrumentTrackState, instrumentTrackRecordCount> tracks{};
    std::array<MidiInstrumentPadState, padCount> midiPads{};
    PadInstrumentState emptyPad;
    InstrumentTrackState emptyTrack;
    MidiInstrumentPadState emptyMidiPad;
};

InstrumentNoteBook::InstrumentNoteBook()
    : tables (std::make_unique<Tables>())
{
}

InstrumentNoteBook::~InstrumentNoteBook() = default;

//==============================================================================
void InstrumentNoteBook::setExternalPluginProcessor (ExternalPluginInsertProcessor* processorToUse) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    pluginProcessor.store (processorToUse, std::memory_order_relaxed);
}

ExternalPluginInsertProcessor* InstrumentNoteBook::getExternalPluginProcessor() const noexcept
{
    return processor();
}

// Rendering methods load this once into a local, so a processor set meanwhile by the owner thread
// cannot change the host halfway through one of them.
ExternalPluginInsertProcessor* InstrumentNoteBook::processor() const noexcept
{
    return pluginProcessor.load (std::memory_order_relaxed);
}

void InstrumentNoteBook::setMidiInstrumentEventCallback (MidiInstrumentEventCallback callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    midiCallback = std::move (callback);
}

//==============================================================================
// Plug-in pads

void InstrumentNoteBook::startInstrumentPadNote (const PadPlaybackSettings& settings, const PadTrigger& trigger,
                                                 std::uint32_t& startSerial) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    auto* const host = processor();
    // The result is used as an array index further down, so the test below also rejects an id that
    // gives a pad outside 0 to `padCount` - 1.
    const auto pad = settings.padTrackId.toGlobalPadIndex();

    if (! settings.valid || ! settings.hasInstrumentPlugin || ! settings.instrumentPlugin.isValid() ||
        host == nullptr || pad < 0 || pad >= padCount)
        return;

    const std::string_view key (settings.instrumentKey);
    const std::string_view padId (settings.padTrackId.text());

    if (! fitsFixedText (key) || ! fitsFixedText (padId))
        return;

    auto& record = tables->pads[static_cast<std::size_t> (pad)];

    // A new instrument on the pad: the old one must not keep notes nobody will end.
    if (record.active && (record.instrumentKey.view() != key || record.padTrackId.view() != padId))
    {
        // The note-offs read the old key and the held count from the record, so they must go out
        // before it is emptied.
        sendNoteOffs (*host, record);
        emptyRecord (record);
    }

    if (! record.active)
    {
        record.padTrackId.assign (padId);
        record.instrumentKey.assign (key);
        record.active = true;
    }

    const auto velocity = clampVelocity (trigger.velocity);
    const auto baseNote = clampNote (trigger.note);
    // A scheduled trigger plays a single tone, while any other origin plays the whole chord, at
    // least one tone and at most `maxChordTones`. With note 60 and chord tones 0, 4 and 7, a live
    // trigger gives 60, 64 and 67, a scheduled one just 60.
    const auto tones = trigger.origin == scheduledTriggerOrigin
                           ? std::uint64_t{1}
                           : std::clamp<std::uint64_t> (settings.chordToneCount, 1, PadPlaybackSettings::maxChordTones);

    for (std::uint64_t tone = 0; tone < tones; ++tone)
    {
        // A chord count of 0 still runs the loop once; the offset is then 0 and the plain note
        // sounds.
        const auto offset = settings.chordToneCount > 0 ? settings.chordTones[static_cast<std::size_t> (tone)] : 0;
        const auto note = clampNote (static_cast<std::int64_t> (baseNote) + offset);

        // Done for each tone, not once for the trigger, because every tone of a chord takes a
        // place of its own.
        makeRoom (
            record, [&] (std::size_t oldest)
            { host->instrumentNoteOff (record.instrumentKey.view(), record.notes[oldest], record.voiceKeys[oldest]); });

        appendPadNote (record, note, velocity, trigger, startSerial);
        // A new note ends a tail that is running down; the full tail starts again when the last
        // held note is released.
        record.tailCount = 0;

        // All tones of a chord share the trigger's voice key, so one release by that key ends them
        // together.
        host->instrumentNoteOn (record.instrumentKey.view(), note, velocity, trigger.voiceKey);
    }
}

void InstrumentNoteBook::stopPadVoices (std::string_view padId, bool liveOnly) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    releasePadNotes (padId, liveOnly, false, 0);
}

void InstrumentNoteBook::releasePadVoicesByKey (std::string_view padId, int voiceKey, bool liveOnly) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    releasePadNotes (padId, liveOnly, true, voiceKey);
}

// Common path of the two methods above; `voiceKey` counts only with `byVoiceKey`. Records are
// found by comparing the pad's text id, so an id that no active record carries changes nothing.
// Only plug-in pads are searched, and without a processor the records stay as they are.
void InstrumentNoteBook::releasePadNotes (std::string_view padId, bool liveOnly, bool byVoiceKey, int voiceKey) noexcept
{
    auto* const host = processor();

    if (host == nullptr)
        return;

    for (auto& record : tables->pads)
    {
        if (! record.active || record.padTrackId.view() != padId)
            continue;

        releaseNotesWhere (*host, record,
                           [&] (std::size_t i)
                           {
                               // Both conditions must let a note go: with `liveOnly` and voice key
                               // 5, a scheduled note with key 5 stays held while a live one with
                               // key 5 is released.
                               return (! liveOnly || record.origins[i] != scheduledTriggerOrigin) &&
                                      (! byVoiceKey || record.voiceKeys[i] == voiceKey);
                           });
    }
}

// Ends the notes of one sounding of a scheduled event. The start tick is compared as well as the
// event id, so the same event started at another tick keeps its notes. A missing processor skips
// the plug-in half only, since MIDI notes leave through the callback.
void InstrumentNoteBook::releaseScheduledPadNote (int pad, std::uint64_t eventId, std::int64_t noteStartTick) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (auto* const host = processor())
    {
        // Every plug-in pad, not only `pad`: the event's identity is what pairs the notes.
        for (auto& record : tables->pads)
            if (record.active)
                releaseNotesWhere (*host, record,
                                   [&] (std::size_t i)
                                   {
                                       return record.origins[i] == scheduledTriggerOrigin &&
                                              record.eventIds[i] == eventId &&
                                              record.noteStartTicks[i] == noteStartTick;
                                   });
    }

    // Unlike the plug-in search above, the MIDI half looks at this one pad's record, so the index
    // needs its range check here.
    if (pad >= 0 && pad < padCount)
        if (auto& record = tables->midiPads[static_cast<std::size_t> (pad)]; record.active)
            releaseMidiNotes (record, eventId, noteStartTick, true);
}

// Ends what the sequencer started and leaves notes of other origins held. A plug-in record that
// loses its last note this way goes into its tail and is not emptied at once.
void InstrumentNoteBook::releaseScheduledNotes() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (auto* const host = processor())
    {
        for (auto& record : tables->pads)
            if (record.active)
                releaseNotesWhere (*host, record,
                                   [&] (std::size_t i) { return record.origins[i] == scheduledTriggerOrigin; });

        for (auto& record : tables->tracks)
            if (record.active)
                releaseNotesWhere (*host, record,
                                   [&] (std::size_t i) { return record.origins[i] == scheduledTriggerOrigin; });
    }

    // Outside the host test, so that scheduled MIDI notes end even when no plug-in processor is
    // set.
    releaseScheduledMidiNotes();
}

void InstrumentNoteBook::releaseEverything() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Comes before the processor test because MIDI releases do not need the host; after it, the
    // early return would leave those notes sounding.
    releaseScheduledMidiNotes();

    auto* const host = processor();

    if (host == nullptr)
        return;

    // Every held note goes, whatever its origin. Emptying the records starts no tail, so the
    // render methods pass over them from the next call on.
    for (auto& record : tables->pads)
    {
        if (record.active)
        {
            sendNoteOffs (*host, record);
            emptyRecord (record);
        }
    }

    for (auto& record : tables->tracks)
    {
        if (record.active)
        {
            sendNoteOffs (*host, record);
            emptyRecord (record);
        }
    }
}

// Runs once for each segment, so the tail is counted in calls of this method and not in frames.
void InstrumentNoteBook::renderPluginPads (int segmentStart, int segmentLength, const EngineMixState* mixState,
                                           EngineMixer& mixer) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    auto* const host = processor();

    if (host == nullptr || mixState == nullptr || segmentLength <= 0)
        return;

    for (int pad = 0; pad < padCount; ++pad)
    {
        auto& record = tables->pads[static_cast<std::size_t> (pad)];

        if (! record.active)
            continue;

        // Catches a record with neither notes nor tail left before the host is asked to render it.
        if (record.instrumentKey.empty() || (record.heldCount == 0 && record.tailCount < 1))
        {
            emptyRecord (record);
            continue;
        }

        // A pad outside the mix neither sounds nor lets its tail run down.
        const auto group = mixState->pads[static_cast<std::size_t> (pad)].groupIndex;

        if (group < 0 || group >= sequencer::groupCount)
            continue;

        host->processInstrument (record.instrumentKey.view(), mixer.getPadBuffer (pad), segmentStart, segmentLength);
        mixer.markPadReceivedAudio (pad);

        // The count goes down only once no note is held, and after rendering: a tail of 2 renders
        // this segment and the next, and the record is emptied after the second.
        if (record.heldCount == 0 && --record.tailCount <= 0)
            emptyRecord (record);
    }
}

//==============================================================================
// MIDI instrument pads

bool InstrumentNoteBook::canTakeMidiSource (const PadPlaybackSettings& settings) const noexcept
{
    // Checks every text that the record will copy, so that a note is refused as a whole before the
    // record changes.
    const auto& source = settings.midiInstrument;
    return fitsFixedText (settings.padTrackId.text()) && source.midiOutputIdentifier.size() <= midiSourceTextCapacity &&
           source.midiOutputName.size() <= midiSourceTextCapacity;
}

void InstrumentNoteBook::startMidiInstrumentPadNote (const PadPlaybackSettings& settings, const PadTrigger& trigger,
                                                     std::uint32_t& startSerial) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    const auto pad = settings.padTrackId.toGlobalPadIndex();

    if (! settings.valid || ! settings.hasMidiInstrument || settings.midiInstrument.midiOutputIdentifier.empty() ||
        pad < 0 || pad >= padCount || ! canTakeMidiSource (settings))
        return;

    auto& record = tables->midiPads[static_cast<std::size_t> (pad)];

    // The record still holds the old output here, so the note-offs reach the port that got the
    // note-ons. Emptying it first would lose both the port and the notes.
    if (record.active && record.midiInstrument.midiOutputIdentifier != settings.midiInstrument.midiOutputIdentifier)
    {
        for (std::size_t i = 0; i < static_cast<std::size_t> (record.heldCount); ++i)
            sendMidiNoteOff (record, record.notes[i]);

        emptyMidiRecord (record);
    }

    if (! record.active)
    {
        // Fixed texts: every length was checked above, so nothing is refused here.
        record.padTrackId.assign (settings.padTrackId.text());
        record.midiInstrument.midiOutputIdentifier.assign (settings.midiInstrument.midiOutputIdentifier);
        record.midiInstrument.midiOutputName.assign (settings.midiInstrument.midiOutputName);
        record.active = true;
    }

    const auto velocity = clampVelocity (trigger.velocity);
    // Trigger note 60 plays the root note itself, and other notes shift from there: root 36 with
    // trigger 62 gives 36 + 62 - 60 = 38. Root 120 with trigger 72 would give 132 and is clamped
    // to 127.
    const auto note = clampNote (static_cast<std::int64_t> (settings.midiInstrument.rootNoteMidi) + trigger.note - 60);

    makeRoom (record, [&] (std::size_t oldest) { sendMidiNoteOff (record, record.notes[oldest]); });

    // Stores the transposed note, because the release sends the stored number and does not work it
    // out again from settings that may have changed.
    appendPadNote (record, note, velocity, trigger, startSerial);

    sendMidiInstrumentEvent (settings.midiInstrument.midiOutputIdentifier, settings.midiInstrument.midiOutputName,
                             settings.padTrackId.text(), note, velocity, true);
}

// Takes the output from the record and not from the pad's current settings, so a note-off follows
// its note-on even after the settings have changed.
void InstrumentNoteBook::sendMidiNoteOff (const MidiInstrumentPadState& record, int note) const noexcept
{
    sendMidiInstrumentEvent (record.midiInstrument.midiOutputIdentifier.view(),
                             record.midiInstrument.midiOutputName.view(), record.padTrackId.view(), note, 0, false);
}

void InstrumentNoteBook::sendMidiInstrumentEvent (std::string_view midiOutputIdentifier,
                                                  std::string_view midiOutputName, std::string_view padTrackId,
                                                  int note, int velocity, bool noteOn) const noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // With no callback set the event is dropped here, but the callers have kept their records up
    // to date all the same.
    if (! midiCallback || midiOutputIdentifier.empty())
        return;

    MidiInstrumentEvent event;
    event.midiOutputIdentifier = midiOutputIdentifier;
    event.midiOutputName = midiOutputName;
    event.padTrackId = padTrackId;
    event.note = std::clamp (note, 0, 127);
    // Velocity 0 is let through here because note-offs carry it; note-ons were already raised to
    // at least 1 by `clampVelocity`.
    event.velocity = std::clamp (velocity, 0, 127);
    event.noteOn = noteOn;
    // Runs directly on the rendering thread, so the time the callback takes is taken from the
    // block. An exception leaving it would end the program, as this method is noexcept.
    midiCallback (event);
}

void InstrumentNoteBook::releaseScheduledMidiNotes() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // With `matchEvent` false the two zeros are ignored, and every note of scheduled origin in the
    // record is released.
    for (auto& record : tables->midiPads)
        if (record.active)
            releaseMidiNotes (record, 0, 0, false);
}

// Picks notes of scheduled origin only, narrowed to one event and start tick when `matchEvent` is
// set.
void InstrumentNoteBook::releaseMidiNotes (MidiInstrumentPadState& record, std::uint64_t eventId,
                                           std::int64_t noteStartTick, bool matchEvent) noexcept
{
    removeHeldNotes (
        record,
        [&] (std::size_t i)
        {
            return record.origins[i] == scheduledTriggerOrigin &&
                   (! matchEvent || (record.eventIds[i] == eventId && record.noteStartTicks[i] == noteStartTick));
        },
        [&] (std::size_t i) { sendMidiNoteOff (record, record.notes[i]); });

    // There is no audio to fade out here, so the record is emptied without a tail. It must wait
    // until the removal is done, since the note-offs read the output texts from the record. The
    // next note copies the texts in afresh.
    if (record.heldCount == 0)
        emptyMidiRecord (record);
}

void InstrumentNoteBook::emptyMidiRecord (MidiInstrumentPadState& record) noexcept
{
    record.padTrackId.clear();
    record.midiInstrument.midiOutputIdentifier.clear();
    record.midiInstrument.midiOutputName.clear();
    record.heldCount = 0;
    record.active = false;
}

//==============================================================================
// Instrument tracks

void InstrumentNoteBook::playInstrumentTrackNote (std::uint64_t trackId, std::string_view instrumentKey, int note,
                                                  int velocity, int voiceKey, std::uint8_t origin) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    auto* const host = processor();

    if (trackId == 0 || instrumentKey.empty() || host == nullptr || ! fitsFixedText (instrumentKey))
        return;

    // An active record for the track wins over a free one, even when the free one comes earlier:
    // with slot 0 free and the track in slot 3, slot 3 is used. The search therefore goes on past
    // the first free slot, which keeps a track to one active record.
    InstrumentTrackState* record = nullptr;
    InstrumentTrackState* firstFree = nullptr;

    for (auto& candidate : tables->tracks)
    {
        if (candidate.active && candidate.trackId == trackId)
        {
            record = &candidate;
            break;
        }

        if (! candidate.active && firstFree == nullptr)
            firstFree = &candidate;
    }

    if (record == nullptr)
        record = firstFree;

    // 64 other tracks sounding: this one is not heard.
    if (record == nullptr)
        return;

    // Reached only for the track's own record, as a free one is not active. The old instrument
    // gets its note-offs before its key is wiped, and the record is then claimed again below.
    if (record->active && record->instrumentKey.view() != instrumentKey)
    {
        sendNoteOffs (*host, *record);
        emptyRecord (*record);
    }

    if (! record->active)
    {
        record->trackId = trackId;
        record->instrumentKey.assign (instrumentKey);
        record->active = true;
    }

    makeRoom (
        *record, [&] (std::size_t oldest)
        { host->instrumentNoteOff (record->instrumentKey.view(), record->notes[oldest], record->voiceKeys[oldest]); });

    // The clamped number is what gets stored. The release clamps its argument in the same way, so
    // a note given as 130 is held as 127 and still found when 130 is released.
    const auto clampedNote = clampNote (note);
    // `makeRoom` has just run, so this index lies within the arrays.
    const auto index = static_cast<std::size_t> (record->heldCount++);
    record->notes[index] = clampedNote;
    record->voiceKeys[index] = voiceKey;
    record->origins[index] = origin;
    record->tailCount = 0;

    host->instrumentNoteOn (record->instrumentKey.view(), clampedNote, clampVelocity (velocity), voiceKey);
}

void InstrumentNoteBook::releaseInstrumentTrackNote (std::uint64_t trackId, std::string_view instrumentKey, int note,
                                                     int voiceKey) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    auto* const host = processor();

    if (trackId == 0 || host == nullptr)
        return;

    // An empty key accepts whichever instrument the record holds, so a note can still be ended
    // when its track no longer names an instrument in the mix.
    const auto matches = [&] (const InstrumentTrackState& record)
    {
        return record.active && record.trackId == trackId &&
               (instrumentKey.empty() || record.instrumentKey.view() == instrumentKey);
    };

    // The first match is enough, because `playInstrumentTrackNote` reuses the active record of a
    // track and never opens a second.
    const auto found = std::find_if (tables->tracks.begin(), tables->tracks.end(), matches);

    if (found == tables->tracks.end())
        return;

    auto& record = *found;
    const auto clampedNote = clampNote (note);

    releaseNotesWhere (*host, record,
                       [&] (std::size_t i) {
                           // Voice key 0 matches any key, so it releases every held note of this
                           // number; another value ends only the notes started with that key.
                           return record.notes[i] == clampedNote && (voiceKey == 0 || record.voiceKeys[i] == voiceKey);
                       });

    // Also when nothing matched: a note-off for a track that holds nothing renews its tail.
    if (record.heldCount == 0)
        record.tailCount = instrumentReleaseTail;
}

void InstrumentNoteBook::playScheduledInstrumentTrackNote (const ScheduledEvent& event,
                                                           const EngineMixState* mixState) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    const auto key = scheduledTrackKey (mixState, event.audioTrackId);

    // Without an instrument for the track there is nothing to start, and no record is claimed.
    if (key.empty())
        return;

    // The MIDI note id serves as the voice key, and the scheduled release passes the same id,
    // which keeps two overlapping notes of equal pitch apart.
    playInstrumentTrackNote (event.audioTrackId, key, event.key, event.velocity, static_cast<int> (event.midiNoteId),
                             static_cast<std::uint8_t> (scheduledTriggerOrigin));
}

void InstrumentNoteBook::releaseScheduledInstrumentTrackNote (const ScheduledEvent& event,
                                                              const EngineMixState* mixState) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // The key may come back empty when the track has left the mix or lost its instrument; the
    // release then matches by track id alone.
    releaseInstrumentTrackNote (event.audioTrackId, scheduledTrackKey (mixState, event.audioTrackId), event.key,
                                static_cast<int> (event.midiNoteId));
}

void InstrumentNoteBook::releaseTrack (std::uint64_t trackId) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    auto* const host = processor();

    if (trackId == 0 || host == nullptr)
        return;

    for (auto& record : tables->tracks)
    {
        if (record.active && record.trackId == trackId)
        {
            // Unlike `emptyRecord`, this keeps the key and leaves the record active, so the
            // instrument is still rendered while its released notes fade. The count is zeroed
            // after the note-offs, which need it. The tail starts even when no note was held.
            sendNoteOffs (*host, record);
            record.heldCount = 0;
            record.tailCount = instrumentReleaseTail;
        }
    }
}

void InstrumentNoteBook::renderInstrumentTracks (int firstFrame, int frameCount, const EngineMixState* mixState,
                                                 EngineMixer& mixer) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    auto* const host = processor();

    if (host == nullptr || mixState == nullptr)
        return;

    // Keeps the search below inside the fixed track array whatever count the mix state carries.
    const auto trackCount = std::clamp (mixState->audioTrackCount, 0, engineAudioTrackCapacity);

    for (auto& record : tables->tracks)
    {
        if (! record.active)
            continue;

        if (record.trackId == 0 || record.instrumentKey.empty() || (record.heldCount == 0 && record.tailCount <= 0))
        {
            emptyRecord (record);
            continue;
        }

        // Looked up on every call, because the mixer's buffers go by position in the mix while the
        // record knows only the track id, and that position can differ from one mix state to the
        // next.
        auto trackIndex = -1;

        for (int i = 0; i < trackCount && trackIndex < 0; ++i)
            if (mixState->audioTracks[static_cast<std::size_t> (i)].trackId == record.trackId)
                trackIndex = i;

        // The track left the mix: nobody would ever end its notes.
        if (trackIndex < 0)
        {
            sendNoteOffs (*host, record);
            emptyRecord (record);
            continue;
        }

        host->processInstrument (record.instrumentKey.view(), mixer.getTrackBuffer (trackIndex), firstFrame,
                                 frameCount);
        mixer.markTrackReceivedAudio (trackIndex);

        // Gives the same length as the pads: a tail of 2 renders now and drops to 1, then renders
        // once more and the record is emptied. While a note is held the count is left alone.
        if (record.heldCount == 0)
        {
            if (record.tailCount <= 1)
                emptyRecord (record);
            else
                --record.tailCount;
        }
    }
}

// Forgets the records without sending note-offs, so notes still sounding in a plug-in have to be
// ended by other means, such as `releaseEverything` beforehand.
void InstrumentNoteBook::resetInstrumentTrackStates() noexcept
{
    for (auto& record : tables->tracks)
        emptyRecord (record);
}

//==============================================================================
bool InstrumentNoteBook::hasSoundingSources() const noexcept
{
    // A record in its tail counts as sounding, since it still has to be rendered. MIDI pads are
    // left out because they produce no audio here. The generic lambda serves both record types.
    const auto sounds = [] (const auto& record)
    { return record.active && (record.heldCount > 0 || record.tailCount > 0); };

    return std::any_of (tables->pads.begin(), tables->pads.end(), sounds) ||
           std::any_of (tables->tracks.begin(), tables->tracks.end(), sounds);
}

// Returns a reference into the live table, not a copy, so its contents change as notes start and
// end. An index out of range gives the shared empty record, so callers need no check of their own.
const PadInstrumentState& InstrumentNoteBook::getPadInstrumentState (int pad) const noexcept
{
    return pad >= 0 && pad < padCount ? tables->pads[static_cast<std::size_t> (pad)] : tables->emptyPad;
}

const InstrumentTrackState& InstrumentNoteBook::getInstrumentTrackState (int index) const noexcept
{
    return index >= 0 && index < instrumentTrackRecordCount ? tables->tracks[static_cast<std::size_t> (index)]
                                                            : tables->emptyTrack;
}

const MidiInstrumentPadState& InstrumentNoteBook::getMidiInstrumentPadState (int pad) const noexcept
{
    return pad >= 0 && pad < padCount ? tables->midiPads[static_cast<std::size_t> (pad)] : tables->emptyMidiPad;
}

} // namespace qo::audio
