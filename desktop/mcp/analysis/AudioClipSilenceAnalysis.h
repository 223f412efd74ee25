#pragma once

#include "runtime/render/TimelineRenderRecords.h"
#include "sequencer/ArrangementAudioRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

/*
    Silent stretches of a song audio clip, for the AI tools that cut silence
    out of audio they cannot hear. The clip's source range is rendered as it
    plays (reversed when the clip is) into a temporary file, streamed in 10 ms
    blocks through one buffer of at most two channels, and grouped into runs
    of silent and audible blocks. Silent runs long enough become ranges to
    remove, inset by a padding on both sides, in song ticks and in source
    samples of the same audio.

    The analysis reads a copy of the clip and the file it plays, taken on the
    message thread (`captureAudioClipSilenceSource`), never the session, so
    the tool service's job pool may run it while the project is edited. The
    render is deleted on every way out.
*/
namespace qo::desktop
{

/** Consecutive analysis blocks of one kind; frames of the rendered clip, end exclusive. */
struct SilenceRun
{
    bool silent = false;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    /** The largest absolute sample value of the run. */
    float peak = 0.0f;
};

/** One stretch to cut out of a clip: ticks of the song and the source samples they play. */
struct SilenceRange
{
    std::int64_t startTick = 0;
    std::int64_t endTick = 0;
    std::int64_t startSourceSample = 0;
    std::int64_t endSourceSample = 0;

    bool operator== (const SilenceRange&) const = default;
};

struct SilenceSettings
{
    /** Blocks whose peak is at or below this level are silent; -100 or lower: only digital silence. */
    double thresholdDb = -45.0;
    /** Shorter silent runs are not removable. */
    double minSilenceMs = 250.0;
    /** Kept on both sides of a removable run. */
    double paddingMs = 80.0;
};

/** What an analysis reads, taken on the message thread: the clip as it was and the file it
    plays, or why it cannot be rendered. */
struct AudioClipSilenceSource
{
    runtime::TimelineAudioClipRenderSource render;
    int modelGeneration = 0;
};

/** Message thread. The copy of clip `audioClipId`; "Unknown or invalid audioClipId" for a
    missing clip or one without ticks or samples. A clip whose file cannot be rendered is
    still captured: the analysis refuses it with the render's own text. */
AudioClipSilenceSource captureAudioClipSilenceSource (const runtime::ProjectSession& session,
                                                      const audio::PadAuditionEngine& engine,
                                                      std::uint64_t audioClipId);

/** Adds a block [startFrame, endFrame) to the runs: silent when its peak is at or below
    `threshold` (an amplitude); it lengthens the last run when that has the same kind. */
void appendSilenceBlock (float threshold, std::vector<SilenceRun>& runs, std::int64_t startFrame, std::int64_t endFrame,
                         float peak);

/** A run (or a removable range of one) as the clip plays it: "kind", frames, ticks, source
    samples, "durationMs", "peakDb". On a reversed clip the first frames play the source's end,
    so the samples are mirrored and still given lowest first. */
juce::var silenceSegmentToJson (const SilenceRun& run, const sequencer::AudioClip& clip, std::int64_t renderedLength,
                                double sampleRate);

/** Any thread. The analysis result ("ok" … "removableSilences"); throws mcp::ToolError with the
    render's or the reader's text. Audio segments (and silent runs too short to remove) are
    listed in "segments" only when `listAudioSegments`. */
juce::var analyzeAudioClipSilence (const AudioClipSilenceSource& source, const SilenceSettings& settings,
                                   bool listAudioSegments);

/** Any thread. The removable ranges of the analysis, in time order; throws like it. */
std::vector<SilenceRange> detectAudioClipSilences (const AudioClipSilenceSource& source,
                                                   const SilenceSettings& settings);

} // namespace qo::desktop
