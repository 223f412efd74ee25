/*
 * Builds short signals from synthetic kicks and noise bursts and checks the drum notes found in
 * them. Each signal starts as silence, the hits are mixed in at chosen times, and the resulting
 * notes are compared by start, length and key. The clips are 768 ticks for 2 s, so a time in
 * seconds times 384 gives the expected tick. In these tests key 60 stands for the low hit and 62
 * for the bright one.
 */
#include "runtime/extraction/DrumDetection.h"
#include "tests/runtime/extraction/ExtractionTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

using namespace qo::runtime;
using qo::runtime::test::clipOfTicks;
using qo::runtime::test::signalOf;
using qo::runtime::test::silenceOf;

namespace
{
constexpr double drumDetectionRate = 11025.0;

/** A 60 Hz sine decaying as 0.8 e^(-t / 80 ms), 0.3 s long: a kick. */
void addKick (std::vector<float>& samples, double startSeconds)
{
    const auto first = static_cast<std::size_t> (std::llround (startSeconds * drumDetectionRate));

    // The second condition cuts the hit at the buffer's end. A kick at 1.95 s in a 2 s buffer
    // writes 551 samples instead of 3307.
    for (std::size_t i = 0; i < static_cast<std::size_t> (0.3 * drumDetectionRate) && first + i < samples.size(); ++i)
    {
        const double t = static_cast<double> (i) / drumDetectionRate;
        // Added to what is there, so hits may overlap and the order in which they are mixed does
        // not matter beyond float rounding.
        samples[first + i] +=
            static_cast<float> (0.8 * std::exp (-t / 0.08) * std::sin (2.0 * std::numbers::pi * 60.0 * t));
    }
}

/** White noise from a fixed generator, decaying with 10 ms, 30 ms long: a closed hat. */
void addNoiseBurst (std::vector<float>& samples, double startSeconds, std::uint32_t seed = 12345,
                    double amplitude = 0.8)
{
    const auto first = static_cast<std::size_t> (std::llround (startSeconds * drumDetectionRate));
    std::uint32_t state = seed;

    for (std::size_t i = 0; i < static_cast<std::size_t> (0.03 * drumDetectionRate) && first + i < samples.size(); ++i)
    {
        // Unsigned arithmetic wraps by definition, so a seed gives the same noise on every
        // platform.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 lie in [0, 1), which is then stretched to [-1, 1). The
        // low bits of such a generator repeat quickly and are dropped.
        const double noise = static_cast<double> (state >> 8) / static_cast<double> (1u << 24) * 2.0 - 1.0;
        const double t = static_cast<double> (i) / drumDetectionRate;
        samples[first + i] += static_cast<float> (amplitude * std::exp (-t / 0.01) * noise);
    }
}

std::vector<DetectedMidiNote> detect (const std::vector<float>& samples, std::int64_t lengthTicks,
                                      const std::atomic<bool>* cancelFlag = nullptr)
{
    return detectDrumNotes (signalOf (samples, drumDetectionRate), clipOfTicks (lengthTicks), cancelFlag);
}

// Start, length and key of a note for exact comparison; velocity is checked only as a range.
struct DrumDetectionWritten
{
    std::int64_t start, length;
    std::int32_t key;

    bool operator== (const DrumDetectionWritten&) const = default;
};

std::vector<DrumDetectionWritten> drumDetectionWrittenOf (const std::vector<DetectedMidiNote>& notes)
{
    std::vector<DrumDetectionWritten> written;

    for (const auto& note : notes)
        written.push_back ({note.startTick, note.lengthTicks, note.key});

    return written;
}
} // namespace

TEST (DrumDetection, EachHitBecomesTheNoteOfItsClass)
{
    // 2 s on 768 ticks: 384 ticks a second; lengths 0.125 s -> 48, 0.055 s -> 21.
    struct Case
    {
        const char* what;
        std::function<void (std::vector<float>&)> add;
        std::vector<DrumDetectionWritten> written;
    };

    // A note's length follows from its class, not from how long the sound lasts. The late kick
    // starts at round(384 x 1.9541) = 750, which leaves 768 - 750 = 18 ticks instead of 48.
    const Case cases[] = {
        // The loudest sample is a quarter period (4.2 ms) after the start: tick round(384 x 0.5042) = 194.
        {"a kick at 0.5 s", [] (auto& s) { addKick (s, 0.5); }, {{194, 48, 60}}},
        {"a noise burst at 0.5 s", [] (auto& s) { addNoiseBurst (s, 0.5); }, {{192, 21, 62}}},
        // A hit in the last ticks is cut at the clip's end.
        {"a kick at 1.95 s", [] (auto& s) { addKick (s, 1.95); }, {{750, 18, 60}}},
    };

    for (const auto& c : cases)
    {
        auto samples = silenceOf (2.0, drumDetectionRate);
        c.add (samples);
        const auto notes = detect (samples, 768);
        EXPECT_EQ (drumDetectionWrittenOf (notes), c.written) << c.what;

        for (const auto& note : notes)
        {
            EXPECT_GE (note.velocity, 45) << c.what;
            EXPECT_LE (note.velocity, 127) << c.what;
        }
    }
}

TEST (DrumDetection, TransientsCloserThan45MillisecondsAreOneHit)
{
    auto samples = silenceOf (2.0, drumDetectionRate);
    // The first two bursts are 30 ms apart and have to merge; the third is far away. Different
    // seeds keep the bursts from being copies of one another.
    addNoiseBurst (samples, 0.5, 1);
    addNoiseBurst (samples, 0.53, 2);
    addNoiseBurst (samples, 1.2, 3);

    const auto notes = detect (samples, 768);
    ASSERT_FALSE (notes.empty());
    std::vector<std::int64_t> starts;

    // One hit may write several notes at the same tick, so equal neighbouring starts count once.
    // This relies on the notes being sorted by start.
    for (const auto& note : notes)
        if (starts.empty() || starts.back() != note.startTick)
            starts.push_back (note.startTick);

    ASSERT_EQ (starts.size(), 2u);
    // The merged hit may take its time from either burst, so 40 ms are allowed, about 15 ticks.
    // The single burst gets 10 ms, about 4 ticks.
    EXPECT_NEAR (static_cast<double> (starts[0]), 384.0 * 0.5, 384.0 * 0.04);
    EXPECT_NEAR (static_cast<double> (starts[1]), 384.0 * 1.2, 384.0 * 0.01);
}

TEST (DrumDetection, ALowHitWithABrightClickWritesTwoNotesAtOneTickSortedByKey)
{
    // Added out of order; the kick at 1.0 s carries a loud click, which brightens it enough for 62.
    auto samples = silenceOf (2.0, drumDetectionRate);
    addNoiseBurst (samples, 1.0, 12345, 1.6);
    addKick (samples, 1.0);
    addNoiseBurst (samples, 0.5);
    addKick (samples, 0.25);

    // The kick at 0.25 s peaks about 4 ms later, at 384 x 0.2541 = 97.6, which rounds to 98. The
    // mixed hit gives two notes at tick 385, each with the length of its own class, and the lower
    // key comes first.
    EXPECT_EQ (drumDetectionWrittenOf (detect (samples, 768)),
               (std::vector<DrumDetectionWritten>{{98, 48, 60}, {192, 21, 62}, {385, 48, 60}, {385, 21, 62}}));
}

TEST (DrumDetection, NothingFromSilenceShortSignalsOrACancel)
{
    EXPECT_TRUE (detect (silenceOf (2.0, drumDetectionRate), 768).empty());

    // 255 samples are about 23 ms. The strong click in them shows that the length is refused, not
    // the level.
    std::vector<float> short255 (255, 0.0f);
    short255[10] = 0.9f;
    EXPECT_TRUE (detect (short255, 768).empty());

    // The first test finds a note for this same kick over 768 ticks, so the empty results come
    // from the clip without ticks and from the flag.
    auto samples = silenceOf (2.0, drumDetectionRate);
    addKick (samples, 0.5);
    EXPECT_TRUE (detect (samples, 0).empty());

    std::atomic<bool> cancelled{true};
    EXPECT_TRUE (detect (samples, 768, &cancelled).empty());
}
