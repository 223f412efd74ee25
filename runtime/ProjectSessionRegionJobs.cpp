/*
 * Each request checks the pad's sample and its region, answers at once with an outcome, and queues
 * a job only when audio has to be rendered. The job's work function renders a new file and passes
 * it to storeRegionJobOutput, which fills the job result. The apply function made by
 * applyStoredRegionJobThen then takes that result to the session and reports through the callback.
 * The callback is reached only through a queued job, so a refusal or an immediate answer is told
 * by the return value alone.
 */
#include "runtime/ProjectSession.h"

#include "audio/sample/OfflineSampleRoutines.h"
#include "audio/sample/SampleStretch.h"
#include "runtime/PadSampleJobMath.h"
#include "runtime/PadSampleRemovalRemap.h"
#include "runtime/SessionHelpers.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

/*
    Truncate, remove and stretch of a pad sample's region: the requests check
    and answer on the message thread, the routine and the asset import run on
    the session's job thread from copies only, and the shared apply step puts
    the new sample in place (with the one-step undo) only while the project is
    still what the job started from.
*/
namespace qo::runtime
{

namespace
{
    /** The stretch target in ticks: 0 for a length that is not a finite positive number. */
    std::int64_t targetTicksOfBeats (double targetBeats) noexcept
    {
        // NaN compares false with 0, so the sign test alone would let it through.
        if (! std::isfinite (targetBeats) || targetBeats <= 0.0)
            return 0;

        const auto ticks = targetBeats * (double)sequencer::ticksPerQuarterNote;

        // A finite but huge beat count can overflow to infinity in the product. That gives 0,
        // which the stretch request refuses, while a finite product too large for the type is
        // capped below.
        if (! std::isfinite (ticks) || ticks <= 0.0)
            return 0;

        // 2^63 itself does not fit; llround of it would be undefined.
        if (ticks >= 9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::max();

        // Rounding alone would turn a product of 0.3 into 0, the value kept for invalid input, so
        // any positive length gives at least 1 tick. A product of 2.5 rounds to 3.
        return std::max<std::int64_t> (1, std::llround (ticks));
    }

    /** The imported asset with the old sample's display name. */
    domain::AudioAssetReference storedAssetKeepingName (const domain::AudioSampleSource& stored,
                                                        const domain::AudioSampleSource& oldSource)
    {
        auto asset = stored.asset;
        asset.displayName = oldSource.asset.displayName;
        return asset;
    }
} // namespace

// Turns a rendered file into a job result. A failed routine leaves its own message, and a failed
// store returns nothing, so success and stored are set only once the new source is built. The work
// lambdas call this without capturing the session, so it has to stay static.
void ProjectSession::storeRegionJobOutput (bool routineOk, const juce::File& outputFile,
                                           const juce::String& routineMessage, PadSampleJobResult& result,
                                           const juce::String& fallbackMessage, const RegionJobSourceBuilder& build)
{
    if (! routineOk)
    {
        result.message = routineMessage;
        return;
    }

    if (auto stored = storeSampleJobOutput (outputFile, result, fallbackMessage, result.message))
    {
        // The builder runs here, before the call returns, which is why the callers' lambdas may
        // capture their locals by reference.
        result.newSource = build (*stored);
        result.success = true;
        result.stored = true;
    }
}

// Wraps a request's callback as the last step of its job; Completion is deduced from the
// callback's type. The session comes in as an argument when the step runs and is not captured.
template <typename Completion>
ProjectSession::PadSampleJobApply ProjectSession::applyStoredRegionJobThen (std::function<void (Completion)> callback)
{
    return [callback = std::move (callback)] (ProjectSession& session, PadSampleJobResult& result)
    {
        juce::String message;
        // The result is applied before the callback is told, so the callback finds the project as
        // the apply step left it.
        const auto status = session.applyStoredPadSampleJobResult (result, message);
        deliverPadSampleCompletion (callback, status, message);
    };
}

//==============================================================================
PadTruncateOutcome ProjectSession::requestPadSampleTruncate (const domain::PadTrackId& padTrackId,
                                                             audio::PadAuditionEngine* engine,
                                                             std::function<void (PadTruncateCompletion)> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    PadTruncateOutcome refusal;
    const auto* sample = findPadSampleForJob (padTrackId, refusal);

    if (sample == nullptr)
        return refusal;

    // The checks below and the job both work from this copy, so a later edit of the pad cannot
    // shift the frames being rendered.
    const auto source = *sample;
    const auto resolved = resolvePadSampleFile (source);

    if (resolved.status != ResolvedAudioAsset::resolved)
        return {PadTruncateOutcome::notEligible};

    // A region of 0.0 to 1.0 already covers the whole sample. The file is resolved before this
    // test, so an unresolved file answers notEligible even for a full region.
    if (source.playback.region.startNormalized <= 0.0 && source.playback.region.endNormalized >= 1.0)
        return {PadTruncateOutcome::nothingToDo};

    queuePadSampleJob (
        "Sample truncate", padTrackId, source, engine,
        [file = resolved.file, source] (PadSampleJobResult& result, const SessionJobPool::ShouldExit&)
        {
            const auto frames = regionFramesOf (source);
            const auto rendered = audio::writeTruncatedSample (file, frames.start, frames.end, false);

            storeRegionJobOutput (rendered.ok, rendered.outputFile, rendered.message, result,
                                  "Could not store the truncated sample.",
                                  [&source] (const domain::AudioSampleSource& stored)
                                  {
                                      // Only the region survives: cues and analysis describe audio
                                      // that is gone, so they start afresh.
                                      domain::AudioSampleSource truncated;
                                      truncated.asset = storedAssetKeepingName (stored, source);
                                      truncated.metadata = stored.metadata;
                                      // The duration is taken from the stored file's metadata, so
                                      // playback is fitted to the audio that was really written.
                                      truncated.playback = domain::SamplePlaybackSettings::rebasedToRegion (
                                          source.playback, source.playback.region, stored.metadata.durationSeconds);
                                      return truncated;
                                  });
        },
        applyStoredRegionJobThen (std::move (callback)));

    return {PadTruncateOutcome::started};
}

//==============================================================================
PadRemoveOutcome ProjectSession::requestPadSampleRemove (const domain::PadTrackId& padTrackId,
                                                         audio::PadAuditionEngine* engine,
                                                         std::function<void (PadRemoveCompletion)> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    PadRemoveOutcome refusal;
    const auto* sample = findPadSampleForJob (padTrackId, refusal);

    if (sample == nullptr)
        return refusal;

    const auto source = *sample;
    // Structured bindings go by member order, so these names rely on the struct declaring length,
    // start and end in that order.
    const auto [length, start, end] = regionFramesOf (source);

    if (length <= 0 || start >= end)
        return {PadRemoveOutcome::nothingToRemove};

    // The end frame is exclusive: with 48000 frames, a region of 0 to 48000 comes here, while 0 to
    // 47999 still leaves one frame and goes to the job.
    if (start <= 0 && end >= length)
    {
        // Removing everything needs no audio work (and no file): the pad simply becomes empty,
        // with the sample kept for the one-step undo.
        if (engine != nullptr)
            engine->stopPad (padTrackId);

        // Looked up again because clearing needs the pad itself, and checked before the undo entry
        // is touched.
        auto* padNow = findPadTrack (padTrackId);

        if (padNow == nullptr || ! padNow->source().audioSample.has_value())
            return {PadRemoveOutcome::notEligible};

        discardPadSampleUndo (padTrackId);
        // Must come before clearSource, which takes the sample off the pad.
        padSampleUndo.insert_or_assign (padTrackId, *padNow->source().audioSample);
        padNow->clearSource();
        ++sampleGeneration;
        markPadTrackChanged (padTrackId);
        notePadSampleEdited();
        // The removal is already complete, so the callback is dropped without being called.
        return {PadRemoveOutcome::removedWholeSample};
    }

    // Resolved only now, so a sample whose file cannot be found can still be removed whole.
    const auto resolved = resolvePadSampleFile (source);

    if (resolved.status != ResolvedAudioAsset::resolved)
        return {PadRemoveOutcome::notEligible};

    queuePadSampleJob (
        "Sample remove", padTrackId, source, engine,
        [file = resolved.file, source] (PadSampleJobResult& result, const SessionJobPool::ShouldExit&)
        {
            const auto removed = regionFramesOf (source);
            const auto rendered = audio::writeRemovedSample (file, removed.start, removed.end);

            storeRegionJobOutput (
                rendered.ok, rendered.outputFile, rendered.message, result, "Could not store the removed sample.",
                [&] (const domain::AudioSampleSource& stored)
                {
                    // Unlike a truncate, this starts from the old sample and replaces its asset
                    // and playback. The remap needs the old length and the cut's bounds in frames
                    // as well as the new duration.
                    auto remapped = ProjectSession::withStoredSampleAsset (source, stored);
                    remapped.playback = remapPlaybackAfterRemoval (source.playback, removed.length, removed.start,
                                                                   removed.end, stored.metadata.durationSeconds);
                    return remapped;
                });
        },
        applyStoredRegionJobThen (std::move (callback)));

    return {PadRemoveOutcome::started};
}

//==============================================================================
PadStretchOutcome ProjectSession::requestPadSampleStretch (const domain::PadTrackId& padTrackId,
                                                           audio::PadAuditionEngine* engine, PadStretchRequest request,
                                                           std::function<void (PadStretchCompletion)> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    PadStretchOutcome refusal;
    const auto* sample = findPadSampleForJob (padTrackId, refusal);

    if (sample == nullptr)
        return refusal;

    const auto source = *sample;
    const auto [length, start, end] = regionFramesOf (source);

    // The negated comparison also refuses a NaN sample rate.
    if (length <= 0 || ! (source.metadata.sampleRate > 0.0) || end - start <= 0)
        return {PadStretchOutcome::notEligible};

    // The tempo is read once, here. The job gets the resulting frame count, so a tempo change
    // while it waits does not alter the target.
    const auto tempo = engine != nullptr ? engine->getTempoBpm() : project.tempo();

    if (! isValidProjectTempo (tempo))
        return {PadStretchOutcome::notEligible};

    const auto targetTicks = targetTicksOfBeats (request.targetBeats);
    // For example, 4 beats at 120 BPM last 2 seconds, which is 96000 frames at 48000 Hz.
    const auto targetLength = ticksToSampleCount (targetTicks, source.metadata.sampleRate, tempo);

    // Catches the 0 given for an invalid beat count, and also a target so short that it comes to
    // less than one frame.
    if (targetTicks < 1 || targetLength < 1)
        return {PadStretchOutcome::notEligible};

    // Compared in frames, so a slightly different beat count that comes to the same length also
    // counts as no change. This is answered before the file is resolved.
    if (targetLength == end - start)
        return {PadStretchOutcome::noChange};

    const auto resolved = resolvePadSampleFile (source);

    if (resolved.status != ResolvedAudioAsset::resolved)
        return {PadStretchOutcome::notEligible};

    queuePadSampleJob (
        "Sample stretch", padTrackId, source, engine,
        [file = resolved.file, source, start, end, targetLength] (PadSampleJobResult& result,
                                                                  const SessionJobPool::ShouldExit& shouldExit)
        {
            // Only this routine is handed shouldExit; the truncate and remove jobs leave theirs
            // unused.
            const auto rendered = audio::writeStretchedSample (file, start, end, targetLength, shouldExit);

            storeRegionJobOutput (rendered.ok, rendered.outputFile, rendered.message, result,
                                  "Could not store the stretched sample.",
                                  [&source] (const domain::AudioSampleSource& stored)
                                  {
                                      auto stretched = ProjectSession::withStoredSampleAsset (source, stored);
                                      stretched.playback = domain::SamplePlaybackSettings::rebasedToRegion (
                                          source.playback, source.playback.region, stored.metadata.durationSeconds);
                                      return stretched;
                                  });
        },
        applyStoredRegionJobThen (std::move (callback)));

    return {PadStretchOutcome::started};
}

} // namespace qo::runtime
