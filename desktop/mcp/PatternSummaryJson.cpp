/*
 * Writes the short form of a pattern that both the project state and the full pattern object use,
 * so a key changed here changes in both answers.
 */
#include "desktop/mcp/PatternSummaryJson.h"

#include "desktop/chrome/TempoSignatureText.h"
#include "project/ProjectValueJson.h"
#include "sequencer/TickRules.h"

namespace qo::desktop
{

// The group is stored from 0 and shown from 1, so a stored 0 becomes 1; the other numbers go out
// as stored.
juce::var patternSummaryToJson (const sequencer::Pattern& pattern)
{
    return project::JsonObjectWriter()
        .setInteger ("patternId", static_cast<std::int64_t> (pattern.patternId))
        .setText ("name", pattern.name)
        .setInteger ("groupIndex", pattern.groupIndex + 1)
        .setInteger ("bars", pattern.bars)
        .set ("signature", formatSignature (pattern.signatureNumerator, pattern.signatureDenominator))
        .setText ("timing", sequencer::quantizeName (pattern.timing))
        .setInteger ("swingPercent", pattern.swingPercent)
        .setInteger ("humanizePercent", pattern.humanizePercent)
        .setInteger ("probabilityPercent", pattern.probabilityPercent)
        .setInteger ("eventCount", static_cast<std::int64_t> (pattern.eventCount()))
        .toVar();
}

} // namespace qo::desktop
