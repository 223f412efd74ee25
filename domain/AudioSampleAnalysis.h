#pragma once

#include <cstdint>
#include <string>

namespace qo::domain
{

/** The values are stored in project files. */
enum class KeyMode : std::int32_t
{
    major = 0,
    minor = 1,
};

/**
    Tempo and key found in a pad's sample by the analysis job.

    The defaults are what the project reader assumes for missing values: no
    tempo (bpm 0), no key (keyRoot -1). `assetContentHash` names the asset the
    analysis was made from, so a stale analysis can be recognised after the
    sample was replaced.
*/
struct AudioSampleAnalysis
{
    /** 0 for no tempo, else 20..320. */
    double bpm = 0.0;
    float bpmConfidence = 0.0f;
    /** Pitch class counted in semitones from C (C 0 .. B 11); -1 for no key. */
    std::int32_t keyRoot = -1;
    KeyMode keyMode = KeyMode::major;
    float keyConfidence = 0.0f;
    std::int32_t analysisVersion = 1;
    std::string assetContentHash;

    bool hasBpm() const noexcept { return bpm > 0.0; }
    bool hasKey() const noexcept { return keyRoot >= 0 && keyRoot <= 11; }

    /** bpm exactly 0 or finite in 20..320, both confidences finite in 0..1,
        keyRoot in -1..11 and analysisVersion above 0. */
    bool isValid() const noexcept;

    bool operator== (const AudioSampleAnalysis&) const = default;
};

} // namespace qo::domain
