#include "desktop/mcp/analysis/PadWaveformAnalysis.h"
#include "tests/audio/support/FloatWavFile.h"

#include <gtest/gtest.h>

#include <cmath>

// The transient scan of a pad's render on a synthetic one: silence but for 5 ms clicks at
// 0.25, 0.5 and 0.75 s of a 1 s pad at 48 kHz (-6, -12 and -18 dBFS), rendered with 25 ms of
// tail after the body, as the offline render writes it.

namespace qo::test::padwaveform
{

constexpr int rate = 48000;

/** The render of a pad whose body is `bodyFrames`: the clicks at the fractions given of it. */
inline juce::File writeClicks (const juce::String& name, int bodyFrames)
{
    struct Click
    {
        double at;
        float db;
    };

    const Click clicks[] = {{0.25, -6.0f}, {0.5, -12.0f}, {0.75, -18.0f}};
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ".wav");
    writeFloatWav (
        file, 2, bodyFrames + rate / 40, rate,
        [&] (int, int frame)
        {
            for (const auto& click : clicks)
            {
                const auto start = static_cast<int> (click.at * bodyFrames);

                if (frame >= start && frame < start + rate / 200)
                    return juce::Decibels::decibelsToGain (click.db) *
                           static_cast<float> (std::sin (
                               2.0 * juce::MathConstants<double>::pi * 2000.0 * (frame - start) / rate + 0.5));
            }

            return 0.0f;
        });
    return file;
}

struct Scanned
{
    bool read = false;
    desktop::PadWaveformScan scan;
};

inline Scanned scan (const juce::File& file, domain::SampleRegion region, std::int64_t sourceLength, double body,
                     desktop::PadWaveformSettings settings = {})
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    Scanned result;

    if (reader != nullptr)
        result.read = desktop::scanPadWaveform (*reader, region, sourceLength, body, settings, result.scan);

    return result;
}

} // namespace qo::test::padwaveform

using namespace qo::test::padwaveform;

TEST (PadWaveformAnalysis, ClicksBecomeCuesMeasuredAgainstTheBodyNotTheTail)
{
    const auto file = writeClicks ("pad-clicks", rate);
    const auto result = scan (file, {0.0, 1.0}, rate, rate);
    file.deleteFile();
    ASSERT_TRUE (result.read);

    std::vector<std::int64_t> frames;

    for (const auto& transient : result.scan.transients)
        frames.push_back (transient.frame);

    EXPECT_EQ (frames, (std::vector<std::int64_t>{12000, 24000, 36000}));
    EXPECT_EQ (result.scan.recommendedCues, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    EXPECT_NEAR (result.scan.peakDb, -6.0, 0.1);
    EXPECT_EQ (result.scan.renderedLength, rate + rate / 40);
}

TEST (PadWaveformAnalysis, SettingsRegionAndSilence)
{
    const auto file = writeClicks ("pad-clicks", rate);

    // maxSlices 3: the region start and the two loudest.
    {
        qo::desktop::PadWaveformSettings settings;
        settings.maxSlices = 3;
        EXPECT_EQ (scan (file, {0.0, 1.0}, rate, rate, settings).scan.recommendedCues,
                   (std::vector<double>{0.0, 0.25, 0.5}));
        settings.maxSlices = 1;
        EXPECT_EQ (scan (file, {0.0, 1.0}, rate, rate, settings).scan.recommendedCues, (std::vector<double>{0.0}));
    }

    // The second half of a 2 s source plays in the render's body: positions from 0.5 on.
    const auto half = scan (file, {0.5, 1.0}, 2 * rate, rate);
    ASSERT_GE (half.scan.recommendedCues.size(), 2u);
    EXPECT_EQ (half.scan.recommendedCues[0], 0.0);
    EXPECT_EQ (half.scan.recommendedCues[1], 0.5);
    EXPECT_DOUBLE_EQ (half.scan.recommendedCues[2], 0.625);
    file.deleteFile();

    // Silence: no transient, the single cue 0, -120 dB.
    const auto silent =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("silent", ".wav");
    qo::test::writeFloatWav (silent, 1, rate, rate, [] (int, int) { return 0.0f; });
    const auto quiet = scan (silent, {0.0, 1.0}, rate, rate);
    silent.deleteFile();
    EXPECT_TRUE (quiet.scan.transients.empty());
    EXPECT_EQ (quiet.scan.recommendedCues, (std::vector<double>{0.0}));
    EXPECT_EQ (quiet.scan.peakDb, -120.0);
}

TEST (PadWaveformAnalysis, TheBodyFollowsTheRegionRatesAndPitch)
{
    struct Case
    {
        qo::domain::SampleRegion region;
        double sourceRate;
        double renderRate;
        int semitones;
        double frames;
    };

    const Case cases[] = {{{0.0, 1.0}, 48000.0, 48000.0, 0, 48000.0},
                          {{0.5, 1.0}, 48000.0, 48000.0, 0, 24000.0},
                          {{0.0, 1.0}, 44100.0, 48000.0, 0, 48000.0 * 48000.0 / 44100.0},
                          {{0.0, 1.0}, 48000.0, 48000.0, 12, 24000.0},
                          {{0.0, 1.0}, 0.0, 48000.0, 0, 0.0}};

    for (const auto& c : cases)
        EXPECT_NEAR (qo::desktop::padRenderBodyFrames (c.region, 48000, c.sourceRate, c.renderRate, c.semitones),
                     c.frames, 1.0e-6);
}
