/*
 * Feeds generated sines to the melody detector and checks the keys, start ticks, lengths and
 * velocities it returns. Each test lays sines into silence, and one helper wraps the samples as a
 * signal and a clip before calling the detector. Expected positions are worked out in samples and
 * turned into ticks by the same proportion of signal to clip, so the seconds and ticks given to
 * that conversion must match those of the detection.
 */
#include "runtime/extraction/MelodyDetection.h"
#include "runtime/extraction/ExtractionMeasures.h"
#include "tests/runtime/extraction/ExtractionTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace qo::runtime;
using qo::runtime::test::addSine;
using qo::runtime::test::clipOfTicks;
using qo::runtime::test::frequencyOfKey;
using qo::runtime::test::signalOf;
using qo::runtime::test::silenceOf;

namespace
{
// Samples are both generated and labelled at this rate, so a sample count has one meaning
// throughout: 2048 samples last about 0.19 s.
constexpr double melodyDetectionRate = 11025.0;
/** A 4/4 bar of 384 ticks per second: 2 s on 768 ticks. */
constexpr std::int64_t ticksPerSecond = 768;

// The clip length is independent of the sample count, so the same 2 s can be spread over 768 or
// 1536 ticks. Without a flag the detector gets a null pointer.
std::vector<DetectedMidiNote> melodyDetectionDetect (const std::vector<float>& samples, std::int64_t lengthTicks,
                                                     const std::atomic<bool>* melodyDetectionCancelFlag = nullptr)
{
    return detectMelodyNotes (signalOf (samples, melodyDetectionRate), clipOfTicks (lengthTicks),
                              melodyDetectionCancelFlag);
}

// Keeps the order of the notes, so one comparison checks their count, their keys and their
// sequence.
std::vector<std::int32_t> keysOf (const std::vector<DetectedMidiNote>& notes)
{
    std::vector<std::int32_t> keys;

    for (const auto& note : notes)
        keys.push_back (note.key);

    return keys;
}

/** The tick of an analysis sample in a signal of `seconds` spread over `lengthTicks`. */
std::int64_t tickOfSample (double sample, double seconds, std::int64_t lengthTicks)
{
    // Sample 5512.5 of a 2 s signal is a quarter of the way, which is tick 384 of 1536. The clamp
    // turns a position before the signal into tick 0.
    return std::llround (std::clamp (sample / melodyDetectionRate / seconds, 0.0, 1.0) *
                         static_cast<double> (lengthTicks));
}
} // namespace

TEST (MelodyDetection, FourSinesGiveTheirKeysInOrder)
{
    // A3, C4, E4, G4 for half a second each at 0.5, over 2 s on 1536 ticks.
    const double keys[] = {57.0, 60.0, 64.0, 67.0};
    auto samples = silenceOf (2.0, melodyDetectionRate);

    for (int i = 0; i < 4; ++i)
        addSine (samples, melodyDetectionRate, frequencyOfKey (keys[i]), 0.5 * i, 0.5, 0.5);

    const auto notes = melodyDetectionDetect (samples, 1536);

    // A wrong count has to end the test here, since the loop below indexes four notes.
    ASSERT_EQ (keysOf (notes), (std::vector<std::int32_t>{57, 60, 64, 67}));

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto& note = notes[static_cast<std::size_t> (i)];
        // For the second sine, at sample 5512.5, the allowed start runs from tick 277 to 384. For
        // the first, both bounds come to 0, so it must start exactly there.
        const double sineStart = 0.5 * i * melodyDetectionRate;
        // A change is confirmed by frames that start up to three hops before the sine does.
        EXPECT_GE (note.startTick, tickOfSample (sineStart - 1536.0, 2.0, 1536));
        EXPECT_LE (note.startTick, tickOfSample (sineStart, 2.0, 1536));
        EXPECT_GT (note.lengthTicks, 0);
        EXPECT_GE (note.velocity, 45);
        EXPECT_LE (note.velocity, 127);
        EXPECT_GT (note.strength, 0.0);

        if (i > 0)
        {
            // The end of one note must be the start of the next to the tick, with neither gap nor
            // overlap.
            const auto& previous = notes[static_cast<std::size_t> (i) - 1];
            EXPECT_EQ (previous.startTick + previous.lengthTicks, note.startTick)
                << "a confirmed change ends the note before where the new one starts";
        }
    }
}

TEST (MelodyDetection, EdgeCasesOfTheSegmentation)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<float>()> make;
        std::vector<std::int32_t> keys;
    };

    const Case cases[] = {
        {"a drift of one semitone stays one note, keyed by most of its frames",
         []
         {
             auto samples = silenceOf (2.0, melodyDetectionRate);
             double phase = 0.0;

             for (std::size_t i = 0; i < samples.size(); ++i)
             {
                 // The key climbs from 59.7 to just under 60.7. It is nearest to 60 until it
                 // passes 60.5, which is the first 80 percent of the samples, and nearest to 61
                 // after that.
                 const double key = 59.7 + static_cast<double> (i) / static_cast<double> (samples.size());
                 // The phase is summed step by step because the frequency changes with each
                 // sample; multiplying the current frequency by the elapsed time would give a
                 // different pitch from the one intended.
                 phase += 2.0 * std::numbers::pi * frequencyOfKey (key) / melodyDetectionRate;
                 samples[i] = static_cast<float> (0.5 * std::sin (phase));
             }

             return samples;
         },
         {60}},
        {"an octave leap is read an octave lower",
         []
         {
             auto samples = silenceOf (2.0, melodyDetectionRate);
             addSine (samples, melodyDetectionRate, frequencyOfKey (57.0), 0.0, 1.0, 0.5);
             // A 440 Hz sine also repeats at the period of 220 Hz, so the second half still fits
             // key 57 and no new note is expected.
             addSine (samples, melodyDetectionRate, frequencyOfKey (69.0), 1.0, 1.0, 0.5);
             return samples;
         },
         {57}},
        {"a short gap is bridged",
         []
         {
             auto samples = silenceOf (2.0, melodyDetectionRate);
             addSine (samples, melodyDetectionRate, frequencyOfKey (62.0), 0.0, 0.95, 0.5);
             // The gap of 0.1 s is about 1100 samples, shorter than a frame of 2048, so no frame
             // falls wholly into the silence.
             addSine (samples, melodyDetectionRate, frequencyOfKey (62.0), 1.05, 0.95, 0.5);
             return samples;
         },
         {62}},
        {"a long gap ends the note",
         []
         {
             auto samples = silenceOf (2.0, melodyDetectionRate);
             addSine (samples, melodyDetectionRate, frequencyOfKey (62.0), 0.0, 0.7, 0.5);
             // Here the gap is 0.6 s, about 6600 samples, so whole frames are silent and the same
             // key has to come back as a second note.
             addSine (samples, melodyDetectionRate, frequencyOfKey (62.0), 1.3, 0.7, 0.5);
             return samples;
         },
         {62, 62}},
        {"a repeated note re-attacked louder is split",
         []
         {
             auto samples = silenceOf (2.0, melodyDetectionRate);
             addSine (samples, melodyDetectionRate, frequencyOfKey (65.0), 0.0, 1.0, 0.03);
             // The key stays the same and there is no gap; the rise from 0.03 to 0.5, about 24 dB,
             // is all that separates the two notes.
             addSine (samples, melodyDetectionRate, frequencyOfKey (65.0), 1.0, 1.0, 0.5);
             return samples;
         },
         {65, 65}},
        {"silence", [] { return silenceOf (2.0, melodyDetectionRate); }, {}},
        {"fewer than 2048 samples",
         []
         {
             std::vector<float> samples (2047, 0.0f);
             // One second is asked for, but addSine stops at the end of the vector. The 2047
             // samples are thus full of tone, and the empty result comes from the length, not from
             // silence.
             addSine (samples, melodyDetectionRate, frequencyOfKey (60.0), 0.0, 1.0, 0.5);
             return samples;
         },
         {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (keysOf (melodyDetectionDetect (c.make(), 2 * ticksPerSecond)), c.keys) << c.what;
}

TEST (MelodyDetection, AReattackStartsWhereTheLevelJumps)
{
    auto samples = silenceOf (2.0, melodyDetectionRate);
    addSine (samples, melodyDetectionRate, frequencyOfKey (65.0), 0.0, 1.0, 0.03);
    addSine (samples, melodyDetectionRate, frequencyOfKey (65.0), 1.0, 1.0, 0.5);
    const auto notes = melodyDetectionDetect (samples, 768);

    ASSERT_EQ (notes.size(), 2u);
    // The first frame that holds the loud part starts within one frame before it.
    EXPECT_GE (notes[1].startTick, tickOfSample (melodyDetectionRate - 2048.0, 2.0, 768));
    // With 2 s on 768 ticks, the start may lie from tick 313 to tick 384, the latter being the
    // onset of the loud sine itself.
    EXPECT_LE (notes[1].startTick, tickOfSample (melodyDetectionRate, 2.0, 768));
    EXPECT_GT (notes[1].velocity, notes[0].velocity);
}

TEST (MelodyDetection, NothingWithoutTicksOrWhenCancelled)
{
    auto samples = silenceOf (1.0, melodyDetectionRate);
    addSine (samples, melodyDetectionRate, frequencyOfKey (60.0), 0.0, 1.0, 0.5);

    // Shows that these samples do give notes, without which the two empty results below would
    // prove nothing.
    EXPECT_FALSE (melodyDetectionDetect (samples, 768).empty());
    EXPECT_TRUE (melodyDetectionDetect (samples, 0).empty());

    // The flag is already set when the detector is called, so this covers a cancel that comes
    // before the work, not one in the middle of it.
    std::atomic<bool> cancelled{true};
    EXPECT_TRUE (melodyDetectionDetect (samples, 768, &cancelled).empty());
}
