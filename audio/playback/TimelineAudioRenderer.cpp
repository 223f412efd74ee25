/*
 * Mixes the published timeline clips into the mixer's track buffers, one block at a time. For each
 * clip entry and each loop pass that could touch the block, it works out which stretch of the
 * source is heard, then continues the matching playback state or starts one at the right source
 * position. The states in `playbacks` live from block to block, while the id lookup and the
 * per-entry state chains are rebuilt for each block and must be ready before any search. States
 * whose clip vanishes, loses its track or changes its placement are ended.
 */
#include "audio/playback/TimelineAudioRenderer.h"

#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/EngineMixer.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr int lookupBits = 10;

    // The product wraps at 64 bits and its top 10 bits become a slot from 0 to 1023, which spreads
    // neighbouring ids over the table.
    int lookupSlot (std::uint64_t audioClipId) noexcept
    {
        return static_cast<int> ((audioClipId * 0x9e3779b97f4a7c15ull) >> (64 - lookupBits));
    }

    /** Linear interpolation between the frame below and the one above, clamped to the buffer. */
    double interpolate (const float* samples, int length, double position) noexcept
    {
        if (length <= 0)
            return 0.0;

        // Position 2.25 gives three quarters of frame 2 plus one quarter of frame 3. A position
        // past either end holds the first or last frame, so no read leaves the buffer.
        const auto clamped = std::clamp (position, 0.0, static_cast<double> (length - 1));
        const auto below = static_cast<int> (clamped);
        const auto above = std::min (below + 1, length - 1);
        const auto fraction = clamped - static_cast<double> (below);
        const auto first = static_cast<double> (samples[below]);
        return first + (static_cast<double> (samples[above]) - first) * fraction;
    }

    /** The track of the mix state with this id, or -1. */
    int findTrack (const EngineMixState& mix, std::uint64_t trackId) noexcept
    {
        // Id 0 is refused up front, so it cannot match a track whose id is 0.
        if (trackId == 0)
            return -1;

        const auto count = std::clamp<int> (mix.audioTrackCount, 0, engineAudioTrackCapacity);

        for (int track = 0; track < count; ++track)
            if (mix.audioTracks[static_cast<std::size_t> (track)].trackId == trackId)
                return track;

        return -1;
    }
} // namespace

static_assert (TimelineAudioRenderer::playbackCapacity <= 32767 && timelineAudioClipCapacity <= 32767,
               "state and entry indexes are stored in 16 bits");
// The table has two slots per playback state. As long as the clip capacity is no larger than the
// playback capacity, at least half of it stays empty, and the probing loops below rely on meeting
// an empty slot to stop.
static_assert ((1 << lookupBits) == 2 * TimelineAudioRenderer::playbackCapacity);

/** What every clip pass of one block shares. */
struct TimelineAudioRenderer::Block
{
    double startTicks = 0.0;
    double endTicks = 0.0;
    double ticksPerSample = 0.0;
    double engineSampleRate = 0.0;
    int numSamples = 0;
    int preparedChannels = 0;
};

/** One loop pass of one clip: where its segment lies in the source. */
struct TimelineAudioRenderer::Pass
{
    /** Source position of the segment's first tick. */
    double sourceStart = 0.0;
    /** Source position where the pass ends. */
    double sourceEnd = 0.0;
    /** Source samples per output sample. */
    double step = 0.0;
};

TimelineAudioRenderer::TimelineAudioRenderer() noexcept
{
    firstStateOfEntry.fill (noIndex);
    nextStateOfEntry.fill (noIndex);
}

void TimelineAudioRenderer::reset() noexcept
{
    // The flag spares a stopped transport from refilling the array in every block. It turns false
    // when a playback starts and true again only here, so it can be false after all playbacks have
    // finished.
    if (! playbacksAtRest)
        playbacks.fill (TimelineAudioClipPlayback{});

    playbacksAtRest = true;
}

const TimelineAudioClipPlayback& TimelineAudioRenderer::getPlayback (int index) const noexcept
{
    return playbacks[static_cast<std::size_t> (std::clamp (index, 0, playbackCapacity - 1))];
}

int TimelineAudioRenderer::getActivePlaybackCount() const noexcept
{
    return static_cast<int> (std::count_if (playbacks.begin(), playbacks.end(),
                                            [] (const TimelineAudioClipPlayback& playback)
                                            { return playback.active; }));
}

//==============================================================================
void TimelineAudioRenderer::render (const TimelineAudioState* state, const BlockTiming& timing, double engineSampleRate,
                                    int preparedChannels, const EngineMixState* mixState, bool timelineAudioEnabled,
                                    EngineMixer& mixer) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // A failed condition ends all playback at once. When rendering resumes, clips are joined at
    // the transport position, not where they stopped. The negated comparisons also catch NaN.
    if (state == nullptr || mixState == nullptr || ! timelineAudioEnabled || ! timing.playing ||
        ! (timing.ticksPerSample > 0.0) || ! (engineSampleRate > 0.0) || preparedChannels <= 0 ||
        ! std::isfinite (timing.startTicks) || ! std::isfinite (timing.endTicks))
    {
        reset();
        return;
    }

    const auto entryCount = std::clamp<int> (state->clipCount, 0, timelineAudioClipCapacity);

    // Without clips nothing starts, and no state holds anything to end.
    if (entryCount == 0 && playbacksAtRest)
        return;

    const auto loopStart = state->loopStartTick;
    const auto loopLength = state->loopLengthTicks;
    const auto looping = state->loopEnabled && loopLength > 0;
    std::int64_t firstPass = 0;
    std::int64_t lastPass = 0;

    if (looping)
    {
        // A margin of one pass on each side catches passes whose source still sounds
        // into this block and passes that begin at its very end.
        const auto length = static_cast<double> (loopLength);
        // With a loop of 960 ticks from tick 0 and a block from 4800 to 4810, the range is passes
        // 3 to 7 around the current pass 5. Near or before the loop start the first pass is held
        // at 0.
        const auto fromStart = timing.startTicks - static_cast<double> (loopStart);
        const auto fromEnd = timing.endTicks - static_cast<double> (loopStart);
        firstPass =
            std::max<std::int64_t> (static_cast<std::int64_t> (std::floor ((fromStart - length) / length)) - 1, 0);
        lastPass = std::max (firstPass, static_cast<std::int64_t> (std::floor ((fromEnd + length) / length)) + 1);
    }

    indexPlaybackStates (*state, entryCount);

    // The pass loop below does not visit numbers under `firstPass`, so states left there would
    // occupy their places without being rendered to their end.
    if (looping)
        for (auto& playback : playbacks)
            if (playback.active && playback.pass < firstPass)
                playback.active = false;

    const Block block{timing.startTicks, timing.endTicks,   timing.ticksPerSample,
                      engineSampleRate,  timing.numSamples, preparedChannels};

    for (int entryIndex = 0; entryIndex < entryCount; ++entryIndex)
    {
        const auto& entry = state->entries[static_cast<std::size_t> (entryIndex)];

        if (entry.audioClipId == 0 || entry.buffer == nullptr || ! (entry.fileSampleRate > 0.0) ||
            entry.sourceLengthSamples <= 0)
            continue;

        // Entries sharing a clip id share the playback states of the first of them.
        const auto owner = findEntryOfClip (entry.audioClipId);
        const auto track = findTrack (*mixState, entry.outputRouteId);

        if (track < 0)
        {
            // If the track comes back later, the clip is then joined at the transport position
            // instead of resuming from an outdated one.
            deactivateStatesOfEntry (owner, entry.audioClipId);
            continue;
        }

        const auto clipStart = entry.timelineStartTick;
        const auto clipEnd = sequencer::saturatingAddTicks (clipStart, entry.timelineLengthTicks);
        const auto sourceStart = static_cast<double> (entry.sourceStartSample);
        const auto sourceLength = static_cast<double> (entry.sourceLengthSamples);
        // A 44100 Hz file in a 48000 Hz engine advances 0.91875 source samples per output sample.
        const auto step = entry.fileSampleRate / engineSampleRate;

        for (auto pass = firstPass; pass <= lastPass; ++pass)
        {
            // The part of the clip this pass plays, in the clip's own ticks.
            auto segmentStart = clipStart;
            auto segmentEnd = clipEnd;

            // A clip over ticks 0 to 1920 with a loop from 480 to 1440 plays 0 to 1440 in pass 0
            // and 480 to 1440 in later passes. A clip wholly before the loop is heard in pass 0
            // only, since its later segments come out empty.
            if (looping && pass > 0 && clipStart < loopStart)
                segmentStart = loopStart;

            if (const auto loopEnd = sequencer::saturatingAddTicks (loopStart, loopLength);
                looping && loopEnd < clipEnd)
                segmentEnd = loopEnd;

            if (segmentEnd <= segmentStart)
                continue;

            // Pass 1 of a segment starting at 480 in a 960-tick loop begins at 1440 on the
            // transport timeline.
            const auto absoluteStart = static_cast<double> (looping ? segmentStart + pass * loopLength : segmentStart);
            // Skipped ticks become output samples and then source samples: 480 ticks at 0.04 ticks
            // per sample are 12000 samples, which a step of 0.91875 turns into 11025.
            const auto passSourceStart =
                segmentStart > clipStart
                    ? sourceStart + (static_cast<double> (segmentStart - clipStart) / block.ticksPerSample) * step
                    : sourceStart;
            // Outside a loop the source length alone ends the pass; the timeline length then only
            // limits where the clip can be joined and scales its fades.
            double passSourceEnd = sourceStart + sourceLength;

            if (looping)
            {
                // Inside a loop the pass is also cut where its segment ends, measured from the
                // clip's start at the current `ticksPerSample`. An end at or before the pass start
                // leaves nothing to play, and the position check below skips it.
                const auto segmentSamples =
                    segmentEnd > clipStart
                        ? (static_cast<double> (segmentEnd - clipStart) / block.ticksPerSample) * step
                        : 0.0;
                passSourceEnd = passSourceStart > sourceStart + segmentSamples
                                    ? passSourceStart
                                    : std::min (sourceStart + sourceLength, sourceStart + segmentSamples);
            }

            auto stateIndex = findStateOfPass (owner, entry.audioClipId, pass);

            if (stateIndex != noIndex)
            {
                auto& existing = playbacks[static_cast<std::size_t> (stateIndex)];
                // Gain, pan and fades are left out, so edits to them are heard without a restart.
                // In a loop, a change of `ticksPerSample` can move `passSourceEnd`; the exact
                // comparison then sends the pass through a fresh start at the position the
                // transport calls for.
                const auto unchanged = existing.outputRouteId == entry.outputRouteId &&
                                       existing.timelineStartTick == entry.timelineStartTick &&
                                       existing.timelineLengthTicks == entry.timelineLengthTicks &&
                                       existing.sourceStartSample == entry.sourceStartSample &&
                                       existing.sourceLengthSamples == entry.sourceLengthSamples &&
                                       existing.endPosition == passSourceEnd && existing.reverse == entry.reverse;

                if (! unchanged)
                {
                    existing.active = false;
                    stateIndex = noIndex;
                }
            }

            // A continuing playback fills the block from its first sample; only a pass that begins
            // inside the block starts later.
            auto firstSample = 0;

            if (stateIndex == noIndex)
            {
                // Counted in ticks and negative while the pass is still ahead. Joining 100 ticks
                // in, at 0.04 ticks per sample and a step of 0.91875, lands 2296.875 source
                // samples past the pass start.
                const auto sinceStart = block.startTicks - absoluteStart;
                double position = 0.0;

                if (sinceStart >= 0.0 && sinceStart <= static_cast<double> (segmentEnd - segmentStart))
                {
                    // Joining a pass that began before this block (play from mid-clip).
                    position = passSourceStart + (sinceStart / block.ticksPerSample) * step;
                }
                else if (absoluteStart >= block.startTicks && absoluteStart < block.endTicks)
                {
                    position = passSourceStart;
                    // Rounded up to the first sample that is not before the start: 0.1 ticks into
                    // the block at 0.04 ticks per sample is 2.5, so sample 3. An offset equal to
                    // the block length writes nothing yet, but leaves the state ready for the next
                    // block.
                    const auto offset = std::ceil ((absoluteStart - block.startTicks) / block.ticksPerSample);
                    firstSample = static_cast<int> (std::clamp (offset, 0.0, static_cast<double> (block.numSamples)));
                }
                else
                {
                    continue;
                }

                // The source can run out before the segment does. This check keeps such a finished
                // pass from being started again in each following block.
                if (position >= passSourceEnd)
                    continue;

                // The search only picks a free place, which is taken when `active` is set below.
                // With none free the pass stays silent and is tried again in the next block.
                stateIndex = startPlayback();

                if (stateIndex == noIndex)
                    continue;

                // The placement fields copied here are the ones compared in the next block; one
                // left out would make the state look changed.
                auto& started = playbacks[static_cast<std::size_t> (stateIndex)];
                started.audioClipId = entry.audioClipId;
                started.outputRouteId = entry.outputRouteId;
                started.pass = pass;
                started.timelineStartTick = entry.timelineStartTick;
                started.timelineLengthTicks = entry.timelineLengthTicks;
                started.sourceStartSample = entry.sourceStartSample;
                started.sourceLengthSamples = entry.sourceLengthSamples;
                started.position = position;
                started.endPosition = passSourceEnd;
                started.reverse = entry.reverse;
                started.active = true;
                playbacksAtRest = false;
            }

            renderPass (entry, Pass{passSourceStart, passSourceEnd, step}, block,
                        playbacks[static_cast<std::size_t> (stateIndex)], firstSample, track, mixer);
        }
    }
}

//==============================================================================
void TimelineAudioRenderer::indexPlaybackStates (const TimelineAudioState& state, int entryCount) noexcept
{
    // Clearing the ids is enough, since an entry index is read only where an id is set. Id 0 marks
    // an empty slot, which is why entries with that id are passed over below.
    lookupClipIds.fill (0);

    for (int entryIndex = 0; entryIndex < entryCount; ++entryIndex)
    {
        const auto audioClipId = state.entries[static_cast<std::size_t> (entryIndex)].audioClipId;
        firstStateOfEntry[static_cast<std::size_t> (entryIndex)] = noIndex;

        if (audioClipId == 0)
            continue;

        auto slot = lookupSlot (audioClipId);

        // A slot taken by another id sends the probe to the next one, and the mask wraps slot 1023
        // round to 0.
        while (lookupClipIds[static_cast<std::size_t> (slot)] != 0 &&
               lookupClipIds[static_cast<std::size_t> (slot)] != audioClipId)
            slot = (slot + 1) & (lookupSize - 1);

        if (lookupClipIds[static_cast<std::size_t> (slot)] == 0)
        {
            lookupClipIds[static_cast<std::size_t> (slot)] = audioClipId;
            lookupEntries[static_cast<std::size_t> (slot)] = static_cast<std::int16_t> (entryIndex);
        }
    }

    // The links are built once per block and only read afterwards; a state started
    // or reused later in the block is told apart by its clip id.
    for (int stateIndex = 0; stateIndex < playbackCapacity; ++stateIndex)
    {
        auto& playback = playbacks[static_cast<std::size_t> (stateIndex)];
        nextStateOfEntry[static_cast<std::size_t> (stateIndex)] = noIndex;

        if (! playback.active)
            continue;

        const auto owner = findEntryOfClip (playback.audioClipId);

        // The clip has left the published state, so its playback stops with this block and frees
        // its place.
        if (owner == noIndex)
        {
            playback.active = false;
            continue;
        }

        // The state goes to the head of its entry's chain. If states 3 and 7 belong to entry 2,
        // the chain runs from 7 to 3 and ends at `noIndex`.
        nextStateOfEntry[static_cast<std::size_t> (stateIndex)] = firstStateOfEntry[static_cast<std::size_t> (owner)];
        firstStateOfEntry[static_cast<std::size_t> (owner)] = static_cast<std::int16_t> (stateIndex);
    }
}

int TimelineAudioRenderer::findEntryOfClip (std::uint64_t audioClipId) const noexcept
{
    if (audioClipId == 0)
        return noIndex;

    // An empty slot proves the id is absent, because ids are not removed from the table while a
    // block is being rendered.
    for (auto slot = lookupSlot (audioClipId); lookupClipIds[static_cast<std::size_t> (slot)] != 0;
         slot = (slot + 1) & (lookupSize - 1))
        if (lookupClipIds[static_cast<std::size_t> (slot)] == audioClipId)
            return lookupEntries[static_cast<std::size_t> (slot)];

    return noIndex;
}

void TimelineAudioRenderer::deactivateStatesOfEntry (int entryIndex, std::uint64_t audioClipId) noexcept
{
    if (entryIndex == noIndex)
        return;

    // A state that finished earlier in this block may have been taken over by another clip while
    // still hanging in this chain, so the id is compared before the state is ended.
    for (int index = firstStateOfEntry[static_cast<std::size_t> (entryIndex)]; index != noIndex;
         index = nextStateOfEntry[static_cast<std::size_t> (index)])
    {
        auto& playback = playbacks[static_cast<std::size_t> (index)];

        if (playback.audioClipId == audioClipId)
            playback.active = false;
    }
}

int TimelineAudioRenderer::findStateOfPass (int entryIndex, std::uint64_t audioClipId, std::int64_t pass) const noexcept
{
    if (entryIndex == noIndex)
        return noIndex;

    for (int index = firstStateOfEntry[static_cast<std::size_t> (entryIndex)]; index != noIndex;
         index = nextStateOfEntry[static_cast<std::size_t> (index)])
    {
        const auto& playback = playbacks[static_cast<std::size_t> (index)];

        // States ended during the block stay linked, hence the test of `active` besides the id and
        // the pass.
        if (playback.active && playback.audioClipId == audioClipId && playback.pass == pass)
            return index;
    }

    return noIndex;
}

int TimelineAudioRenderer::startPlayback() noexcept
{
    for (int index = 0; index < playbackCapacity; ++index)
        if (! playbacks[static_cast<std::size_t> (index)].active)
            return index;

    return noIndex;
}

void TimelineAudioRenderer::renderPass (const TimelineAudioClipEntry& entry, const Pass& pass, const Block& block,
                                        TimelineAudioClipPlayback& playback, int firstSample, int trackIndex,
                                        EngineMixer& mixer) noexcept
{
    auto& output = mixer.getTrackBuffer (trackIndex);
    const auto& source = *entry.buffer;
    const auto outputChannels = std::min (output.getNumChannels(), block.preparedChannels);
    const auto lastSample = std::min (block.numSamples, output.getNumSamples());
    const auto sourceChannels = source.getNumChannels();
    const auto sourceFrames = source.getNumSamples();

    // Panning only lowers the opposite side: 0.5 gives left 0.5 and right 1, and the centre leaves
    // both at 1. With a single output channel neither factor is used.
    const auto pan = std::clamp (entry.pan, -1.0f, 1.0f);
    const auto leftFactor = pan > 0.0f ? 1.0f - pan : 1.0f;
    const auto rightFactor = pan < 0.0f ? 1.0f + pan : 1.0f;
    const auto balanced = output.getNumChannels() >= 2;

    const auto lengthTicks = static_cast<double> (entry.timelineLengthTicks);
    const auto sourceStart = static_cast<double> (entry.sourceStartSample);
    const auto sourceLength = static_cast<double> (entry.sourceLengthSamples);
    const auto fadeIn = static_cast<double> (entry.fadeInTicks);
    const auto fadeOut = static_cast<double> (entry.fadeOutTicks);
    // Requiring a source length above 0 protects the division in the fade calculation.
    const auto hasFades = lengthTicks > 0.0 && sourceLength > 0.0 && (fadeIn > 0.0 || fadeOut > 0.0);

    auto position = playback.position;
    auto wrote = false;

    for (auto sample = firstSample; sample < lastSample && position < pass.sourceEnd; ++sample)
    {
        auto fade = 1.0;

        if (hasFades)
        {
            // Where the playhead is within the clip, in ticks of its timeline length.
            const auto ticksIn = lengthTicks * std::clamp (position - sourceStart, 0.0, sourceLength) / sourceLength;

            // A 48000-sample source spread over 960 ticks is at tick 240 after 12000 samples, so a
            // 480-tick fade-in gives 0.5.
            if (fadeIn > 0.0 && ticksIn < fadeIn)
                fade = std::clamp (ticksIn / fadeIn, 0.0, 1.0);

            // Multiplied rather than assigned, so both fades take effect where they overlap.
            if (fadeOut > 0.0 && ticksIn > lengthTicks - fadeOut)
                fade *= std::clamp ((lengthTicks - ticksIn) / fadeOut, 0.0, 1.0);
        }

        // Reversal mirrors the position within this pass: at a step of 1, a pass from 0 to 100
        // reads frame 99 first and frame 0 last. The fades use the forward position and so keep
        // their place on the timeline.
        const auto readPosition = entry.reverse ? pass.sourceEnd - (position - pass.sourceStart) - 1.0 : position;
        const auto gain = static_cast<float> (fade) * entry.gain;

        // A source with fewer channels repeats its last one, so a mono file reaches every output
        // channel.
        for (int channel = 0; channel < outputChannels; ++channel)
        {
            // A buffer without channels reads as silence but still takes its time.
            const auto value = sourceChannels > 0
                                   ? interpolate (source.getReadPointer (std::min (channel, sourceChannels - 1)),
                                                  sourceFrames, readPosition)
                                   : 0.0;
            auto channelGain = gain;

            if (balanced && channel == 0)
                channelGain *= leftFactor;
            else if (balanced && channel == 1)
                channelGain *= rightFactor;

            // Added to what is there, because several clips and passes can share one track.
            output.getWritePointer (channel)[sample] += channelGain * static_cast<float> (value);
            wrote = true;
        }

        position += pass.step;
    }

    // The fraction is kept, so the next block continues without a jump in the source.
    playback.position = position;

    // Ending the state here frees its place for a pass started later in the same block.
    if (position >= pass.sourceEnd)
        playback.active = false;

    // A pass that wrote no sample, such as one starting at the very end of the block, does not
    // mark the track.
    if (wrote)
        mixer.markTrackReceivedAudio (trackIndex);
}

} // namespace qo::audio
