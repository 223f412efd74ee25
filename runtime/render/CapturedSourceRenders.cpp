/*
 * Captures what a pad print or a timeline bounce needs from the session and the live engine, then
 * renders it to a file from that capture alone. A capture that finds nothing to render still
 * returns a source: the pad capture leaves a text in `error`, the bounce capture leaves its fields
 * unset, and the matching render turns either into a failed result. The pad render hands its
 * context to one engine call. The bounce render builds a private engine in strict order: restore
 * the song, cut it to the selection, load pads, publish mix and clips, start the offline device,
 * play, pump into the file.
 */
#include "runtime/render/CapturedSourceRenders.h"

#include "audio/effects/PrivatePluginInstances.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/mixer/EngineMixStateBuilder.h"
#include "runtime/PadSampleRenderResolution.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineBlockPump.h"
#include "runtime/render/OfflineRenderDevices.h"
#include "runtime/render/OfflineTimelineRender.h"
#include "runtime/render/RenderWavStream.h"
#include "sequencer/TickRules.h"

#include <cmath>
#include <memory>

namespace qo::runtime
{

namespace
{
    constexpr double padPrintFallbackRate = 44100.0;
    constexpr int padPrintBlockSize = 512;
    // At or below this level the gain is exactly 0. The formula alone would leave a trace: -96 dB
    // gives about 0.0000158.
    constexpr double padSilentLevelDecibels = -96.0;
    constexpr double bounceFallbackRate = 44100.0;
    constexpr int bounceEngineMode = 1;
    constexpr std::uint64_t bounceEngineVoices = 512;

    constexpr const char* padNoSampleText = "Selected pad has no renderable sample.";
    constexpr const char* padNotPreparedText = "Selected pad sample could not be prepared.";
    constexpr const char* padUnavailableText = "Selected pad is not available.";
    constexpr const char* padRenderFailedText = "Could not render the selected pad.";
    constexpr const char* bounceNoRangeText = "Selected clips have no renderable range.";
    constexpr const char* bounceEngineText = "Could not prepare the bounce engine.";
    constexpr const char* bounceFileText = "Could not create the bounce file.";
    constexpr const char* bounceWriteText = "Could not write the bounce file.";
    constexpr const char* bounceStoppedText = "The bounce was cancelled.";

    juce::String fromUtf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size()));
    }

    /** The sample's name, else the pad's, else "PAD RENDER"; " RENDER" once at the end. */
    juce::String padPrintLabel (const domain::AudioSampleSource& sample, const domain::PadTrack& pad)
    {
        // Trimmed before the test, so a name of spaces counts as empty and falls through to the
        // pad's name.
        auto label = fromUtf8 (sample.asset.displayName).trim();

        if (label.isEmpty())
            label = fromUtf8 (pad.name()).trim();

        if (label.isEmpty())
            label = "PAD RENDER";

        // The test ignores case: "Kick" becomes "Kick RENDER", while "Kick render" and the "PAD
        // RENDER" fallback stay as they are.
        return label.endsWithIgnoreCase (" RENDER") ? label : label + " RENDER";
    }

    /** The live effect slots a bounce's rack turns on: the only ones its engine prepares. */
    std::uint32_t enabledBounceLiveEffectSlots (const audio::live::LiveEffectRackState& rack) noexcept
    {
        // One bit per slot, bit 0 for slot 0: with slots 0 and 2 enabled the mask is 1 | 4 = 5.
        std::uint32_t slots = 0;

        for (int slot = 0; slot < audio::live::liveEffectSlotCount; ++slot)
            if (rack.slots[static_cast<std::size_t> (slot)].enabled)
                slots |= 1u << slot;

        return slots;
    }

    // Walks the disabled slots too, so the engine's rack ends up equal to the captured one. A
    // slot's type and parameters are set before its enabled flag, so it is not switched on with
    // settings that are not its own.
    void applyBounceLiveEffectRack (audio::PadAuditionEngine& engine, const audio::live::LiveEffectRackState& rack)
    {
        engine.setLiveEffectMix (rack.mix);

        for (int slot = 0; slot < audio::live::liveEffectSlotCount; ++slot)
        {
            const auto& settings = rack.slots[static_cast<std::size_t> (slot)];
            engine.setLiveEffectSlotType (slot, settings.type);
            engine.setLiveEffectSlotParameters (slot, settings.parameterA, settings.parameterB);
            engine.setLiveEffectSlotEnabled (slot, settings.enabled);
        }
    }
} // namespace

PadRenderSource capturePadRender (const ProjectSession& session, const audio::PadAuditionEngine& liveEngine,
                                  const domain::PadTrackId& padTrackId)
{
    PadRenderSource source;
    const auto* pad = session.findPadTrack (padTrackId);
    // Points into the session's own pad, which is why it stays local to the capture; the source
    // takes only the label made from it. The tests run left to right, so the optional is not read
    // before it is known to hold a sample.
    const auto* sample =
        pad != nullptr && pad->source().audioSample.has_value() && pad->source().audioSample->playback.region.isValid()
            ? &*pad->source().audioSample
            : nullptr;

    // The source kind is tested apart from the sample: a valid sample held by a pad of another
    // kind does not make that pad printable.
    if (pad == nullptr || sample == nullptr || pad->sourceKind() != domain::PadTrackSourceKind::audioSample)
    {
        source.error = padNoSampleText;
        return source;
    }

    const auto description = resolvePadSampleForRender (session.getAssetRootDirectory(), *pad);

    if (description.status != PadSampleRenderDescription::ready)
    {
        source.error = padNotPreparedText;
        return source;
    }

    const auto globalPadIndex = padTrackId.toGlobalPadIndex();

    if (! sequencer::isValidGlobalPadIndex (globalPadIndex))
    {
        source.error = padUnavailableText;
        return source;
    }

    auto& context = source.context;
    assignPadTrack (context, description);
    // Decibels to linear gain: 0 dB gives 1.0, -6 dB gives 10^(-0.3), about 0.501.
    context.channelMix.gain = description.mix.levelDecibels <= padSilentLevelDecibels
                                  ? 0.0f
                                  : static_cast<float> (std::pow (10.0, description.mix.levelDecibels / 20.0));
    context.channelMix.pan = static_cast<float> (description.mix.pan);

    std::int32_t runningInsertCount = 0;
    audio::buildEngineInsertChain (pad->insertChain(), audio::engineInsertChainCapacity, runningInsertCount,
                                   context.insertChain, &pad->automationLanes(), std::nullopt);

    context.liveEffects = liveEngine.getLiveEffectRackState();
    context.globalPadIndex = globalPadIndex;
    // The print runs at the sample's own rate, not the live engine's: a 48000 Hz sample prints at
    // 48000 Hz even when the device runs at 44100. The fallback covers a rate of zero or less.
    context.sampleRate = description.metadata.sampleRate > 0.0 ? description.metadata.sampleRate : padPrintFallbackRate;
    context.blockSize = padPrintBlockSize;
    context.tempoBpm = liveEngine.getTempoBpm();
    context.transportPlaying = liveEngine.isPlaying();
    // Copied as a bare pointer and not owned here, so the processor has to stay alive until the
    // render of this source has returned.
    source.externalPluginProcessor = liveEngine.getExternalPluginProcessor();
    source.label = padPrintLabel (*sample, *pad);
    return source;
}

TimelineAudioClipRenderResult renderPadSource (const PadRenderSource& source)
{
    TimelineAudioClipRenderResult result;

    // A capture that failed is passed on with its own text, before its unfilled context can reach
    // the engine.
    if (source.error.isNotEmpty())
    {
        result.error = source.error;
        return result;
    }

    audio::PadRenderResult rendered;

    {
        // The print's plug-ins must not be the live ones, on whichever thread it runs.
        const audio::ScopedPrivatePluginInstances privateInstances;
        rendered = audio::PadAuditionEngine::renderPadOffline (source.externalPluginProcessor, source.context);
    }

    if (! rendered.succeeded)
    {
        // The engine's own message wins; the general text stands in only when that message is
        // empty.
        result.error =
            rendered.errorMessage.empty() ? juce::String (padRenderFailedText) : fromUtf8 (rendered.errorMessage);
        return result;
    }

    result.success = true;
    result.file = rendered.file;
    result.label = source.label;
    return result;
}

TimelineBounceRenderSource captureTimelineBounce (const ProjectSession& session,
                                                  const audio::PadAuditionEngine& liveEngine,
                                                  const TimelineBounceRenderRequest& request)
{
    TimelineBounceRenderSource source;
    source.request = request;

    // An empty or reversed range skips the capture work. The request is already stored, so the
    // render meets the same range and reports it.
    if (request.startTick >= request.endTick)
        return source;

    source.sampleRate = liveEngine.getSampleRate() > 0.0 ? liveEngine.getSampleRate() : bounceFallbackRate;
    source.liveEffects = liveEngine.getLiveEffectRackState();
    session.captureTimelineExportSources (source.sources, liveEngine);
    return source;
}

TimelineAudioClipRenderResult renderTimelineBounceSource (const TimelineBounceRenderSource& source,
                                                          const std::function<bool()>& stopped)
{
    TimelineAudioClipRenderResult result;
    const auto& request = source.request;
    const auto& captured = source.sources;

    if (request.startTick >= request.endTick)
    {
        result.error = bounceNoRangeText;
        return result;
    }

    // Tested before the project pointer is dereferenced below.
    if (captured.sequencerState.empty() || captured.project == nullptr)
    {
        result.error = bounceEngineText;
        return result;
    }

    const auto rate = source.sampleRate > 0.0 ? source.sampleRate : bounceFallbackRate;
    const OfflineTimelineSources sources{*captured.project, captured.sendReturnMixes, captured.sessionDirectory,
                                         captured.packageLocation};
    // Lives outside the sink because a short pump does not tell its cause: a cancellation and a
    // failed write both end it early, and only this flag separates them.
    auto wasStopped = false;

    {
        // Declared before the engine, so it is destroyed after it: the engine's whole life,
        // teardown included, falls inside the private scope.
        const audio::ScopedPrivatePluginInstances privateInstances;
        // The output stage is left out: the bounce's clip plays through the master, and so
        // through that stage, again, and must sound there as its sources did. The mix is
        // published before the device starts and stays: only its inserts' units are prepared.
        // Pumped block after block below, the engine renders nothing ahead.
        auto engine = std::make_unique<audio::PadAuditionEngine> (
            audio::PadAuditionEngineOptions{bounceEngineMode, bounceEngineVoices, false,
                                            enabledBounceLiveEffectSlots (source.liveEffects), true, false});
        engine->setExternalPluginProcessor (captured.externalPluginProcessor);

        // Comes before the arrangement is reduced, because the reduction edits what this call
        // restored into the private engine. The live song is not touched.
        if (! engine->restoreSequencerState (captured.sequencerState))
        {
            result.error = bounceEngineText;
            return result;
        }

        // Set after the restore so that the restored state cannot override it. A song loop could
        // send the playhead back inside the range.
        engine->setSongLoopEnabled (false);
        const auto audibleTracks = reduceArrangementToSelection (engine->getArrangement(), request);
        loadPadsForRender (*engine, sources);
        // Without forced audibility the null pointer keeps the project's own mutes and solos in
        // the mix.
        const auto mix = buildRenderMix (sources, request.forceSelectionAudible ? &audibleTracks : nullptr);
        engine->publishMixState (*mix, true);
        publishRenderAudioClips (*engine, sources);

        const auto folder = captured.sessionDirectory.getChildFile ("bounces");
        folder.createDirectory();
        // When no fresh file could be made, an empty `juce::File` arrives here, and the `isOpen`
        // test below ends the bounce.
        RenderWavStream file (createFreshRenderFile (folder, "timeline-bounce", ".wav"), rate);

        if (! file.isOpen())
        {
            result.error = file.finish() == RenderWavOutcome::noStream ? bounceFileText : bounceWriteText;
            return result;
        }

        // Given the same rate as the WAV stream; a different one would change the pitch and length
        // of the bounce on playback.
        OfflineBounceAudioIODevice device (rate);
        engine->audioDeviceAboutToStart (&device);
        applyBounceLiveEffectRack (*engine, source.liveEffects);
        engine->selectTimelinePlaybackTarget();
        engine->playFromTick (request.startTick);

        // The tempo is the private engine's, read after the restore. The count is capped at 600
        // seconds, 28,800,000 frames at 48000 Hz, so the cast to int below holds. A range of 24000
        // frames is pumped as 46 blocks of 512 and a last one of 448.
        const auto frames = rangeFrameCount (rate, engine->getTempoBpm(), request.startTick, request.endTick);
        OfflineBlockPump (*engine).renderEach (
            static_cast<int> (frames), nullptr,
            [&file, &stopped, &wasStopped] (const float* const* channels, int blockFrames, float)
            {
                // A false return ends the pump. When `stopped` answers true the block at hand is
                // not appended, since the file is given up anyway.
                wasStopped = stopped != nullptr && stopped();
                return ! wasStopped && file.append (channels, blockFrames);
            });

        engine->stop();

        // An unfinished stream deletes its file.
        if (wasStopped)
        {
            // Needed on this way out as well as on the normal one: `device` is declared after the
            // engine, so it is destroyed first, and the engine has to be told before that.
            engine->audioDeviceStopped();
            result.error = bounceStoppedText;
            return result;
        }

        const auto stats = engine->getPerformanceStats();
        juce::Logger::writeToLog ("QO Studio bounce: frames=" + juce::String (frames) +
                                  " peak=" + juce::String (file.getPeak(), 4) + describeRenderCounters (stats));
        engine->audioDeviceStopped();

        // A failed append ends the pump without a flag of its own, so a bounce cut short that way
        // arrives here too. The outcome of `finish` alone decides between an error and a result
        // with a file.
        if (file.finish() != RenderWavOutcome::written)
        {
            result.error = bounceWriteText;
            return result;
        }

        result.file = file.getFile();
    }

    result.success = true;
    result.label = "BOUNCE";
    return result;
}

} // namespace qo::runtime
