/*
 * Works on the first `count` slots of a fixed array, which add extends, clear empties and contains
 * searches.
 */
#include "ui/sequencer/PianoRollSelection.h"

#include <algorithm>

namespace qo::ui::sequencer
{

bool PianoRollSelection::add (std::uint64_t id) noexcept
{
    if (id == 0 || count >= capacity || contains (id))
        return false;

    ids[static_cast<size_t> (count++)] = id;
    return true;
}

bool PianoRollSelection::clear() noexcept
{
    const auto hadAny = count > 0;
    // Old ids stay in the array but fall outside getIds(), so contains no longer finds them.
    count = 0;
    return hadAny;
}

bool PianoRollSelection::contains (std::uint64_t id) const noexcept
{
    const auto selected = getIds();
    return std::find (selected.begin(), selected.end(), id) != selected.end();
}

} // namespace qo::ui::sequencer
