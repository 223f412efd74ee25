/*
 * Drives song, sequence and pattern playback and records live notes of instrument tracks into MIDI
 * clips on the song timeline. A note-on sounds at once and, while the song records, opens one
 * project edit and a clip for its track; the release writes the note. Until the recording ends,
 * such changes live in the engine and sequencerCommitOwed marks that the project lacks them.
 * finishMidiRecording() then ends held notes, sets the clip lengths, stores the sequencer state
 * and closes the edit, in that order. The last functions trim or cut audio clips and restore armed
 * tracks.
 */
#include "desktop/controller/DesktopTransportRecording.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    using State = runtime::ProjectSession::TransportState;

    // Length given to a note whose end would not lie after its start; see recordMidiNoteEnd().
    constexpr sequencer::Tick minimumRecordedNoteTicks = 24;
    /** An instrument track's live notes are voices note + 700 (pads use other ranges). */
    constexpr int instrumentTrackVoiceKeyBase = 700;
    // Passed to ensurePatternForSelectedGroup() when playback starts with a pattern as its target.
    constexpr int patternBars = 2;
    constexpr int patternTiming = 4;
    constexpr int patternSwing = 50;

    bool isRunning (State state) noexcept
    {
        return state == State::playing || state == State::recording;
    }
} // namespace

DesktopTransportRecording::DesktopTransportRecording (runtime::ProjectSession& sessionToUse,
                                                      audio::PadAuditionEngine& engineToUse, DesktopEngineSync& sync,
                                                      DesktopEditTransactions& transactions)
    : session (sessionToUse)
    , engine (engineToUse)
    , engineSync (sync)
    , editTransactions (transactions)
{
}

//==============================================================================
void DesktopTransportRecording::showPlayheadAt (sequencer::Tick tick)
{
    // Automated material needs the mix at the start position before the first block.
    if (engineSync.hasActiveAutomation())
        engineSync.pushPlayheadPosition (tick, false);
    else
        engineSync.clearPlayheadPosition (false);
}

// Puts the mix at the start position before the engine starts, with or without a count-in.
void DesktopTransportRecording::startEngineFrom (sequencer::Tick startTick, bool countIn)
{
    showPlayheadAt (startTick);

    if (countIn)
    {
        // A setting of 8 counts in eight beats and any other value four, so 1 gives 4. The setting
        // 0 means off and is sorted out by togglePlayback().
        engine.setCountInBeats (metronomeCountIn == 8 ? 8 : 4);
        engine.startCountInFromTick (startTick);
    }
    else
    {
        engine.playFromTick (startTick);
    }
}

// Returns true on every path, also when no target could be prepared and nothing starts.
bool DesktopTransportRecording::togglePlayback()
{
    const auto state = session.getTransportState();

    // Session and engine are both asked, so a press also pauses when just one of them is running.
    if (isRunning (state) || engine.isPlaying())
        return pausePlayback();

    // A count-in needs an armed recording and a non-zero setting; plain playback starts without
    // one.
    const auto countIn = state == State::recordArmed && metronomeCountIn != 0;
    const auto target = session.getActivePlaybackTarget();

    if (target.isSong())
    {
        startSongPlayback (countIn);
    }
    else if (target.isSequence())
    {
        if (! ensureSequencePlaybackTarget (true, true))
            return true;

        // With a count-in the sequence starts at tick 0, otherwise it goes on from the playhead.
        // The song differs: startSongPlayback() takes the playhead in both cases.
        startEngineFrom (countIn ? 0 : engine.getPlayheadTick(), countIn);
    }
    else if (target.isPattern())
    {
        engineSync.ensurePadPlaybackSources();
        const auto patternId = session.ensurePatternForSelectedGroup (
            engine, engine.getActivePlaybackPatternId(), "PATTERN 1", patternBars, patternTiming, patternSwing);

        // Pattern id 0 means there is none to play; the session's transport then stays as it was.
        if (patternId == 0 || ! session.setPlaybackPattern (engine, patternId))
            return true;

        startEngineFrom (countIn ? 0 : engine.getPlayheadTick(), countIn);
    }
    else
    {
        return true;
    }

    // Reached only after one of the branches has started the engine, so the session does not
    // report playback for a target that could not be prepared.
    setTimelinePlayheadIdle (false);
    session.startTransport();
    return true;
}

bool DesktopTransportRecording::pausePlayback()
{
    engine.pause();
    session.stopTransport();
    updateMetronomeForTransport();
    return true;
}

bool DesktopTransportRecording::startSongPlayback (bool countIn)
{
    engineSync.ensurePadPlaybackSources();
    engine.selectTimelinePlaybackTarget();
    startEngineFrom (engine.getPlayheadTick(), countIn);
    return true;
}

bool DesktopTransportRecording::handleRecordButton()
{
    if (session.getTransportState() == State::recording)
    {
        // Held notes take their end from the playhead, so they are written before the restart
        // below moves it to 0. Otherwise a note begun at tick 960 would seem to end before its
        // start and shrink to the minimum length.
        finishMidiRecording();
        session.toggleRecord();

        // After the toggle the session can report playing while the engine stands still; playback
        // then starts from the beginning.
        if (session.getTransportState() == State::playing && ! engine.isPlaying())
        {
            showPlayheadAt (0);
            engine.playFromTick (0);
        }
    }
    else
    {
        session.toggleRecord();
    }

    updateMetronomeForTransport();
    return true;
}

bool DesktopTransportRecording::handleStopButton()
{
    // Must precede the engine's stop, because the ends of held notes are read from the running
    // transport.
    finishMidiRecording();
    engine.stop();
    setTimelinePlayheadIdle (true);

    if (timeline.repaint != nullptr)
        timeline.repaint();

    session.stopTransport();
    updateMetronomeForTransport();
    return true;
}

// Picks the sequence to play: the session's target number, or the engine's active one when the
// target names none. If the engine lacks that number, the first sequence in its list is taken; if
// there are no sequences at all, one is created, provided createWhenEmpty allows it. False means
// that no sequence target was selected.
bool DesktopTransportRecording::ensureSequencePlaybackTarget (bool createWhenEmpty, bool commitWhenChanged)
{
    engineSync.ensurePadPlaybackSources();

    const auto previous = engine.getActivePlaybackSequenceNumber();
    const auto target = session.getActivePlaybackTarget();
    auto number =
        target.isSequence() && target.sequenceNumber().has_value() ? int (*target.sequenceNumber()) : previous;
    const auto& sequences = engine.getSequenceEngine();

    if (! sequences.containsSequence (number))
    {
        if (sequences.sequenceCount() > 0)
            number = sequences.sequenceNumberAt (0);
        else if (! createWhenEmpty || ! session.createSequence (engine, "SEQUENCE 1", number, false))
            return false;
    }

    // Sequence numbers run from 1 to 99; anything else is refused before the engine is asked.
    if (number < 1 || number > 99 || ! engine.selectSequencePlaybackTarget (number))
        return false;

    // Selecting the sequence that was already active is no edit, so nothing is committed for it.
    if (commitWhenChanged && number != previous)
        session.commitSequencerEdit (engine, false);

    return true;
}

// Brings the engine in line with the session's target. When that target cannot be selected, the
// engine is left without a target and stopped, so it does not go on playing the former one.
void DesktopTransportRecording::applyPlaybackTargetToEngine (bool keepPosition)
{
    const auto target = session.getActivePlaybackTarget();
    auto applied = false;

    if (target.isSong())
    {
        // The song stays the target even when nothing in it can play yet.
        engine.selectTimelinePlaybackTarget();
        applied = true;
    }
    else if (target.isSequence())
    {
        // Neither creates a sequence nor commits an edit: following the target must not change the
        // project.
        applied = ensureSequencePlaybackTarget (false, false);
    }
    else if (target.isPattern())
    {
        // The pattern comes from the engine's active pattern id, as the target itself only says
        // that a pattern is meant.
        const auto patternId = engine.getActivePlaybackPatternId();
        applied = patternId != 0 && session.setPlaybackPattern (engine, patternId);
    }

    if (applied)
    {
        restartPlaybackAfterTargetChange (keepPosition);
        return;
    }

    engine.clearPlaybackTarget();
    engine.stop();
}

// Does nothing unless the session is playing or recording. With keepPosition the engine is started
// again at its current tick; without it a playing engine is left alone and a stopped one starts at
// 0.
void DesktopTransportRecording::restartPlaybackAfterTargetChange (bool keepPosition)
{
    if (! isRunning (session.getTransportState()))
        return;

    if (keepPosition)
    {
        const auto tick = engine.getPlayheadTick();
        showPlayheadAt (tick);
        engine.playFromTick (tick);
        return;
    }

    if (engine.isPlaying())
        return;

    showPlayheadAt (0);
    engine.playFromTick (0);
}

// Type 0 clicks while recording, type 1 while playing and type 2 in both states; other types stay
// silent.
bool DesktopTransportRecording::isMetronomeActiveForTransport() const
{
    const auto state = session.getTransportState();

    switch (metronomeType)
    {
    case 0:
        return state == State::recording;
    case 1:
        return state == State::playing;
    case 2:
        return isRunning (state);
    default:
        return false;
    }
}

// Reads the session's state, so callers change that state first and call this afterwards.
void DesktopTransportRecording::updateMetronomeForTransport()
{
    engine.setCountInEnabled (metronomeCountIn != 0);
    engine.setMetronomeEnabled (isMetronomeActiveForTransport());
}

// The flag is kept even when no timeline hook is set.
void DesktopTransportRecording::setTimelinePlayheadIdle (bool idle)
{
    timelinePlayheadIdle = idle;

    if (timeline.setPlayheadIdle != nullptr)
        timeline.setPlayheadIdle (idle);
}

//==============================================================================
void DesktopTransportRecording::storeSequencerChange()
{
    // Writes the engine's sequencer state into the project, which also settles changes deferred
    // earlier; the flag is therefore cleared here.
    session.commitSequencerEdit (engine, false);
    sequencerCommitOwed = false;

    if (timeline.repaint != nullptr)
        timeline.repaint();
}

void DesktopTransportRecording::deferSequencerChange()
{
    // Notes and growth land in the engine, which the timeline and the playhead read; the
    // project's copy of the whole state is written once, when the recording finishes.
    session.recordDeferredSequencerEdit();
    // Tells finishMidiRecording() that a full commit is still due.
    sequencerCommitOwed = true;

    if (timeline.repaint != nullptr)
        timeline.repaint();
}

void DesktopTransportRecording::openMidiRecordEdit (const juce::String& trackLabel)
{
    // One edit spans the whole recording: later notes, also those of other tracks, join the edit
    // opened by the first, whose track label names it.
    if (midiRecordEditOwner != 0)
        return;

    midiRecordEditOwner = editTransactions.beginOwnedProjectEdit ("Record MIDI to MIDI TRACK " + trackLabel);
    midiRecordChanged = false;
}

// Sounds a key on an instrument track and, while the song records, prepares its clip. The note
// itself is written on release, when its length is known. Returns false for a note outside 0..127,
// for track 0 and when the engine refuses the note; no new held entry is made then.
bool DesktopTransportRecording::recordArmedTrackNoteOn (const ArmedTrackNoteOn& noteOn)
{
    if (noteOn.note < 0 || noteOn.note > 127 || noteOn.trackId == 0)
        return false;

    // A key pressed again before its note-off: the held note ends (and is written) first.
    releaseMidiInstrumentNote (noteOn.note, {});

    const auto recording =
        session.getTransportState() == State::recording && session.getActivePlaybackTarget().isSong();
    const auto startTick = recording ? playheadTickAt (noteOn.playedAtSeconds) : sequencer::Tick (0);
    // Note 60 gets key 760, and the whole range is 700..827. The same key must be handed back at
    // note-off, so it is kept in the entry.
    const auto voiceKey = noteOn.note + instrumentTrackVoiceKeyBase;

    if (! engine.instrumentNoteOn (noteOn.trackId, noteOn.slotKey, noteOn.instrument, noteOn.note, noteOn.velocity,
                                   voiceKey))
        return false;

    auto recordsIntoClip = false;

    if (recording)
    {
        openMidiRecordEdit (noteOn.trackLabel);

        // The clip starts with a length of one tick so that it exists while the key is held;
        // extendRecordingMidiClips() lets it grow with the playhead.
        if (const auto clipId = findOrCreateRecordingMidiClip (noteOn.trackId, startTick, 1); clipId != 0)
        {
            // Keeps the furthest tick reached in the clip, from which finalizeRecordedMidiClips()
            // derives its length.
            auto& recordedEnd = recordedMidiClipEnds[clipId];
            recordedEnd = std::max (recordedEnd, startTick);
            midiRecordChanged = true;
            deferSequencerChange();
            recordsIntoClip = true;
        }
    }

    auto& entry = heldNotes[static_cast<size_t> (noteOn.note)];
    entry.trackId = noteOn.trackId;
    entry.slotKey = noteOn.slotKey;
    entry.voiceKey = voiceKey;
    entry.sourceIdentifier = noteOn.sourceIdentifier;
    entry.startTick = recordsIntoClip ? startTick : 0;
    // Limits the velocity to be written to 1..127: 0 becomes 1 and 200 becomes 127. The engine
    // received the value unchanged above.
    entry.velocity = noteOn.velocity > 0 ? std::min (noteOn.velocity, 127) : 1;
    // False when no clip could be made: the note still sounds and is released normally, but is not
    // written.
    entry.recording = recordsIntoClip;
    entry.held = true;
    return true;
}

// Finds the tick for a key event. With a time stamp and a valid, playing transport it is the tick
// heard at that moment, rounded down, so 959.7 gives 959; otherwise it is the current playhead.
// Negative results become 0.
sequencer::Tick DesktopTransportRecording::playheadTickAt (std::optional<double> playedAtSeconds) const
{
    if (const auto snapshot = engine.readTransportSnapshot();
        playedAtSeconds.has_value() && snapshot.valid && snapshot.playing)
        return std::max<sequencer::Tick> (
            0, static_cast<sequencer::Tick> (std::floor (engine.playheadTicksHeardAt (*playedAtSeconds))));

    return std::max<sequencer::Tick> (0, engine.getPlayheadTick());
}

void DesktopTransportRecording::recordMidiNoteEnd (int note, HeldInstrumentTrackNote& entry,
                                                   std::optional<double> endedAtSeconds)
{
    if (! entry.recording || entry.trackId == 0)
        return;

    // Cleared before anything can fail, so one held note is not written twice.
    entry.recording = false;
    auto end = playheadTickAt (endedAtSeconds);

    // A start and end both at 960 give an end of 984. This also covers a playhead that jumped back
    // while the key was held.
    if (entry.startTick >= end)
        end = entry.startTick + minimumRecordedNoteTicks;

    const auto clipId = findOrCreateRecordingMidiClip (entry.trackId, entry.startTick, end - entry.startTick);

    // The start is passed as a song tick, whereas the notes read back in
    // finalizeRecordedMidiClips() count from the clip's source. An id of 0 means that the note was
    // not added.
    if (clipId == 0 ||
        engine.getArrangement().addMidiNote (clipId, entry.startTick, end - entry.startTick, note, entry.velocity) == 0)
        return;

    auto& recordedEnd = recordedMidiClipEnds[clipId];
    recordedEnd = std::max (recordedEnd, end);
    midiRecordChanged = true;
    deferSequencerChange();
}

// Keeps one clip per track for a recording, so start and length matter only when a clip is made.
// Returns 0 when that fails.
std::uint64_t DesktopTransportRecording::findOrCreateRecordingMidiClip (std::uint64_t trackId,
                                                                        sequencer::Tick startTick,
                                                                        sequencer::Tick lengthTicks)
{
    auto& arrangement = engine.getArrangement();

    // The remembered clip is looked up again, since it may have been removed meanwhile; a new one
    // then takes its place.
    if (const auto cached = recordingMidiClips.find (trackId);
        cached != recordingMidiClips.end() && arrangement.findMidiClip (cached->second) != nullptr)
        return cached->second;

    const auto clipId = arrangement.addMidiClip (trackId, startTick, std::max<sequencer::Tick> (lengthTicks, 1));

    if (clipId == 0 || arrangement.findMidiClip (clipId) == nullptr)
        return 0;

    recordingMidiClips[trackId] = clipId;
    return clipId;
}

void DesktopTransportRecording::finishMidiRecording()
{
    for (int note = 0; note < 128; ++note)
    {
        auto& entry = heldNotes[static_cast<size_t> (note)];

        // Ends the writing but not the sound: the entry stays held, so the later key release still
        // reaches the instrument.
        if (entry.held && entry.recording)
            recordMidiNoteEnd (note, entry);
    }

    // Needs both maps, so they are cleared afterwards.
    finalizeRecordedMidiClips();
    recordingMidiClips.clear();
    recordedMidiClipEnds.clear();

    // Before the edit closes: its step keeps the project as it is then.
    if (sequencerCommitOwed)
        storeSequencerChange();

    if (midiRecordEditOwner != 0)
    {
        // A recording that changed nothing is cancelled and leaves no committed edit behind.
        if (midiRecordChanged)
            editTransactions.commitOwnedProjectEdit (midiRecordEditOwner);
        else
            editTransactions.cancelOwnedProjectEdit (midiRecordEditOwner);
    }

    midiRecordEditOwner = 0;
    midiRecordChanged = false;
}

// Gives each recorded clip its final length, up to the end of the bar in which its last recorded
// tick lies. With a bar of 3840 ticks, a clip that starts at 3840 and was recorded up to 5000 ends
// at 7680 and is 3840 long.
void DesktopTransportRecording::finalizeRecordedMidiClips()
{
    auto& arrangement = engine.getArrangement();
    const auto bar = sequencer::barTicksForSignature (engine.getSignatureNumerator(), engine.getSignatureDenominator());
    std::set<std::uint64_t> clips;

    for (const auto& [track, clip] : recordingMidiClips)
        clips.insert (clip);

    auto changed = false;

    for (const auto clipId : clips)
    {
        const auto* clip = arrangement.findMidiClip (clipId);

        if (clip == nullptr)
            continue;

        // Clips are made at note-on, so one can be left without notes, for instance when adding
        // its note failed.
        if (clip->notes.empty())
        {
            // The call stands before "|| changed" so that it still runs when an earlier clip has
            // set the flag.
            changed = arrangement.removeMidiClip (clipId) || changed;
            continue;
        }

        const auto start = clip->timelineStartTick;
        sequencer::Tick end = start;

        if (const auto recorded = recordedMidiClipEnds.find (clipId); recorded != recordedMidiClipEnds.end())
        {
            end = recorded->second;
        }
        else
        {
            // Without a remembered end, the notes decide. A clip at 1000 with source start 50 and
            // a note at 200 of length 100 ends at 1250.
            for (const auto& note : clip->notes)
                end = std::max (end, start + note.startTick + note.lengthTicks - clip->sourceStartTick);
        }

        // The lower bound keeps the length at one tick or more, even when the end falls on the
        // clip's start.
        const auto length = std::max (start + 1, sequencer::roundUpToBar (end, bar)) - start;

        if (length != clip->timelineLengthTicks)
            changed = arrangement.setMidiClipLength (clipId, length) || changed;
    }

    if (changed)
    {
        midiRecordChanged = true;
        // Stores at once and clears sequencerCommitOwed, so finishMidiRecording() does not store
        // the same state again.
        storeSequencerChange();
    }
}

// Lets the clips of a running song recording reach the playhead, without rounding to bars: a clip
// from 960 is 240 long when the playhead is at 1200. The change stays deferred, as this can happen
// many times during one recording.
void DesktopTransportRecording::extendRecordingMidiClips()
{
    if (session.getTransportState() != State::recording || ! session.getActivePlaybackTarget().isSong() ||
        recordingMidiClips.empty())
        return;

    auto& arrangement = engine.getArrangement();
    const auto playhead = engine.getPlayheadTick();
    std::set<std::uint64_t> clips;
    auto changed = false;

    for (const auto& [track, clip] : recordingMidiClips)
        clips.insert (clip);

    for (const auto clipId : clips)
    {
        const auto* clip = arrangement.findMidiClip (clipId);

        if (clip == nullptr)
            continue;

        // A playhead before the clip's start, as after a jump back, still leaves a length of one
        // tick.
        const auto length = std::max<sequencer::Tick> (playhead - clip->timelineStartTick, 1);

        if (length != clip->timelineLengthTicks)
            changed = arrangement.setMidiClipLength (clipId, length) || changed;
    }

    if (changed)
    {
        midiRecordChanged = true;
        deferSequencerChange();
    }
}

// Ends a held key: writes its note if it was recording, silences the voice and frees the entry. A
// key that is not held, or is held by another source, is ignored.
void DesktopTransportRecording::releaseMidiInstrumentNote (int note, const std::string& sourceIdentifier,
                                                           std::optional<double> releasedAtSeconds)
{
    if (note < 0 || note > 127)
        return;

    auto& entry = heldNotes[static_cast<size_t> (note)];
    // An empty identifier on either side matches any source; recordArmedTrackNoteOn() relies on
    // this when it ends a repeated key.
    const auto sourceMatches =
        sourceIdentifier.empty() || entry.sourceIdentifier.empty() || sourceIdentifier == entry.sourceIdentifier;

    if (! entry.held || entry.trackId == 0 || entry.slotKey.empty() || ! sourceMatches)
        return;

    // Both calls read the entry, so it is reset last.
    recordMidiNoteEnd (note, entry, releasedAtSeconds);
    engine.instrumentNoteOff (entry.trackId, entry.slotKey, note, entry.voiceKey);
    entry = {};
}

// Ends held notes that no longer belong to the current MIDI input track or its source, since their
// own key release may not reach them any more.
void DesktopTransportRecording::releaseStaleMidiInstrumentNotes()
{
    auto current = timeline.currentMidiInputTrack != nullptr ? timeline.currentMidiInputTrack() : std::nullopt;

    if (current.has_value())
    {
        const auto* track = session.findAudioTrack (current->first);

        // A track that is gone or is no instrument counts as no input at all, which makes every
        // held note stale.
        if (track == nullptr || ! track->isInstrument())
            current.reset();
    }

    for (int note = 0; note < 128; ++note)
    {
        // A copy, because the release below resets the stored entry while the source identifier is
        // still in use as a reference.
        const auto entry = heldNotes[static_cast<size_t> (note)];

        if (! entry.held)
            continue;

        // An empty current source accepts notes of any source on the same track.
        const auto stale = ! current.has_value() || entry.trackId != current->first ||
                           (! current->second.empty() && entry.sourceIdentifier != current->second);

        if (stale)
            releaseMidiInstrumentNote (note, entry.sourceIdentifier);
    }
}

void DesktopTransportRecording::resetHeldState()
{
    // The notes still sound in their instruments: they end now, without being written.
    for (int note = 0; note < 128; ++note)
    {
        auto& entry = heldNotes[static_cast<size_t> (note)];

        if (entry.held && entry.trackId != 0 && ! entry.slotKey.empty())
            engine.instrumentNoteOff (entry.trackId, entry.slotKey, note, entry.voiceKey);

        entry = {};
    }

    recordingMidiClips.clear();
    recordedMidiClipEnds.clear();
    // Only the id is dropped; unlike finishMidiRecording(), this neither commits nor cancels the
    // edit.
    midiRecordEditOwner = 0;
    midiRecordChanged = false;
    // A save wrote the engine's state into the project and a load or a new project replaced
    // both; an export copied the package on disk. The live text catches up at the next commit.
    sequencerCommitOwed = false;
}

//==============================================================================
bool DesktopTransportRecording::trimLiveBounceClip (std::uint64_t audioClipId, const BounceRange& range,
                                                    const RecordingResult& recording)
{
    // Cuts a recorded bounce down to its range: the latency is skipped at the front and what was
    // recorded past the range is dropped. False means that the clip was left as it is, because
    // nothing needs trimming or the values do not allow it.
    const auto tempo = engine.getTempoBpm();
    const auto rate = recording.sampleRate;
    // Converts samples to ticks by way of quarter notes: 48000 samples at 48000 Hz and 120 BPM are
    // one second, thus two quarter notes. Unusable values give 0 and avoid a division by zero.
    const auto ticksPerQuarter = static_cast<double> (sequencer::ticksPerQuarterNote);
    const auto recordedTicks =
        recording.samples < 1 || rate <= 0.0 || tempo <= 0.0
            ? sequencer::Tick (0)
            : static_cast<sequencer::Tick> (
                  std::llround (static_cast<double> (recording.samples) * tempo * ticksPerQuarter / (rate * 60.0)));

    auto& arrangement = engine.getArrangement();
    const auto* clip = arrangement.findAudioClip (audioClipId);

    if (range.lengthTicks <= 0 || clip == nullptr || clip->sourceLengthSamples <= 0 || rate <= 0.0 || tempo <= 0.0)
        return false;

    // In samples: 10 ms at 48000 Hz are 480.
    const auto latency = static_cast<std::int64_t> (std::llround (range.latencyMs * rate / 1000.0));

    // Without latency, a range at least as long as the recording leaves nothing to cut.
    if (latency <= 0 && range.lengthTicks >= recordedTicks)
        return false;

    // The source part must stay inside both the recording and the clip's own source.
    const auto limit = std::min<std::int64_t> (recording.samples, clip->sourceLengthSamples);

    if (latency >= limit)
        return false;

    // The reverse conversion: a range of one quarter note at 120 BPM and 48000 Hz is 24000
    // samples. With a latency of 480 the part kept is 480..24480, or less if the limit comes
    // first.
    const auto rangeSamples = static_cast<std::int64_t> (
        std::llround (static_cast<double> (range.lengthTicks) * 60.0 * rate / (tempo * ticksPerQuarter)));
    const auto end = std::min (latency + rangeSamples, limit);

    if (latency >= end)
        return false;

    const auto rangeEnd = range.startTick + range.lengthTicks;
    return arrangement.setAudioClipBounds (audioClipId, range.startTick, rangeEnd, range.startTick, rangeEnd,
                                           std::max<std::int64_t> (latency, 0), end);
}

// Removes what the lane's audio clips play between firstTick and endTick, the end excluded.
// Returns whether a clip changed; an unknown lane or an empty range changes nothing.
bool DesktopTransportRecording::clearAudioLaneRange (std::uint64_t audioLaneId, sequencer::Tick firstTick,
                                                     sequencer::Tick endTick)
{
    auto& arrangement = engine.getArrangement();

    if (audioLaneId == 0 || arrangement.findAudioLane (audioLaneId) == nullptr || firstTick >= endTick)
        return false;

    struct Cut
    {
        std::uint64_t clipId;
        sequencer::Tick start, end;
        std::int64_t startSample, endSample;
    };

    // The cuts are collected first, because removing a region alters the clip list that the loop
    // walks through.
    std::vector<Cut> cuts;

    for (const auto& clip : arrangement.audioClips())
    {
        const auto clipStart = clip.timelineStartTick;
        const auto clipEnd = clipStart + clip.timelineLengthTicks;

        // Clips that merely touch the range stay whole. A length of 0 is skipped too, as
        // sampleAt() divides by it.
        if (clip.audioLaneId != audioLaneId || clipStart >= endTick || clipEnd <= firstTick ||
            clip.timelineLengthTicks <= 0)
            continue;

        // A reversed clip plays its source backwards, so a tick names the mirrored sample.
        const auto sampleAt = [&clip] (sequencer::Tick tick)
        {
            // For a clip at tick 0 with 1000 ticks, source start 100 and 2000 samples, tick 250
            // gives the offset 500: sample 600 forwards, or 1600 when reversed.
            const auto fraction = std::clamp (static_cast<double> (tick - clip.timelineStartTick) /
                                                  static_cast<double> (clip.timelineLengthTicks),
                                              0.0, 1.0);
            const auto offset =
                static_cast<std::int64_t> (std::llround (static_cast<double> (clip.sourceLengthSamples) * fraction));
            return clip.reverse ? clip.sourceStartSample + clip.sourceLengthSamples - offset
                                : clip.sourceStartSample + offset;
        };

        const auto start = std::max (firstTick, clipStart);
        const auto end = std::min (endTick, clipEnd);
        const auto first = sampleAt (start);
        const auto last = sampleAt (end);
        // In a reversed clip the later tick has the lower sample, so the two are put in ascending
        // order.
        cuts.push_back ({clip.audioClipId, start, end, std::min (first, last), std::max (first, last)});
    }

    auto changed = false;

    for (const auto& cut : cuts)
    {
        // Required by the call; its value is not read here.
        std::uint64_t rightPart = 0;
        changed = arrangement.removeAudioClipRegion (cut.clipId, cut.start, cut.end, cut.startSample, cut.endSample,
                                                     rightPart) ||
                  changed;
    }

    return changed;
}

// Brings the armed tracks back to a saved set: all armed ones are disarmed first, so none outside
// the set stays armed. Needs both the query and the setter, otherwise nothing is touched.
void DesktopTransportRecording::restoreArmedTracks (const std::set<std::uint64_t>& savedTrackIds)
{
    if (timeline.armedTrackIds == nullptr || timeline.setTrackArmed == nullptr)
        return;

    for (const auto trackId : timeline.armedTrackIds())
        timeline.setTrackArmed (trackId, false);

    for (const auto trackId : savedTrackIds)
    {
        // A saved track may have been deleted since; its id is passed over.
        if (session.findAudioTrack (trackId) == nullptr)
            continue;

        if (timeline.clearMidiInputTrack != nullptr)
            timeline.clearMidiInputTrack();

        timeline.setTrackArmed (trackId, true);
    }
}

} // namespace qo::desktop
