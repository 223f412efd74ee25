/*
 * Turns a finished waveform scan, the pad it was made from and the settings used into one JSON
 * object. The nested parts, region, transients and cues, are built first and then hung into the
 * report. Nothing is computed or checked here: values pass through as given, and both counts are
 * taken from the scan's own lists, so they match the arrays written after them.
 */
#include "desktop/mcp/analysis/PadWaveformReport.h"

namespace qo::desktop
{

juce::var padWaveformReportToJson (const PadWaveformReportPad& pad, const PadWaveformSettings& settings,
                                   const PadWaveformScan& scan)
{
    // A bare pointer until it is wrapped in a juce::var further down; from then on the var's
    // reference count owns it. The same holds for each transient entry and for the report.
    auto* region = new juce::DynamicObject();
    region->setProperty ("startNormalized", pad.region.startNormalized);
    region->setProperty ("endNormalized", pad.region.endNormalized);

    juce::Array<juce::var> transients;

    for (const auto& transient : scan.transients)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("frame", static_cast<juce::int64> (transient.frame));
        entry->setProperty ("positionNormalized", transient.positionNormalized);
        entry->setProperty ("score", transient.score);
        entry->setProperty ("peakDb", transient.peakDb);
        entry->setProperty ("rmsDb", transient.rmsDb);
        transients.add (juce::var (entry));
    }

    juce::Array<juce::var> cues;

    for (const auto cue : scan.recommendedCues)
        cues.add (cue);

    auto* report = new juce::DynamicObject();
    report->setProperty ("ok", true);
    report->setProperty ("modelGeneration", pad.modelGeneration);
    report->setProperty ("groupIndex", pad.groupIndex);
    report->setProperty ("padIndex", pad.padIndex);
    report->setProperty ("sampleName", pad.sampleName);
    // The cast picks one var constructor: std::int64_t may be a different type from juce::int64 on
    // some platforms, which would make the conversion ambiguous.
    report->setProperty ("sourceLengthSamples", static_cast<juce::int64> (pad.sourceLengthSamples));
    report->setProperty ("renderedLengthSamples", static_cast<juce::int64> (scan.renderedLength));
    report->setProperty ("sampleRate", scan.sampleRate);
    report->setProperty ("region", juce::var (region));
    report->setProperty ("sensitivity", settings.sensitivity);
    report->setProperty ("minSliceMs", settings.minSliceMs);
    report->setProperty ("maxSlices", settings.maxSlices);
    report->setProperty ("peakDb", scan.peakDb);
    report->setProperty ("transientCount", static_cast<int> (scan.transients.size()));
    report->setProperty ("recommendedCueCount", static_cast<int> (scan.recommendedCues.size()));
    report->setProperty ("transients", transients);
    report->setProperty ("recommendedCuePositionsNormalized", cues);
    return juce::var (report);
}

} // namespace qo::desktop
