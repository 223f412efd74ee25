/*
 * Runs slow pad-sample work such as analysing and normalising off the message thread and brings
 * each result back into the project only if it still fits. A request checks the pad, copies its
 * sample and hands a work step and an apply step to a common frame. The frame marks the pad busy,
 * runs the work on the job thread and then the apply step on the message thread. One result
 * object, filled with a snapshot of the project at request time, carries everything between the
 * two. Results that add a file pass through a common step that puts it in place, reports failure
 * or deletes it; analysis results and manual tempo edits are written straight onto the pad's
 * current sample.
 */
#include "runtime/ProjectSession.h"

#include "audio/analysis/PadSampleAnalysis.h"
#include "audio/sample/SampleNormalize.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/PadSampleJobMath.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace qo::runtime
{

namespace
{
    // Linear peak just under full scale: 0.999 is about 0.009 dB below 1.0.
    constexpr float normalizeTargetPeak = 0.999f;

    /** The pad still holds the very sample the job read and nothing was edited since. The
        asset roots do not matter to an analysis: it stores no file. */
    bool analysisStillApplies (const ProjectSession& session, const PadSampleJobResult& result)
    {
        // Looked up again by id, since the pad may have gone or lost its sample while the job ran.
        const auto* pad = session.findPadTrack (result.padTrackId);

        if (pad == nullptr || ! pad->source().audioSample.has_value())
            return false;

        const auto& asset = pad->source().audioSample->asset;
        // The asset id and hash catch a sample swapped within the same project; the model
        // generation catches a change of the project model itself, where the same pad id could
        // otherwise match by chance.
        return session.getModelGeneration() == result.modelGeneration && asset.assetId == result.assetId &&
               asset.contentHash == result.contentHash;
    }
} // namespace

//==============================================================================
// The shared frame

const domain::AudioSampleSource*
ProjectSession::findPadSampleWithValidRegion (const domain::PadTrackId& padTrackId) const
{
    const auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->source().audioSample.has_value() ||
        ! pad->source().audioSample->playback.region.isValid())
        return nullptr;

    // Points into the project's own pad and is no copy. Code that hands the sample to a job must
    // copy it first, because the message thread can replace it while the job runs.
    return &*pad->source().audioSample;
}

// Requests call this on the message thread, so a job receives a plain file and never reads the
// session. Callers check the status before they use the file.
ResolvedAudioAsset ProjectSession::resolvePadSampleFile (const domain::AudioSampleSource& source) const
{
    return resolveAudioAsset (getAssetRootDirectory(), source.asset);
}

// Copies what the later checks compare against. The two locations serve twice: the job stores its
// file under them, and the apply step uses them to see whether the project still lives in the same
// place.
PadSampleJobResult ProjectSession::capturePadSampleJobState (const domain::PadTrackId& padTrackId,
                                                             const domain::AudioSampleSource& source,
                                                             audio::PadAuditionEngine* engine) const
{
    PadSampleJobResult state;
    state.padTrackId = padTrackId;
    state.modelGeneration = modelGeneration;
    state.assetId = source.asset.assetId;
    state.contentHash = source.asset.contentHash;
    state.sessionDirectory = sessionDirectory;
    state.packageLocation = projectLocation;
    state.engine = engine;
    return state;
}

void ProjectSession::markPadSampleJobStarted (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Entered before the broadcast, so a listener that asks about the pad in response already
    // finds it busy.
    busyPadTracks.insert (padTrackId);
    broadcastPadTrackChanged (padTrackId);
}

void ProjectSession::markPadSampleJobFinished (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    busyPadTracks.erase (padTrackId);
    broadcastPadTrackChanged (padTrackId);
}

// The busy mark is set here but not tested, so a request must refuse a busy pad before it calls
// this. The sample passed in only supplies the id and hash for the snapshot; the work step has to
// capture its own copy.
void ProjectSession::queuePadSampleJob (const juce::String& jobName, const domain::PadTrackId& padTrackId,
                                        const domain::AudioSampleSource& source, audio::PadAuditionEngine* engine,
                                        PadSampleJobWork work, PadSampleJobApply apply)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // Requests whose result leaves the audio alone pass null, and the pad plays on.
    if (engine != nullptr)
        engine->stopPad (padTrackId);

    // Written by the job thread, then read on the message thread once the posted completion
    // runs; the message queue orders the two.
    auto result = std::make_shared<PadSampleJobResult> (capturePadSampleJobState (padTrackId, source, engine));
    markPadSampleJobStarted (padTrackId);

    queueBackgroundJob (
        [result, work = std::move (work)] (const SessionJobPool::ShouldExit& shouldExit)
        {
            if (work)
                work (*result, shouldExit);
        },
        [result, apply = std::move (apply)] (ProjectSession& session)
        {
            // Cleared before the apply step, so a callback run from there can start another job on
            // the same pad without being turned away as busy.
            session.markPadSampleJobFinished (result->padTrackId);

            if (apply)
                apply (session, *result);
        },
        jobName);
}

// Runs on the job thread, so it takes the locations from the captured state and not from the
// session, which the message thread may be changing.
std::optional<domain::AudioSampleSource> ProjectSession::storeSampleJobOutput (const juce::File& outputFile,
                                                                               const PadSampleJobResult& state,
                                                                               const juce::String& fallbackMessage,
                                                                               juce::String& message)
{
    const project::ProjectAssetRoots roots (state.sessionDirectory, state.packageLocation);
    project::AudioAssetImportOptions keepFormat;
    keepFormat.targetSampleRate = 0.0;
    keepFormat.bitDepth = 0;

    auto imported = project::importAudioFileAsAsset (outputFile, roots, keepFormat);
    // The rendered file is only an intermediate. It is deleted before the import result is tested,
    // so a failed import leaves none behind either.
    outputFile.deleteFile();

    if (! imported.succeeded)
    {
        message = imported.message.isNotEmpty() ? imported.message : fallbackMessage;
        return std::nullopt;
    }

    return std::move (imported.source);
}

// Identity, path, extension, hash and metadata come from the new file; everything else, such as
// display name and playback settings, stays as it was in the old source. The analysis is dropped
// because it described the old audio.
domain::AudioSampleSource ProjectSession::withStoredSampleAsset (domain::AudioSampleSource oldSource,
                                                                 const domain::AudioSampleSource& stored)
{
    oldSource.asset.assetId = stored.asset.assetId;
    oldSource.asset.packageRelativeAssetPath = stored.asset.packageRelativeAssetPath;
    oldSource.asset.fileExtension = stored.asset.fileExtension;
    oldSource.asset.contentHash = stored.asset.contentHash;
    oldSource.metadata = stored.metadata;
    oldSource.analysis.reset();
    return oldSource;
}

// Stricter than the analysis check because a file was stored. If either location changed
// meanwhile, the file lies under the old roots and the new source must not enter the project.
bool ProjectSession::isPadSampleJobResultCurrent (const PadSampleJobResult& result) const
{
    return analysisStillApplies (*this, result) && sessionDirectory == result.sessionDirectory &&
           projectLocation == result.packageLocation;
}

bool ProjectSession::replacePadSampleKeepingUndo (const domain::PadTrackId& padTrackId,
                                                  domain::AudioSampleSource newSource)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->source().audioSample.has_value())
        return false;

    // Must come before the new entry is stored, or it would act on the entry just made. The copy
    // below is taken while the pad still holds the old sample.
    discardPadSampleUndo (padTrackId);
    auto current = *pad->source().audioSample;

    // An analysis belongs to one content hash. With different audio it would be stale, while a
    // source with the same hash may keep it.
    if (newSource.asset.contentHash != current.asset.contentHash)
        newSource.analysis.reset();

    padSampleUndo.insert_or_assign (padTrackId, std::move (current));
    pad->setAudioSampleSource (std::move (newSource));
    ++sampleGeneration;
    markPadTrackChanged (padTrackId);
    return true;
}

// Yields failed when no file was stored, applied when the pad took the new sample, and discarded
// otherwise. The message is written only on failure, so the other two leave the caller's text as
// it was.
std::int32_t ProjectSession::applyStoredPadSampleJobResult (PadSampleJobResult& result, juce::String& message)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! result.success || ! result.stored)
    {
        message = result.message;
        return JobCompletionStatus::failed;
    }

    if (isPadSampleJobResultCurrent (result))
    {
        // The pad may have been started again since the job was queued, so it is stopped once more
        // before its sample is swapped.
        if (result.engine != nullptr)
            result.engine->stopPad (result.padTrackId);

        if (replacePadSampleKeepingUndo (result.padTrackId, result.newSource))
        {
            // The replacement step does not do this itself. It makes a zero-crossing snap
            // requested for the old sample drop its result.
            notePadSampleEdited();
            return JobCompletionStatus::applied;
        }
    }

    // Reached when the project moved on or the replacement was refused, so no pad took up the
    // stored file. The captured locations are used because the session's own may differ by now.
    deleteUnappliedJobFile (result.newSource.asset, result.sessionDirectory, result.packageLocation);
    return JobCompletionStatus::discarded;
}

//==============================================================================
// Analyse

PadAnalyzeOutcome ProjectSession::requestPadSampleAnalyze (const domain::PadTrackId& padTrackId,
                                                           std::function<void (PadAnalyzeCompletion)> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (isPadSampleJobRunning (padTrackId))
        return {PadAnalyzeOutcome::padBusy};

    const auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->source().audioSample.has_value())
        return {PadAnalyzeOutcome::notEligible};

    // A copy, because the job outlives this call and the pad's sample can be replaced meanwhile.
    const auto source = *pad->source().audioSample;

    if (source.metadata.lengthInSamples < 1)
        return {PadAnalyzeOutcome::notEligible};

    const auto resolved = resolvePadSampleFile (source);

    if (resolved.status != ResolvedAudioAsset::resolved)
        return {PadAnalyzeOutcome::notEligible};

    queuePadSampleJob (
        "Sample analyze", padTrackId, source, nullptr,
        [file = resolved.file, source] (PadSampleJobResult& result, const SessionJobPool::ShouldExit&)
        {
            const auto analysis = audio::analyzeSampleFile (file, source);
            result.success = analysis.error.isEmpty();
            result.message = analysis.error;

            if (result.success)
                result.analysis = audio::toAudioSampleAnalysis (analysis);
        },
        [callback = std::move (callback)] (ProjectSession& session, PadSampleJobResult& result)
        {
            PadAnalyzeCompletion completion;

            // Failure is tested before staleness, so a failed analysis of a pad that has since
            // changed reports failed, not discarded. The fixed text stands in when the analysis
            // gave no error but is still unusable.
            if (! result.success || ! result.analysis.has_value() || ! result.analysis->isValid())
            {
                completion.status = JobCompletionStatus::failed;
                completion.message = result.message.isNotEmpty() ? result.message : juce::String ("ANALYZE FAILED");
            }
            else if (! analysisStillApplies (session, result))
            {
                completion.status = JobCompletionStatus::discarded;
            }
            else
            {
                auto analysis = *result.analysis;
                // The hash captured at the request equals the pad's current one, as the check
                // above has just shown, so the analysis is tied to the audio it was made from.
                analysis.assetContentHash = result.contentHash;
                // The return value is not needed: false here can mean that the pad already holds
                // an identical analysis, which still counts as applied.
                session.setPadSampleAnalysis (result.padTrackId, analysis);
                completion.status = JobCompletionStatus::applied;
                completion.analysis = std::move (analysis);
            }

            if (callback)
                callback (std::move (completion));
        });

    return {PadAnalyzeOutcome::started};
}

//==============================================================================
// Normalise

PadNormalizeOutcome ProjectSession::requestPadSampleNormalize (const domain::PadTrackId& padTrackId,
                                                               audio::PadAuditionEngine* engine,
                                                               std::function<void (PadNormalizeCompletion)> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    PadNormalizeOutcome refusal;
    const auto* sample = findPadSampleForJob (padTrackId, refusal);

    if (sample == nullptr)
        return refusal;

    const auto source = *sample;
    const auto frames = regionFramesOf (source);

    // Refuses an empty region before the pad is stopped or marked busy, for example one that
    // starts and ends at frame 100.
    if (frames.length <= 0 || frames.start >= frames.end)
        return {PadNormalizeOutcome::nothingToDo};

    const auto resolved = resolvePadSampleFile (source);

    if (resolved.status != ResolvedAudioAsset::resolved)
        return {PadNormalizeOutcome::notEligible};

    queuePadSampleJob (
        "Sample normalize", padTrackId, source, engine,
        [file = resolved.file, source] (PadSampleJobResult& result, const SessionJobPool::ShouldExit&)
        {
            // Worked out from the same copied source as in the request, so the job sees the frames
            // that were checked there, whatever happens to the pad's region meanwhile.
            const auto played = regionFramesOf (source);
            const auto normalized = audio::writeNormalizedSample (file, played.start, played.end, normalizeTargetPeak);

            if (! normalized.ok)
            {
                result.message = normalized.message;
                return;
            }

            if (! normalized.changed)
            {
                // No file is stored, so the apply step takes its failed branch, leaves the pad
                // untouched and passes this message to the callback.
                result.success = true;
                result.message = "NOTHING TO NORMALIZE";
                return;
            }

            if (auto stored = storeSampleJobOutput (normalized.outputFile, result,
                                                    "Could not store the normalized sample.", result.message))
            {
                result.newSource = withStoredSampleAsset (source, *stored);
                result.success = true;
                result.stored = true;
            }
        },
        [callback = std::move (callback)] (ProjectSession& session, PadSampleJobResult& result)
        {
            juce::String message;
            const auto status = session.applyStoredPadSampleJobResult (result, message);
            deliverPadSampleCompletion (callback, status, message);
        });

    return {PadNormalizeOutcome::started};
}

//==============================================================================
// Sample analysis

bool ProjectSession::setPadSampleAnalysis (const domain::PadTrackId& padTrackId,
                                           const domain::AudioSampleAnalysis& analysis)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! analysis.isValid() || ! pad->source().audioSample.has_value())
        return false;

    auto source = *pad->source().audioSample;
    source.analysis = analysis;

    // An identical analysis returns false here, so the pad is not marked changed for nothing. No
    // undo entry or sample generation step is made on this path, since the audio stays the same.
    if (source == *pad->source().audioSample)
        return false;

    pad->setAudioSampleSource (std::move (source));
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadSampleBpm (const domain::PadTrackId& padTrackId, double bpm)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // The finite test is needed because both comparisons are false for NaN, which would pass. The
    // limits 20 and 320 themselves are accepted.
    if (! std::isfinite (bpm) || bpm < 20.0 || bpm > 320.0)
        return false;

    const auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->source().audioSample.has_value())
        return false;

    const auto& source = *pad->source().audioSample;
    // Starts from the stored analysis, so its other values survive a tempo edit; a pad without one
    // gets a default analysis.
    auto analysis = source.analysis.value_or (domain::AudioSampleAnalysis{});
    analysis.analysisVersion = 1;
    // Kept to one decimal: 127.96 becomes 1279.6, rounds to 1280 and is stored as 128.0. A later
    // 128.04 also ends at 128.0, so if nothing else differs the call returns false and the pad is
    // not marked changed.
    analysis.bpm = std::round (10.0 * bpm) / 10.0;
    analysis.bpmConfidence = 1.0f;
    analysis.assetContentHash = source.asset.contentHash;
    return setPadSampleAnalysis (padTrackId, analysis);
}

} // namespace qo::runtime
