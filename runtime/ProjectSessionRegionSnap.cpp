#include "runtime/ProjectSession.h"

#include "audio/sample/SampleRegionSnap.h"

#include <cmath>
#include <memory>

/*
    Zero-crossing snap of a pad's sample region. The request queues the file
    scan on the session's job thread; the result comes back to the message
    thread and moves the region only when nothing has changed since: not the
    project (model generation), not the pad's sample, and no later snap or
    sample replacement (the pad sample edit serial, which every snap request
    raises). So only the newest snap can move a region, and a region the user
    edited meanwhile is never overwritten. It reports only to the log.
*/
namespace qo::runtime
{

namespace
{
    const juce::String logPrefix ("QO Studio sample region snap: ");

    juce::String padAndAsset (const domain::PadTrackId& padTrackId, const std::string& assetId)
    {
        return logPrefix + "pad=" + juce::String (padTrackId.text()) + " asset=" + juce::String (assetId);
    }

    const char* failureCode (audio::SampleRegionSnapStatus status) noexcept
    {
        switch (status)
        {
        case audio::SampleRegionSnapStatus::missingAsset:
            return "missing-asset";
        case audio::SampleRegionSnapStatus::invalidAudioAsset:
            return "invalid-audio-asset";
        case audio::SampleRegionSnapStatus::invalidRegion:
            return "invalid-region";
        case audio::SampleRegionSnapStatus::ok:
            break;
        }

        return "unknown";
    }

    juce::String flag (bool value)
    {
        return value ? "1" : "0";
    }

    juce::String successLine (const domain::PadTrackId& padTrackId, const std::string& assetId,
                              const audio::SampleRegionSnapResult& snap)
    {
        return padAndAsset (padTrackId, assetId) + " requested=" + juce::String (snap.requestedStartSample) + "-" +
               juce::String (snap.requestedEndSample) + " resolved=" + juce::String (snap.resolvedStartSample) + "-" +
               juce::String (snap.resolvedEndSample) + " snappedStart=" + flag (snap.snappedStart) +
               " snappedEnd=" + flag (snap.snappedEnd) + " fadeStart=" + flag (snap.fadeStart) +
               " fadeEnd=" + flag (snap.fadeEnd);
    }

    /** Compared as doubles; a NaN on either side counts as a difference. */
    bool differs (const domain::SampleRegion& region, double start, double end) noexcept
    {
        return ! (region.startNormalized == start) || ! (region.endNormalized == end);
    }

    /** What a snap job carries back: the request's snapshot and the scan's answer. */
    struct RegionSnapJobState
    {
        domain::PadTrackId padTrackId;
        audio::SampleRegionSnapRequest request;
        std::int32_t modelGeneration = 0;
        std::int32_t editSerial = 0;
        std::string assetId;
        std::string contentHash;
        audio::SampleRegionSnapResult snap;
    };
} // namespace

bool ProjectSession::requestPadSampleRegionSnap (const domain::PadTrackId& padTrackId, domain::SampleRegion region)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->source().audioSample.has_value() || ! region.isValid())
        return false;

    const auto& source = *pad->source().audioSample;
    const auto resolved = resolvePadSampleFile (source);

    if (resolved.status != ResolvedAudioAsset::resolved)
    {
        juce::Logger::writeToLog (padAndAsset (padTrackId, source.asset.assetId) + " failure=asset-unavailable");
        return false;
    }

    auto state = std::make_shared<RegionSnapJobState>();
    state->padTrackId = padTrackId;
    state->request.file = resolved.file;
    state->request.start = region.startNormalized;
    state->request.end = region.endNormalized;
    state->request.minimumLength =
        source.metadata.lengthInSamples < 2 ? 0.0001 : 1.0 / (double)source.metadata.lengthInSamples;
    state->assetId = source.asset.assetId;
    state->contentHash = source.asset.contentHash;
    state->modelGeneration = modelGeneration;
    notePadSampleEdited();
    state->editSerial = padSampleEditSerial;

    // Message thread, only while the session lives.
    auto apply = [state] (ProjectSession& session)
    {
        auto* padNow = session.findPadTrack (state->padTrackId);

        if (session.modelGeneration != state->modelGeneration || session.padSampleEditSerial != state->editSerial ||
            padNow == nullptr || ! padNow->source().audioSample.has_value() ||
            padNow->source().audioSample->asset.assetId != state->assetId ||
            padNow->source().audioSample->asset.contentHash != state->contentHash)
            return;

        const auto& snap = state->snap;

        if (snap.status != audio::SampleRegionSnapStatus::ok)
        {
            juce::Logger::writeToLog (padAndAsset (state->padTrackId, state->assetId) +
                                      " failure=" + failureCode (snap.status));
            return;
        }

        juce::Logger::writeToLog (successLine (state->padTrackId, state->assetId, snap));

        if (differs (padNow->source().audioSample->playback.region, snap.start, snap.end))
        {
            const domain::SampleRegion snapped{snap.start, snap.end};

            if (snapped.isValid() && padNow->setSampleRegion (snapped))
                session.markPadTrackChanged (state->padTrackId);

            return;
        }

        session.broadcastPadTrackChanged (state->padTrackId);
    };

    // The job thread writes the snap into the shared state before the completion is posted.
    queueBackgroundJob ([state] (const SessionJobPool::ShouldExit&)
                        { state->snap = audio::snapRegionToZeroCrossings (state->request); },
                        std::move (apply), "Sample region zero crossing");

    return true;
}

} // namespace qo::runtime
