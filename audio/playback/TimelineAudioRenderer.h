#pragma once

#include "audio/engine/BlockTiming.h"
#include "audio/playback/TimelineAudioState.h"
#include "domain/ThreadContract.h"

#include <array>
#include <cstdint>

/*
    Plays the published timeline audio clips into the buffers of their audio
    tracks, one block at a time: gain, balance, linear fades measured in
    ticks, reverse, linear interpolation at the file's own rate, and one
    repetition per pass of an active song loop (the transport only grows; loop
    pass k plays at k x the loop length).

    Rendering thread only, once per block after the voices and before the
    mixer processes the audio tracks:

        renderer.render (publisher.take(), timing, sampleRate, channels, mixState, enabled, mixer);

    Each clip pass that sounds keeps a playback state (at most 512), so a pass
    continues seamlessly across blocks and restarts when its clip changed.
    `reset` forgets every pass: after a locate, a stop, a device start, or on
    the message thread while no block renders (sequencer reset).

    Never allocates, locks, throws or touches a file. The object is about
    50 kB: keep it inside a heap-allocated owner.
*/
namespace qo::audio
{

class EngineMixer;
struct EngineMixState;

class TimelineAudioRenderer
{
public:
    static constexpr int playbackCapacity = 512;

    TimelineAudioRenderer() noexcept;

    /** Every playback state inactive and zeroed. */
    void reset() noexcept;

    /**
        Adds this block of every clip pass that overlaps it into the track buffers of
        `mixer` and marks those tracks as having received audio. With no state, no mix
        state, timeline audio disabled, a block that does not play, no tick rate, no sample
        rate or no prepared channels, every playback state is reset instead.
    */
    void render (const TimelineAudioState* state, const BlockTiming& timing, double engineSampleRate,
                 int preparedChannels, const EngineMixState* mixState, bool timelineAudioEnabled,
                 EngineMixer& mixer) noexcept;

    /** Rendering thread (or a test after rendering): one playback state. */
    const TimelineAudioClipPlayback& getPlayback (int index) const noexcept;
    int getActivePlaybackCount() const noexcept;

private:
    struct Block;
    struct Pass;

    /** Links the active playback states to the entries of their clips; deactivates the rest. */
    void indexPlaybackStates (const TimelineAudioState& state, int entryCount) noexcept;
    int findEntryOfClip (std::uint64_t audioClipId) const noexcept;
    /** Ends every pass of the clip (its track went away). */
    void deactivateStatesOfEntry (int entryIndex, std::uint64_t audioClipId) noexcept;
    /** The active state of the clip's pass, or -1. */
    int findStateOfPass (int entryIndex, std::uint64_t audioClipId, std::int64_t pass) const noexcept;
    /** The first inactive state, or -1 when all 512 play. */
    int startPlayback() noexcept;
    void renderPass (const TimelineAudioClipEntry& entry, const Pass& pass, const Block& block,
                     TimelineAudioClipPlayback& playback, int firstSample, int trackIndex, EngineMixer& mixer) noexcept;

    static constexpr int noIndex = -1;
    // Open addressing from clip id to the first entry with that id, at most half full.
    static constexpr int lookupSize = 2 * playbackCapacity;

    std::array<TimelineAudioClipPlayback, playbackCapacity> playbacks{};
    std::array<std::uint64_t, lookupSize> lookupClipIds{};
    std::array<std::int16_t, lookupSize> lookupEntries{};
    // Per entry, the first of its playback states; per playback state, the next one.
    std::array<std::int16_t, timelineAudioClipCapacity> firstStateOfEntry{};
    std::array<std::int16_t, playbackCapacity> nextStateOfEntry{};
    /** True while every playback state is as `reset` leaves it, so that the blocks of a song
        without clips skip the states altogether. */
    bool playbacksAtRest = true;
};

} // namespace qo::audio
