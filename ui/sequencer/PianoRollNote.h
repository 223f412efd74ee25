#pragma once

#include <cstdint>
#include <vector>

namespace qo::ui::sequencer
{

/**
    One note as the piano roll sees it. The owner converts its own events or
    clip notes into these and back; the roll never holds the owner's model.
*/
struct PianoRollNote
{
    /** The owner's note or event id; 0 is never a valid note. */
    std::uint64_t id = 0;
    /** Start in ticks from the beginning of the edited range. */
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 0;
    /** MIDI key 0..127. */
    int key = 60;
    /** 1..127. */
    int velocity = 100;

    bool operator== (const PianoRollNote&) const noexcept = default;
};

/** The order the roll keeps its notes in: start tick, then key, then id. */
bool drawsBefore (const PianoRollNote& a, const PianoRollNote& b) noexcept;

/**
    The notes a range of `rangeTicks` can show: drops id 0, notes starting
    before 0 or at or past the range end, and lengths of 0 or less; clips each
    length to the range end, clamps keys to 0..127 and velocities to 1..127,
    and sorts the rest with `drawsBefore`. Pure; any thread.
*/
std::vector<PianoRollNote> cleanPianoRollNotes (std::vector<PianoRollNote> notes, std::int64_t rangeTicks);

} // namespace qo::ui::sequencer
