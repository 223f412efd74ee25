/*
 * Checks the value rules of a sample's analysis: which tempo, key, confidence and version values
 * are valid, and when a tempo or key counts as present. Validity and presence are separate
 * questions, since an analysis with neither tempo nor key is still valid.
 */
#include "domain/AudioSampleAnalysis.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::domain;

TEST (AudioSampleAnalysis, DefaultsMeanNoTempoAndNoKey)
{
    const AudioSampleAnalysis analysis;
    EXPECT_FALSE (analysis.hasBpm());
    EXPECT_FALSE (analysis.hasKey());
    EXPECT_EQ (analysis.keyRoot, -1);
    EXPECT_EQ (analysis.keyMode, KeyMode::major);
    EXPECT_EQ (analysis.analysisVersion, 1);
    EXPECT_TRUE (analysis.isValid());
}

TEST (AudioSampleAnalysis, ValidityChecksEveryRange)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto nanF = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* what;
        // A plain function pointer, which a lambda converts to only if it captures nothing. The
        // NaN and infinity checks use local variables and therefore stand after the table.
        void (*change) (AudioSampleAnalysis&);
        bool valid;
    };
    // A tempo is either 0, meaning none, or within 20 to 320. A key root goes from -1, meaning
    // none, to 11. The rows sit on and just outside these limits.
    const Case cases[] = {
        {"bpm 0", [] (AudioSampleAnalysis& a) { a.bpm = 0.0; }, true},
        {"bpm 20", [] (AudioSampleAnalysis& a) { a.bpm = 20.0; }, true},
        {"bpm 320", [] (AudioSampleAnalysis& a) { a.bpm = 320.0; }, true},
        {"bpm 19.9", [] (AudioSampleAnalysis& a) { a.bpm = 19.9; }, false},
        {"bpm 320.1", [] (AudioSampleAnalysis& a) { a.bpm = 320.1; }, false},
        {"bpm -120", [] (AudioSampleAnalysis& a) { a.bpm = -120.0; }, false},
        {"key 0", [] (AudioSampleAnalysis& a) { a.keyRoot = 0; }, true},
        {"key 11", [] (AudioSampleAnalysis& a) { a.keyRoot = 11; }, true},
        {"key 12", [] (AudioSampleAnalysis& a) { a.keyRoot = 12; }, false},
        {"key -2", [] (AudioSampleAnalysis& a) { a.keyRoot = -2; }, false},
        {"version 0", [] (AudioSampleAnalysis& a) { a.analysisVersion = 0; }, false},
        {"bpm confidence 1", [] (AudioSampleAnalysis& a) { a.bpmConfidence = 1.0f; }, true},
        {"bpm confidence 1.5", [] (AudioSampleAnalysis& a) { a.bpmConfidence = 1.5f; }, false},
        {"key confidence -0.1", [] (AudioSampleAnalysis& a) { a.keyConfidence = -0.1f; }, false},
    };
    for (const auto& c : cases)
    {
        // Starts from valid defaults, so the one changed field alone decides the result.
        AudioSampleAnalysis analysis;
        c.change (analysis);
        EXPECT_EQ (analysis.isValid(), c.valid) << c.what;
    }

    AudioSampleAnalysis analysis;
    // Comparisons with NaN are false, so a check that only looks for values below or above the
    // limits would let it through.
    analysis.bpm = nan;
    EXPECT_FALSE (analysis.isValid());
    analysis.bpm = inf;
    EXPECT_FALSE (analysis.isValid());
    // Clears the infinite tempo, otherwise the analysis would be invalid whatever the key
    // confidence.
    analysis = {};
    analysis.keyConfidence = nanF;
    EXPECT_FALSE (analysis.isValid());
}

TEST (AudioSampleAnalysis, TempoAndKeyPresence)
{
    AudioSampleAnalysis analysis;
    analysis.bpm = 92.5;
    analysis.keyRoot = 9;
    EXPECT_TRUE (analysis.hasBpm());
    EXPECT_TRUE (analysis.hasKey());
    // Presence checks the upper limit too: 12 is not -1, yet it is no key.
    analysis.keyRoot = 12;
    EXPECT_FALSE (analysis.hasKey());
}
