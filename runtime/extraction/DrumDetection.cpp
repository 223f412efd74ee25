/*
 * Turns the transients of a signal into short notes on keys 60 to 63, one or more notes for each
 * hit whose start falls inside the clip. A curve of overlapping frames rates how suddenly the
 * sound grows, its local maxima become onsets placed on the loudest nearby sample, and each onset
 * is then measured in several time windows around it. Four weighted scores from those measurements
 * decide which keys are written. The stages must run in this order, and they divide by the
 * signal's peak, which the entry function checks first. A cancel noticed at any stage gives an
 * empty result.
 */
#include "runtime/extraction/DrumDetection.h"

#include "runtime/extraction/ExtractionMeasures.h"

#include <algorithm>
#include <cmath>

namespace qo::runtime
{
namespace
{
    constexpr std::size_t minDrumSignalSamples = 256;
    // Limits onsets, not notes: one onset can write several keys, so the result may be longer than
    // this.
    constexpr std::size_t maxOnsets = 1024;
    // Added to divisors that may be 0, so a silent stretch gives a ratio of 0 instead of a
    // division by zero.
    constexpr double tiny = 0.000000001;

    struct OnsetFrame
    {
        std::int64_t startSample = 0;
        double rms = 0.0;
        double peak = 0.0;
        // Suddenness of the frame, 0..2.
        double novelty = 0.0;
    };

    struct Onset
    {
        // Sample index of the loudest sample near the frame, not the frame's start.
        std::int64_t position = 0;
        double novelty = 0.0;
        double strength = 0.0;
    };

    double unit (double value)
    {
        return std::clamp (value, 0.0, 1.0);
    }

    std::int64_t roundedSamples (double value)
    {
        return static_cast<std::int64_t> (std::llround (value));
    }

    /** The sample range of the seconds [x1, x2] around a hit, kept inside the signal. */
    struct SampleRange
    {
        std::int64_t from = 0;
        std::int64_t to = 0;
    };

    // The lower limit for the end is the already clamped start, so a range is never reversed. For
    // a hit at 0.02 s, the window -0.045..-0.006 at 48000 Hz becomes -1200..672 and is cut to [0,
    // 672); a window wholly past the end becomes empty.
    SampleRange rangeOf (double x1, double x2, double rate, std::int64_t count)
    {
        const auto from = std::clamp<std::int64_t> (roundedSamples (x1 * rate), 0, count);
        const auto to = std::clamp<std::int64_t> (roundedSamples (x2 * rate), from, count);
        return {from, to};
    }

    /** Empty when cancelled (`cancelled` set). */
    std::vector<OnsetFrame> onsetCurve (const audio::AnalysisSignal& signal, std::int64_t frame, std::int64_t hop,
                                        const std::atomic<bool>* cancelFlag, bool& cancelled)
    {
        const auto count = static_cast<std::int64_t> (signal.samples.size());
        const double peakLevel = signal.peak;
        std::vector<OnsetFrame> frames;
        double previousPeak = 0.0;
        double smoothedRms = 0.0;

        // The hop is shorter than the frame, so frames overlap. A last piece shorter than a frame
        // is not scanned, and a signal shorter than one frame gives no frames, hence no notes.
        for (std::int64_t c = 0; c + frame <= count; c += hop)
        {
            if (isExtractionCancelled (cancelFlag))
            {
                cancelled = true;
                return {};
            }

            const double rms = rmsBetween (signal, c, c + frame);
            const double peak = peakBetween (signal, c, c + frame);
            const double brightness = unit (differenceRmsBetween (signal, c, c + frame) / (rms + tiny) * 0.55);
            // Only rises count in the first two terms; a fall adds 0. With a signal peak of 0.5, a
            // first frame of peak 0.5, rms 0.2 and brightness 0.5 gets 0.24 + 0.264 + 0.18 + 0.08
            // = 0.764, while an identical frame after it gets only 0.26.
            const double novelty = std::clamp (std::max (peak - previousPeak, 0.0) / peakLevel * 0.24 +
                                                   std::max (rms - smoothedRms, 0.0) / peakLevel * 0.66 +
                                                   peak / peakLevel * 0.18 + brightness * 0.16,
                                               0.0, 2.0);
            frames.push_back ({c, rms, peak, novelty});
            // Updated after the novelty is computed, so a frame is compared with the past and not
            // with itself. The average takes over the first non-silent rms whole, then follows
            // slowly: 0.2 followed by a frame of 0.6 becomes 0.248.
            smoothedRms = smoothedRms <= 0.0 ? rms : 0.12 * rms + 0.88 * smoothedRms;
            previousPeak = peak;
        }

        return frames;
    }

    // Mean plus 0.48 standard deviations, never below 0.055, so the bar adapts to how busy the
    // signal is. Novelties 0.1, 0.1, 0.1 and 0.5 have mean 0.2 and deviation about 0.173, giving
    // about 0.283.
    double noveltyThreshold (const std::vector<OnsetFrame>& frames)
    {
        if (frames.empty())
            return 0.055;

        double sum = 0.0;

        for (const auto& frame : frames)
            sum += frame.novelty;

        const double mean = sum / static_cast<double> (frames.size());
        double squares = 0.0;

        for (const auto& frame : frames)
            squares += (frame.novelty - mean) * (frame.novelty - mean);

        const double deviation = std::sqrt (squares / static_cast<double> (frames.size()));
        return std::max (mean + 0.48 * deviation, 0.055);
    }

    /** Empty when cancelled (`cancelled` set). */
    std::vector<Onset> pickOnsets (const audio::AnalysisSignal& signal, const std::vector<OnsetFrame>& frames,
                                   const std::atomic<bool>* cancelFlag, bool& cancelled)
    {
        const auto count = static_cast<std::int64_t> (signal.samples.size());
        const double rate = signal.sampleRate;
        const double peakLevel = signal.peak;
        // 45 ms, or 2160 samples at 48000 Hz.
        const auto minimumGap = std::max<std::int64_t> (1, roundedSamples (rate * 0.045));
        // The absolute floor of 0.01 takes over for quiet signals: at a peak of 0.2 the relative
        // part is only 0.0056.
        const double levelFloor = std::max (peakLevel * 0.028, 0.01);
        const double threshold = noveltyThreshold (frames);
        const auto reach = std::max<std::int64_t> (1, roundedSamples (rate * 0.012));
        std::vector<Onset> onsets;
        std::int64_t lastPosition = 0;

        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            if (isExtractionCancelled (cancelFlag))
            {
                cancelled = true;
                return {};
            }

            const auto& frame = frames[i];
            // A missing neighbour counts as -1, below any novelty, so the first and last frames
            // can be picked too.
            const double before = i > 0 ? frames[i - 1].novelty : -1.0;
            const double after = i + 1 < frames.size() ? frames[i + 1].novelty : -1.0;

            // A frame must reach the level floor, be new enough or reach 18 % of the signal peak,
            // and be a local maximum. Equal neighbours both pass; the gap rule below then settles
            // which one stays.
            if (frame.peak < levelFloor || ! (frame.novelty >= threshold || frame.peak >= 0.18 * peakLevel) ||
                frame.novelty < before || frame.novelty < after)
                continue;

            // The hit sits on the loudest sample near the frame; the first of equals wins.
            const auto from = std::clamp<std::int64_t> (frame.startSample - reach, 0, count);
            const auto to = std::clamp<std::int64_t> (frame.startSample + reach + 1, from, count);
            std::int64_t position = frame.startSample;
            double loudest = 0.0;

            for (auto s = from; s < to; ++s)
            {
                const double magnitude = std::abs (signal.samples[static_cast<std::size_t> (s)]);

                if (magnitude > loudest)
                {
                    loudest = magnitude;
                    position = s;
                }
            }

            const Onset onset{position, frame.novelty, std::max (loudest, frame.peak)};

            // Within the gap only the more novel onset survives, and on a tie the earlier one. A
            // replacement also moves the point the gap is measured from: at 48000 Hz, if 11000
            // replaces 10000, a candidate at 12500 still competes with it, being only 1500 samples
            // away.
            if (onsets.empty() || position - lastPosition >= minimumGap)
            {
                onsets.push_back (onset);
                lastPosition = position;
            }
            else if (onsets.back().novelty < frame.novelty)
            {
                onsets.back() = onset;
                lastPosition = position;
            }
        }

        if (onsets.size() > maxOnsets)
        {
            // Keeps the most novel onsets, the earlier of equals first, then restores time order.
            std::stable_sort (onsets.begin(), onsets.end(),
                              [] (const Onset& a, const Onset& b) { return a.novelty > b.novelty; });
            onsets.resize (maxOnsets);
            std::stable_sort (onsets.begin(), onsets.end(),
                              [] (const Onset& a, const Onset& b) { return a.position < b.position; });
        }

        return onsets;
    }

    // Measurements of one hit. The scores, bright, lowBody, lowScore and body are limited to 0..1;
    // level and lowShare85 are plain ratios to the signal's peak.
    struct HitFeatures
    {
        double level = 0.0;
        double lowShare85 = 0.0;
        double bright = 0.0;
        double lowBody = 0.0;
        double lowScore = 0.0;
        double body = 0.0;
        double zcr = 0.0;
        double score60 = 0.0;
        double score61 = 0.0;
        double score62 = 0.0;
        double score63 = 0.0;
    };

    HitFeatures measureHit (const audio::AnalysisSignal& signal, const Onset& onset)
    {
        const double rate = signal.sampleRate;
        const auto count = static_cast<std::int64_t> (signal.samples.size());
        const double peakLevel = signal.peak;
        const double h = static_cast<double> (onset.position) / rate;
        const auto window = [&] (double x1, double x2) { return rangeOf (h + x1, h + x2, rate, count); };

        // Ends 6 ms before the hit, so the rise into it is not taken as background. For a hit at
        // sample 0 this range is empty.
        const auto pre = window (-0.045, -0.006);
        const auto attackRange = window (0.0, 0.03);
        const auto bodyRange = window (0.018, 0.12);
        const auto tailRange = window (0.12, 0.26);
        const auto zeroRange = window (0.0, 0.08);
        // The longest window, because low frequencies need time: 0.18 s holds about 15 periods of
        // 85 Hz.
        const auto lowRange = window (0.0, 0.18);

        const double preRms = rmsBetween (signal, pre.from, pre.to);
        const double attackPeak = peakBetween (signal, attackRange.from, attackRange.to);
        const double attackRms = rmsBetween (signal, attackRange.from, attackRange.to);
        const double attackDiff = differenceRmsBetween (signal, attackRange.from, attackRange.to);
        const double bodyRms = rmsBetween (signal, bodyRange.from, bodyRange.to);
        const double tailRms = rmsBetween (signal, tailRange.from, tailRange.to);
        const double zcr = zeroCrossingRateBetween (signal, zeroRange.from, zeroRange.to);
        const double low170 = lowPassRmsBetween (signal, lowRange.from, lowRange.to, 170.0);
        const double low85 = lowPassRmsBetween (signal, lowRange.from, lowRange.to, 85.0);

        HitFeatures f;
        // A nearly silent body counts as decay 0, which gives score60 and score61 nothing for
        // their tail but score62 its full 0.14.
        const double decay = bodyRms > 0.0000001 ? tailRms / bodyRms : 0.0;
        f.zcr = zcr;
        f.level = std::max (attackPeak, onset.strength) / peakLevel;
        f.lowShare85 = low85 / (peakLevel + tiny);
        f.bright = unit (attackDiff / (attackRms + tiny) * 0.55 + zcr * 2.0);
        f.lowBody = unit (low85 / (bodyRms + tiny) * 0.42 + low170 / (bodyRms + tiny) * 0.92);
        // With lowBody 0.76, lowShare85 0.1, a 170 Hz share of 0.12, bright 0.2 and zcr 0.02 this
        // gives about 0.79; brightness and zero crossings pull it down.
        f.lowScore = unit (f.lowBody * 0.48 + f.lowShare85 * 3.8 + low170 / (peakLevel + tiny) * 1.2 - f.bright * 0.34 -
                           zcr * 1.4);
        const double attack =
            unit (onset.novelty * 0.62 + f.level * 0.34 + std::max (attackRms - preRms, 0.0) / peakLevel * 1.15);
        // Full once the body's rms reaches 12 % of the signal's peak.
        f.body = unit (bodyRms / (peakLevel * 0.12 + tiny));

        // The positive weights of each score add up to 1, so the four stay comparable; changing
        // one weight shifts the score against its fixed limits in detectDrumNotes. With bright
        // 0.2, lowScore 0.79, decay 0.5 and attack 0.8, score60 is about 0.75.
        f.score60 = unit ((1.0 - f.bright) * 0.1 + f.lowScore * 0.62 + unit (decay * 0.55) * 0.08 + attack * 0.2);
        f.score61 = unit (f.bright * 0.26 + f.body * 0.31 + unit (decay * 0.65) * 0.15 + attack * 0.2 +
                          (1.0 - f.lowBody) * 0.08);
        f.score62 = unit (f.bright * 0.66 + unit (1.0 - decay * 0.85) * 0.14 + attack * 0.2 - f.lowBody * 0.12);
        f.score63 =
            unit (f.bright * 0.24 + attack * 0.34 + f.body * 0.18 + (1.0 - f.lowBody) * 0.16 + unit (decay) * 0.08);
        return f;
    }
} // namespace

std::vector<DetectedMidiNote> detectDrumNotes (const audio::AnalysisSignal& signal, const sequencer::AudioClip& clip,
                                               const std::atomic<bool>* cancelFlag)
{
    const double rate = signal.sampleRate;
    const auto length = clip.timelineLengthTicks;

    // The negated comparisons also reject a NaN rate or peak. The peak must be above 0 here
    // because the later stages divide by it.
    if (isExtractionCancelled (cancelFlag) || signal.samples.size() < minDrumSignalSamples || ! (rate > 0.0) ||
        ! (signal.peak > 0.0001f) || length < 1)
        return {};

    // 7.5 ms frames every 4 ms: 360 and 192 samples at 48000 Hz.
    const auto frame = std::clamp<std::int64_t> (roundedSamples (rate * 0.0075), 96, 384);
    const auto hop = std::clamp<std::int64_t> (roundedSamples (rate * 0.004), 32, 192);

    bool cancelled = false;
    const auto frames = onsetCurve (signal, frame, hop, cancelFlag, cancelled);

    if (cancelled)
        return {};

    const auto onsets = pickOnsets (signal, frames, cancelFlag, cancelled);

    if (cancelled)
        return {};

    const double duration = clipAudioDuration (signal);
    const auto longest = std::max<std::int64_t> (1, length);
    // Lowered to the clip's length when that is under 3 ticks, since std::clamp needs its lower
    // bound not above its upper one.
    const auto shortest = std::min<std::int64_t> (3, longest);
    std::vector<DetectedMidiNote> notes;

    for (const auto& onset : onsets)
    {
        // Notes already collected are dropped as well, so a cancel seen here leaves no partial
        // result.
        if (isExtractionCancelled (cancelFlag))
            return {};

        const auto f = measureHit (signal, onset);
        const auto start = secondsToClipTicks (static_cast<double> (onset.position) / rate, clip, signal);

        if (start >= length)
            continue;

        bool wroteAny = false;
        const auto write = [&] (std::int32_t key, double seconds, double score)
        {
            // Scales seconds to ticks by the clip's length over its audio duration: 0.125 s of 2 s
            // in a 768-tick clip is 48 ticks. The cut at the clip's end comes last and may go
            // below the shortest length, so a note starting at 740 gets 28 and one at 767 gets 1.
            auto ticks = duration > 0.0
                             ? std::clamp<std::int64_t> (
                                   std::llround (seconds / duration * static_cast<double> (length)), shortest, longest)
                             : std::int64_t{3};
            ticks = std::min (ticks, length - start);

            if (ticks > 0)
            {
                notes.push_back ({start, ticks, key, extractionVelocity (score, f.level), score});
                return true;
            }

            return false;
        };

        // The tests for 60, 61 and 62 are independent, so one hit can write several keys at the
        // same start. The call stands left of the || so that it runs even when wroteAny is already
        // true.
        if (f.score60 >= 0.66 && f.lowScore >= 0.46 && f.lowShare85 >= 0.018 && f.zcr < 0.135 && f.bright < 0.62 &&
            f.level >= 0.06)
            wroteAny = write (60, 0.125, f.score60) || wroteAny;

        if (f.score61 >= 0.48 && f.body >= 0.16 && f.bright >= 0.13 && f.lowBody < 0.82)
            wroteAny = write (61, 0.135, f.score61) || wroteAny;

        if (f.score62 >= 0.46 && f.bright >= 0.28 && f.level >= 0.035)
            wroteAny = write (62, 0.055, f.score62) || wroteAny;

        // Key 63 is the fallback for a hit that wrote nothing, whatever its score. It also joins
        // other keys when it scores high itself while 61 and 62 stay below 0.62: score63 0.7
        // beside score61 0.5, score62 0.3 and lowBody 0.4 adds it.
        if (! wroteAny || (f.score63 >= 0.62 && f.lowBody < 0.58 && f.score62 < 0.62 && f.score61 < 0.62))
            write (63, 0.095, f.score63);
    }

    // Orders by start, then key. Notes equal in both keep their onset order and are not merged.
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const DetectedMidiNote& a, const DetectedMidiNote& b)
                      { return a.startTick != b.startTick ? a.startTick < b.startTick : a.key < b.key; });
    return notes;
}

} // namespace qo::runtime
