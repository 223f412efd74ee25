#pragma once

#include "sequencer/TickRules.h"

#include <cstdint>
#include <vector>

/*
    The MIDI clips of the song arrangement: notes of one instrument track laid
    onto the song timeline. Plain records; `SequencerArrangement` hands out
    their ids, keeps them valid and ordered, and is the only thing that edits
    them. Message thread only, like the arrangement that holds them.

    A clip owns a content range 0..sourceLengthTicks in which its notes lie
    (note starts are content positions, not timeline ticks). Content position
    x sounds at timeline tick timelineStartTick + (x - sourceStartTick), so the
    clip shows the window sourceStartTick..sourceStartTick + timelineLengthTicks
    of its content; notes outside the window are kept but not heard.
*/
namespace qo::sequencer
{

struct MidiNote
{
    /** Drawn from the arrangement's note counter; never 0 in a valid clip. */
    std::uint64_t noteId = 0;
    /** Content position, >= 0. */
    Tick startTick = 0;
    /** >= 1; the note ends at or before the clip's content end. */
    Tick lengthTicks = 1;
    /** 0..127 */
    std::uint8_t key = 60;
    /** 1..127 */
    std::uint8_t velocity = 100;

    bool operator== (const MidiNote&) const noexcept = default;
};

struct MidiClip
{
    std::uint64_t midiClipId = 0;
    /** The instrument track the clip belongs to; never 0 in a valid clip. */
    std::uint64_t audioTrackId = 0;
    Tick timelineStartTick = 0;
    /** The visible window, > 0. */
    Tick timelineLengthTicks = 0;
    /** Content position shown at timelineStartTick, >= 0. */
    Tick sourceStartTick = 0;
    /** Length of the content, >= sourceStartTick + timelineLengthTicks. */
    Tick sourceLengthTicks = 0;
    bool muted = false;
    /** Kept ordered by (startTick, noteId). */
    std::vector<MidiNote> notes;

    bool operator== (const MidiClip&) const = default;
};

} // namespace qo::sequencer
