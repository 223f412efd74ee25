/*
 * Opens an audio file and turns it into the mono, decimated signal that the estimators work on.
 * The loader first derives the decimation factor, the frame limit and the expected output size
 * from the reader's header fields, then reads block by block, mixing and keeping single frames.
 * Every early exit goes through one helper, which empties the samples and sets the error text, so
 * a caller only has to test `error`. Cancellation is polled through the same flag while opening
 * and between blocks.
 */
#include "audio/analysis/AnalysisSignal.h"

#include "audio/files/AudioFileOpening.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr int readBlockFrames = 32768;

    const char* const cancelledText = "Audio analysis was cancelled.";
    const char* const unreadableText = "Could not read sample for analysis.";
    const char* const readFailedText = "Could not read sample data for analysis.";
    const char* const emptyText = "Sample is empty.";
    const char* const tooLongText = "Sample is too long for analysis.";

    bool isCancelled (const std::atomic<bool>* cancelFlag)
    {
        return cancelFlag != nullptr && cancelFlag->load (std::memory_order_relaxed);
    }

    // Takes the signal by value and hands it back, so rate and durations already filled in survive
    // a failure, while samples and peak are reset and the memory is released.
    AnalysisSignal failed (AnalysisSignal signal, const char* error)
    {
        signal.samples.clear();
        signal.samples.shrink_to_fit();
        signal.peak = 0.0f;
        signal.error = error;
        return signal;
    }
} // namespace

AnalysisSignal loadAnalysisSignal (const juce::File& file, const std::atomic<bool>* cancelFlag, double maxSeconds)
{
    AnalysisSignal signal;

    if (isCancelled (cancelFlag))
        return failed (std::move (signal), cancelledText);

    // The reader is ours alone; counting a compressed file's frames stops when cancelled.
    AudioFileOpenOptions options;
    options.cancelTest = [cancelFlag] { return isCancelled (cancelFlag); };
    auto reader = openAudioFile (file, options).reader;

    // A cancelled open also ends without a reader, so the flag is read again here to report the
    // cancellation instead of an unreadable file.
    if (reader == nullptr && isCancelled (cancelFlag))
        return failed (std::move (signal), cancelledText);

    // The rate is tested as a negated comparison so that NaN is refused too; it is a divisor
    // below.
    if (reader == nullptr || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0) ||
        ! std::isfinite (reader->sampleRate) || reader->numChannels == 0)
        return failed (std::move (signal), unreadableText);

    const double fileRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;
    // At 44100 Hz the factor is 4 and the result 11025 Hz; at 48000 Hz 4.35 rounds to 4 and gives
    // 12000 Hz. An 8000 Hz file would round to 1 as well, and the lower bound of 1 keeps very low
    // rates from giving 0.
    const auto decimation = static_cast<juce::int64> (std::max (1.0, std::round (fileRate / analysisTargetSampleRate)));

    signal.sampleRate = fileRate / static_cast<double> (decimation);
    signal.totalSeconds = static_cast<double> (length) / fileRate;

    // Worked out in double so that a huge limit cannot overflow before the
    // file length bounds it.
    const bool wholeFile = ! (maxSeconds > 0.0) || ! std::isfinite (maxSeconds);
    const double limit = wholeFile ? static_cast<double> (length) : maxSeconds * fileRate;
    const auto frames = static_cast<juce::int64> (std::min (limit, static_cast<double> (length)));
    signal.analyzedSeconds = static_cast<double> (frames) / fileRate;

    // Rounded up because frame 0 is kept: 10 frames at factor 4 keep frames 0, 4 and 8, which is 3
    // samples.
    const auto expectedSamples = static_cast<std::size_t> ((frames + decimation - 1) / decimation);

    if (expectedSamples > maxAnalysisSignalSamples)
        return failed (std::move (signal), tooLongText);

    signal.samples.reserve (expectedSamples);

    const int channels = static_cast<int> (std::min (reader->numChannels, 2u));
    juce::AudioBuffer<float> buffer (channels, readBlockFrames);
    const float channelScale = 1.0f / static_cast<float> (channels);

    for (juce::int64 pos = 0; pos < frames;)
    {
        if (isCancelled (cancelFlag))
            return failed (std::move (signal), cancelledText);

        const auto n = static_cast<int> (std::min<juce::int64> (readBlockFrames, frames - pos));

        if (! reader->read (&buffer, 0, n, pos, true, true))
            return failed (std::move (signal), readFailedText);

        // Every decimation-th frame of the file, so the spacing stays even
        // across block boundaries whatever the factor.
        const auto firstKept = static_cast<int> ((decimation - pos % decimation) % decimation);

        // With factor 3, the second block starts at frame 32768, which leaves remainder 2, so the
        // first index kept is 1: frame 32769, a multiple of 3.
        for (int index = firstKept; index < n; index += static_cast<int> (decimation))
        {
            float sum = 0.0f;

            for (int channel = 0; channel < channels; ++channel)
                sum += buffer.getSample (channel, index);

            // A float file may hold NaN or infinities; one of them would
            // poison every energy and correlation of the estimators.
            const float mixed = std::isfinite (sum) ? sum * channelScale : 0.0f;
            // A non-finite frame still takes its slot, as silence, so later samples keep their
            // position in time.
            signal.samples.push_back (mixed);
            signal.peak = std::max (signal.peak, std::abs (mixed));
        }

        pos += n;
    }

    // Reached when the time limit covers less than one frame, so the loop never ran.
    if (signal.samples.empty())
        return failed (std::move (signal), emptyText);

    return signal;
}

} // namespace qo::audio
