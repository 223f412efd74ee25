#include "runtime/ProjectSession.h"

#include "audio/sample/SampleStretch.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/PadSampleJobMath.h"
#include "runtime/TimelineAudioAssets.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>

namespace qo::runtime
{

/*
    Everything a clip job needs, taken at the request, so the job thread reads nothing of
    the session, the project or the engine. The job thread writes only the answer fields;
    the message thread reads them after the job has posted its completion.
*/
struct ProjectSession::TimelineAudioClipJob
{
    bool bend = false;
    audio::PadAuditionEngine* engine = nullptr;
    /** The clip as it was at the request. */
    sequencer::AudioClip clip;
    juce::File sourceFile;
    juce::File sessionDirectory;
    juce::File packageLocation;
    std::int32_t modelGeneration = 0;
    /** The display name of the asset the clip played; the rendered file keeps it. */
    std::string displayName;

    /** Stretch: the target length in samples. Bend: the bend point in source samples. */
    std::int64_t targetOrBendSample = 0;
    /** Bend: the head length in samples. */
    std::int64_t headSamples = 0;
    /** The clip's bounds once the result is applied. */
    std::int64_t newStartTick = 0;
    std::int64_t newLengthTicks = 0;

    std::function<void (TimelineAudioStretchCompletion)> callback;

    bool stored = false;
    domain::AudioSampleSource newSource;
    juce::String message;

    /** Job thread. Renders, stores the rendering as an asset under the captured folders and
        deletes the rendering; gives up when `shouldExit` turns true. */
    void run (const SessionJobPool::ShouldExit& shouldExit)
    {
        const auto start = clip.sourceStartSample;
        const auto end = clip.sourceStartSample + clip.sourceLengthSamples;
        const auto rendered =
            bend ? audio::writeBentSample (sourceFile, start, targetOrBendSample, end, headSamples, shouldExit)
                 : audio::writeStretchedSample (sourceFile, start, end, targetOrBendSample, shouldExit);

        if (! rendered.ok)
        {
            message = rendered.message;
            return;
        }

        const project::ProjectAssetRoots roots (sessionDirectory, packageLocation);
        auto imported =
            project::importAudioFileAsAsset (rendered.outputFile, roots, project::AudioAssetImportOptions{});
        rendered.outputFile.deleteFile();

        if (! imported.succeeded)
        {
            message = imported.message.isNotEmpty() ? imported.message
                                                    : juce::String (bend ? "Could not store the bent sample."
                                                                         : "Could not store the stretched sample.");
            return;
        }

        // The rendering's own name is a random temporary one; the clip keeps its name.
        newSource = std::move (imported.source);
        newSource.asset.displayName = displayName;
        stored = true;
    }
};

namespace
{
    /**
        The clip's asset when the clip can be rendered from it: it has frames and a rate, the
        clip's range lies within it, and its file resolves to an existing file under the roots.
    */
    std::optional<sequencer::ArrangementAudioAsset> renderableAsset (const sequencer::SequencerArrangement& arrangement,
                                                                     const sequencer::AudioClip& clip,
                                                                     const project::ProjectAssetRoots& roots,
                                                                     juce::File& file)
    {
        sequencer::ArrangementAudioAsset asset;

        if (! arrangement.getAudioAsset (clip.audioAssetId, asset) || asset.sourceLengthSamples < 1 ||
            ! (asset.sourceSampleRate > 0.0) || clip.sourceStartSample < 0 ||
            clip.sourceStartSample > asset.sourceLengthSamples ||
            clip.sourceLengthSamples > asset.sourceLengthSamples - clip.sourceStartSample)
            return std::nullopt;

        file = roots.resolveAssetFile (asset.asset);

        if (file == juce::File() || ! file.existsAsFile())
            return std::nullopt;

        return asset;
    }

    /** The fields that say the clip still plays what the job rendered; gain, pan, fades and
        the mute flag may change meanwhile. */
    bool playsTheSameSource (const sequencer::AudioClip& a, const sequencer::AudioClip& b) noexcept
    {
        return a.audioClipId == b.audioClipId && a.audioLaneId == b.audioLaneId && a.audioAssetId == b.audioAssetId &&
               a.timelineStartTick == b.timelineStartTick && a.timelineLengthTicks == b.timelineLengthTicks &&
               a.sourceStartSample == b.sourceStartSample && a.sourceLengthSamples == b.sourceLengthSamples &&
               a.reverse == b.reverse && a.holdTempo == b.holdTempo;
    }

    TimelineAudioStretchOutcome outcome (std::int32_t status) noexcept
    {
        return TimelineAudioStretchOutcome{status};
    }

    constexpr std::int32_t jobStarted = 0;
    constexpr std::int32_t noChange = 1;
    constexpr std::int32_t clipBusy = 2;
    constexpr std::int32_t notEligible = 3;
} // namespace

//==============================================================================
TimelineAudioStretchOutcome ProjectSession::requestTimelineAudioClipStretch (
    audio::PadAuditionEngine& engine, std::uint64_t audioClipId, std::int64_t timelineStartTick,
    std::int64_t timelineLengthTicks, std::function<void (TimelineAudioStretchCompletion)> callback, bool force)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (audioClipId == 0 || timelineStartTick < 0 || timelineLengthTicks <= 0)
        return outcome (notEligible);

    if (busyTimelineAudioClips.count (audioClipId) != 0)
        return outcome (clipBusy);

    const auto& arrangement = engine.getArrangement();
    const auto* clip = arrangement.findAudioClip (audioClipId);

    if (clip == nullptr || clip->sourceLengthSamples <= 0)
        return outcome (notEligible);

    if (! force && timelineStartTick == clip->timelineStartTick && timelineLengthTicks == clip->timelineLengthTicks)
        return outcome (noChange);

    juce::File file;
    const project::ProjectAssetRoots roots (sessionDirectory, projectLocation);
    const auto asset = renderableAsset (arrangement, *clip, roots, file);

    if (! asset.has_value())
        return outcome (notEligible);

    const auto target = ticksToSampleCount (timelineLengthTicks, asset->sourceSampleRate, engine.getTempoBpm());

    if (target <= 0)
        return outcome (notEligible);

    auto job = std::make_shared<TimelineAudioClipJob>();
    job->engine = &engine;
    job->clip = *clip;
    job->sourceFile = file;
    job->sessionDirectory = sessionDirectory;
    job->packageLocation = projectLocation;
    job->modelGeneration = modelGeneration;
    job->displayName = asset->asset.displayName;
    job->targetOrBendSample = target;
    job->newStartTick = timelineStartTick;
    job->newLengthTicks = timelineLengthTicks;
    job->callback = std::move (callback);
    queueTimelineAudioClipJob (std::move (job));
    return outcome (jobStarted);
}

TimelineAudioStretchOutcome
ProjectSession::requestTimelineAudioClipBend (audio::PadAuditionEngine& engine, std::uint64_t audioClipId,
                                              std::int64_t sourceTimelineTick, std::int64_t targetTimelineTick,
                                              std::function<void (TimelineAudioStretchCompletion)> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (audioClipId == 0 || sourceTimelineTick < 0 || targetTimelineTick < 0)
        return outcome (notEligible);

    if (busyTimelineAudioClips.count (audioClipId) != 0)
        return outcome (clipBusy);

    const auto& arrangement = engine.getArrangement();
    const auto* clip = arrangement.findAudioClip (audioClipId);

    if (clip == nullptr || clip->sourceLengthSamples <= 0 || clip->timelineLengthTicks <= 0)
        return outcome (notEligible);

    const auto clipStart = clip->timelineStartTick;
    const auto clipLength = clip->timelineLengthTicks;
    const auto sourceStart = clip->sourceStartSample;
    const auto sourceLength = clip->sourceLengthSamples;

    // Offsets from the clip's start, so nothing is added near the 64-bit limit.
    if (sourceTimelineTick <= clipStart || sourceTimelineTick - clipStart >= clipLength)
        return outcome (notEligible);

    const auto pointOffset = sourceTimelineTick - clipStart;
    const auto bendSample =
        sourceStart + std::llround ((double)pointOffset / (double)clipLength * (double)sourceLength);

    if (bendSample <= sourceStart || bendSample - sourceStart >= sourceLength)
        return outcome (notEligible);

    const auto head = targetTimelineTick > clipStart ? targetTimelineTick - clipStart : std::int64_t{0};

    if (head == pointOffset)
        return outcome (noChange);

    const auto tail = clipLength - pointOffset;

    if (tail <= 0 || head > std::numeric_limits<std::int64_t>::max() - tail)
        return outcome (notEligible);

    const auto newLength = head + tail;

    juce::File file;
    const project::ProjectAssetRoots roots (sessionDirectory, projectLocation);
    const auto asset = renderableAsset (arrangement, *clip, roots, file);

    if (newLength <= 0 || ! asset.has_value())
        return outcome (notEligible);

    const auto headSamples =
        head == 0 ? std::int64_t{0} : ticksToSampleCount (head, asset->sourceSampleRate, engine.getTempoBpm());

    if (head != 0 && headSamples < 1)
        return outcome (notEligible);

    auto job = std::make_shared<TimelineAudioClipJob>();
    job->bend = true;
    job->engine = &engine;
    job->clip = *clip;
    job->sourceFile = file;
    job->sessionDirectory = sessionDirectory;
    job->packageLocation = projectLocation;
    job->modelGeneration = modelGeneration;
    job->displayName = asset->asset.displayName;
    job->targetOrBendSample = bendSample;
    job->headSamples = headSamples;
    job->newStartTick = clipStart;
    job->newLengthTicks = newLength;
    job->callback = std::move (callback);
    queueTimelineAudioClipJob (std::move (job));
    return outcome (jobStarted);
}

bool ProjectSession::isTimelineAudioClipJobRunning (std::uint64_t audioClipId) const
{
    return busyTimelineAudioClips.count (audioClipId) != 0;
}

//==============================================================================
void ProjectSession::queueTimelineAudioClipJob (std::shared_ptr<TimelineAudioClipJob> job)
{
    busyTimelineAudioClips.insert (job->clip.audioClipId);

    // The job is shared by the render (job thread) and the apply (message thread); the apply
    // only runs after the render returned, and not at all once the session is gone.
    const auto jobName = job->bend ? "Timeline audio bend" : "Timeline audio stretch";
    queueBackgroundJob ([job] (const SessionJobPool::ShouldExit& shouldExit) { job->run (shouldExit); },
                        [job] (ProjectSession& session) { session.applyTimelineAudioClipJob (*job); }, jobName);
}

void ProjectSession::applyTimelineAudioClipJob (TimelineAudioClipJob& job)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    busyTimelineAudioClips.erase (job.clip.audioClipId);

    // Taken out of the shared job so the caller's callback also dies on this thread, whichever
    // thread lets go of the job last.
    const auto callback = std::move (job.callback);
    const auto complete = [&callback] (std::int32_t status, const juce::String& message)
    {
        if (callback)
            callback (TimelineAudioStretchCompletion{status, message});
    };

    if (! job.stored)
        return complete (1, job.message);

    const auto discardNewFile = [this, &job]
    { deleteUnappliedJobFile (job.newSource.asset, job.sessionDirectory, job.packageLocation); };

    if (job.engine == nullptr || job.modelGeneration != modelGeneration || job.sessionDirectory != sessionDirectory ||
        job.packageLocation != projectLocation)
    {
        discardNewFile();
        return complete (2, {});
    }

    auto& arrangement = job.engine->getArrangement();
    const auto* clip = arrangement.findAudioClip (job.clip.audioClipId);

    if (clip == nullptr || ! playsTheSameSource (*clip, job.clip))
    {
        discardNewFile();
        return complete (2, {});
    }

    const auto newAssetId = nextTimelineAudioAssetId (arrangement);

    if (newAssetId == 0)
    {
        discardNewFile();
        return complete (1, "Could not allocate a stretched audio asset.");
    }

    auto asset = makeTimelineAudioAsset (newAssetId, job.newSource);

    if (asset.asset.displayName.empty())
        asset.asset.displayName = "STRETCHED AUDIO";

    if (! arrangement.addAudioAsset (asset))
    {
        discardNewFile();
        return complete (1, "Could not register the stretched audio.");
    }

    if (! arrangement.replaceAudioClipSource (job.clip.audioClipId, newAssetId, job.newStartTick, job.newLengthTicks, 0,
                                              job.newSource.metadata.lengthInSamples))
    {
        arrangement.removeAudioAssetIfUnused (newAssetId);
        discardNewFile();
        return complete (1, "Could not update the stretched audio clip.");
    }

    project.setSequencerStateJson (engineStateText.of (*job.engine));
    recordModelChange();
    notifySequencerStateChanged();

    if (project.activePlaybackTarget().isSong())
        job.engine->selectSongPlaybackTarget();

    complete (0, {});
}

} // namespace qo::runtime
