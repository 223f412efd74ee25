#pragma once

#include "domain/AudioSampleAnalysis.h"

#include <juce_core/juce_core.h>

#include <optional>

/*
    A pad sample's tempo and key analysis as the AI tools show it. Pure
    function of its argument; message thread in practice.
*/
namespace qo::desktop
{

/** Without an analysis {"analyzed": false}. With one: "analyzed" true, "bpm" (0 unless above
    0), "bpmConfidence", "keyRoot" as stored, "keyName" ("C".."B" for a root 0..11, else
    "unknown"), "keyMode" ("major", "minor", or "unknown" for a root outside 0..11),
    "keyConfidence", "analysisVersion", "assetContentHash". */
juce::var padAnalysisToJson (const std::optional<domain::AudioSampleAnalysis>& analysis);

} // namespace qo::desktop
