#pragma once

#include "audio/engine/EngineCommand.h"
#include "audio/playback/MidiInstrumentEventCallback.h"
#include "audio/playback/ScheduledEvent.h"
#include "audio/voices/PadPlaybackSettings.h"
#include "audio/voices/PadTrigger.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"
#include "domain/ThreadContract.h"
#include "sequencer/TickRules.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

/*
    The engine's bookkeeping of notes it sends to instruments it does not play
    itself: hosted instrument plug-ins on pads and on instrument tracks (through
    `ExternalPluginInsertProcessor`) and external MIDI instruments on pads
    (through the controller's `MidiInstrumentEventCallback`).

    For every plug-in pad, MIDI pad and instrument track it keeps the notes held,
    so that every note-on gets its note-off (by voice key, by schedule identity,
    on stop, on an instrument change), at most 64 notes per source (the oldest
    is released to make room), and a render tail of 64 calls after the last
    note-off so that a plug-in's release is heard.

    Threads: the engine owns one. `setExternalPluginProcessor` and
    `setMidiInstrumentEventCallback` run on the message thread before any block
    renders. Everything else runs on the rendering thread (inside the block
    render or a command it applies), or while no block renders; nothing there
    locks, allocates, frees or throws. Instrument preparation is not done here:
    the engine prepares instruments on the message thread before it posts or
    publishes anything that plays them.

    Every text a record keeps is a fixed-capacity text inside the record, so
    keeping, comparing and handing out texts never touches the heap. Texts that
    do not fit are refused rather than cut (a cut key would name another
    instrument): instrument keys and pad ids of more than
    `EngineCommandText::capacity` characters, and MIDI output identifiers and
    names of more than `midiSourceTextCapacity` characters. Such notes are not
    played.
*/
namespace qo::audio
{

class EngineMixer;
class ExternalPluginInsertProcessor;
struct EngineMixState;

inline constexpr int instrumentHeldNoteCapacity = 64;
inline constexpr int instrumentTrackRecordCount = 64;
/** Render calls (segments for pads, blocks for tracks) after the last note-off. */
inline constexpr std::int32_t instrumentReleaseTail = 64;

/** The plug-in instrument notes of one pad (indexed by global pad index). */
struct PadInstrumentState
{
    EngineCommandText padTrackId;
    EngineCommandText instrumentKey;
    /** Held notes in the order they started. */
    std::array<std::int32_t, instrumentHeldNoteCapacity> notes{};
    std::array<std::int32_t, instrumentHeldNoteCapacity> velocities{};
    std::array<std::int32_t, instrumentHeldNoteCapacity> voiceKeys{};
    /** 1 = started by the playback schedule. */
    std::array<std::uint8_t, instrumentHeldNoteCapacity> origins{};
    std::array<std::uint32_t, instrumentHeldNoteCapacity> serials{};
    std::array<std::uint64_t, instrumentHeldNoteCapacity> eventIds{};
    std::array<std::int64_t, instrumentHeldNoteCapacity> noteStartTicks{};
    std::uint64_t heldCount = 0;
    /** Render calls still due after the last note ended. */
    std::int32_t tailCount = 0;
    bool active = false;
};

/** The plug-in notes of one instrument track (found by track id, not indexed). */
struct InstrumentTrackState
{
    std::uint64_t trackId = 0;
    EngineCommandText instrumentKey;
    std::array<std::int32_t, instrumentHeldNoteCapacity> notes{};
    std::array<std::int32_t, instrumentHeldNoteCapacity> voiceKeys{};
    std::array<std::uint8_t, instrumentHeldNoteCapacity> origins{};
    std::uint64_t heldCount = 0;
    std::int32_t tailCount = 0;
    bool active = false;
};

/** A text of a MIDI instrument source as a record keeps it. */
using MidiSourceText = FixedText<255>;

/** The part of a MIDI instrument source that the notes sent to it need. */
struct MidiInstrumentOutput
{
    MidiSourceText midiOutputIdentifier;
    MidiSourceText midiOutputName;
};

/** The notes one pad sent to an external MIDI instrument (indexed by global pad index). */
struct MidiInstrumentPadState
{
    EngineCommandText padTrackId;
    /** The output the notes were sent to. */
    MidiInstrumentOutput midiInstrument;
    std::array<std::int32_t, instrumentHeldNoteCapacity> notes{};
    std::array<std::int32_t, instrumentHeldNoteCapacity> velocities{};
    std::array<std::int32_t, instrumentHeldNoteCapacity> voiceKeys{};
    std::array<std::uint8_t, instrumentHeldNoteCapacity> origins{};
    std::array<std::uint32_t, instrumentHeldNoteCapacity> serials{};
    std::array<std::uint64_t, instrumentHeldNoteCapacity> eventIds{};
    std::array<std::int64_t, instrumentHeldNoteCapacity> noteStartTicks{};
    std::uint64_t heldCount = 0;
    bool active = false;
};

class InstrumentNoteBook
{
public:
    static constexpr int padCount = sequencer::padCount;
    /** Longest MIDI output identifier or name a MIDI pad record can take. */
    static constexpr std::size_t midiSourceTextCapacity = MidiSourceText::capacity;

    /** Message thread. Builds the three tables (on the heap) with every record empty. */
    InstrumentNoteBook();
    ~InstrumentNoteBook();

    InstrumentNoteBook (const InstrumentNoteBook&) = delete;
    InstrumentNoteBook& operator= (const InstrumentNoteBook&) = delete;

    //==============================================================================
    /** Message thread, before rendering. Not owned; may be null (then plug-in sources play nothing). */
    void setExternalPluginProcessor (ExternalPluginInsertProcessor* processor) noexcept;
    ExternalPluginInsertProcessor* getExternalPluginProcessor() const noexcept;

    /** Message thread, once before rendering: replaces the stored callback (the old one is destroyed here). */
    void setMidiInstrumentEventCallback (MidiInstrumentEventCallback callback);

    //==============================================================================
    // Rendering thread: note-ons

    /** A note (or a live trigger's chord) on a plug-in pad. `startSerial` is the engine's
        counter shared with the sample voices; it grows by one per tone.
    */
    void startInstrumentPadNote (const PadPlaybackSettings& settings, const PadTrigger& trigger,
                                 std::uint32_t& startSerial) noexcept;

    /** A note on a pad playing an external MIDI instrument, sent through the callback. */
    void startMidiInstrumentPadNote (const PadPlaybackSettings& settings, const PadTrigger& trigger,
                                     std::uint32_t& startSerial) noexcept;

    /** A note on an instrument track; `origin` 0 for commands, 1 for the schedule. */
    void playInstrumentTrackNote (std::uint64_t trackId, std::string_view instrumentKey, int note, int velocity,
                                  int voiceKey, std::uint8_t origin) noexcept;

    /** A MIDI clip note-on of the schedule: the track's instrument key comes from the mix
        state in use; without one (or without a mix state) the event is ignored.
    */
    void playScheduledInstrumentTrackNote (const ScheduledEvent& event, const EngineMixState* mixState) noexcept;

    /** Sends one note through the callback when one is installed and the identifier names
        an output: note clamped 0..127, velocity 0..127.
    */
    void sendMidiInstrumentEvent (std::string_view midiOutputIdentifier, std::string_view midiOutputName,
                                  std::string_view padTrackId, int note, int velocity, bool noteOn) const noexcept;

    //==============================================================================
    // Rendering thread: note-offs

    /** Releases the track's held copies of `note`: all of them for voice key 0, else only
        the copy with that key. An empty key means the track's first active record.
    */
    void releaseInstrumentTrackNote (std::uint64_t trackId, std::string_view instrumentKey, int note,
                                     int voiceKey) noexcept;

    /** A MIDI clip note-off of the schedule (key looked up as for the note-on). */
    void releaseScheduledInstrumentTrackNote (const ScheduledEvent& event, const EngineMixState* mixState) noexcept;

    /** Note-offs for every note the schedule started on MIDI pads; live ones stay. */
    void releaseScheduledMidiNotes() noexcept;

    /** Plug-in notes of the pad (command kind 5); with `liveOnly` only notes played live. */
    void stopPadVoices (std::string_view padId, bool liveOnly) noexcept;

    /** The same, restricted to notes with this voice key (command kind 6). */
    void releasePadVoicesByKey (std::string_view padId, int voiceKey, bool liveOnly) noexcept;

    /** A scheduled pad note-off: the notes that schedule event started on plug-in pads and
        on the MIDI instrument of pad `pad`.
    */
    void releaseScheduledPadNote (int pad, std::uint64_t eventId, std::int64_t noteStartTick) noexcept;

    /** Stop playback and locates: every note the schedule started, on plug-in pads,
        instrument tracks and MIDI pads. Live notes stay.
    */
    void releaseScheduledNotes() noexcept;

    /** Release all and reset (command kinds 10 and 12): scheduled MIDI notes, then every
        plug-in pad and track note; those records are emptied without a tail.
    */
    void releaseEverything() noexcept;

    /** Every note of the instrument track (command kind 4); its tail then runs. */
    void releaseTrack (std::uint64_t trackId) noexcept;

    //==============================================================================
    // Rendering thread: rendering

    /** Once per segment, before the sample voices: each sounding plug-in pad whose mix
        entry has a group renders into its pad buffer. Needs a processor and a mix state.
    */
    void renderPluginPads (int segmentStart, int segmentLength, const EngineMixState* mixState,
                           EngineMixer& mixer) noexcept;

    /** Once per block over the whole block: each sounding instrument track renders into its
        track buffer; a track no longer in the mix gets note-offs and is forgotten.
    */
    void renderInstrumentTracks (int firstFrame, int frameCount, const EngineMixState* mixState,
                                 EngineMixer& mixer) noexcept;

    /** Device start and stop, while no block renders: forgets every instrument-track note
        without note-offs. Pad records keep their contents.
    */
    void resetInstrumentTrackStates() noexcept;

    /** Some plug-in pad or instrument track holds notes or runs its tail (the idle test).
        MIDI pads produce no audio in the engine and do not count.
    */
    bool hasSoundingSources() const noexcept;

    //==============================================================================
    /** Rendering thread (or tests): the records. Out-of-range indexes give an empty record. */
    const PadInstrumentState& getPadInstrumentState (int pad) const noexcept;
    const InstrumentTrackState& getInstrumentTrackState (int index) const noexcept;
    const MidiInstrumentPadState& getMidiInstrumentPadState (int pad) const noexcept;

private:
    struct Tables;

    ExternalPluginInsertProcessor* processor() const noexcept;

    void releasePadNotes (std::string_view padId, bool liveOnly, bool byVoiceKey, int voiceKey) noexcept;
    void releaseMidiNotes (MidiInstrumentPadState& record, std::uint64_t eventId, std::int64_t noteStartTick,
                           bool matchEvent) noexcept;
    void emptyMidiRecord (MidiInstrumentPadState& record) noexcept;
    void sendMidiNoteOff (const MidiInstrumentPadState& record, int note) const noexcept;
    bool canTakeMidiSource (const PadPlaybackSettings& settings) const noexcept;

    domain::OwnerThread ownerThread;
    std::unique_ptr<Tables> tables;
    std::atomic<ExternalPluginInsertProcessor*> pluginProcessor{nullptr};
    MidiInstrumentEventCallback midiCallback;
};

} // namespace qo::audio
