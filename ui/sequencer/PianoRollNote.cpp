/*
 * Brings a note list into the form the roll can draw, filtering before it clips and sorting last,
 * since clamping can change a key the order depends on.
 */
#include "ui/sequencer/PianoRollNote.h"

#include <algorithm>
#include <tuple>

namespace qo::ui::sequencer
{

bool drawsBefore (const PianoRollNote& a, const PianoRollNote& b) noexcept
{
    // The id settles ties, as std::sort alone may reorder equal notes.
    return std::tie (a.startTick, a.key, a.id) < std::tie (b.startTick, b.key, b.id);
}

std::vector<PianoRollNote> cleanPianoRollNotes (std::vector<PianoRollNote> notes, std::int64_t rangeTicks)
{
    std::erase_if (
        notes, [rangeTicks] (const PianoRollNote& note)
        { return note.id == 0 || note.startTick < 0 || note.startTick >= rangeTicks || note.lengthTicks <= 0; });

    for (auto& note : notes)
    {
        // The filter left only starts below rangeTicks, so this difference is at least 1.
        note.lengthTicks = std::min (note.lengthTicks, rangeTicks - note.startTick);
        note.key = std::clamp (note.key, 0, 127);
        note.velocity = std::clamp (note.velocity, 1, 127);
    }

    std::sort (notes.begin(), notes.end(), drawsBefore);
    return notes;
}

} // namespace qo::ui::sequencer
