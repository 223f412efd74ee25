/*
 * Synthesises mono test signals sample by sample into float vectors. The click and drum makers
 * share one path: work out the hit times, allocate a silent buffer, then let addHit mix a short
 * decaying sound in at each time. Chords are built from sine partials instead. A finished buffer
 * can go through makeAnalysisSignal, which thins it towards 11025 Hz and fills in the durations
 * and the peak. Fixed random seeds make each call with the same arguments give the same samples.
 */
#include "tests/audio/analysis/AnalysisTestSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace qo::test
{
namespace
{
    constexpr double twoPi = 2.0 * std::numbers::pi;

    enum class Drum
    {
        click,
        kick,
        snare,
        hat
    };

    // Adds to what is already in the buffer, so overlapping hits sum, and stops at the buffer's
    // end, so a late hit is cut. The generator comes by reference to let successive noisy hits
    // continue one random stream instead of repeating the same burst.
    void addHit (std::vector<float>& out, double sampleRate, double time, Drum drum, float gain, std::mt19937& random)
    {
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        // Rounds to the nearest sample: 0.0137 s at 44100 Hz is 604.17, so the hit starts at
        // sample 604.
        const auto start = static_cast<long> (std::llround (time * sampleRate));
        // Each length spans several decay constants of the envelope below, so little is left at
        // the cut: the click runs 0.03 / 0.006 = 5 of them, the kick about 2.8.
        const double seconds = drum == Drum::click   ? 0.03
                               : drum == Drum::kick  ? 0.25
                               : drum == Drum::snare ? 0.15
                                                     : 0.05;
        const auto length = static_cast<long> (seconds * sampleRate);
        double phase = 0.0;
        float previousNoise = 0.0f;

        for (long i = 0; i < length && start + i < static_cast<long> (out.size()); ++i)
        {
            const double t = static_cast<double> (i) / sampleRate;
            double value = 0.0;

            switch (drum)
            {
            case Drum::click:
                value = std::sin (twoPi * 1500.0 * t) * std::exp (-t / 0.006);
                break;
            case Drum::kick:
                // The pitch falls from 150 Hz towards 50 Hz, so the phase is summed step by step;
                // sin (2 pi f t) with a changing f would jump to wrong phases.
                phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / sampleRate;
                value = std::sin (phase) * std::exp (-t / 0.09);
                break;
            case Drum::snare:
                value = (0.7 * noise (random) + 0.3 * std::sin (twoPi * 190.0 * t)) * std::exp (-t / 0.05);
                break;
            case Drum::hat:
            {
                const float current = noise (random);
                // The difference of neighbouring noise values suppresses low frequencies; the
                // factor 0.5 keeps it within -1 to 1.
                value = 0.5 * (current - previousNoise) * std::exp (-t / 0.012);
                previousNoise = current;
                break;
            }
            }

            // A hit starting before time zero loses its first samples, while its phase and noise
            // still advance.
            if (start + i >= 0)
                out[static_cast<std::size_t> (start + i)] += gain * static_cast<float> (value);
        }
    }
} // namespace

std::vector<float> makeClickTrack (double sampleRate, double bpm, int beats, double firstBeatSeconds)
{
    // The buffer ends one full beat after the last click: 8 beats at 120 BPM from 0 last 4 s.
    const double seconds = firstBeatSeconds + beats * 60.0 / bpm;
    std::vector<float> out (static_cast<std::size_t> (seconds * sampleRate), 0.0f);
    std::mt19937 random (1);

    for (int beat = 0; beat < beats; ++beat)
        addHit (out, sampleRate, firstBeatSeconds + beat * 60.0 / bpm, Drum::click, beat % 4 == 0 ? 0.9f : 0.6f,
                random);

    return out;
}

// Reads 16 characters of each pattern string without a length check, so shorter strings are not
// allowed.
std::vector<float> makeDrumLoop (double sampleRate, double bpm, int bars, const DrumPattern& pattern)
{
    // At 120 BPM a sixteenth is 0.125 s and a bar 2 s, or 88200 samples at 44100 Hz.
    const double stepSeconds = 60.0 / bpm / 4.0;
    std::vector<float> out (static_cast<std::size_t> (bars * 16 * stepSeconds * sampleRate), 0.0f);
    std::mt19937 random (7);

    for (int bar = 0; bar < bars; ++bar)
    {
        for (int step = 0; step < 16; ++step)
        {
            // Taken from the step index, not summed up, so rounding errors don't pile up over the
            // bars.
            const double time = (bar * 16 + step) * stepSeconds;

            if (pattern.kick[step] == 'x')
                addHit (out, sampleRate, time, Drum::kick, 0.9f, random);

            if (pattern.snare[step] == 'x')
                addHit (out, sampleRate, time, Drum::snare, 0.6f, random);

            // The open hat differs in gain only; its decay is that of the closed one.
            if (pattern.hat[step] == 'x' || pattern.hat[step] == 'o')
                addHit (out, sampleRate, time, Drum::hat, pattern.hat[step] == 'o' ? 0.45f : 0.3f, random);
        }
    }

    return out;
}

std::vector<float> makeChordProgression (double sampleRate, const std::vector<std::vector<int>>& chords,
                                         double secondsPerChord)
{
    const auto chordSamples = static_cast<std::size_t> (secondsPerChord * sampleRate);
    std::vector<float> out (chords.size() * chordSamples, 0.0f);

    for (std::size_t c = 0; c < chords.size(); ++c)
    {
        for (const int note : chords[c])
        {
            // Equal temperament around A4: note 69 gives 440 Hz, note 60 about 261.63 Hz.
            const double frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);

            for (int partial = 1; partial <= 4; ++partial)
            {
                // Partials rise in frequency, so the first one at or above half the sample rate
                // ends the note.
                if (frequency * partial >= sampleRate / 2.0)
                    break;

                for (std::size_t i = 0; i < chordSamples; ++i)
                {
                    // Time restarts with each chord, so its partials all begin at phase zero.
                    const double t = static_cast<double> (i) / sampleRate;
                    out[c * chordSamples + i] +=
                        static_cast<float> (0.15 / partial * std::sin (twoPi * frequency * partial * t));
                }
            }
        }
    }

    return out;
}

audio::AnalysisSignal makeAnalysisSignal (const std::vector<float>& samples, double sampleRate)
{
    audio::AnalysisSignal signal;
    // 44100 Hz gives a step of 4 and 48000 Hz also 4 (12000 Hz kept). The lower bound of 1 keeps
    // the loop moving for low rates.
    const auto decimation = static_cast<std::size_t> (std::max (1.0, std::round (sampleRate / 11025.0)));
    signal.sampleRate = sampleRate / static_cast<double> (decimation);
    // Uses the full sample count and rate, so thinning does not change the durations.
    signal.analyzedSeconds = signal.totalSeconds = static_cast<double> (samples.size()) / sampleRate;

    for (std::size_t i = 0; i < samples.size(); i += decimation)
    {
        signal.samples.push_back (samples[i]);
        signal.peak = std::max (signal.peak, std::abs (samples[i]));
    }

    return signal;
}

} // namespace qo::test
