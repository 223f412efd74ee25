#pragma once

#include "audio/effects/InternalEffectUnit.h"

#include <memory>

/*
    The built-in effect tests' unit: prepared at 48 kHz in 256-frame blocks,
    set to one effect type and its five parameters. Message thread, before
    the test renders on its stand-in audio thread.
*/
namespace qo::test::internal_effect
{

inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 256;

inline std::unique_ptr<audio::InternalEffectUnit>
makeUnit (domain::InsertEffectType type, audio::InternalEffectUnit::Parameters parameters, int channels = 2)
{
    auto unit = std::make_unique<audio::InternalEffectUnit>();
    unit->prepare (sampleRate, blockSize, channels);
    unit->setType (type);

    for (int i = 0; i < audio::InternalEffectUnit::parameterCount; ++i)
        unit->setParameter (i, parameters[static_cast<std::size_t> (i)]);

    return unit;
}

} // namespace qo::test::internal_effect
