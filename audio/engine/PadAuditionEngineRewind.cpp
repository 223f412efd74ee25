#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

/*
    Going back to the frame heard last. A live hit must sound at once, so the device thread drops
    what the worker rendered ahead (up to a few device periods) and renders the hit itself. The
    song's state has moved on by those frames, though: left there, the song would jump ahead at
    every hit, and a hit recorded by the time it was played would land where the song was not.

    So the worker keeps, just before it renders each block, the state the song's audio is made
    from at the block's first frame: the transport's playhead, the pad voices, the metronome's
    clicks and the output stage's DC blockers. The device thread, having kept the worker out and
    emptied the FIFO, puts that state back for the block it was reading and renders again,
    silently, the part of the block it had already played: the engine then stands exactly at the
    frame heard last, and the hit starts in the next block with the song seamlessly after it.

    A count-in is gone back over too (its position and the beats it clicked): a hit played
    into one would otherwise move its end, and the song after it, ahead by the dropped frames.

    What the state does not cover is not gone back over: a stretch in which a command was
    applied, an instrument note started (a plug-in or a MIDI device heard it already), a count-in
    started, was cancelled or ended, or timeline audio played keeps the old way (the song goes on from where the worker
   left it). Effects and plug-in inserts are not put back either: they process the stretch again, which for a delay or a
   reverb adds the dropped frames' faint tail once more.

    Nothing here locks or allocates on the rendering side: the entries are sized at construction
    and copying a voice only copies a shared sample's reference (the sample cache keeps its own).
*/
namespace qo::audio
{

void PadAuditionEngine::allocateRenderAheadRewindPoints()
{
    if (! rendersAhead())
        return;

    rewindPoints = std::make_unique<std::array<RenderAheadRewindPoint, renderAheadRewindPointCount>>();

    for (auto& point : *rewindPoints)
    {
        point.voices = std::make_unique<PadVoice[]> (static_cast<std::size_t> (voicePoolSize));
        point.voiceIndexes.reserve (static_cast<std::size_t> (voicePoolSize));
    }
}

void PadAuditionEngine::forgetRenderAheadFrames() noexcept
{
    renderAheadFramesPushed = 0;
    renderAheadFramesTaken = 0;
    renderAheadFramesOwed = 0;
    renderAheadHeardBlocksPushed.store (0, std::memory_order_relaxed);
    renderAheadHeardBlocksPlayed = 0;

    if (rewindPoints != nullptr)
        for (auto& point : *rewindPoints)
            point.committed = false;
}

void PadAuditionEngine::keepRenderAheadRewindPoint (int frames) noexcept
{
    if (rewindPoints == nullptr)
        return;

    auto& point = (*rewindPoints)[static_cast<std::size_t> (rewindPointsKept % renderAheadRewindPointCount)];
    ++rewindPointsKept;

    point.committed = false;
    point.fifoFrame = renderAheadFramesPushed;
    point.frames = frames;

    const auto heard = renderAheadBlockHeardSeconds();
    point.heardSecondsKnown = heard.has_value();
    point.heardSeconds = heard.value_or (0.0);

    point.transport = transport.getRenderPosition();
    point.appliedCommands = appliedCommands.load (std::memory_order_relaxed);
    point.instrumentNoteStarts = instrumentNoteStarts;
    point.countIn = countIn.getRenderState();
    point.timelineAudioPlaying = timelineAudioRenderer->getActivePlaybackCount() > 0;

    // Both hold at most the pool's size, reserved at construction.
    point.voiceIndexes.clear();

    for (const auto index : activeVoices)
    {
        if (! isPadVoiceActive (index))
            continue;

        point.voices[point.voiceIndexes.size()] = voices[static_cast<std::size_t> (index)];
        point.voiceIndexes.push_back (index);
    }

    point.nextVoiceIndex = nextVoiceIndex;
    point.startSerial = startSerial;
    point.clicks = clickVoices.getVoices();
    point.dcBlockers = dcBlockers;
}

void PadAuditionEngine::markRenderAheadRewindPointCommitted() noexcept
{
    if (rewindPoints == nullptr || rewindPointsKept == 0)
        return;

    (*rewindPoints)[static_cast<std::size_t> ((rewindPointsKept - 1) % renderAheadRewindPointCount)].committed = true;
}

std::optional<RenderAheadSkipReason> PadAuditionEngine::rewindToHeardFrame (std::uint64_t heardFrame) noexcept
{
    using Reason = RenderAheadSkipReason;

    if (rewindPoints == nullptr)
        return Reason::noKeptBlock;

    const auto holdsHeardFrame = [heardFrame] (const RenderAheadRewindPoint& point)
    {
        return point.committed && point.frames > 0 && point.fifoFrame <= heardFrame &&
               heardFrame < point.fifoFrame + static_cast<std::uint64_t> (point.frames);
    };

    const auto found = std::find_if (rewindPoints->begin(), rewindPoints->end(), holdsHeardFrame);

    if (found == rewindPoints->end())
        return Reason::noKeptBlock;

    auto& point = *found;

    if (point.appliedCommands != appliedCommands.load (std::memory_order_relaxed))
        return Reason::commandApplied;

    if (point.instrumentNoteStarts != instrumentNoteStarts || instrumentNotes->hasSoundingSources())
        return Reason::instrumentNote;

    // A count-in started or cancelled since cannot be gone back over; one that ended since
    // started the transport, which refuses below.
    if (point.countIn.requestsTaken != countIn.getRenderState().requestsTaken)
        return Reason::countIn;

    if (point.timelineAudioPlaying || timelineAudioRenderer->getActivePlaybackCount() > 0)
        return Reason::timelineAudio;

    if (! transport.rewindTo (point.transport))
        return Reason::transport;

    countIn.restoreRenderState (point.countIn);

    for (const auto index : activeVoices)
        voices[static_cast<std::size_t> (index)].reset();

    activeVoices.clear();

    for (std::size_t i = 0; i < point.voiceIndexes.size(); ++i)
    {
        const auto index = point.voiceIndexes[i];
        voices[static_cast<std::size_t> (index)] = point.voices[i];
        activeVoices.push_back (index);
    }

    nextVoiceIndex = point.nextVoiceIndex;
    startSerial = point.startSerial;
    clickVoices.restoreVoices (point.clicks);
    dcBlockers = point.dcBlockers;

    // Every entry from this one on describes a state the song has now left.
    for (auto& entry : *rewindPoints)
        entry.committed = false;

    const auto played = static_cast<int> (heardFrame - point.fifoFrame);

    if (played > 0)
    {
        const auto heard = point.heardSecondsKnown ? std::optional<double> (point.heardSeconds) : std::nullopt;
        renderBlock (nullptr, 0, renderAheadWorkerBuffer, played, false, heard, BlockHeard::already);
    }

    renderAheadRewinds.fetch_add (1, std::memory_order_relaxed);
    return std::nullopt;
}

} // namespace qo::audio
