/*
 * Derives a pattern's name, sizes and event total from its current fields on each call, so no
 * cached size can go stale after an edit.
 */
#include "sequencer/Pattern.h"

namespace qo::sequencer
{

PatternGeometry Pattern::geometry() const noexcept
{
    return PatternGeometry (bars, signatureNumerator, signatureDenominator, timing);
}

std::string defaultPatternName (int placeInGroup)
{
    return "PATTERN " + std::to_string (placeInGroup);
}

Tick Pattern::lengthTicks() const noexcept
{
    return geometry().lengthTicks;
}

std::size_t Pattern::eventCount() const noexcept
{
    std::size_t count = 0;

    for (const auto& phrase : padPhrases)
        count += phrase.events.size();

    return count;
}

} // namespace qo::sequencer
