/*
 * Switches the engine between its playback targets and turns the chosen one into a schedule. The
 * select and preview methods check their argument, stop what the old target was sounding where
 * that is needed, record the new target in shared members and end in rebuildSchedule, which reads
 * those members, fills the scratch schedule and publishes it or clears the published one. Songs
 * have two further switches: timelineMode picks the builder, and selectionPreview narrows playback
 * to chosen clips. Targets that have vanished from their store fall back to none during the
 * rebuild.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/playback/PlaybackScheduleBuilder.h"

#include <algorithm>

/*
    What the engine plays (a pattern, a sequence, the song or a preview of
    timeline items) and the rebuild that turns it into a published schedule.
    Message thread only: the rendering side sees nothing of this but the
    published schedule and `timelineAudioEnabled`.
*/
namespace qo::audio
{

void PadAuditionEngine::postStopPlayback()
{
    // Silences what the old target was playing; the schedule's own note-offs
    // would never arrive once the new schedule is published.
    EngineCommand command;
    command.kind = EngineCommandKind::stopPlayback;
    postQueued (command);
}

//==============================================================================
// Selecting a target

bool PadAuditionEngine::selectPatternPlaybackTarget (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Checked before anything changes, so an unknown id leaves the current target and its preview
    // running.
    if (! patternEngine.containsPattern (patternId))
        return false;

    clearTimelineSelectionPreview();

    // Selecting the pattern that is already the target posts no stop, so its sounding notes carry
    // on; the schedule is still rebuilt below. The id alone is not enough for this test, because
    // it is kept while another target plays.
    if (! (patternId == activePlaybackPatternId && playbackTargetKind == EnginePlaybackTarget::pattern))
    {
        postStopPlayback();
        activePlaybackPatternId = patternId;
        playbackTargetKind = EnginePlaybackTarget::pattern;
    }

    timelineAudioEnabled.store (false, std::memory_order_relaxed);
    rebuildSchedule();
    return true;
}

bool PadAuditionEngine::selectSequencePlaybackTarget (int sequenceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! sequenceEngine.containsSequence (sequenceNumber))
        return false;

    clearTimelineSelectionPreview();

    // As with patterns, both the number and the kind must match before the stop is skipped.
    if (! (sequenceNumber == activePlaybackSequenceNumber && playbackTargetKind == EnginePlaybackTarget::sequence))
    {
        postStopPlayback();
        activePlaybackSequenceNumber = sequenceNumber;
        playbackTargetKind = EnginePlaybackTarget::sequence;
    }

    timelineAudioEnabled.store (false, std::memory_order_relaxed);
    rebuildSchedule();
    return true;
}

bool PadAuditionEngine::selectSongPlaybackTarget()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Only the return value depends on this: the song becomes the target even when there is
    // nothing to play. Timeline mode counts as playable whatever the arrangement holds.
    const auto playable = timelineMode || computeArrangementExtent().isPlayable();

    playbackTargetKind = EnginePlaybackTarget::song;
    timelineAudioEnabled.store (true, std::memory_order_relaxed);
    rebuildSchedule();
    return playable;
}

bool PadAuditionEngine::selectTimelinePlaybackTarget()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    clearTimelineSelectionPreview();
    timelineMode = true;

    // The stop is posted only on a change of target, so a song that is already selected keeps its
    // notes sounding.
    if (playbackTargetKind != EnginePlaybackTarget::song)
    {
        postStopPlayback();
        playbackTargetKind = EnginePlaybackTarget::song;
    }

    timelineAudioEnabled.store (true, std::memory_order_relaxed);
    // The past-end flag must be current before the loop values are published and before the
    // rebuild reads them.
    updateLoopPlayheadState (transport.getPlayheadTick());
    publishLoopState();
    rebuildSchedule();
    return true;
}

bool PadAuditionEngine::rebuildTimelineSchedule()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Forces the song target without posting a stop or clearing a preview, so an active selection
    // preview is rebuilt as a preview.
    playbackTargetKind = EnginePlaybackTarget::song;
    timelineMode = true;
    timelineAudioEnabled.store (true, std::memory_order_relaxed);
    rebuildSchedule();
    return true;
}

bool PadAuditionEngine::setActivePlaybackPatternId (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! patternEngine.containsPattern (patternId))
        return false;

    // The id is remembered even while another target plays; only a pattern target needs a new
    // schedule for it.
    activePlaybackPatternId = patternId;

    if (playbackTargetKind == EnginePlaybackTarget::pattern)
        rebuildSchedule();

    return true;
}

std::uint64_t PadAuditionEngine::getActivePlaybackPatternId() const noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The remembered id can outlive its pattern, so it is checked against the store and reported
    // as 0 once the pattern is gone.
    return patternEngine.containsPattern (activePlaybackPatternId) ? activePlaybackPatternId : 0;
}

int PadAuditionEngine::ensureDefaultSequence()
{
    // Number 1 is preferred, then the first sequence in the store, and a new one is created only
    // when the store is empty.
    if (sequenceEngine.containsSequence (1))
        return 1;

    if (sequenceEngine.sequenceCount() > 0)
        return sequenceEngine.sequenceNumberAt (0);

    return sequenceEngine.createSequence (sequencer::defaultSequenceName (1));
}

bool PadAuditionEngine::selectDefaultSequenceTarget()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto number = ensureDefaultSequence();

    // Any number outside the valid range counts as having no sequence, and the current target then
    // stays.
    if (number < sequencer::minSequenceNumber || number > sequencer::maxSequenceNumber)
        return false;

    return selectSequencePlaybackTarget (number);
}

//==============================================================================
// Timeline previews

bool PadAuditionEngine::beginTimelinePreview()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    postStopPlayback();
    playbackTargetKind = EnginePlaybackTarget::song;
    timelineMode = true;
    // Must come before the flag is set, since clearing also resets selectionPreview. The preview
    // starts with an empty selection, but with timeline audio switched on.
    clearTimelineSelectionPreview();
    selectionPreview = true;
    timelineAudioEnabled.store (true, std::memory_order_relaxed);
    rebuildSchedule();
    return true;
}

bool PadAuditionEngine::previewTimelineItem (std::uint64_t midiClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Unlike a failed target selection, a bad id here also ends the preview state that was set
    // before; the published schedule is not touched.
    if (midiClipId == 0 || arrangement.findMidiClip (midiClipId) == nullptr)
    {
        clearTimelineSelectionPreview();
        return false;
    }

    postStopPlayback();
    playbackTargetKind = EnginePlaybackTarget::song;
    timelineMode = true;
    // Drops any pad clips collected earlier and must run before the two assignments below, which
    // it would otherwise undo.
    clearTimelineSelectionPreview();
    selectionPreview = true;
    previewMidiClipId = midiClipId;
    timelineAudioEnabled.store (false, std::memory_order_relaxed);
    rebuildSchedule();
    return true;
}

bool PadAuditionEngine::previewTimelineItems (const std::uint64_t* padClipIds, int count)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A missing or empty list leaves the previous preview state alone, whereas a list without one
    // usable clip clears it further down.
    if (padClipIds == nullptr || count <= 0)
        return false;

    previewItemIds.fill (0);
    previewItemCount = 0;

    // Skipped ids take no slot, so the limit applies to accepted clips; once the array is full the
    // rest of the list is ignored.
    for (int i = 0; i < count && previewItemCount < static_cast<int> (previewItemIds.size()); ++i)
    {
        const auto id = padClipIds[i];

        if (id == 0 || arrangement.findPadClip (id) == nullptr)
            continue;

        const auto collected = previewItemIds.begin() + previewItemCount;

        // Searches only the ids accepted so far, not the zeros behind them. From the list 5, 0, 5,
        // 9, with clips 5 and 9 present, the array gets 5 and 9 and the count becomes 2.
        if (std::find (previewItemIds.begin(), collected, id) != collected)
            continue;

        previewItemIds[static_cast<std::size_t> (previewItemCount++)] = id;
    }

    if (previewItemCount == 0)
    {
        clearTimelineSelectionPreview();
        return false;
    }

    postStopPlayback();
    playbackTargetKind = EnginePlaybackTarget::song;
    timelineMode = true;
    selectionPreview = true;
    // The rebuild prefers a MIDI clip whenever this id is not 0, so a leftover one would hide the
    // pad clips just collected.
    previewMidiClipId = 0;
    timelineAudioEnabled.store (false, std::memory_order_relaxed);
    rebuildSchedule();
    return true;
}

void PadAuditionEngine::clearTimelineSelectionPreview()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Resets the selection only. The published schedule stays in place until the caller rebuilds
    // or clears it.
    selectionPreview = false;
    previewItemIds.fill (0);
    previewItemCount = 0;
    previewMidiClipId = 0;
}

//==============================================================================
// Clearing

void PadAuditionEngine::clearPatternPlaybackTarget()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The stop is posted and the id forgotten whatever the target is; the rest applies only if a
    // pattern was the target, so a playing song or sequence keeps its schedule.
    postStopPlayback();
    activePlaybackPatternId = 0;

    if (playbackTargetKind == EnginePlaybackTarget::pattern)
    {
        clearTimelineSelectionPreview();
        playbackTargetKind = EnginePlaybackTarget::none;
        timelineAudioEnabled.store (false, std::memory_order_relaxed);
        scheduleBuffer->clearPublished();
    }
}

void PadAuditionEngine::clearSequencePlaybackTarget()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    postStopPlayback();
    activePlaybackSequenceNumber = 0;

    // A pattern or song target keeps its schedule and its kind; only the remembered sequence
    // number is lost.
    if (playbackTargetKind == EnginePlaybackTarget::sequence)
    {
        clearTimelineSelectionPreview();
        playbackTargetKind = EnginePlaybackTarget::none;
        timelineAudioEnabled.store (false, std::memory_order_relaxed);
        scheduleBuffer->clearPublished();
    }
}

void PadAuditionEngine::clearPlaybackTarget()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    postStopPlayback();
    clearTimelineSelectionPreview();
    playbackTargetKind = EnginePlaybackTarget::none;
    // Leaving timeline mode happens only here. The two narrower clear methods keep it, so a later
    // song selection still uses the timeline builder.
    timelineMode = false;
    timelineAudioEnabled.store (false, std::memory_order_relaxed);
    scheduleBuffer->clearPublished();
}

//==============================================================================
// Store operations that touch the target

bool PadAuditionEngine::deletePattern (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The pattern store's listener rebuilds on the removal; the other stores
    // are cleaned first so that rebuild already sees no trace of the pattern.
    arrangement.removeLinkedClipsOfPattern (patternId);
    sequenceEngine.removePatternSlotsForPattern (patternId);

    // The clips and slots above are removed even if the store then reports that it has no such
    // pattern; in that case the target is left as it is.
    if (! patternEngine.removePattern (patternId))
        return false;

    if (patternId == activePlaybackPatternId)
    {
        activePlaybackPatternId = 0;

        if (playbackTargetKind == EnginePlaybackTarget::pattern)
            playbackTargetKind = EnginePlaybackTarget::none;
    }

    // With the target now none this clears the published schedule. For a sequence or song it
    // builds one without the deleted pattern.
    rebuildSchedule();
    return true;
}

std::uint64_t PadAuditionEngine::addPatternToArrangement (std::uint64_t patternId, sequencer::Tick startTick,
                                                          sequencer::Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return arrangement.placePattern (patternEngine, patternId, startTick, lengthTicks);
}

sequencer::ArrangementExtent PadAuditionEngine::computeArrangementExtent() const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The qualified name reaches the free function; unqualified, the call would find this member
    // and not compile with two arguments.
    return sequencer::computeArrangementExtent (patternEngine, arrangement);
}

int PadAuditionEngine::getSongEntryCount() const noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return arrangement.sequenceBlockCount();
}

bool PadAuditionEngine::getSongEntry (int index, sequencer::ArrangementSongEntry& entry) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return sequencer::arrangementSongEntryAt (arrangement, index, entry);
}

//==============================================================================
// Rebuild

void PadAuditionEngine::rebuildSchedule()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Without a scratch schedule there is nowhere to build, so nothing may stay published either.
    if (scratchSchedule == nullptr)
    {
        scheduleBuffer->clearPublished();
        return;
    }

    auto& schedule = *scratchSchedule;
    bool built = false;

    switch (playbackTargetKind)
    {
    case EnginePlaybackTarget::pattern:
    {
        const auto* pattern = patternEngine.findPattern (activePlaybackPatternId);

        // The pattern may have been removed since it was chosen. The target is reset here so that
        // later rebuilds do not look for it again.
        if (pattern == nullptr)
        {
            activePlaybackPatternId = 0;
            playbackTargetKind = EnginePlaybackTarget::none;
            timelineAudioEnabled.store (false, std::memory_order_relaxed);
            scheduleBuffer->clearPublished();
            return;
        }

        built = buildPatternSchedule (*pattern, patternEngine.revision(), schedule);
        break;
    }

    case EnginePlaybackTarget::sequence:
    {
        if (! sequenceEngine.containsSequence (activePlaybackSequenceNumber))
        {
            activePlaybackSequenceNumber = 0;
            playbackTargetKind = EnginePlaybackTarget::none;
            timelineAudioEnabled.store (false, std::memory_order_relaxed);
            scheduleBuffer->clearPublished();
            return;
        }

        // The factor of 2 keeps equal revisions from cancelling out: with both at 3 the key is 3 ^
        // 6 = 5, while a plain XOR would give 0 for every equal pair.
        const auto key = patternEngine.revision() ^ (sequenceEngine.revision() * 2);
        built = buildSequenceSchedule (patternEngine, sequenceEngine, activePlaybackSequenceNumber, key, schedule);
        break;
    }

    case EnginePlaybackTarget::song:
    {
        // Three counters feed this key, each shifted by a different number of bits. Revisions 3, 3
        // and 1 give 3 ^ 6 ^ 4 = 1.
        const auto key = patternEngine.revision() ^ (arrangement.revision() * 2) ^ (songRevision * 4);

        // A selection preview takes precedence over both song builders and is built without the
        // loop region. Within it, a MIDI clip id takes precedence over the collected pad clips.
        if (selectionPreview)
        {
            built = previewMidiClipId != 0
                        ? buildMidiClipPreviewSchedule (arrangement, previewMidiClipId, key, schedule)
                        : buildPadClipPreviewSchedule (patternEngine, arrangement, previewItemIds.data(),
                                                       previewItemCount, key, schedule);
        }
        else
        {
            const auto loopActive = isSongLoopActive();
            const auto loopStart = getSongLoopStartTick();
            const auto loopLength = getSongLoopLengthTicks();

            built = timelineMode ? buildTimelineSchedule (patternEngine, arrangement, loopActive, loopStart, loopLength,
                                                          key, schedule)
                                 : buildSongSchedule (patternEngine, arrangement, loopActive, loopStart, loopLength,
                                                      key, schedule);
        }

        // Runs after the builder and before publishing, so the schedule and its latencies reach
        // the rendering side together.
        if (built)
            fillSongLatencyTable (schedule);

        break;
    }

    case EnginePlaybackTarget::none:
        break;
    }

    // A failed build withdraws the old schedule, so the previous target cannot go on playing under
    // the new one.
    if (built)
        scheduleBuffer->publish (schedule);
    else
        scheduleBuffer->clearPublished();
}

void PadAuditionEngine::fillSongLatencyTable (PlaybackSchedule& schedule) const noexcept
{
    // Pads that play an external MIDI instrument sound late by the instrument's
    // round trip; the extraction plays their events that much earlier.
    schedule.padLatencyMs.fill (0);
    // The scratch schedule is reused between rebuilds, so the maximum has to start from zero again
    // or it could never fall.
    schedule.maxPadLatencyMs = 0;

    for (int pad = 0; pad < sequencer::padCount; ++pad)
    {
        const auto& settings = getPadPlaybackSettings (pad);

        if (! settings.valid || ! settings.hasMidiInstrument)
            continue;

        // Clamping before the cast keeps the value within eight bits: 150 ms becomes 100, and -5
        // becomes 0 and does not wrap to 251.
        const auto latency =
            static_cast<std::uint8_t> (std::clamp (settings.midiInstrument.latencyCompensationMs, 0, 100));
        schedule.padLatencyMs[static_cast<std::size_t> (pad)] = latency;
        schedule.maxPadLatencyMs = std::max (schedule.maxPadLatencyMs, latency);
    }
}

//==============================================================================
// Reset for a new or loaded project

void PadAuditionEngine::resetSequencerState()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The transport must be stopped before resetTimelineAudio below, which relies on the stop to
    // make the rendering side start its clips afresh.
    stop();
    clearPatternPlaybackTarget();
    clearSequencePlaybackTarget();
    resetTimelineAudio();

    // Clearing the stores would rebuild once per store; the rebuild at the end covers them.
    patternEngine.setListener (nullptr);
    patternEngine.clearPatterns();
    sequenceEngine.clearSequences();
    arrangement.clear();
    songName = "SONG";
    songLoopEnabled = false;
    songLoopPastEnd = false;
    // Attached again only once the stores are empty, so later pattern changes trigger rebuilds as
    // before.
    patternEngine.setListener (this);

    setTempoBpm (120.0);
    setTimeSignature (4, 4);
    activePlaybackPatternId = 0;
    clearTimelineSelectionPreview();
    // The two clear calls above leave a song target standing, so none is set here explicitly.
    playbackTargetKind = EnginePlaybackTarget::none;
    // With the stores emptied this creates sequence 1 and selects it, which performs the one
    // rebuild.
    selectDefaultSequenceTarget();
}

} // namespace qo::audio
