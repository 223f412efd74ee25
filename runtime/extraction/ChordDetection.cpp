/*
 * Turns an audio clip into block-chord MIDI notes. The signal is band-limited and scanned in
 * overlapping windows; each window's spectrum is folded into a twelve-bin chroma and matched
 * against chord templates, with a peak-based recogniser as the fallback. Windows with the same
 * chord grow into segments, which are smoothed, merged, snapped to a tick grid and written as one
 * note per chord tone. A cancel seen before or during the scan gives no notes.
 */
#include "runtime/extraction/ChordDetection.h"

#include "runtime/extraction/ExtractionMeasures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>

namespace qo::runtime
{
namespace
{
    constexpr double lowCutHz = 55.0;
    constexpr double highCutHz = 5200.0;
    constexpr std::size_t minSignalSamples = 2048;
    constexpr int minChromaSamples = 512;
    // Notes 36 to 95 are five whole octaves, so each pitch class collects exactly five notes and
    // none is favoured by the range.
    constexpr int lowestChromaNote = 36;
    constexpr int highestChromaNote = 95;
    // Offsets in semitones tried around each note, so that a recording tuned somewhat sharp or
    // flat still meets a bin near its pitch.
    constexpr double chromaDetunes[] = {-0.28, 0.0, 0.28};
    constexpr std::int64_t minWindowSamples = 1024;
    constexpr std::int64_t maxWindowSamples = 8192;
    constexpr std::int64_t minHopSamples = 384;
    constexpr std::size_t maxSegments = 512;
    constexpr std::int64_t quantumTicks = 48;
    constexpr int lowestWrittenKey = 60;

    /*
        The template score gives a triad's tones their weights and charges the energy
        outside them. A four-tone template adds its fourth tone's bin to the fit and takes
        it out of the charged rest, so on a pure triad (fourth bin near 0) it scores as
        the triad; with a bonus on top it would always beat its own triad, and a C major
        triad would come out as C7 or Cmaj7. A charge of 0.15 lets the added tone win only
        when it holds about an eighth of the chroma (0.15 / 1.22), which a real seventh
        or sixth chord does and a triad's leakage does not.
    */
    constexpr double fourToneTemplateAdjustment = -0.15;
    constexpr double twoToneTemplateAdjustment = -0.045;

    // Tones are semitones above the root, with the root first. They are not sorted: the ninth
    // chords end in 2.
    struct ChordTemplate
    {
        std::vector<std::int32_t> tones;
    };

    // Table order settles ties, because the search replaces its best only for a higher score. An
    // augmented triad with three equal bins fits three roots equally well, and the lowest pitch
    // class wins.
    const std::vector<ChordTemplate>& chordTemplates()
    {
        static const std::vector<ChordTemplate> templates = {
            {{0, 4, 7}},     {{0, 3, 7}},     {{0, 2, 7}},     {{0, 5, 7}},    {{0, 3, 6}},    {{0, 4, 8}},
            {{0, 4, 7, 10}}, {{0, 3, 7, 10}}, {{0, 4, 7, 11}}, {{0, 4, 7, 9}}, {{0, 3, 7, 9}}, {{0, 4, 7, 2}},
            {{0, 3, 7, 2}},  {{0, 7}},        {{0, 4}},        {{0, 3}},
        };
        return templates;
    }

    // The heavier root and lighter fifth tell apart chords made of the same pitch classes. C6 and
    // Am7 both hold C, E, G and A; C6 weights them 1.18, 1, 0.82, 1 and Am7 weights them 1, 0.82,
    // 1, 1.18, so C6 scores higher when C + E outweighs G + A.
    double toneWeight (std::int32_t tone)
    {
        if (tone == 0)
            return 1.18;

        if (tone == 7)
            return 0.82;

        return 1.0;
    }

    double chromaTotal (const Chroma& chroma)
    {
        return std::accumulate (chroma.begin(), chroma.end(), 0.0);
    }

    double chromaMax (const Chroma& chroma)
    {
        return *std::max_element (chroma.begin(), chroma.end());
    }

    /*
        Goertzel powers of the Hann-windowed range at the bins [first, last), given by their
        coefficients 2 cos(2 pi k / n).
        The bins run eight at a time through one pass over the samples: each recursion is a
        chain of dependent multiply-adds, and eight independent chains keep the processor
        (and its vector units) busy. Every bin's arithmetic is exactly that of a pass of its
        own, so the result does not depend on the grouping.
    */
    void goertzelPowers (const std::vector<double>& windowed, const std::vector<double>& coefficients,
                         std::size_t first, std::size_t last, std::vector<double>& powers)
    {
        constexpr std::size_t lanes = 8;
        const auto n = windowed.size();

        for (std::size_t group = first; group < last; group += lanes)
        {
            const auto count = std::min (lanes, last - group);
            // A last group of fewer than eight bins still runs all lanes. The spare ones keep
            // coefficient 0 and their results are never stored.
            double coeff[lanes] = {};
            double s1[lanes] = {};
            double s2[lanes] = {};

            for (std::size_t lane = 0; lane < count; ++lane)
                coeff[lane] = coefficients[group + lane];

            for (std::size_t j = 0; j < n; ++j)
            {
                const double x = windowed[j];

                for (std::size_t lane = 0; lane < lanes; ++lane)
                {
                    const double s = x + coeff[lane] * s1[lane] - s2[lane];
                    s2[lane] = s1[lane];
                    s1[lane] = s;
                }
            }

            // Rounding can leave a power that should be 0 slightly negative, and compute takes its
            // square root, hence the floor at 0.
            for (std::size_t lane = 0; lane < count; ++lane)
                powers[group + lane] =
                    std::max (0.0, s1[lane] * s1[lane] + s2[lane] * s2[lane] - coeff[lane] * s1[lane] * s2[lane]);
        }
    }

    /*
        The chroma of windows of one length at one rate: the Hann table, the bin of every
        note and detune (neighbouring detunes often share a bin, whose power is then computed
        once) and their Goertzel coefficients depend only on those, so a scan computes them
        once instead of at every window.
    */
    class ChromaCalculator
    {
    public:
        // Gives a chroma whose bins sum to 1. It is all zeros for a bad range, fewer than 512
        // samples, digital silence or a cancel, and the recognisers answer an all-zero chroma with
        // an invalid chord. The work happens in member buffers, so one calculator must not serve
        // two threads at once.
        Chroma compute (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to,
                        const std::atomic<bool>* cancelFlag)
        {
            Chroma chroma{};
            const auto n = to - from;

            if (isExtractionCancelled (cancelFlag) || from < 0 || from >= to ||
                to > static_cast<std::int64_t> (signal.samples.size()) || ! (signal.sampleRate > 0.0) ||
                n < minChromaSamples)
                return chroma;

            // Has to come before the buffers are filled: it sizes them and lays out the bins for
            // this length and rate.
            prepare (n, signal.sampleRate);

            for (std::int64_t j = 0; j < n; ++j)
                windowed[static_cast<std::size_t> (j)] =
                    hann[static_cast<std::size_t> (j)] * signal.samples[static_cast<std::size_t> (from + j)];

            // The passes are the whole cost of a window; a cancel between two groups of notes
            // returns within a fraction of one window.
            constexpr std::size_t binsPerCancelCheck = 16;

            for (std::size_t first = 0; first < bins.size(); first += binsPerCancelCheck)
            {
                if (isExtractionCancelled (cancelFlag))
                    return Chroma{};

                goertzelPowers (windowed, coefficients, first, std::min (bins.size(), first + binsPerCancelCheck),
                                powers);
            }

            for (std::size_t note = 0; note < noteBinIndices.size(); ++note)
            {
                // The strongest detune stands for the note. A sum would count a bin twice when two
                // detunes share it.
                double power = 0.0;

                for (const auto index : noteBinIndices[note])
                    if (index >= 0)
                        power = std::max (power, powers[static_cast<std::size_t> (index)]);

                // The logarithm keeps one loud partial from drowning the other tones, and the
                // divisor favours the middle register: note 60 is divided by 1, notes 42 and 78 by
                // the square root of 2.
                const int midiNote = lowestChromaNote + static_cast<int> (note);
                chroma[static_cast<std::size_t> (midiNote % 12)] +=
                    std::log (1.0 + 36.0 * std::sqrt (power)) / std::sqrt (std::abs (midiNote - 60) / 18.0 + 1.0);
            }

            const double total = chromaTotal (chroma);

            // From here on the bins are shares of the whole, so the fixed thresholds of the
            // recognisers do not depend on how loud the window was.
            if (total > 1e-12)
                for (auto& bin : chroma)
                    bin /= total;

            return chroma;
        }

    private:
        // Rebuilds the tables only when length or rate changes. Full windows of a scan share one
        // set; windows cut short by the end of the signal each bring a new length and a rebuild.
        void prepare (std::int64_t n, double rate)
        {
            if (n == preparedLength && rate == preparedRate)
                return;

            preparedLength = n;
            preparedRate = rate;
            const auto size = static_cast<std::size_t> (n);
            // Cannot be 0, since compute turns away windows under 512 samples before it calls
            // this.
            const double span = static_cast<double> (n - 1);
            hann.resize (size);
            windowed.resize (size);

            for (std::size_t j = 0; j < size; ++j)
                hann[j] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (j) / span);

            // Holds each distinct bin once, in ascending order. At 44100 Hz and 8192 samples the
            // three detunes of note 36 (about 65.4 Hz) all round to bin 12, which is then computed
            // once. Indices are handed out only after all bins are in, because a later insertion
            // could land between earlier ones.
            std::map<std::int64_t, int> binIndex;
            std::array<std::array<std::int64_t, 3>, notes> noteBins{};

            for (std::size_t note = 0; note < notes; ++note)
            {
                for (std::size_t d = 0; d < 3; ++d)
                {
                    const double frequency =
                        440.0 *
                        std::pow (2.0,
                                  (lowestChromaNote + static_cast<double> (note) + chromaDetunes[d] - 69.0) / 12.0);
                    std::int64_t bin = -1;

                    // The nearest bin: 440 Hz in 8192 samples at 44100 Hz is 81.7, so bin 82. The
                    // minimum of 1 keeps low notes in short windows off bin 0, the signal's
                    // constant part.
                    if (frequency < 0.45 * rate)
                        bin = std::max<std::int64_t> (1, std::llround (static_cast<double> (n) * frequency / rate));

                    noteBins[note][d] = bin;

                    if (bin >= 0)
                        binIndex.emplace (bin, 0);
                }
            }

            bins.clear();
            coefficients.clear();

            for (auto& [bin, index] : binIndex)
            {
                index = static_cast<int> (bins.size());
                bins.push_back (bin);
                coefficients.push_back (
                    2.0 * std::cos (2.0 * std::numbers::pi * static_cast<double> (bin) / static_cast<double> (n)));
            }

            powers.assign (bins.size(), 0.0);

            for (std::size_t note = 0; note < notes; ++note)
                for (std::size_t d = 0; d < 3; ++d)
                    noteBinIndices[note][d] = noteBins[note][d] >= 0 ? binIndex.at (noteBins[note][d]) : -1;
        }

        static constexpr std::size_t notes = highestChromaNote - lowestChromaNote + 1;
        // No window has this length, so the first compute always prepares.
        std::int64_t preparedLength = -1;
        double preparedRate = 0.0;
        std::vector<double> hann;
        std::vector<double> windowed;
        std::vector<std::int64_t> bins;
        std::vector<double> coefficients;
        std::vector<double> powers;
        /** Per note, the index into `bins` of each detune; -1 above 0.45 x rate. */
        std::array<std::array<int, 3>, notes> noteBinIndices{};
    };

    bool sameChord (const ChordRecognition& a, std::int32_t root, const std::vector<std::int32_t>& tones)
    {
        return a.root == root && a.tones == tones;
    }

    // One chord held over a stretch of the filtered signal. Score and confidence come from the
    // window that opened the segment, while strength is the highest of the windows joined to it
    // and later sets the note velocity.
    struct ChordSegment
    {
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        std::vector<std::int32_t> tones;
        std::int32_t root = 0;
        double score = 0.0;
        double confidence = 0.0;
        double strength = 0.0;

        bool sameChordAs (const ChordSegment& other) const { return root == other.root && tones == other.tones; }
    };

    // The score decides and the confidence, 0 to 1, adds at most 0.05: score 0.8 with confidence
    // 0.4 gives 0.82.
    double segmentStrength (const ChordRecognition& chord)
    {
        return chord.confidence * 0.05 + chord.score;
    }

    /** Segments of equal windows; empty when cancelled (`cancelled` set). */
    std::vector<ChordSegment> scanWindows (const audio::AnalysisSignal& filtered, std::int64_t window, std::int64_t hop,
                                           double windowSeconds, const std::atomic<bool>* cancelFlag, bool& cancelled)
    {
        const auto count = static_cast<std::int64_t> (filtered.samples.size());
        const double rate = filtered.sampleRate;
        // The threshold follows the clip's peak down to a fixed floor: a peak of 0.5 gives 0.003,
        // while a peak of 0.1 would give 0.0006 and is raised to 0.0008.
        const double silenceLevel = std::max (static_cast<double> (filtered.peak) * 0.006, 0.0008);
        std::vector<ChordSegment> segments;
        // Start of the first audible window since the last recognised chord or silence. Windows
        // without a chord leave it in place, so the next chord can reach back to where the sound
        // began.
        std::optional<double> runStart;
        int misses = 0;
        ChromaCalculator chroma;

        for (std::int64_t start = 0;; start += hop)
        {
            if (isExtractionCancelled (cancelFlag))
            {
                cancelled = true;
                return {};
            }

            const auto end = std::min (start + window, count);

            if (rmsBetween (filtered, start, end) < silenceLevel)
            {
                runStart.reset();
                misses = 0;
            }
            else
            {
                if (! runStart.has_value())
                    runStart = static_cast<double> (start) / rate;

                const auto chord = recogniseChordFromTemplates (chroma.compute (filtered, start, end, cancelFlag));
                const double endSeconds = static_cast<double> (end) / rate;

                if (chord.valid)
                {
                    // Windows overlap, so a new chord's window usually begins inside the previous
                    // segment. Taking the later of the two times keeps segments from overlapping:
                    // with windows of 0.6 s every 0.2 s, chord A at 0 to 0.6 followed by chord B
                    // at 0.2 to 0.8 leaves B with 0.6 to 0.8.
                    const double chordStart =
                        segments.empty() ? *runStart : std::max (*runStart, segments.back().endSeconds);
                    const double strength = segmentStrength (chord);

                    if (! segments.empty() && sameChord (chord, segments.back().root, segments.back().tones) &&
                        0.82 * windowSeconds > chordStart - segments.back().endSeconds)
                    {
                        segments.back().endSeconds = endSeconds;
                        segments.back().strength = std::max (segments.back().strength, strength);
                    }
                    else
                    {
                        segments.push_back (
                            {chordStart, endSeconds, chord.tones, chord.root, chord.score, chord.confidence, strength});
                    }

                    misses = 0;
                    runStart.reset();

                    // Bounds the result: the scan ends here and the rest of the clip gets no
                    // chords.
                    if (segments.size() >= maxSegments)
                        break;
                }
                else if (! segments.empty() && misses < 2)
                {
                    // Up to two unrecognised windows in a row prolong the last chord, so a short
                    // unclear passage does not cut it. A recognised or silent window restarts the
                    // count.
                    segments.back().endSeconds = std::max (segments.back().endSeconds, endSeconds);
                    ++misses;
                }
            }

            // Ends the scan before a window of fewer than 1024 samples, which also keeps every
            // start inside the signal.
            if (count - (start + hop) < minWindowSamples)
                break;
        }

        return segments;
    }

    /** A short chord between two equal ones, weaker than them, takes their chord. */
    void smoothBlips (std::vector<ChordSegment>& segments, double windowSeconds)
    {
        for (std::size_t k = 1; k + 1 < segments.size(); ++k)
        {
            auto& blip = segments[k];
            const auto& before = segments[k - 1];
            const auto& after = segments[k + 1];
            const double neighbourStrength = std::max (before.strength, after.strength);

            // With a window of 1 s, a 0.5 s chord of strength 0.8 between two equal chords of
            // strength 0.9 is replaced, since 0.8 is below 0.828; at strength 0.85 it would stay.
            if (blip.endSeconds - blip.startSeconds < 0.75 * windowSeconds && before.sameChordAs (after) &&
                blip.strength < 0.92 * neighbourStrength)
            {
                // Only the chord changes, not the times. The three segments become one later, in
                // mergeEqualNeighbours, so smoothing has to run first.
                blip.tones = before.tones;
                blip.root = before.root;
                blip.score = before.score;
                blip.confidence = before.confidence;
                blip.strength = neighbourStrength;
            }
        }
    }

    // Joins consecutive segments of one chord when the gap between them is under 0.95 of a window.
    // The result keeps the first segment's start, the later end and the greater strength.
    std::vector<ChordSegment> mergeEqualNeighbours (const std::vector<ChordSegment>& segments, double windowSeconds)
    {
        std::vector<ChordSegment> merged;

        for (const auto& segment : segments)
        {
            if (! merged.empty() && merged.back().sameChordAs (segment) &&
                0.95 * windowSeconds > segment.startSeconds - merged.back().endSeconds)
            {
                merged.back().endSeconds = std::max (merged.back().endSeconds, segment.endSeconds);
                merged.back().strength = std::max (merged.back().strength, segment.strength);
            }
            else
            {
                merged.push_back (segment);
            }
        }

        return merged;
    }

    // Rounds to the nearest multiple of 48, halves upward: 23 gives 0, 24 gives 48, 100 gives 96.
    // The clamp comes last, so a time past the end yields the clip length even when that is off
    // the grid.
    std::int64_t quantisedTick (std::int64_t tick, std::int64_t length)
    {
        return std::clamp<std::int64_t> ((tick + quantumTicks / 2) / quantumTicks * quantumTicks, 0, length);
    }
} // namespace

//==============================================================================
ChordWindowing chordWindowing (double audioSeconds, std::int64_t lengthTicks, double sampleRate)
{
    ChordWindowing windowing;
    // Counts 384 ticks as a bar: 8 s over 1536 ticks make bars of 2 s and a window of 1 s. The
    // length must not be 0; detectChordNotes rejects anything below 1 first.
    const double halfBarSeconds = (audioSeconds * 384.0 / static_cast<double> (lengthTicks)) * 0.5;
    windowing.windowSeconds = std::clamp (halfBarSeconds, 0.32, 1.25);
    // The limit in samples can cut the window well below windowSeconds: 1 s at 44100 Hz becomes
    // 8192 samples, about 0.19 s. windowSeconds keeps its value and remains the yardstick for gaps
    // and short chords.
    windowing.windowSamples = std::clamp<std::int64_t> (std::llround (windowing.windowSeconds * sampleRate),
                                                        minWindowSamples, maxWindowSamples);
    // A window of 8192 samples moves on by 2730; one of 1024 would move by 341 and is raised to
    // 384.
    windowing.hopSamples = std::max (windowing.windowSamples / 3, minHopSamples);
    return windowing;
}

Chroma computeChroma (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to,
                      const std::atomic<bool>* cancelFlag)
{
    return ChromaCalculator{}.compute (signal, from, to, cancelFlag);
}

std::vector<std::pair<std::int32_t, double>> findChromaPeaks (const Chroma& chroma, double threshold)
{
    std::vector<std::pair<std::int32_t, double>> peaks;

    for (std::int32_t pitchClass = 0; pitchClass < 12; ++pitchClass)
        if (chroma[static_cast<std::size_t> (pitchClass)] >= threshold)
            peaks.emplace_back (pitchClass, chroma[static_cast<std::size_t> (pitchClass)]);

    // Strongest first; the stable sort leaves equal peaks in ascending pitch class, so the result
    // is repeatable.
    std::stable_sort (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    return peaks;
}

// Scores every template at all twelve roots and keeps the best and the second best. When the best
// is too weak or leads too narrowly, the peak-based recogniser decides instead.
ChordRecognition recogniseChordFromTemplates (const Chroma& chroma)
{
    const double total = chromaTotal (chroma);

    if (total <= 1e-9)
        return {};

    if (chromaMax (chroma) < 0.055)
        return recogniseChordFromPeaks (chroma);

    const ChordTemplate* bestTemplate = nullptr;
    std::int32_t bestRoot = 0;
    double best = 0.0;
    double runnerUp = 0.0;

    for (std::int32_t root = 0; root < 12; ++root)
    {
        for (const auto& chordTemplate : chordTemplates())
        {
            double fit = 0.0;
            double covered = 0.0;

            for (const auto tone : chordTemplate.tones)
            {
                const double value = chroma[static_cast<std::size_t> ((root + tone) % 12)];
                fit += toneWeight (tone) * value;
                covered += value;
            }

            // With C 0.3, E 0.25, G 0.25 and 0.2 elsewhere, C major fits with 0.354 + 0.25 + 0.205
            // = 0.809 and pays 0.22 x 0.2 = 0.044, which leaves 0.765.
            double score = fit - 0.22 * (total - covered);

            if (chordTemplate.tones.size() == 4)
                score += fourToneTemplateAdjustment;
            else if (chordTemplate.tones.size() == 2)
                score += twoToneTemplateAdjustment;

            if (score > best)
            {
                // The beaten best moves down to second place. Without this the lead would be
                // measured against an older, lower score and look too large.
                runnerUp = best;
                best = score;
                bestTemplate = &chordTemplate;
                bestRoot = root;
            }
            else if (score > runnerUp)
            {
                runnerUp = score;
            }
        }
    }

    // The lead relative to the best score, scaled by 1.6: a best of 1.0 over a runner-up of 0.9
    // gives 0.16.
    const double confidence = best > 1e-9 ? std::clamp ((best - runnerUp) / best * 1.6, 0.0, 1.0) : 0.0;

    // A clear lead or, with three or more tones, a sufficient score is enough. Near ties such as
    // C6 against Am7 are therefore accepted, with a confidence close to 0.
    if (bestTemplate == nullptr || best < 0.18 ||
        ! (confidence >= 0.026 || (bestTemplate->tones.size() >= 3 && best >= 0.215)))
        return recogniseChordFromPeaks (chroma);

    ChordRecognition chord;
    chord.tones = bestTemplate->tones;
    chord.root = bestRoot;
    chord.score = best;
    chord.confidence = confidence;
    chord.valid = true;
    return chord;
}

// Builds a chord without templates: it picks the root with the best weighted surroundings, then
// adds thirds, fifth and further tones that clear a threshold. A valid result has two to five
// tones.
ChordRecognition recogniseChordFromPeaks (const Chroma& chroma)
{
    const double total = chromaTotal (chroma);
    const double max = chromaMax (chroma);
    const double mean = total / 12.0;

    if (total <= 1e-9 || max < 0.045 || max - mean < 0.01)
        return {};

    // The higher of two limits applies, one relative to the maximum and one to the mean. With a
    // maximum of 0.2 and a mean of 0.083 that is 0.092, and the second, looser attempt uses 0.085.
    auto peaks = findChromaPeaks (chroma, std::max (0.46 * max, 1.08 * mean));

    if (peaks.size() < 2)
        peaks = findChromaPeaks (chroma, std::max (0.34 * max, 1.02 * mean));

    if (peaks.size() < 2)
        return {};

    if (peaks.size() > 6)
        peaks.resize (6);

    // c[x] below is the bin x semitones above the root.
    std::int32_t root = 0;
    // Captures root by reference, so the same lambda follows the loop below and afterwards reads
    // the chosen root.
    const auto c = [&chroma, &root] (int interval)
    { return chroma[static_cast<std::size_t> ((root + interval) % 12)]; };
    double bestRootScore = 0.0;
    std::int32_t bestRoot = -1;

    for (root = 0; root < 12; ++root)
    {
        const double colour = std::max ({c (2), c (5), c (6), c (9), c (10), c (11)});
        const double score =
            std::max (c (3), c (4)) * 1.18 + c (0) * 1.1 + c (7) * 0.88 + colour * 0.4 - c (1) * 0.1 - c (6) * 0.04;

        // The first root is taken whatever its score, so a root is always chosen; equal scores
        // keep the lower one.
        if (bestRoot < 0 || score > bestRootScore)
        {
            bestRoot = root;
            bestRootScore = score;
        }
    }

    // The loop leaves root at 12. It must be set to the winner before c or the interval arithmetic
    // below uses it again.
    root = bestRoot;
    const double t = std::max (0.31 * max, 1.03 * mean);
    std::vector<std::int32_t> tones{0};
    const auto has = [&tones] (std::int32_t interval)
    { return std::find (tones.begin(), tones.end(), interval) != tones.end(); };

    // The two tests for the thirds do not exclude each other: when both bins clear the threshold
    // and lie within about 8 percent of one another, both thirds are kept.
    if (c (3) >= 0.92 * c (4) && c (3) >= 0.96 * t)
        tones.push_back (3);

    if (c (4) > 0.92 * c (3) && c (4) >= 0.96 * t)
        tones.push_back (4);

    if (c (7) >= 0.88 * t)
        tones.push_back (7);

    std::vector<std::int32_t> extensions{10, 11, 9, 2, 5, 6};
    // Strongest first, so that the limit of five tones drops the weakest candidates.
    std::stable_sort (extensions.begin(), extensions.end(), [&c] (int a, int b) { return c (a) > c (b); });

    for (const auto extension : extensions)
        if (tones.size() < 5 && ! has (extension) && c (extension) >= 1.02 * t)
            tones.push_back (extension);

    for (const auto& [pitchClass, value] : peaks)
    {
        if (tones.size() >= 3)
            break;

        // Adding 12 keeps the remainder from going negative: pitch class 2 over root 9 is interval
        // 5.
        const auto interval = (pitchClass - root + 12) % 12;

        if (interval != 0 && ! has (interval) && value >= 0.88 * t)
            tones.push_back (interval);
    }

    if (tones.size() < 2)
        return {};

    // Ascending order makes the same tones compare equal from one window to the next, whatever
    // order they were found in.
    std::sort (tones.begin() + 1, tones.end());
    double tonesSum = 0.0;

    for (const auto tone : tones)
        tonesSum += c (tone);

    ChordRecognition chord;
    chord.tones = std::move (tones);
    chord.root = root;
    chord.score = std::clamp (tonesSum - 0.08 * std::max (total - tonesSum, 0.0), 0.12, 1.0);
    // Kept between 0.02 and 0.28, so a chord from this path never claims high confidence: a
    // maximum of 0.2 over a mean of 0.083 gives 0.21.
    chord.confidence = std::clamp ((max - mean) * 1.8, 0.02, 0.28);
    chord.valid = true;
    return chord;
}

//==============================================================================
std::vector<DetectedMidiNote> detectChordNotes (const audio::AnalysisSignal& signal, const sequencer::AudioClip& clip,
                                                const std::atomic<bool>* cancelFlag)
{
    const auto length = clip.timelineLengthTicks;

    // The negated comparisons also reject a NaN rate or peak.
    if (isExtractionCancelled (cancelFlag) || signal.samples.size() < minSignalSamples || ! (signal.sampleRate > 0.0) ||
        ! (signal.peak > 0.0001f) || length < 1)
        return {};

    const auto filtered = bandLimitAnalysisBuffer (signal, lowCutHz, highCutHz);

    // Checked again because the filter can leave next to nothing of a clip whose sound lies
    // outside the 55 to 5200 Hz band.
    if (filtered.samples.size() < minSignalSamples || ! (filtered.peak > 0.0001f))
        return {};

    const auto windowing = chordWindowing (clipAudioDuration (filtered), length, filtered.sampleRate);
    const double windowSeconds = windowing.windowSeconds;

    bool cancelled = false;
    auto segments =
        scanWindows (filtered, windowing.windowSamples, windowing.hopSamples, windowSeconds, cancelFlag, cancelled);

    // The flag is read once more because a cancel during the last window only yields an empty
    // chroma there, which the scan takes for a window without a chord.
    if (cancelled || isExtractionCancelled (cancelFlag))
        return {};

    smoothBlips (segments, windowSeconds);

    std::vector<DetectedMidiNote> notes;

    for (const auto& segment : mergeEqualNeighbours (segments, windowSeconds))
    {
        const auto a = quantisedTick (secondsToClipTicks (segment.startSeconds, clip, filtered), length);
        auto b = quantisedTick (secondsToClipTicks (segment.endSeconds, clip, filtered), length);

        // Both ends of a short segment can round to the same tick. It then gets one grid step of
        // 48 ticks, or what is left before the clip's end.
        if (b <= a)
            b = std::min (a + quantumTicks, length);

        if (a >= length || b <= a)
            continue;

        const auto velocity = extractionVelocity (segment.strength, segment.strength);

        // All tones share start, length and velocity. Keys are stacked upward from the root in the
        // octave at 60: A minor, root 9, gives 69, 72 and 76.
        for (const auto tone : segment.tones)
            notes.push_back ({a, b - a, lowestWrittenKey + segment.root + tone, velocity, segment.strength});
    }

    return notes;
}

} // namespace qo::runtime
