#pragma once

#include "domain/SamplePlaybackSettings.h"

#include <cstdint>

/*
    The playback settings of a pad sample after a range of frames was cut out
    of it (the session's remove job). The region becomes the whole new sample;
    loop points keep pointing at the same audio: a point after the cut moves
    left by the cut's length, a point inside the cut lands on the cut. A loop
    that this turns empty or inverted is reset to its inactive default rather
    than kept broken. Any thread; no state.
*/
namespace qo::runtime
{

/**
    `settings` for a sample of `lengthInSamples` frames from which [removeStart, removeEnd)
    was cut. `durationSeconds` is the new sample's duration; it limits the crossfade.
    Without a usable length or cut only the region changes (to 0..1).
*/
domain::SamplePlaybackSettings remapPlaybackAfterRemoval (const domain::SamplePlaybackSettings& settings,
                                                          std::int64_t lengthInSamples, std::int64_t removeStart,
                                                          std::int64_t removeEnd, double durationSeconds);

} // namespace qo::runtime
