/*
 * Flattens a sample's optional analysis into one JSON object. The analysis itself decides through
 * hasBpm and hasKey whether tempo and key count as known, and the stored confidences are passed on
 * either way.
 */
#include "desktop/mcp/PadAnalysisJson.h"

#include "project/ProjectValueJson.h"
#include "ui/pads/PadCellTables.h"

namespace qo::desktop
{

juce::var padAnalysisToJson (const std::optional<domain::AudioSampleAnalysis>& analysis)
{
    project::JsonObjectWriter object;

    if (! analysis.has_value())
        return object.setBoolean ("analyzed", false).toVar();

    // One test governs name and mode, so both are "unknown" together while "keyRoot" still shows
    // the stored number. pitchClassName is asked only when there is a key.
    const auto hasKey = analysis->hasKey();
    const char* mode = ! hasKey ? "unknown" : analysis->keyMode == domain::KeyMode::minor ? "minor" : "major";

    return object.setBoolean ("analyzed", true)
        .setNumber ("bpm", analysis->hasBpm() ? analysis->bpm : 0.0)
        .setNumber ("bpmConfidence", analysis->bpmConfidence)
        .setInteger ("keyRoot", analysis->keyRoot)
        .set ("keyName", hasKey ? ui::pitchClassName (analysis->keyRoot) : juce::String ("unknown"))
        .set ("keyMode", juce::String (mode))
        .setNumber ("keyConfidence", analysis->keyConfidence)
        .setInteger ("analysisVersion", analysis->analysisVersion)
        .setText ("assetContentHash", analysis->assetContentHash)
        .toVar();
}

} // namespace qo::desktop
