#pragma once

#include "domain/AudioSampleSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/*
    Tempo and key analysis of a pad's sample file.

    `analyzeSampleFile` reads the first 180 seconds into a mono analysis
    signal near 11025 Hz and runs the tempo and key estimators on it. It keeps
    no state and runs on the caller's thread (the session's job thread); it
    never modifies the file. A result with an empty error is a success even
    when neither tempo nor key was found (bpm 0, keyRoot -1).
*/
namespace qo::audio
{

struct SampleAnalysisResult
{
    double bpm = 0.0; // 0 = none
    float bpmConfidence = 0.0f;
    std::int32_t keyRoot = -1; // -1 = none, 0..11 = C..B
    std::uint8_t keyMode = 0;  // 0 major, 1 minor
    float keyConfidence = 0.0f;
    std::int32_t analysisVersion = 1;
    std::string assetContentHash; // of the asset the analysis was made from
    juce::String error;           // empty on success
};

/** Seconds of a sample that the analysis reads at most. */
inline constexpr double padSampleAnalysisSeconds = 180.0;

SampleAnalysisResult analyzeSampleFile (const juce::File& file, const domain::AudioSampleSource& source);

/** The result as the project's analysis record of the sample. */
domain::AudioSampleAnalysis toAudioSampleAnalysis (const SampleAnalysisResult& result);

} // namespace qo::audio
