#include "runtime/ProjectSession.h"

#include "audio/effects/PrivatePluginInstances.h"
#include "audio/mixer/EngineMixStateBuilder.h"
#include "audio/sample/OfflineSampleRoutines.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/PadSampleRenderResolution.h"
#include "sequencer/TickRules.h"

#include <cmath>
#include <memory>

/*
    One sound rendered into a temporary WAV file for a drag, a drop or an
    analysis: a pad as it sounds when played (the engine's offline pad print,
    with the pad's level, pan and inserts and the live effect rack), or the
    source range one song audio clip plays. Message thread: both read the
    project and the live engine, and change neither; a clip captured there
    renders on any thread.
*/
namespace qo::runtime
{

namespace
{
    constexpr double fallbackPadRenderRate = 44100.0;
    constexpr int padRenderBlockSize = 512;
    constexpr double silentLevelDecibels = -96.0;

    constexpr const char* padNoSampleMessage = "Selected pad has no renderable sample.";
    constexpr const char* padNotPreparedMessage = "Selected pad sample could not be prepared.";
    constexpr const char* padUnavailableMessage = "Selected pad is not available.";
    constexpr const char* padRenderFailedMessage = "Could not render the selected pad.";
    constexpr const char* clipUnavailableMessage = "Selected audio clip is not available.";
    constexpr const char* clipInvalidSourceMessage = "Selected audio clip has invalid source data.";
    constexpr const char* clipFileMissingMessage = "Selected audio clip source file is not available.";
    constexpr const char* clipRenderFailedMessage = "Could not render the selected audio clip.";

    juce::String utf8Text (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size()));
    }

    /** The sample's name, else the pad's, else "PAD RENDER"; " RENDER" once at the end. */
    juce::String padRenderLabel (const domain::AudioSampleSource& sample, const domain::PadTrack& pad)
    {
        auto label = utf8Text (sample.asset.displayName).trim();

        if (label.isEmpty())
            label = utf8Text (pad.name()).trim();

        if (label.isEmpty())
            label = "PAD RENDER";

        return label.endsWithIgnoreCase (" RENDER") ? label : label + " RENDER";
    }
} // namespace

TimelineAudioClipRenderResult ProjectSession::renderPadToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                                                        const domain::PadTrackId& padTrackId) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    TimelineAudioClipRenderResult result;
    const auto* pad = findPadTrack (padTrackId);
    const auto* sample = findPadSampleWithValidRegion (padTrackId);

    if (pad == nullptr || sample == nullptr || pad->sourceKind() != domain::PadTrackSourceKind::audioSample)
    {
        result.error = padNoSampleMessage;
        return result;
    }

    const auto description = resolvePadSampleForRender (getAssetRootDirectory(), *pad);

    if (description.status != PadSampleRenderDescription::ready)
    {
        result.error = padNotPreparedMessage;
        return result;
    }

    const auto globalPadIndex = padTrackId.toGlobalPadIndex();

    if (! sequencer::isValidGlobalPadIndex (globalPadIndex))
    {
        result.error = padUnavailableMessage;
        return result;
    }

    audio::PadRenderContext context;
    assignPadTrack (context, description);
    context.channelMix.gain = description.mix.levelDecibels <= silentLevelDecibels
                                  ? 0.0f
                                  : static_cast<float> (std::pow (10.0, description.mix.levelDecibels / 20.0));
    context.channelMix.pan = static_cast<float> (description.mix.pan);

    std::int32_t runningInsertCount = 0;
    audio::buildEngineInsertChain (pad->insertChain(), audio::engineInsertChainCapacity, runningInsertCount,
                                   context.insertChain, &pad->automationLanes(), std::nullopt);

    context.liveEffects = liveEngine.getLiveEffectRackState();
    context.globalPadIndex = globalPadIndex;
    context.sampleRate =
        description.metadata.sampleRate > 0.0 ? description.metadata.sampleRate : fallbackPadRenderRate;
    context.blockSize = padRenderBlockSize;
    context.tempoBpm = liveEngine.getTempoBpm();
    context.transportPlaying = liveEngine.isPlaying();

    audio::PadRenderResult rendered;

    {
        // The print runs here, on the message thread: its plug-ins must not be the live ones.
        const audio::ScopedPrivatePluginInstances privateInstances;
        rendered = audio::PadAuditionEngine::renderPadOffline (liveEngine.getExternalPluginProcessor(), context);
    }

    if (! rendered.succeeded)
    {
        result.error =
            rendered.errorMessage.empty() ? juce::String (padRenderFailedMessage) : utf8Text (rendered.errorMessage);
        return result;
    }

    result.success = true;
    result.file = rendered.file;
    result.label = padRenderLabel (*sample, *pad);
    return result;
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
