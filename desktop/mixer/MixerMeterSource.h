#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"

#include <cstdint>
#include <optional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/**
    Where the mixer page reads its meters and the transport position: the live
    engine in the application, a fake in tests and benchmarks. Message thread.
*/
class MixerMeterSource
{
public:
    virtual ~MixerMeterSource() = default;

    /** The newest published levels. */
    virtual void readMeters (audio::EngineMeterSnapshot& snapshot) const = 0;
    /** The playhead tick while the transport plays or counts in; nothing while stopped. */
    virtual std::optional<std::int64_t> runningPlayheadTick() const = 0;
};

/** The live engine as a meter source; the engine outlives it. */
class EngineMixerMeterSource final : public MixerMeterSource
{
public:
    explicit EngineMixerMeterSource (const audio::PadAuditionEngine& engine);

    void readMeters (audio::EngineMeterSnapshot& snapshot) const override;
    std::optional<std::int64_t> runningPlayheadTick() const override;

private:
    const audio::PadAuditionEngine& engine;
};

} // namespace qo::desktop
