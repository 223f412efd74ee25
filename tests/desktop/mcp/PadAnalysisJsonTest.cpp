/*
 * Compares the JSON of a sample's analysis with exact text for a missing analysis, two known keys
 * and an unknown one.
 */
#include "desktop/mcp/PadAnalysisJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::padAnalysisToJson;
using qo::desktop::test::jsonText;

namespace
{

// Only tempo and key vary between cases. The confidences 0.5 and 0.25 are exact in binary, so they
// print without extra digits when a float is widened to double.
qo::domain::AudioSampleAnalysis analysis (double bpm, int keyRoot, qo::domain::KeyMode mode)
{
    qo::domain::AudioSampleAnalysis result;
    result.bpm = bpm;
    result.bpmConfidence = 0.5f;
    result.keyRoot = keyRoot;
    result.keyMode = mode;
    result.keyConfidence = 0.25f;
    result.analysisVersion = 3;
    result.assetContentHash = "abc123";
    return result;
}

TEST (PadAnalysisJson, NamesTheKeyOnlyWhenItIsKnown)
{
    using qo::domain::KeyMode;
    struct Case
    {
        std::optional<qo::domain::AudioSampleAnalysis> analysis;
        std::string json;
    };
    // keyRoot counts semitones up from C, so 0 is "C" and 9 is "A". A root of -1 makes the mode
    // "unknown" too, although minor is stored with it. A tempo of 0.0 still counts as analyzed;
    // only an empty optional gives the single "analyzed" key.
    const Case cases[]{
        {std::nullopt, R"({"analyzed": false})"},
        {analysis (128.5, 9, KeyMode::minor),
         R"({"analyzed": true, "bpm": 128.5, "bpmConfidence": 0.5, "keyRoot": 9, "keyName": "A", "keyMode": "minor", )"
         R"("keyConfidence": 0.25, "analysisVersion": 3, "assetContentHash": "abc123"})"},
        {analysis (0.0, 0, KeyMode::major),
         R"({"analyzed": true, "bpm": 0.0, "bpmConfidence": 0.5, "keyRoot": 0, "keyName": "C", "keyMode": "major", )"
         R"("keyConfidence": 0.25, "analysisVersion": 3, "assetContentHash": "abc123"})"},
        {analysis (90.0, -1, KeyMode::minor),
         R"({"analyzed": true, "bpm": 90.0, "bpmConfidence": 0.5, "keyRoot": -1, "keyName": "unknown", )"
         R"("keyMode": "unknown", "keyConfidence": 0.25, "analysisVersion": 3, "assetContentHash": "abc123"})"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonText (padAnalysisToJson (c.analysis)), c.json);
}

} // namespace
