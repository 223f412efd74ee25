#include "domain/AudioSampleAnalysis.h"

namespace qo::domain
{
namespace
{
    // Range checks written so that NaN and infinities fail.
    bool isConfidence (float value) noexcept
    {
        return value >= 0.0f && value <= 1.0f;
    }
} // namespace

bool AudioSampleAnalysis::isValid() const noexcept
{
    const bool bpmValid = bpm == 0.0 || (bpm >= 20.0 && bpm <= 320.0);
    return bpmValid && isConfidence (bpmConfidence) && isConfidence (keyConfidence) && keyRoot >= -1 && keyRoot <= 11 &&
           analysisVersion > 0;
}

} // namespace qo::domain
