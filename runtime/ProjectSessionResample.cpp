#include "runtime/ProjectSession.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/mixer/EngineMixStateBuilder.h"
#include "runtime/PadSampleRenderResolution.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <memory>
#include <optional>

/*
    RESAMPLE: prints a pad's sound (its sample through its playback settings,
    its insert chain and the live effect rack) into a new sample, which then
    replaces the pad's sample while its insert chain is emptied, so the pad
    sounds the same with no effects left to run.

    The request reads the live engine on the message thread (plug-in states,
    the rack, tempo, play state) into a render context; the job renders with a
    private offline engine on the session's job thread, sharing only the live
    engine's plug-in processor, and stores the file as a new asset; the apply
    step puts it in place only while the project is what the job started
    from. Every step writes a "QO Studio RESAMPLE" log line.
*/
namespace qo::runtime
{

namespace
{
    constexpr int renderBlockSize = 512;
    constexpr double fallbackRenderRate = 44100.0;

    juce::String padLabel (const domain::PadTrackId& padTrackId)
    {
        return "G" + juce::String (padTrackId.group()) + "P" + juce::String (padTrackId.pad());
    }

    void logResample (const juce::String& step, const domain::PadTrackId& padTrackId, const juce::String& tail = {})
    {
        juce::Logger::writeToLog ("QO Studio RESAMPLE " + step + ": pad=" + padLabel (padTrackId) + tail);
    }

    /** Each plug-in insert renders with the settings its plug-in has now, not the ones last
        saved into the project. */
    void captureCurrentPluginStates (audio::EngineInsertChainState& chain, audio::ExternalPluginInsertProcessor& host)
    {
        const auto count = std::clamp<std::int32_t> (chain.count, 0, audio::engineInsertChainCapacity);

        for (std::int32_t i = 0; i < count; ++i)
        {
            auto& slot = chain.slots[(std::size_t)i];

            if (slot.isPlugin == 0 || slot.insertId.empty())
                continue;

            // The host answers an empty state for an instance it does not hold; a state that
            // could not be loaded must not replace the stored one.
            if (auto captured = host.captureInsertState (slot.insertId); captured.isValid())
                slot.plugin = std::move (captured);
        }
    }

    /** Job thread. Renders the context with an engine of its own and stores the file. */
    void renderAndStore (
        const audio::PadRenderContext& context, audio::ExternalPluginInsertProcessor* pluginHost,
        const juce::String& displayName, const SessionJobPool::ShouldExit& shouldExit, PadSampleJobResult& result,
        const std::function<std::optional<domain::AudioSampleSource> (const juce::File&, juce::String&)>& store)
    {
        const auto rendered = audio::PadAuditionEngine::renderPadOffline (pluginHost, context, shouldExit);

        if (! rendered.succeeded)
        {
            result.message = rendered.errorMessage.empty() ? juce::String ("Could not prepare the resampled pad.")
                                                           : juce::String (rendered.errorMessage);
            return;
        }

        if (auto stored = store (rendered.file, result.message))
        {
            result.newSource = std::move (*stored);
            result.newSource.asset.displayName = displayName.toStdString();
            result.success = true;
            result.stored = true;
        }
    }
} // namespace

PadResampleOutcome ProjectSession::requestPadSampleResample (const domain::PadTrackId& padTrackId,
                                                             audio::PadAuditionEngine* engine,
                                                             std::function<void (PadResampleCompletion)> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (engine == nullptr)
        return {PadResampleOutcome::notEligible};

    if (isPadSampleJobRunning (padTrackId))
        return {PadResampleOutcome::padBusy};

    const auto* pad = findPadTrack (padTrackId);

    if (findPadSampleWithValidRegion (padTrackId) == nullptr)
        return {PadResampleOutcome::notEligible};

    const auto description = resolvePadSampleForRender (getAssetRootDirectory(), *pad);

    if (description.status != PadSampleRenderDescription::ready)
        return {PadResampleOutcome::notEligible};

    const auto globalPadIndex = padTrackId.toGlobalPadIndex();

    if (! sequencer::isValidGlobalPadIndex (globalPadIndex))
        return {PadResampleOutcome::notEligible};

    const auto source = *pad->source().audioSample;

    engine->stopPad (padTrackId);
    markPadSampleJobStarted (padTrackId);
    logResample ("start", padTrackId);

    // The pad's own level and pan stay out of the print: the context's channel mix keeps its
    // defaults, so the pad still mixes the new sample as it did the old one.
    auto context = std::make_shared<audio::PadRenderContext>();
    assignPadTrack (*context, description);

    std::int32_t runningInsertCount = 0;
    audio::buildEngineInsertChain (pad->insertChain(), audio::engineInsertChainCapacity, runningInsertCount,
                                   context->insertChain, &pad->automationLanes(), std::nullopt);

    auto* pluginHost = engine->getExternalPluginProcessor();

    if (pluginHost != nullptr && context->insertChain.count > 0)
        captureCurrentPluginStates (context->insertChain, *pluginHost);

    context->liveEffects = engine->getLiveEffectRackState();
    context->globalPadIndex = globalPadIndex;
    context->sampleRate = description.metadata.sampleRate > 0.0 ? description.metadata.sampleRate : fallbackRenderRate;
    context->blockSize = renderBlockSize;
    context->tempoBpm = engine->getTempoBpm();
    context->transportPlaying = engine->isPlaying();

    auto result = std::make_shared<PadSampleJobResult> (capturePadSampleJobState (padTrackId, source, engine));
    const juce::String displayName (source.asset.displayName);

    // Unlike the other sample jobs the busy mark ends quietly on success: the pad is announced
    // once, as changed, when the new sample is in place.
    queueBackgroundJob (
        [context, pluginHost, displayName, result] (const SessionJobPool::ShouldExit& shouldExit)
        {
            renderAndStore (
                *context, pluginHost, displayName, shouldExit, *result,
                [&result] (const juce::File& rendered, juce::String& message)
                { return storeSampleJobOutput (rendered, *result, "Could not store the resampled pad.", message); });
        },
        [result, callback = std::move (callback)] (ProjectSession& session)
        {
            const auto& padId = result->padTrackId;
            session.busyPadTracks.erase (padId);

            if (! result->stored)
            {
                session.broadcastPadTrackChanged (padId);
                logResample ("failed", padId, " error=" + result->message);
                deliverPadSampleCompletion (callback, 1, result->message);
                return;
            }

            if (session.isPadSampleJobResultCurrent (*result))
            {
                if (result->engine != nullptr)
                    result->engine->stopPad (padId);

                auto* padNow = session.findPadTrack (padId);
                session.discardPadSampleUndo (padId);
                session.padSampleUndo.insert_or_assign (padId, *padNow->source().audioSample);
                padNow->setInsertChain ({});
                padNow->setAudioSampleSource (result->newSource);
                ++session.sampleGeneration;
                session.notePadSampleEdited();
                session.markPadTrackChanged (padId);
                session.notifyMixerChangedAsync();
                logResample ("succeeded", padId);
                deliverPadSampleCompletion (callback, 0, {});
                return;
            }

            logResample ("discarded", padId);
            session.deleteUnappliedJobFile (result->newSource.asset, result->sessionDirectory, result->packageLocation);
            session.broadcastPadTrackChanged (padId);
            deliverPadSampleCompletion (callback, 2, {});
        },
        "Sample resample");

    return {PadResampleOutcome::started};
}

} // namespace qo::runtime
