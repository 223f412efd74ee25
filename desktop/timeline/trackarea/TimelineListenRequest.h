#pragma once

#include <cstdint>
#include <vector>

namespace qo::desktop
{

/** What a LISTEN press asks the engine to play alone, from where. */
struct TimelineListenRequest
{
    enum Mode : int
    {
        padClips = 1,
        audioClip = 2,
        midiClip = 3
    };

    int mode = padClips;
    /** Where playback starts, at least 0. */
    std::int64_t startTick = 0;
    /** Mode 1: the pad clips to play, without duplicates or 0, in the order found. */
    std::vector<std::uint64_t> padClipIds;
    /** Mode 2. */
    std::uint64_t audioClipId = 0;
    /** Mode 3. */
    std::uint64_t midiClipId = 0;

    bool operator== (const TimelineListenRequest&) const = default;
};

/** A key held on the armed instrument track while the song records, as the MIDI lane draws it
    before the note is finished. */
struct TimelineMidiNotePreview
{
    /** The clip the recording writes into. */
    std::uint64_t midiClipId = 0;
    std::uint64_t trackId = 0;
    /** Where the key went down. */
    std::int64_t startTick = 0;
    /** The later of startTick + 1 and the playhead (taken as at least 0). */
    std::int64_t endTick = 0;
    /** 0..127 */
    int note = 0;
    /** 1..127 */
    int velocity = 0;

    bool operator== (const TimelineMidiNotePreview&) const = default;
};

} // namespace qo::desktop
