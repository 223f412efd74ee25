/*
 * Feeds chord detection with hand-made chroma vectors and with synthetic sines whose notes are
 * known. The first tests check the steps alone: naming a chord from templates or peaks, ordering
 * peaks and sizing the analysis window. The later ones run the whole detection from signal to
 * notes and compare start, length and key. Signals of 4 s go with clips of 768 ticks, so a second
 * is 192 ticks.
 */
#include "runtime/extraction/ChordDetection.h"
#include "tests/runtime/extraction/ExtractionTestSignals.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qo::runtime;
using qo::runtime::test::addSine;
using qo::runtime::test::clipOfTicks;
using qo::runtime::test::frequencyOfKey;
using qo::runtime::test::signalOf;
using qo::runtime::test::silenceOf;

namespace
{
constexpr double rate = 11025.0;

// Pitch classes that are not listed stay at zero. A class serves directly as an index, with no
// range check, and a repeated one keeps its last value.
Chroma chromaOf (std::initializer_list<std::pair<int, double>> bins)
{
    Chroma chroma{};

    for (const auto& [pitchClass, value] : bins)
        chroma[static_cast<std::size_t> (pitchClass)] = value;

    return chroma;
}

/** Sines of these keys at 0.2 each for the whole length. */
std::vector<float> heldChord (std::initializer_list<double> keys, double seconds)
{
    auto samples = silenceOf (seconds, rate);

    // Even four keys at 0.2 add up to at most 0.8, so the mix stays inside full scale.
    for (const auto key : keys)
        addSine (samples, rate, frequencyOfKey (key), 0.0, seconds, 0.2);

    return samples;
}

// The part of a note that the tests compare exactly. Velocity is left out, and the defaulted
// comparison lets whole vectors be checked at once.
struct Written
{
    std::int64_t start, length;
    std::int32_t key;

    bool operator== (const Written&) const = default;
};

std::vector<Written> writtenOf (const std::vector<DetectedMidiNote>& notes)
{
    std::vector<Written> written;

    for (const auto& note : notes)
        written.push_back ({note.startTick, note.lengthTicks, note.key});

    return written;
}
} // namespace

TEST (ChordDetection, TemplatesNameAPureTriadAsItsTriad)
{
    const double third = 1.0 / 3.0;
    const auto chord = recogniseChordFromTemplates (chromaOf ({{0, third}, {4, third}, {7, third}}));

    ASSERT_TRUE (chord.valid);
    EXPECT_EQ (chord.root, 0);
    // Tones are semitones above the root, not pitch classes.
    EXPECT_EQ (chord.tones, (std::vector<std::int32_t>{0, 4, 7}));
    // Fit 1.18/3 + 1/3 + 0.82/3 with nothing outside; the runner-up is C6 or C7 at 1.0 - 0.15.
    EXPECT_NEAR (chord.score, 1.0, 1e-12);
    EXPECT_NEAR (chord.confidence, 0.24, 1e-12);
}

TEST (ChordDetection, TemplatesFollowTheStrongestFit)
{
    struct Case
    {
        const char* what;
        Chroma chroma;
        std::int32_t root;
        std::vector<std::int32_t> tones;
    };

    // G dominant seventh shows the conversion: classes 7, 11, 2 and 5 less the root 7, modulo 12,
    // give 0, 4, 7 and 10. In the last case class 0 would be the seventh, 10 above D, but 0.07 is
    // too weak to add it.
    const Case cases[] = {
        {"C major seventh", chromaOf ({{0, 0.25}, {4, 0.25}, {7, 0.25}, {11, 0.25}}), 0, {0, 4, 7, 11}},
        {"A minor", chromaOf ({{9, 0.34}, {0, 0.33}, {4, 0.33}}), 9, {0, 3, 7}},
        {"G dominant seventh", chromaOf ({{7, 0.25}, {11, 0.25}, {2, 0.25}, {5, 0.25}}), 7, {0, 4, 7, 10}},
        {"D minor with a weak seventh stays a triad",
         chromaOf ({{2, 0.31}, {5, 0.31}, {9, 0.31}, {0, 0.07}}),
         2,
         {0, 3, 7}},
    };

    for (const auto& c : cases)
    {
        const auto chord = recogniseChordFromTemplates (c.chroma);
        ASSERT_TRUE (chord.valid) << c.what;
        EXPECT_EQ (chord.root, c.root) << c.what;
        EXPECT_EQ (chord.tones, c.tones) << c.what;
    }

    // With no energy at all there is no root to choose, so the result is invalid rather than a
    // chord on C.
    EXPECT_FALSE (recogniseChordFromTemplates (Chroma{}).valid);
}

TEST (ChordDetection, PeakGuessScoresRootThirdAndFifth)
{
    // C 0.5, E 0.3, G 0.2: root C; thresholds t = 0.155; tones 0, 4, 7 covering everything.
    const auto chord = recogniseChordFromPeaks (chromaOf ({{0, 0.5}, {4, 0.3}, {7, 0.2}}));
    ASSERT_TRUE (chord.valid);
    EXPECT_EQ (chord.root, 0);
    EXPECT_EQ (chord.tones, (std::vector<std::int32_t>{0, 4, 7}));
    EXPECT_NEAR (chord.score, 1.0, 1e-12);
    // The product is 0.75, so here the cap decides the value.
    EXPECT_NEAR (chord.confidence, 0.28, 1e-12); // (0.5 - 1/12) x 1.8, capped

    struct Case
    {
        const char* what;
        Chroma chroma;
    };

    // A flat chroma has the same value in all twelve classes, so no root stands out.
    Chroma flat;
    flat.fill (1.0 / 12.0);

    // A single class offers no second tone to build a chord from. In the quiet case both values
    // lie under the flat level of 1/12, about 0.083.
    const Case refused[] = {
        {"nothing", Chroma{}},
        {"flat", flat},
        {"one pitch class", chromaOf ({{3, 1.0}})},
        {"too quiet", chromaOf ({{0, 0.04}, {4, 0.04}})},
    };

    for (const auto& c : refused)
        EXPECT_FALSE (recogniseChordFromPeaks (c.chroma).valid) << c.what;
}

TEST (ChordDetection, PeaksAreOrderedByValueThenPitchClass)
{
    // The threshold is inclusive: both values of 0.2 stay and 0.1 is dropped. The tie between
    // classes 2 and 9 goes to the lower one.
    const auto peaks = findChromaPeaks (chromaOf ({{2, 0.2}, {5, 0.3}, {9, 0.2}, {11, 0.1}}), 0.2);
    const std::vector<std::pair<std::int32_t, double>> expected{{5, 0.3}, {2, 0.2}, {9, 0.2}};
    EXPECT_EQ (peaks, expected);
}

TEST (ChordDetection, WindowIsHalfABarLimitedTo8192Samples)
{
    struct Case
    {
        double seconds;
        std::int64_t ticks;
        double windowSeconds;
        std::int64_t window, hop;
    };

    // Half a bar is 192 ticks, so the unlimited window is seconds x 192 / ticks, as in 2 x 192 /
    // 768 = 0.5 s. The hop is a third of the window in samples, rounded down: 5513 / 3 gives 1837.
    const Case cases[] = {
        {8.0, 1536, 1.0, 8192, 2730},  // half a bar is 1 s: 11025 samples, limited
        {2.0, 768, 0.5, 5513, 1837},   // 5512.5 rounds away from zero
        {1.0, 1536, 0.32, 3528, 1176}, // an eighth of a second, raised to 0.32 s
        {20.0, 768, 1.25, 8192, 2730}, // 5 s, lowered to 1.25 s
    };

    for (const auto& c : cases)
    {
        const auto windowing = chordWindowing (c.seconds, c.ticks, rate);
        // The seconds are reported before the limit in samples applies: the first case keeps 1.0 s
        // although 8192 samples last only 0.74 s.
        EXPECT_DOUBLE_EQ (windowing.windowSeconds, c.windowSeconds) << c.seconds;
        EXPECT_EQ (windowing.windowSamples, c.window) << c.seconds;
        EXPECT_EQ (windowing.hopSamples, c.hop) << c.seconds;
    }

    // A slow rate gives small windows; the hop never drops under 384 samples.
    EXPECT_EQ (chordWindowing (1.0, 1536, 2000.0).windowSamples, 1024);
    EXPECT_EQ (chordWindowing (1.0, 1536, 2000.0).hopSamples, 384);
}

TEST (ChordDetection, HeldSinesBecomeOneBlockOfTheirChord)
{
    struct Case
    {
        const char* what;
        std::initializer_list<double> keys;
        std::vector<std::int32_t> written;
    };

    // Written keys are 60 + root + interval, whatever octave was played. A minor has root 9, so
    // its keys are 69, 72 and 76, although the sines start at 57.
    const Case cases[] = {
        {"C major", {60.0, 64.0, 67.0}, {60, 64, 67}},
        {"C major seventh", {60.0, 64.0, 67.0, 71.0}, {60, 64, 67, 71}},
        {"A minor, written from middle C up", {57.0, 60.0, 64.0}, {69, 72, 76}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = detectChordNotes (signalOf (heldChord (c.keys, 4.0), rate), clipOfTicks (768), nullptr);
        std::vector<Written> expected;

        // One note per tone over the full clip: neighbouring windows with the same chord have to
        // merge into a single block.
        for (const auto key : c.written)
            expected.push_back ({0, 768, key});

        EXPECT_EQ (writtenOf (notes), expected);

        // The notes of a block share one velocity.
        for (const auto& note : notes)
            EXPECT_EQ (note.velocity, notes.front().velocity);
    }
}

TEST (ChordDetection, AChangeIsCutOnEighthNotesNearWhereItHappens)
{
    // C major for 2 s, then F major for 2 s, over 768 ticks: the change lies on tick 384. The
    // windows straddling it may name a chord of their own (the two share C); every edge lies
    // on an eighth note.
    auto samples = silenceOf (4.0, rate);

    for (const double key : {60.0, 64.0, 67.0})
        addSine (samples, rate, frequencyOfKey (key), 0.0, 2.0, 0.2);

    for (const double key : {65.0, 69.0, 72.0})
        addSine (samples, rate, frequencyOfKey (key), 2.0, 2.0, 0.2);

    const auto notes = detectChordNotes (signalOf (samples, rate), clipOfTicks (768), nullptr);
    // Two blocks of three notes are the least that can describe the change. Stopping here also
    // protects the access to the first and last three notes below.
    ASSERT_GE (notes.size(), 6u);

    for (const auto& note : notes)
    {
        // An eighth note is 48 ticks, a quarter of the 192 ticks of half a bar.
        EXPECT_EQ (note.startTick % 48, 0);
        EXPECT_EQ ((note.startTick + note.lengthTicks) % 48, 0);
    }

    const auto firstEnd = notes[0].startTick + notes[0].lengthTicks;
    EXPECT_EQ (writtenOf ({notes.begin(), notes.begin() + 3}),
               (std::vector<Written>{{0, firstEnd, 60}, {0, firstEnd, 64}, {0, firstEnd, 67}}));

    // Notes come in order of start and then key, so the last three form the final block, which has
    // to reach the clip's end at 768.
    const auto& last = notes[notes.size() - 3];
    EXPECT_EQ (writtenOf ({notes.end() - 3, notes.end()}),
               (std::vector<Written>{{last.startTick, 768 - last.startTick, 65},
                                     {last.startTick, 768 - last.startTick, 69},
                                     {last.startTick, 768 - last.startTick, 72}}));

    // Within one window (8192 samples, 142 ticks) of the change.
    EXPECT_GE (firstEnd, 384 - 142);
    EXPECT_LE (last.startTick, 384 + 142);
}

TEST (ChordDetection, NothingFromSilenceShortSignalsOrACancel)
{
    EXPECT_TRUE (detectChordNotes (signalOf (silenceOf (4.0, rate), rate), clipOfTicks (768), nullptr).empty());

    // 2047 samples last about 0.19 s at this rate, which is too short even with a loud tone in
    // them.
    std::vector<float> short2047 (2047, 0.0f);
    addSine (short2047, rate, 440.0, 0.0, 1.0, 0.5);
    EXPECT_TRUE (detectChordNotes (signalOf (short2047, rate), clipOfTicks (768), nullptr).empty());

    // The same chord gives notes over 768 ticks in the test of held sines, so the missing ticks
    // and the raised flag are what empties the results here.
    const auto chord = signalOf (heldChord ({60.0, 64.0, 67.0}, 4.0), rate);
    EXPECT_TRUE (detectChordNotes (chord, clipOfTicks (0), nullptr).empty());

    std::atomic<bool> cancelled{true};
    EXPECT_TRUE (detectChordNotes (chord, clipOfTicks (768), &cancelled).empty());
    // A cancelled chroma comes back as all zeros, not as a partial sum.
    EXPECT_EQ (computeChroma (chord, 0, 4096, &cancelled), Chroma{});
}

TEST (ChordDetection, ACancelFromAnotherThreadEndsTheScanWithNoNotes)
{
    // Long enough that the scan is still running when the flag is set.
    const auto signal = signalOf (heldChord ({60.0, 64.0, 67.0}, 120.0), rate);
    std::atomic<bool> cancelFlag{false};
    std::atomic<bool> started{false};
    // Starts with one placeholder note, so an empty vector at the end proves that the worker
    // stored its result.
    std::vector<DetectedMidiNote> notes{DetectedMidiNote{}};

    std::thread worker (
        [&]
        {
            // Set before the call, so the cancel may also arrive just ahead of the scan; the
            // expected result is the same.
            started = true;
            notes = detectChordNotes (signal, clipOfTicks (768 * 30), &cancelFlag);
        });

    while (! started)
        std::this_thread::yield();

    cancelFlag = true;
    // The join has to come before the check, because the worker writes the vector without a lock.
    worker.join();
    EXPECT_TRUE (notes.empty());
}
