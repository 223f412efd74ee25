#pragma once

#include "desktop/mcp/analysis/PadWaveformAnalysis.h"
#include "domain/AudioSampleSource.h"

#include <juce_core/juce_core.h>

/*
    The report of a pad's waveform analysis as the AI tools answer it: 17
    keys in a fixed order (see `padWaveformReportToJson`). Pure.
*/
namespace qo::desktop
{

/** What the report says of the pad besides the scan. */
struct PadWaveformReportPad
{
    std::int32_t modelGeneration = 0;
    int groupIndex = 0;
    int padIndex = 0;
    juce::String sampleName;
    std::int64_t sourceLengthSamples = 0;
    domain::SampleRegion region;
};

/** {"ok", "modelGeneration", "groupIndex", "padIndex", "sampleName", "sourceLengthSamples",
    "renderedLengthSamples", "sampleRate", "region" {"startNormalized", "endNormalized"},
    "sensitivity", "minSliceMs", "maxSlices" (as given), "peakDb", "transientCount",
    "recommendedCueCount", "transients" [{"frame", "positionNormalized", "score", "peakDb",
    "rmsDb"}], "recommendedCuePositionsNormalized"}. */
juce::var padWaveformReportToJson (const PadWaveformReportPad& pad, const PadWaveformSettings& settings,
                                   const PadWaveformScan& scan);

} // namespace qo::desktop
