#pragma once

#include "domain/PadTrackId.h"

#include <cstdint>
#include <string>

namespace qo::desktop
{

/** Asks the song page to show one automation lane: of a group (kind 1, by group number), a pad
    (kind 2, by id) or an audio track (kind 3, by track id). Kind 0 asks for nothing. */
struct DesktopAutomationFocusRequest
{
    int kind = 0;
    int groupNumber = 0;
    domain::PadTrackId padTrackId;
    std::uint64_t audioTrackId = 0;
    std::string parameterId;
};

} // namespace qo::desktop
