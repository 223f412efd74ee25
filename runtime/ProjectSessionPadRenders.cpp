#include "runtime/ProjectSession.h"

#include "audio/sample/OfflineSampleRoutines.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/render/CapturedSourceRenders.h"

/*
    One sound rendered into a temporary WAV file for a drag, a drop or an
    analysis: a pad as it sounds when played (the engine's offline pad print,
    with the pad's level, pan and inserts and the live effect rack), or the
    source range one song audio clip plays. Message thread: both read the
    project and the live engine, and change neither; a pad or a clip captured
    there renders on any thread (the pad's print: CapturedSourceRenders.cpp).
*/
namespace qo::runtime
{

namespace
{
    constexpr const char* clipUnavailableMessage = "Selected audio clip is not available.";
    constexpr const char* clipInvalidSourceMessage = "Selected audio clip has invalid source data.";
    constexpr const char* clipFileMissingMessage = "Selected audio clip source file is not available.";
    constexpr const char* clipRenderFailedMessage = "Could not render the selected audio clip.";
} // namespace

TimelineAudioClipRenderResult ProjectSession::renderPadToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                                                        const domain::PadTrackId& padTrackId) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return renderPadSource (capturePadRender (*this, liveEngine, padTrackId));
}

TimelineAudioClipRenderResult
ProjectSession::renderTimelineAudioClipToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                                        std::uint64_t audioClipId) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return renderTimelineAudioClipSource (captureTimelineAudioClipRenderSource (liveEngine, audioClipId));
}

TimelineAudioClipRenderSource
ProjectSession::captureTimelineAudioClipRenderSource (const audio::PadAuditionEngine& liveEngine,
                                                      std::uint64_t audioClipId) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    TimelineAudioClipRenderSource source;
    const auto& arrangement = liveEngine.getArrangement();
    const auto* clip = audioClipId != 0 ? arrangement.findAudioClip (audioClipId) : nullptr;

    if (clip == nullptr)
    {
        source.error = clipUnavailableMessage;
        return source;
    }

    source.clip = *clip;

    if (clip->sourceLengthSamples <= 0)
    {
        source.error = clipUnavailableMessage;
        return source;
    }

    sequencer::ArrangementAudioAsset asset;

    if (! arrangement.getAudioAsset (clip->audioAssetId, asset) || asset.sourceLengthSamples <= 0 ||
        clip->sourceStartSample < 0 || clip->sourceLengthSamples > asset.sourceLengthSamples - clip->sourceStartSample)
    {
        source.error = clipInvalidSourceMessage;
        return source;
    }

    source.sourceFile = project::ProjectAssetRoots (sessionDirectory, projectLocation).resolveAssetFile (asset.asset);
    source.label = makeTimelineAudioClipName (asset, *clip);
    return source;
}

TimelineAudioClipRenderResult
ProjectSession::renderTimelineAudioClipSource (const TimelineAudioClipRenderSource& source)
{
    TimelineAudioClipRenderResult result;

    if (source.error.isNotEmpty())
    {
        result.error = source.error;
        return result;
    }

    if (! source.sourceFile.existsAsFile())
    {
        result.error = clipFileMissingMessage;
        return result;
    }

    const auto& clip = source.clip;
    const auto cut = audio::writeTruncatedSample (source.sourceFile, clip.sourceStartSample,
                                                  clip.sourceStartSample + clip.sourceLengthSamples, clip.reverse);

    if (! cut.ok)
    {
        result.error = cut.message.isNotEmpty() ? cut.message : juce::String (clipRenderFailedMessage);
        return result;
    }

    result.success = true;
    result.file = cut.outputFile;
    result.label = source.label;
    return result;
}

} // namespace qo::runtime
