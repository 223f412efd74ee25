/*
 * Writes a sample with known clicks, has it analysed, and checks that the reported cues fall where
 * the clicks were placed. Chopping then stores the cues on the pad, and the model generation shows
 * that repeating it is no edit. Positions are normalised to the length of the sample, so with
 * 48000 frames at 48 kHz they equal seconds.
 */
#include "tests/desktop/mcp/tools/pads/PadToolTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

// The waveform tools on a pad rendered offline: a 1 s pad, silent but for 5 ms clicks at 0.25,
// 0.5 and 0.75 s (-6, -12 and -18 dBFS). The report echoes its settings and recommends a cue at
// each click; chopping by transients stores them once, and a second call changes nothing.

namespace qo::test::padtools
{

class PadWaveformTools : public PadToolTestHost
{
protected:
    PadWaveformTools()
    {
        // Frames 12000, 24000 and 36000 are 0.25, 0.5 and 0.75 s at 48 kHz, and 240 frames are 5
        // ms. The 0.5 starts the sine away from zero, so each click begins with a jump. The
        // falling levels let the test tell which click is dropped first.
        givePadASample (1, 1, "clicks.wav", 48000,
                        [] (int, int frame)
                        {
                            for (const auto& [at, db] :
                                 {std::pair (12000, -6.0f), std::pair (24000, -12.0f), std::pair (36000, -18.0f)})
                                if (frame >= at && frame < at + 240)
                                    return juce::Decibels::decibelsToGain (db) *
                                           static_cast<float> (std::sin (0.5 + (frame - at) * 0.2618));

                            return 0.0f;
                        });
    }

    // Gives an empty list if the report has no cue array, so callers check the size before
    // indexing.
    static std::vector<double> cuesOf (const juce::var& report)
    {
        std::vector<double> cues;

        if (const auto* list = report["recommendedCuePositionsNormalized"].getArray())
            for (const auto& cue : *list)
                cues.push_back (static_cast<double> (cue));

        return cues;
    }
};

} // namespace qo::test::padtools

using qo::test::padtools::PadWaveformTools;

TEST_F (PadWaveformTools, TheReportRecommendsACueAtEachClickAndChoppingStoresThemOnce)
{
    const auto report = call ("qo_analyze_pad_waveform", R"({"groupIndex": 1, "padIndex": 1})");
    // No settings were given in the call, so these are the defaults.
    EXPECT_EQ (report["sensitivity"], juce::var (0.55));
    EXPECT_EQ (report["minSliceMs"], juce::var (80.0));
    EXPECT_EQ (report["maxSlices"], juce::var (32));
    EXPECT_EQ (report["sourceLengthSamples"], juce::var (48000));
    ASSERT_EQ (report["transientCount"], juce::var (3)) << qo::test::oneLineJson (report);
    const auto cues = cuesOf (report);
    // One more than the transients: the start of the pad is a cue as well.
    ASSERT_EQ (cues.size(), 4u);
    EXPECT_EQ (cues[0], 0.0);

    // Within one block of each click, however the render's rate relates to the sample's.
    for (std::size_t i = 1; i < cues.size(); ++i)
        EXPECT_NEAR (cues[i], 0.25 * static_cast<double> (i), 0.006) << i;

    // Three slices mean the start and two clicks. The -18 dBFS click at 0.75 is the quietest and
    // is left out.
    const auto two = call ("qo_analyze_pad_waveform", R"({"groupIndex": 1, "padIndex": 1, "maxSlices": 3})");
    ASSERT_EQ (cuesOf (two).size(), 3u);
    EXPECT_NEAR (cuesOf (two)[2], 0.5, 0.006) << "the two loudest";

    const auto chopped = call ("qo_chop_pad_by_transients", R"({"groupIndex": 1, "padIndex": 1})");
    EXPECT_TRUE (chopped.hasProperty ("analysis"));
    EXPECT_EQ (pad (1, 1).audioSampleSource()->chop.cueCount, 4);
    EXPECT_EQ (pad (1, 1).audioSampleSource()->chop.creationMode, qo::domain::ChopCreationMode::detect);
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Set CHOP by transients for GROUP A PAD 1", "commit"}));

    // Taken after the first chop, so the comparison covers the second one alone.
    const auto generation = session.getModelGeneration();
    const auto again = call ("qo_chop_pad_by_transients", R"({"groupIndex": 1, "padIndex": 1})");
    EXPECT_FALSE (again.hasProperty ("analysis")) << "the bare report";
    EXPECT_EQ (again["transientCount"], juce::var (3));
    EXPECT_EQ (session.getModelGeneration(), generation);

    expectRefusedWithoutChange ("qo_chop_pad_by_transients", R"({"groupIndex": 1, "padIndex": 2})",
                                "Pad has no sample; assign one first");
    expectRefusedWithoutChange ("qo_analyze_pad_waveform", R"({"groupIndex": 1, "padIndex": 1, "maxSlices": 0})",
                                "maxSlices must be between 1 and 64");
    expectRefusedWithoutChange ("qo_analyze_pad_waveform", R"({"groupIndex": 1, "padIndex": 1, "minSliceMs": 5})",
                                "minSliceMs must be between 10 and 5000");
}
