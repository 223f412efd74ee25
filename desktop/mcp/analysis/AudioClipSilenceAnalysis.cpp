/*
 * Renders one song audio clip to a temporary file, measures its peak block by block and turns the
 * quiet stretches into ranges that can be cut. The capture comes first and copies what is needed
 * from the session; the analysis then works from that copy alone. Blocks merge into runs, silent
 * runs are tested against the minimum length and inset by the padding, and the results are mapped
 * from rendered frames to song ticks and source samples. Detection reads the analysis JSON back,
 * so the keys of a removable entry must stay the same on both sides.
 */
#include "desktop/mcp/analysis/AudioClipSilenceAnalysis.h"

#include "audio/files/SharedAudioFormatManager.h"
#include "mcp/ToolDefinition.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qo::desktop
{
namespace
{
    constexpr double silenceFloorDb = -120.0;

    double silenceLevelDb (double level)
    {
        // The logarithm of zero is minus infinity, so digital silence takes the floor directly; a
        // level of 0.5 gives about -6 dB.
        return level > 0.0 ? std::max (silenceFloorDb, 20.0 * std::log10 (level)) : silenceFloorDb;
    }

    std::int64_t framesOfMs (double ms, double rate)
    {
        return static_cast<std::int64_t> (std::llround (ms / 1000.0 * rate));
    }

    /** Deletes the render on every way out, errors included. */
    struct SilenceRenderFile
    {
        ~SilenceRenderFile() { file.deleteFile(); }
        juce::File file;
    };

    /** The runs of the rendered clip, with what the classification needs of the file. */
    struct SilenceScan
    {
        std::int64_t length = 0;
        double sampleRate = 0.0;
        std::vector<SilenceRun> runs;
    };

    SilenceScan scanRenderedClip (const juce::File& file, float threshold)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (audio::getSharedAudioFormatManager().createReaderFor (file));

        // The length and rate must be positive because later steps divide by them to get positions
        // and durations.
        if (reader == nullptr || reader->lengthInSamples < 1 || reader->sampleRate <= 0.0)
            throw mcp::ToolError ("Could not read rendered audio clip for analysis");

        SilenceScan scan;
        scan.length = reader->lengthInSamples;
        scan.sampleRate = reader->sampleRate;

        const auto channels = juce::jlimit (1, 2, static_cast<int> (reader->numChannels));
        // About 10 ms: 441 frames at 44100 Hz. The lower limit of 64 takes over below 6400 Hz.
        const auto blockFrames = juce::jlimit (64, 4096, juce::roundToInt (scan.sampleRate * 0.01));
        juce::AudioBuffer<float> buffer (channels, blockFrames);
        // A block adds at most one run, so this capacity is enough for the whole scan.
        scan.runs.reserve (static_cast<std::size_t> (scan.length / blockFrames + 2));

        for (std::int64_t pos = 0; pos < scan.length; pos += blockFrames)
        {
            // The last block may be shorter, so the final run ends exactly at the clip's length.
            const auto n = static_cast<int> (std::min<std::int64_t> (blockFrames, scan.length - pos));

            if (! reader->read (&buffer, 0, n, pos, true, channels > 1))
                throw mcp::ToolError ("Could not read rendered audio samples for analysis");

            float peak = 0.0f;

            for (int channel = 0; channel < channels; ++channel)
                peak = std::max (peak, buffer.getMagnitude (channel, 0, n));

            appendSilenceBlock (threshold, scan.runs, pos, pos + n, peak);
        }

        return scan;
    }

    /** Renders the captured clip and scans it; the render is gone when this returns. */
    SilenceScan renderAndScan (const AudioClipSilenceSource& source, float threshold)
    {
        const auto rendered = runtime::ProjectSession::renderTimelineAudioClipSource (source.render);
        // Takes charge of the file before the success check, so a failed render is deleted too.
        // The reader lives inside scanRenderedClip and is closed by the time this object deletes
        // the file.
        SilenceRenderFile render{rendered.file};

        if (! rendered.success)
            throw mcp::ToolError ((rendered.error.isNotEmpty()
                                       ? rendered.error
                                       : juce::String ("Could not render audio clip for analysis"))
                                      .toStdString());

        return scanRenderedClip (render.file, threshold);
    }

    /** The source sample that frame `frame` of the render plays (mirrored on a reversed clip). */
    std::int64_t sourceSampleAtFrame (const sequencer::AudioClip& clip, std::int64_t frame, std::int64_t length)
    {
        if (length <= 0 || clip.sourceLengthSamples <= 0)
            return clip.sourceStartSample;

        // Position is carried over as a fraction because the render and the source may differ in
        // length. With 2000 rendered frames, a source start of 1000 and a source length of 4000,
        // frame 500 gives 0.25 and an offset of 1000: sample 2000 forwards, or 4000 on a reversed
        // clip.
        const auto fraction = static_cast<double> (std::clamp<std::int64_t> (frame, 0, length)) / length;
        const auto offset = static_cast<std::int64_t> (std::llround (fraction * clip.sourceLengthSamples));
        return clip.reverse ? clip.sourceStartSample + clip.sourceLengthSamples - offset
                            : clip.sourceStartSample + offset;
    }

    // Song tick at which a rendered frame is heard. Unlike the source sample it is not mirrored
    // for a reversed clip, since the render is already in playing order.
    std::int64_t tickAtFrame (const sequencer::AudioClip& clip, std::int64_t frame, std::int64_t length)
    {
        if (length <= 0 || clip.timelineLengthTicks <= 0)
            return clip.timelineStartTick;

        const auto fraction = static_cast<double> (std::clamp<std::int64_t> (frame, 0, length)) / length;
        return clip.timelineStartTick +
               static_cast<std::int64_t> (std::llround (fraction * static_cast<double> (clip.timelineLengthTicks)));
    }
} // namespace

AudioClipSilenceSource captureAudioClipSilenceSource (const runtime::ProjectSession& session,
                                                      const audio::PadAuditionEngine& engine, std::uint64_t audioClipId)
{
    AudioClipSilenceSource source;
    source.render = session.captureTimelineAudioClipRenderSource (engine, audioClipId);

    // An id of 0 counts as a clip that was not found. Empty lengths are refused here because the
    // frame mappings would otherwise collapse every position to the clip's start.
    if (source.render.clip.audioClipId == 0 || source.render.clip.timelineLengthTicks <= 0 ||
        source.render.clip.sourceLengthSamples <= 0)
        throw mcp::ToolError ("Unknown or invalid audioClipId");

    // Returned with the analysis, so its reader can tell which state of the project the result
    // describes.
    source.modelGeneration = session.getModelGeneration();
    return source;
}

void appendSilenceBlock (float threshold, std::vector<SilenceRun>& runs, std::int64_t startFrame, std::int64_t endFrame,
                         float peak)
{
    const auto silent = peak <= threshold;

    // Merging only moves the end, so blocks must arrive in order and without gaps; neighbouring
    // runs then always differ in kind.
    if (! runs.empty() && runs.back().silent == silent)
    {
        runs.back().endFrame = endFrame;
        runs.back().peak = std::max (runs.back().peak, peak);
        return;
    }

    runs.push_back ({silent, startFrame, endFrame, peak});
}

juce::var silenceSegmentToJson (const SilenceRun& run, const sequencer::AudioClip& clip, std::int64_t renderedLength,
                                double sampleRate)
{
    const auto firstSample = sourceSampleAtFrame (clip, run.startFrame, renderedLength);
    const auto lastSample = sourceSampleAtFrame (clip, run.endFrame, renderedLength);

    // The var returned at the end holds the reference that keeps this object alive and frees it.
    auto* segment = new juce::DynamicObject();
    segment->setProperty ("kind", run.silent ? "silence" : "audio");
    segment->setProperty ("startFrame", static_cast<juce::int64> (run.startFrame));
    segment->setProperty ("endFrame", static_cast<juce::int64> (run.endFrame));
    segment->setProperty ("startTick", static_cast<juce::int64> (tickAtFrame (clip, run.startFrame, renderedLength)));
    segment->setProperty ("endTick", static_cast<juce::int64> (tickAtFrame (clip, run.endFrame, renderedLength)));
    segment->setProperty ("startSourceSample", static_cast<juce::int64> (std::min (firstSample, lastSample)));
    segment->setProperty ("endSourceSample", static_cast<juce::int64> (std::max (firstSample, lastSample)));
    segment->setProperty ("durationMs", sampleRate > 0.0
                                            ? static_cast<double> (run.endFrame - run.startFrame) / sampleRate * 1000.0
                                            : 0.0);
    segment->setProperty ("peakDb", silenceLevelDb (run.peak));
    return juce::var (segment);
}

juce::var analyzeAudioClipSilence (const AudioClipSilenceSource& source, const SilenceSettings& settings,
                                   bool listAudioSegments)
{
    // Converts decibels to an amplitude: -45 dB gives about 0.0056. At -100 dB or lower the
    // threshold is 0, which only a block with a peak of exactly 0 can meet.
    const auto threshold =
        settings.thresholdDb > -100.0 ? static_cast<float> (std::pow (10.0, settings.thresholdDb * 0.05)) : 0.0f;
    const auto scan = renderAndScan (source, threshold);
    const auto& clip = source.render.clip;
    // At 48000 Hz the default 250 ms become 12000 frames, and the default padding of 80 ms becomes
    // 3840.
    const auto minSilenceFrames = framesOfMs (settings.minSilenceMs, scan.sampleRate);
    const auto paddingFrames = framesOfMs (settings.paddingMs, scan.sampleRate);

    juce::Array<juce::var> segments;
    juce::Array<juce::var> removable;
    auto silentMs = 0.0;
    auto peakDb = silenceFloorDb;
    auto silenceCount = 0;
    // Stays 0 when audio segments are not requested, even if the clip has audible runs.
    auto audioSegmentCount = 0;

    for (const auto& run : scan.runs)
    {
        // Done before any run is skipped, so the reported peak covers the whole clip.
        peakDb = std::max (peakDb, silenceLevelDb (run.peak));

        if (run.silent && run.endFrame - run.startFrame < minSilenceFrames)
        {
            if (listAudioSegments)
            {
                // A pause too short to cut is listed as "audio". It stays a segment of its own and
                // is not joined to the audible runs beside it, so it also raises the count by one.
                auto audible = run;
                audible.silent = false;
                segments.add (silenceSegmentToJson (audible, clip, scan.length, scan.sampleRate));
                ++audioSegmentCount;
            }

            continue;
        }

        if (run.silent)
        {
            // The copy keeps the full run's peak. A silent run of 12000 frames with 3840 frames of
            // padding leaves 4320 removable frames.
            auto trimmed = run;
            trimmed.startFrame = std::clamp<std::int64_t> (run.startFrame + paddingFrames, 0, scan.length);
            trimmed.endFrame = std::clamp<std::int64_t> (run.endFrame - paddingFrames, 0, scan.length);

            // Happens when the padding on both sides uses up the run, as with 150 ms of silence
            // and 80 ms of padding. Nothing is left to cut, so the run enters neither list and no
            // total.
            if (trimmed.endFrame <= trimmed.startFrame)
                continue;

            segments.add (silenceSegmentToJson (run, clip, scan.length, scan.sampleRate));
            removable.add (silenceSegmentToJson (trimmed, clip, scan.length, scan.sampleRate));
            // Counts the full run, padding included, so this total can be larger than the time the
            // removable ranges cover.
            silentMs += static_cast<double> (run.endFrame - run.startFrame) / scan.sampleRate * 1000.0;
            ++silenceCount;
            continue;
        }

        if (listAudioSegments)
        {
            segments.add (silenceSegmentToJson (run, clip, scan.length, scan.sampleRate));
            ++audioSegmentCount;
        }
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", true);
    result->setProperty ("modelGeneration", source.modelGeneration);
    result->setProperty ("audioClipId", static_cast<juce::int64> (clip.audioClipId));
    result->setProperty ("thresholdDb", settings.thresholdDb);
    result->setProperty ("minSilenceMs", settings.minSilenceMs);
    result->setProperty ("paddingMs", settings.paddingMs);
    result->setProperty ("durationMs", static_cast<double> (scan.length) / scan.sampleRate * 1000.0);
    result->setProperty ("silentMs", silentMs);
    result->setProperty ("peakDb", peakDb);
    result->setProperty ("silenceCount", silenceCount);
    result->setProperty ("audioSegmentCount", audioSegmentCount);
    result->setProperty ("segments", segments);
    result->setProperty ("removableSilences", removable);
    return juce::var (result);
}

std::vector<SilenceRange> detectAudioClipSilences (const AudioClipSilenceSource& source,
                                                   const SilenceSettings& settings)
{
    // Audio segments are left out because only the removable entries are read back.
    const auto analysis = analyzeAudioClipSilence (source, settings, false);
    std::vector<SilenceRange> ranges;

    if (const auto* removable = analysis.getProperty ("removableSilences", {}).getArray())
    {
        for (const auto& entry : *removable)
        {
            const SilenceRange range{static_cast<juce::int64> (entry.getProperty ("startTick", 0)),
                                     static_cast<juce::int64> (entry.getProperty ("endTick", 0)),
                                     static_cast<juce::int64> (entry.getProperty ("startSourceSample", 0)),
                                     static_cast<juce::int64> (entry.getProperty ("endSourceSample", 0))};

            // Rounding can put both ends on the same tick or sample. If one tick spans 480 frames,
            // a range of 100 frames may come out empty, and it is dropped here.
            if (range.startTick < range.endTick && range.startSourceSample < range.endSourceSample)
                ranges.push_back (range);
        }
    }

    return ranges;
}

} // namespace qo::desktop
