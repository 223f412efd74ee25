#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qo::ui::sequencer
{

/**
    The piano roll's selected note ids in the order they were selected: at
    most 256, no duplicates, never 0. A fixed array, so selecting while the
    mouse sweeps over notes never allocates. Message thread.
*/
class PianoRollSelection
{
public:
    static constexpr int capacity = 256;

    /** False, and nothing stored, for 0, an id already selected, or a full selection. */
    bool add (std::uint64_t id) noexcept;
    /** True when something was selected. */
    bool clear() noexcept;
    bool contains (std::uint64_t id) const noexcept;
    /** Keeps, in order, only the ids the predicate accepts. */
    template <typename Predicate> void keepIf (Predicate&& keep) noexcept
    {
        int kept = 0;
        for (int index = 0; index < count; ++index)
            if (keep (ids[static_cast<size_t> (index)]))
                ids[static_cast<size_t> (kept++)] = ids[static_cast<size_t> (index)];
        count = kept;
    }

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    std::span<const std::uint64_t> getIds() const noexcept { return {ids.data(), static_cast<size_t> (count)}; }

private:
    std::array<std::uint64_t, capacity> ids{};
    int count = 0;
};

} // namespace qo::ui::sequencer
