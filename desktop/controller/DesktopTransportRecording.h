#pragma once

#include "desktop/undo/DesktopEditTransactions.h"
#include "domain/ExternalPluginInsertState.h"
#include "sequencer/TickRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEngineSync;

/** A note played on an armed instrument track, from its note-on to its note-off. The song
    timeline's MIDI routing fills an entry when it sends the note-on (and sets `recording` while
    the song records); the recording writes it when the note ends. */
struct HeldInstrumentTrackNote
{
    /** 0 = no entry. */
    std::uint64_t trackId = 0;
    std::string slotKey;
    /** Handed back to the engine with the note-off. */
    int voiceKey = 0;
    /** The MIDI input that pressed the note; empty = any. */
    std::string sourceIdentifier;
    std::int64_t startTick = 0;
    int velocity = 0;
    bool recording = false;
    bool held = false;
};

/** What the song timeline (a page of its own) does for the transport. Its members may stay
    empty: without a timeline there is nothing to repaint and nothing is armed. */
struct DesktopTimelineTransportLink
{
    /** The playhead overlay's idle flag: set on stop, cleared on start; the overlay re-lays
        itself at the current time and repaints. */
    std::function<void (bool idle)> setPlayheadIdle;
    std::function<void()> repaint;
    /** The instrument track selected for MIDI input with its MIDI input source, if any. */
    std::function<std::optional<std::pair<std::uint64_t, std::string>>()> currentMidiInputTrack;
    /** The armed tracks, arming (the timeline refuses a track it cannot arm) and the MIDI
        input track; each change calls the timeline's armed-tracks callback and repaints. */
    std::function<std::set<std::uint64_t>()> armedTrackIds;
    std::function<bool (std::uint64_t trackId, bool armed)> setTrackArmed;
    std::function<void()> clearMidiInputTrack;
};

/**
    The controller's transport actions: PLAY, RECORD and STOP of the footer,
    the keyboard and the tools, keeping the session's transport state and the
    engine's transport in step. Starting playback makes sure something can
    play (a "PATTERN 1" in an empty group, a "SEQUENCE 1" for an empty
    sequence target) and runs the count-in when recording is armed.

    While the song records, notes on armed instrument tracks become MIDI
    clips that grow with the playhead and are cut to whole bars at the end;
    the project edit the recording opened is committed once, or cancelled
    when nothing was written. Notes and growth change the engine at once;
    the project's copy of the sequencer state is written once per recording,
    when it finishes. Also trims a live bounce's take and cuts a
    punched-in range out of the clips of an audio lane.

    Message thread only; everything given to the constructor outlives it.
*/
class DesktopTransportRecording final
{
public:
    /** A live bounce's range in ticks and the latency to skip at its start. */
    struct BounceRange
    {
        sequencer::Tick startTick = 0;
        sequencer::Tick lengthTicks = 0;
        double latencyMs = 0.0;
    };

    /** What the bounce recorded. */
    struct RecordingResult
    {
        std::int64_t samples = 0;
        double sampleRate = 0.0;
    };

    DesktopTransportRecording (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                               DesktopEngineSync& engineSync, DesktopEditTransactions& editTransactions);

    /** The song timeline's part; empty members do nothing. */
    DesktopTimelineTransportLink timeline;

    //==============================================================================
    bool togglePlayback();
    bool handleRecordButton();
    bool handleStopButton();
    bool pausePlayback();
    bool startSongPlayback (bool countIn);
    bool ensureSequencePlaybackTarget (bool createWhenEmpty, bool commitWhenChanged);
    void applyPlaybackTargetToEngine (bool keepPosition);
    void restartPlaybackAfterTargetChange (bool keepPosition);
    /** The engine's count-in switch from the count-in setting, its metronome from the type. */
    void updateMetronomeForTransport();

    /** The stored count-in: 0 off, 8 eight beats, anything else four. */
    void setMetronomeCountIn (int countIn) noexcept { metronomeCountIn = countIn; }
    /** The stored metronome type: 0 while recording, 1 while playing, 2 both; else never. */
    void setMetronomeType (int type) noexcept { metronomeType = type; }
    bool isMetronomeActiveForTransport() const;
    void setTimelinePlayheadIdle (bool idle);

    //==============================================================================
    // MIDI recording on instrument tracks

    std::array<HeldInstrumentTrackNote, 128>& getHeldInstrumentTrackNotes() noexcept { return heldNotes; }
    const std::array<HeldInstrumentTrackNote, 128>& getHeldInstrumentTrackNotes() const noexcept { return heldNotes; }
    /** The clip the song's recording writes the track's notes into; 0 for none. */
    std::uint64_t findRecordingMidiClip (std::uint64_t trackId) const
    {
        const auto found = recordingMidiClips.find (trackId);
        return found != recordingMidiClips.end() ? found->second : 0;
    }
    /** The MIDI routing's first recorded note-on opens "Record MIDI to MIDI TRACK " + the
        label (the track's name in upper case), owned by the recording; nothing happens while
        one is open. */
    void openMidiRecordEdit (const juce::String& trackLabel);

    /** A note-on for the armed instrument track, as the controller's MIDI routing found it. */
    struct ArmedTrackNoteOn
    {
        std::uint64_t trackId = 0;
        /** What the recording's step names the track: its name in upper case (its id when the
            track has no name). */
        juce::String trackLabel;
        std::string slotKey;
        domain::ExternalPluginInsertState instrument;
        int note = 0;
        int velocity = 0;
        /** The MIDI input that pressed it; empty = any. */
        std::string sourceIdentifier;
        /** When it was played on the engine's clock, if known: while the song records the note
            starts where the playhead was heard then, however late it was handed over. */
        std::optional<double> playedAtSeconds;
    };

    /** Ends the note held on that number first, then plays this one on the track's instrument
        (voice key note + 700). While the song records, the first note opens the recording's
        step and the track's clip (1 tick long at the playhead, growing with it); the note is
        written when it ends. The engine's store is deferred to the recording's end, like every
        recorded change. False when the engine refused the note (nothing is held then). */
    bool recordArmedTrackNoteOn (const ArmedTrackNoteOn& noteOn);
    bool isMidiRecordEditOpen() const noexcept { return midiRecordEditOwner != 0; }

    /** Writes the held note, ended where the playhead was heard at `endedAtSeconds` (the engine's
        clock) when known, else at the playhead now. */
    void recordMidiNoteEnd (int note, HeldInstrumentTrackNote& entry,
                            std::optional<double> endedAtSeconds = std::nullopt);
    std::uint64_t findOrCreateRecordingMidiClip (std::uint64_t trackId, sequencer::Tick startTick,
                                                 sequencer::Tick lengthTicks);
    void finishMidiRecording();
    void finalizeRecordedMidiClips();
    /** The 30 Hz timer's duty while the song records. */
    void extendRecordingMidiClips();
    void releaseMidiInstrumentNote (int note, const std::string& sourceIdentifier,
                                    std::optional<double> releasedAtSeconds = std::nullopt);
    void releaseStaleMidiInstrumentNotes();

    /** A project operation replaced or wrote the project: the recording's edit is gone (the
        flows drop every open edit) and nothing is held. */
    void resetHeldState();

    //==============================================================================
    bool trimLiveBounceClip (std::uint64_t audioClipId, const BounceRange& range, const RecordingResult& recording);
    bool clearAudioLaneRange (std::uint64_t audioLaneId, sequencer::Tick firstTick, sequencer::Tick endTick);
    void restoreArmedTracks (const std::set<std::uint64_t>& savedTrackIds);

private:
    /** The song's playhead as heard at `playedAtSeconds` when known, else as published now. */
    sequencer::Tick playheadTickAt (std::optional<double> playedAtSeconds) const;
    void startEngineFrom (sequencer::Tick startTick, bool countIn);
    void showPlayheadAt (sequencer::Tick tick);
    /** Stores the engine's sequencer state in the project now. */
    void storeSequencerChange();
    /** Counts a recorded change now and leaves the store to `finishMidiRecording`. */
    void deferSequencerChange();

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    DesktopEngineSync& engineSync;
    DesktopEditTransactions& editTransactions;

    std::array<HeldInstrumentTrackNote, 128> heldNotes;
    std::map<std::uint64_t, std::uint64_t> recordingMidiClips;
    std::map<std::uint64_t, sequencer::Tick> recordedMidiClipEnds;
    DesktopEditTransactions::OwnerId midiRecordEditOwner = 0;
    bool midiRecordChanged = false;
    /** A recorded note or growth is in the engine but not yet in the project's text. */
    bool sequencerCommitOwed = false;
    int metronomeCountIn = 0;
    int metronomeType = -1;
    bool timelinePlayheadIdle = true;
};

} // namespace qo::desktop
