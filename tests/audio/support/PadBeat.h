#pragma once

#include "tests/audio/support/PadSampleTestFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <vector>

/*
    A beat the ear and a test can both follow: each pad plays a short sine
    burst of its own pitch, so every onset of a recording says when it came
    and which pad played it. Used to check that sequenced steps sound at their
    ticks: onsets at the expected distances, in the expected order, and none
    missing or extra.
*/
namespace qo::test
{

/** The tone of one pad of the beat. */
struct PadBeatTone
{
    double frequency = 1000.0;
};

/** Kick, snare and hat of the beat: far enough apart in pitch to tell at a glance. */
inline const std::vector<PadBeatTone> padBeatTones{{400.0}, {1000.0}, {2500.0}};

inline constexpr float padBeatAmplitude = 0.25f;
inline constexpr double padBeatToneSeconds = 0.04;

/** A mono 32-bit float WAV of a 40 ms burst of the tone, starting on a zero crossing. */
inline juce::File writePadBeatToneWav (const juce::String& name, const PadBeatTone& tone, double sampleRate)
{
    const auto frames = static_cast<int> (padBeatToneSeconds * sampleRate);
    return writePadSampleWav (name, 1, frames, sampleRate,
                              [&] (int, int frame)
                              {
                                  return padBeatAmplitude *
                                         static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                       tone.frequency * frame / sampleRate));
                              });
}

/** One onset of a recording: its frame and which tone of `padBeatTones` it is (-1: none). */
struct PadBeatOnset
{
    int frame = 0;
    int tone = -1;
};

/**
    The onsets of a channel: the first sample above -40 dBFS after at least 50 ms below it,
    each named after the tone whose zero crossings over the next 20 ms it has (within 20 %).
*/
inline std::vector<PadBeatOnset> findPadBeatOnsets (const float* samples, int count, double sampleRate)
{
    constexpr float threshold = 0.01f;
    const auto quietFrames = static_cast<int> (0.05 * sampleRate);
    const auto window = static_cast<int> (0.02 * sampleRate);
    std::vector<PadBeatOnset> onsets;
    auto quiet = quietFrames;

    for (int i = 0; i < count; ++i)
    {
        if (std::abs (samples[i]) <= threshold)
        {
            ++quiet;
            continue;
        }

        // An onset too close to the end to be named is left out.
        if (quiet >= quietFrames && i + window > count)
            break;

        if (quiet >= quietFrames)
        {
            PadBeatOnset onset;
            onset.frame = i;
            int crossings = 0;

            for (int j = i + 1; j < std::min (count, i + window); ++j)
                crossings += (samples[j - 1] < 0.0f) != (samples[j] < 0.0f) ? 1 : 0;

            for (int t = 0; t < static_cast<int> (padBeatTones.size()); ++t)
            {
                const auto expected = 2.0 * padBeatTones[static_cast<std::size_t> (t)].frequency * 0.02;

                if (std::abs (crossings - expected) <= 0.2 * expected)
                    onset.tone = t;
            }

            onsets.push_back (onset);
        }

        quiet = 0;
    }

    return onsets;
}

/** One expected hit of a looped beat: the frame within the loop and the tone. */
struct PadBeatHit
{
    std::int64_t frame = 0;
    int tone = 0;
};

/**
    Why the onsets are not the looped beat from its first hit on (empty when they are): the
    first onset is the loop's first hit, every later onset is the next hit of the loop at its
    distance from the first within `toleranceFrames`, with its tone, and the onsets cover at
    least `minimumHits` hits. The hits must be in loop order with the first at frame 0.
*/
inline juce::String whyNotTheLoopedBeat (const std::vector<PadBeatOnset>& onsets, const std::vector<PadBeatHit>& loop,
                                         std::int64_t loopFrames, int toleranceFrames, int minimumHits,
                                         int allowedSlips = 0, int slipFrames = 0)
{
    if (loop.empty())
        return "no beat expected";

    juce::String heard ("; heard (frame:tone)");

    for (const auto& onset : onsets)
        heard << " " << onset.frame << ":" << onset.tone;

    if (static_cast<int> (onsets.size()) < minimumHits)
        return "only " + juce::String (static_cast<int> (onsets.size())) + " onsets, expected at least " +
               juce::String (minimumHits) + heard;

    // A slip: the server itself lost or repeated a period (it reported an xrun), which moves
    // everything after it by up to one period; the beat is then checked from there on.
    std::int64_t slipped = 0;

    for (std::size_t i = 0; i < onsets.size(); ++i)
    {
        const auto& hit = loop[i % loop.size()];
        const auto expected = hit.frame + static_cast<std::int64_t> (i / loop.size()) * loopFrames;
        const auto actual = static_cast<std::int64_t> (onsets[i].frame - onsets.front().frame) - slipped;
        const auto off = actual - expected;

        if (onsets[i].tone == hit.tone && std::abs (off) > toleranceFrames && allowedSlips > 0 &&
            std::abs (off) <= slipFrames + toleranceFrames)
        {
            slipped += off;
            --allowedSlips;
            continue;
        }

        if (std::abs (off) > toleranceFrames || onsets[i].tone != hit.tone)
            return "onset " + juce::String (static_cast<int> (i)) + " at frame +" + juce::String (actual) + " tone " +
                   juce::String (onsets[i].tone) + ", expected +" + juce::String (expected) + " tone " +
                   juce::String (hit.tone) + heard;
    }

    return {};
}

} // namespace qo::test
