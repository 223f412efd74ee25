#pragma once

#include "domain/PadTrackId.h"
#include "domain/SampleChop.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace qo::ui
{

/**
    Which DETECT sensitivity made each chop, so the chop page can show the
    sensitivity again when it shows that chop. At most 128 entries, oldest
    dropped first; lives with the pad details panel and is never saved.
    Message thread.
*/
class PadDetectSensitivityMemory
{
public:
    static constexpr std::size_t capacity = 128;

    /** The sensitivity (limited to 0..100) of a chop of the pad: an entry with the same pad, type
        and cues is updated, else a new one is added. */
    void remember (const domain::PadTrackId& padTrackId, const domain::SampleChop& chop, int sensitivity);

    /** The sensitivity of the newest entry of the pad whose cues equal the chop's (count and every
        position); nothing when none does. */
    std::optional<int> find (const domain::PadTrackId& padTrackId, const domain::SampleChop& chop) const;

    std::size_t size() const noexcept { return entries.size(); }

private:
    struct Entry
    {
        domain::PadTrackId padTrackId;
        domain::SampleChop chop;
        int sensitivity = 0;
    };

    std::deque<Entry> entries;
};

} // namespace qo::ui
