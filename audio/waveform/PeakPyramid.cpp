/*
 * Turns an audio file into levels of min/max peaks. generatePeakPyramid drives the work: it scans
 * the file block by block through a JUCE reader, and hands it to the FFmpeg decoder only when that
 * scan gives no levels and was neither cancelled nor refused. Both routes produce a base level,
 * which buildPeakPyramid then halves repeatedly down to one peak. An empty level list is how the
 * scan signals that it has no result, so the cancelled and refused flags must be read before
 * treating it as a plain failure. No state is shared between calls.
 */
#include "audio/waveform/PeakPyramid.h"

#include "audio/files/AudioFileOpening.h"
#include "audio/files/FfmpegFallbackDecoder.h"
#include "audio/waveform/WaveformPeakLog.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace qo::audio
{
namespace
{
    constexpr int cancelCheckFrames = 2048;

    // Samples held by the scan buffer at most: 8 channels of a full block. A
    // file that declares more channels is read in shorter blocks, so a hostile
    // header cannot make the scan allocate gigabytes.
    constexpr int maxScanBufferSamples = 8 * sequentialScanBlockFrames;

    // GCC and Clang treat __int128 as an extension; the __extension__ prefix keeps pedantic builds
    // from warning about it.
    __extension__ using WideInt = __int128;

    // First frame of base peak `peak` in a file of `length` frames split into
    // `peakCount` peaks: ceil(peak * length / peakCount). Wide arithmetic keeps
    // absurd reader lengths exact instead of overflowing.
    juce::int64 firstFrameOfPeak (juce::int64 peak, juce::int64 length, juce::int64 peakCount)
    {
        // Adding peakCount - 1 before dividing rounds up. With 10 frames and 4 peaks the starts
        // are 0, 3, 5 and 8, so the peaks cover 3, 2, 3 and 2 frames.
        const WideInt product = static_cast<WideInt> (peak) * length;
        return static_cast<juce::int64> ((product + peakCount - 1) / peakCount);
    }

    // Counterpart of firstFrameOfPeak: rounding down here matches rounding up there, so a frame
    // belongs to peak p exactly when it lies from the start of p up to the start of p + 1. With 10
    // frames and 4 peaks, frame 2 gives 8 / 10 = 0 and frame 3 gives 12 / 10 = 1. Changing one
    // rounding without the other would put frames in the wrong peak.
    juce::int64 peakOfFrame (juce::int64 frame, juce::int64 length, juce::int64 peakCount)
    {
        return static_cast<juce::int64> (static_cast<WideInt> (frame) * peakCount / length);
    }

    // Leaves levels empty, which callers take as "no peaks". Pass a null reader when the file's
    // format details are not known; they then stay 0.
    PeakPyramidGenerationResult failedScan (const juce::String& error, const juce::AudioFormatReader* reader,
                                            bool cancelled)
    {
        PeakPyramidGenerationResult result;
        result.error = error;
        result.cancelled = cancelled;

        if (reader != nullptr)
        {
            result.totalFrames = reader->lengthInSamples;
            result.sampleRate = reader->sampleRate;
            result.numChannels = static_cast<int> (reader->numChannels);
        }

        return result;
    }

    juce::String quoted (const juce::File& file)
    {
        return "\"" + file.getFullPathName() + "\"";
    }
} // namespace

std::vector<WaveformPeakLevel> buildPeakPyramid (WaveformPeakLevel basePeaks)
{
    std::vector<WaveformPeakLevel> levels;

    // Without this exit the result would hold one empty level, and a caller testing levels.empty()
    // would take it for success.
    if (basePeaks.empty())
        return levels;

    levels.push_back (std::move (basePeaks));

    // Each pass rounds the size up to half, so 5 base peaks give levels of 5, 3, 2 and 1.
    while (levels.back().size() >= 2)
    {
        // This reference points into levels and may dangle once push_back reallocates, so the
        // coarser level is built separately and appended last.
        const auto& finer = levels.back();
        WaveformPeakLevel coarser;
        coarser.reserve ((finer.size() + 1) / 2);

        for (size_t i = 0; i < finer.size(); i += 2)
        {
            auto peak = finer[i];

            // With an odd size the last peak has no partner and moves up unchanged.
            if (i + 1 < finer.size())
            {
                peak.min = std::min (peak.min, finer[i + 1].min);
                peak.max = std::max (peak.max, finer[i + 1].max);
            }

            coarser.push_back (peak);
        }

        levels.push_back (std::move (coarser));
    }

    return levels;
}

PeakPyramidGenerationResult scanPeaksSequentially (const juce::File& file, int targetPeakCount,
                                                   const PeakCancelTest& cancelTest)
{
    const auto cancelled = [&cancelTest] { return cancelTest && cancelTest(); };

    AudioFileOpenOptions options;
    options.cancelTest = cancelTest;
    auto opening = openAudioFile (file, options);
    const auto& reader = opening.reader;

    // The text "cancelled" counts as a cancellation only if the cancel test agrees; otherwise the
    // opening is judged by the checks below.
    if (opening.error == "cancelled" && cancelled())
        return failedScan ({}, nullptr, true);

    // Tested before the null reader check so that the opener's own reason survives and the refused
    // flag stops generatePeakPyramid from trying FFmpeg.
    if (opening.refused)
    {
        auto refused = failedScan (opening.error, nullptr, false);
        refused.refused = true;
        return refused;
    }

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return failedScan ("shared JUCE registry reader failed", nullptr, false);

    // Length is at least 1 here, and capping the count at it gives every peak at least one frame.
    const juce::int64 length = reader->lengthInSamples;
    const juce::int64 peakCount = std::min (static_cast<juce::int64> (std::max (1, targetPeakCount)), length);

    if (peakCount <= 0)
        return failedScan ("shared JUCE sequential scan peak count resolved to zero", reader.get(), false);

    const int channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, 1u << 30));
    // The budget is 262144 samples: 2 channels get the full 32768 frames, 16 channels get 16384,
    // and above 262144 channels the quotient is 0 and is raised to 1.
    const int blockFrames = std::clamp (maxScanBufferSamples / channels, 1, sequentialScanBlockFrames);

    // Starts inverted, min above max, so that real samples narrow it from both sides and a peak
    // that received none can be recognised afterwards.
    WaveformPeakLevel peaks (static_cast<size_t> (peakCount), WaveformPeak{1.0f, -1.0f});
    juce::AudioBuffer<float> buffer (channels, blockFrames);

    juce::int64 peak = 0;
    juce::int64 nextPeakStart = firstFrameOfPeak (1, length, peakCount);

    for (juce::int64 position = 0; position < length;)
    {
        if (cancelled())
            return failedScan ({}, reader.get(), true);

        const int frames = static_cast<int> (std::min<juce::int64> (blockFrames, length - position));

        // A failed read drops the peaks gathered so far; the result has no levels, so the fallback
        // starts over.
        if (! reader->read (&buffer, 0, frames, position, true, true))
            return failedScan ("shared JUCE sequential scan read failed", reader.get(), false);

        // Recomputed for each block because a peak may straddle two blocks; its min and max then
        // continue from the values already stored.
        peak = std::clamp<juce::int64> (peakOfFrame (position, length, peakCount), 0, peakCount - 1);
        nextPeakStart = firstFrameOfPeak (peak + 1, length, peakCount);

        // Walk the block in runs of frames that share one peak and lie within
        // one 2048-frame cancel window; each run is a tight min/max per channel.
        for (int i = 0; i < frames;)
        {
            // Runs stop at window ends, so i lands on every multiple of 2048 within the block and
            // this test is not skipped.
            if (i % cancelCheckFrames == 0 && cancelled())
                return failedScan ({}, reader.get(), true);

            // Stops at the last peak, which keeps the index within the vector.
            while (peak < peakCount - 1 && position + i >= nextPeakStart)
            {
                ++peak;
                nextPeakStart = firstFrameOfPeak (peak + 1, length, peakCount);
            }

            // Example with position 0, i = 2000 and the next peak at 2500: the run ends at 2048
            // for the cancel test, and the following one goes from 2048 to 2500.
            const juce::int64 framesLeftInPeak = peak < peakCount - 1 ? nextPeakStart - (position + i) : frames - i;
            const int windowEnd = (i / cancelCheckFrames + 1) * cancelCheckFrames;
            const int runEnd = static_cast<int> (std::min<juce::int64> (
                {static_cast<juce::int64> (frames), static_cast<juce::int64> (windowEnd), i + framesLeftInPeak}));

            // All channels are merged into the same peak.
            auto& target = peaks[static_cast<size_t> (peak)];
            float low = target.min;
            float high = target.max;

            for (int channel = 0; channel < channels; ++channel)
            {
                const float* samples = buffer.getReadPointer (channel);

                for (int j = i; j < runEnd; ++j)
                {
                    const float x = samples[j];
                    // A NaN sample fails both comparisons and so leaves low and high as they were.
                    low = x < low ? x : low;
                    high = x > high ? x : high;
                }
            }

            target.min = low;
            target.max = high;
            i = runEnd;
        }

        position += frames;
    }

    for (auto& p : peaks)
    {
        // Still inverted means no usable sample arrived, for instance only NaN; such a peak
        // becomes the default one. Clamping waits until here because float files may exceed full
        // scale.
        if (p.max < p.min)
            p = {};
        else
            p = {std::clamp (p.min, -1.0f, 1.0f), std::clamp (p.max, -1.0f, 1.0f)};
    }

    PeakPyramidGenerationResult result;
    result.levels = buildPeakPyramid (std::move (peaks));
    result.totalFrames = length;
    result.sampleRate = reader->sampleRate;
    result.numChannels = static_cast<int> (reader->numChannels);
    return result;
}

PeakPyramidGenerationResult generatePeakPyramid (const juce::File& file, int targetPeakCount,
                                                 const PeakCancelTest& cancelTest)
{
    const bool exists = file.existsAsFile();
    writeWaveformLogLine ("createPeakPyramid path=" + quoted (file) + " exists=" + waveformLogFlag (exists));

    if (! exists)
    {
        writeWaveformLogLine ("file missing path=" + quoted (file));
        PeakPyramidGenerationResult missing;
        missing.error = "file missing";
        return missing;
    }

    auto scanned = scanPeaksSequentially (file, targetPeakCount, cancelTest);

    if (! scanned.levels.empty())
    {
        if (! scanned.cancelled)
            writeWaveformLogLine ("shared JUCE sequential pyramid ready path=" + quoted (file) +
                                  " basePeaks=" + juce::String (static_cast<int> (scanned.levels.front().size())) +
                                  " levels=" + juce::String (static_cast<int> (scanned.levels.size())) +
                                  " nonZeroPeaks=" + juce::String (countNonZeroPeaks (scanned.levels.front())));
        return scanned;
    }

    // Returned before the failure log line and the fallback, since a cancelled scan says nothing
    // about the file.
    if (scanned.cancelled)
        return scanned;

    if (scanned.refused)
    {
        writeWaveformLogLine ("file refused path=" + quoted (file) + " reason=\"" + scanned.error + "\"");
        return scanned;
    }

    writeWaveformLogLine ("shared JUCE sequential pyramid failed path=" + quoted (file) + " reason=\"" + scanned.error +
                          "\"; trying FFmpeg");

    auto decoded = decodePeaksWithFfmpeg (file, targetPeakCount, cancelTest);
    const auto framesDecodedText = juce::String (static_cast<double> (decoded.framesDecoded));

    PeakPyramidGenerationResult result;

    // The test is asked again after decoding, so peaks that were finished in the meantime are
    // still discarded.
    if ((cancelTest && cancelTest()) || decoded.error == "cancelled")
    {
        result.totalFrames = decoded.framesDecoded;
        result.cancelled = true;
        return result;
    }

    if (! decoded.peaks.empty())
    {
        writeWaveformLogLine ("FFmpeg peaks ready path=" + quoted (file) + " framesDecoded=" + framesDecodedText +
                              " peaks=" + juce::String (static_cast<int> (decoded.peaks.size())) +
                              " nonZeroPeaks=" + juce::String (decoded.nonZeroPeaks));
        result.totalFrames = decoded.framesDecoded;
        result.levels = buildPeakPyramid (std::move (decoded.peaks));
        return result;
    }

    writeWaveformLogLine ("FFmpeg waveform backend failed path=" + quoted (file) + " reason=\"" + decoded.error +
                          "\" framesDecoded=" + framesDecodedText);

    // Keeps both reasons, as the two decoders can fail for different causes. The frame count goes
    // only to the log on this path; totalFrames stays 0.
    result.error = "shared=" + scanned.error + " | FFmpeg=" + decoded.error;
    writeWaveformLogLine ("all waveform backends failed path=" + quoted (file) + " " + result.error +
                          " ffmpegFramesDecoded=" + framesDecodedText);
    return result;
}

} // namespace qo::audio
