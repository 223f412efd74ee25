/*
 * Runs the sample analysis from file to project record: the file is loaded once and the same
 * signal goes to the tempo and the key estimator. Each writes its fields only when it found
 * something, so one can fail without affecting the other. A second function converts the result to
 * the domain type.
 */
#include "audio/analysis/PadSampleAnalysis.h"

#include "audio/analysis/AnalysisSignal.h"
#include "audio/analysis/KeyEstimator.h"
#include "audio/analysis/TempoEstimator.h"

namespace qo::audio
{

SampleAnalysisResult analyzeSampleFile (const juce::File& file, const domain::AudioSampleSource& source)
{
    SampleAnalysisResult result;
    // Set before loading, so a failed result also names its asset.
    result.assetContentHash = source.asset.contentHash;

    // The null flag means this read cannot be cancelled.
    const auto signal = loadAnalysisSignal (file, nullptr, padSampleAnalysisSeconds);

    if (signal.error.isNotEmpty())
    {
        result.error = signal.error;
        return result;
    }

    if (const auto tempo = estimateTempo (signal); tempo.valid)
    {
        result.bpm = tempo.bpm;
        result.bpmConfidence = tempo.confidence;
    }

    if (const auto key = estimateKey (signal); key.valid)
    {
        result.keyRoot = key.root;
        result.keyMode = key.mode;
        result.keyConfidence = key.confidence;
    }

    return result;
}

domain::AudioSampleAnalysis toAudioSampleAnalysis (const SampleAnalysisResult& result)
{
    domain::AudioSampleAnalysis analysis;
    analysis.bpm = result.bpm;
    analysis.bpmConfidence = result.bpmConfidence;
    analysis.keyRoot = result.keyRoot;
    // Any mode other than 1 maps to major, including the default 0 of a result without a key;
    // `keyRoot` -1 marks that case.
    analysis.keyMode = result.keyMode == 1 ? domain::KeyMode::minor : domain::KeyMode::major;
    analysis.keyConfidence = result.keyConfidence;
    analysis.analysisVersion = result.analysisVersion;
    analysis.assetContentHash = result.assetContentHash;
    return analysis;
}

} // namespace qo::audio
