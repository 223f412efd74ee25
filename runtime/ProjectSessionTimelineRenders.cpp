#include "runtime/ProjectSession.h"

#include "audio/effects/PrivatePluginInstances.h"
#include "runtime/render/OfflineBlockPump.h"
#include "runtime/render/OfflineRenderDevices.h"
#include "runtime/render/OfflineTimelineRender.h"

#include <algorithm>
#include <memory>

/*
    The song timeline rendered offline into a temporary stereo 32-bit float
    WAV file, through a private engine restored from the live engine's
    sequencer state: the bounce of a selection (message thread) and one file
    of a song export (any thread, from what its request captured). Both edit
    only their engine's copy of the song; the live engine, the project and the
    song stay as they are. Each writes one log line.

    The private engine and everything it prepared are gone before a render
    returns. Its plug-ins are instances of its own (`ScopedPrivatePluginInstances`),
    so a bounce on the message thread never re-prepares or releases what the
    device thread plays.
*/
namespace qo::runtime
{

namespace
{
    constexpr double timelineRenderFallbackRate = 44100.0;
    constexpr int timelineEngineMode = 1;
    constexpr std::uint64_t timelineEngineVoices = 512;
    constexpr double tailSecondsAtMost = 30.0;
    constexpr double keptTailSeconds = 0.15;
    constexpr float quietBlockPeak = 0.000125f;

    constexpr const char* noRangeMessage = "Selected clips have no renderable range.";
    constexpr const char* bounceEngineMessage = "Could not prepare the bounce engine.";
    constexpr const char* bounceFileMessage = "Could not create the bounce file.";
    constexpr const char* bounceWriteMessage = "Could not write the bounce file.";
    constexpr const char* exportStateMessage = "Could not prepare the render export state.";
    constexpr const char* exportEngineMessage = "Could not prepare the render export engine.";
    constexpr const char* exportNothingMessage = "Selected clips could not be found in the render export engine.";
    constexpr const char* exportFileMessage = "Could not create the render file.";
    constexpr const char* exportWriteMessage = "Could not write the render file.";
    constexpr const char* exportCancelledMessage = "The render was cancelled.";

    /** A bounce leaves the output stage out: its clip plays through the master, and so through
        that stage, again, and must sound there as its sources did. An export keeps it: the file
        is what the master plays. */
    enum class RenderedOutput
    {
        asTheMasterSumsIt,
        asTheMasterPlaysIt
    };

    std::unique_ptr<audio::PadAuditionEngine> makeTimelineEngine (audio::ExternalPluginInsertProcessor* plugins,
                                                                  RenderedOutput output)
    {
        auto engine = std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{
            timelineEngineMode, timelineEngineVoices, output == RenderedOutput::asTheMasterPlaysIt});
        engine->setExternalPluginProcessor (plugins);
        return engine;
    }

    void applyLiveEffectRack (audio::PadAuditionEngine& engine, const audio::live::LiveEffectRackState& rack)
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

    void startSongAt (audio::PadAuditionEngine& engine, std::int64_t startTick)
    {
        engine.selectTimelinePlaybackTarget();
        engine.playFromTick (startTick);
    }

    juce::String describePeak (float peak)
    {
        return juce::String (peak, 4);
    }

    /** The export's tail: blocks past the range until a second of them stayed quiet, at most up to
        `mostFrames`; the buffer grows by half its length as needed. The end position after 150 ms of
        the trailing quiet. Allocates while it grows, which the block loop never does. */
    std::int64_t renderExportTail (OfflineBlockPump& pump, juce::AudioBuffer<float>& rendered, std::int64_t position,
                                   std::int64_t mostFrames, double rate, const std::atomic<bool>* stop)
    {
        const auto quietEnough = static_cast<std::int64_t> (rate);
        const auto tailKept = static_cast<std::int64_t> (rate * keptTailSeconds);
        std::int64_t quiet = 0;

        while (position < mostFrames && quiet < quietEnough)
        {
            if (stop != nullptr && stop->load (std::memory_order_relaxed))
                return position;

            const auto frames =
                static_cast<int> (std::min<std::int64_t> (OfflineBlockPump::blockSize, mostFrames - position));
            const auto peak = pump.renderBlock (frames);
            const auto length = static_cast<std::int64_t> (rendered.getNumSamples());

            if (position + frames > length)
            {
                const auto grown = std::min (
                    mostFrames, std::max (position + frames,
                                          length + std::max<std::int64_t> (OfflineBlockPump::blockSize, length / 2)));
                rendered.setSize (2, static_cast<int> (grown), true, true, false);
            }

            pump.copyBlockInto (rendered, static_cast<int> (position), frames);
            position += frames;
            quiet = peak <= quietBlockPeak ? quiet + frames : 0;
        }

        return quiet > tailKept ? position - (quiet - tailKept) : position;
    }
} // namespace

TimelineAudioClipRenderResult
ProjectSession::renderTimelineBounceToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                                     const TimelineBounceRenderRequest& request) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    TimelineAudioClipRenderResult result;

    if (request.startTick >= request.endTick)
    {
        result.error = noRangeMessage;
        return result;
    }

    const auto rate = liveEngine.getSampleRate() > 0.0 ? liveEngine.getSampleRate() : timelineRenderFallbackRate;
    const auto liveRack = liveEngine.getLiveEffectRackState();
    const OfflineTimelineSources sources{project, sendReturnMixes, sessionDirectory, projectLocation};
    juce::AudioBuffer<float> rendered;
    std::int64_t frames = 0;

    {
        const audio::ScopedPrivatePluginInstances privateInstances;
        auto engine = makeTimelineEngine (liveEngine.getExternalPluginProcessor(), RenderedOutput::asTheMasterSumsIt);

        if (! engine->restoreSequencerState (liveEngine.serializeSequencerState()))
        {
            result.error = bounceEngineMessage;
            return result;
        }

        engine->setSongLoopEnabled (false);
        const auto audibleTracks = reduceArrangementToSelection (engine->getArrangement(), request);
        loadPadsForRender (*engine, sources);
        const auto mix = buildRenderMix (sources, request.forceSelectionAudible ? &audibleTracks : nullptr);
        engine->publishMixState (*mix, true);
        publishRenderAudioClips (*engine, sources);

        OfflineBounceAudioIODevice device (rate);
        engine->audioDeviceAboutToStart (&device);
        applyLiveEffectRack (*engine, liveRack);
        startSongAt (*engine, request.startTick);

        frames = rangeFrameCount (rate, engine->getTempoBpm(), request.startTick, request.endTick);
        rendered.setSize (2, static_cast<int> (frames));
        rendered.clear();
        OfflineBlockPump (*engine).renderInto (rendered, 0, static_cast<int> (frames));

        engine->stop();
        const auto stats = engine->getPerformanceStats();
        juce::Logger::writeToLog ("QO Studio bounce: frames=" + juce::String (frames) +
                                  " peak=" + describePeak (peakOf (rendered, static_cast<int> (frames))) +
                                  describeRenderCounters (stats));
        engine->audioDeviceStopped();
    }

    const auto folder = sessionDirectory.getChildFile ("bounces");
    folder.createDirectory();
    const auto file = createFreshRenderFile (folder, "timeline-bounce", ".wav");

    switch (writeRenderWav (file, rendered, static_cast<int> (frames), rate))
    {
    case RenderWavOutcome::noStream:
        result.error = bounceFileMessage;
        return result;
    case RenderWavOutcome::writeFailed:
        result.error = bounceWriteMessage;
        return result;
    case RenderWavOutcome::written:
        break;
    }

    result.success = true;
    result.file = file;
    result.label = "BOUNCE";
    return result;
}

void ProjectSession::captureTimelineExportSources (TimelineExportRenderRequest& request,
                                                   const audio::PadAuditionEngine& liveEngine) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    request.sequencerState = liveEngine.serializeSequencerState();
    request.externalPluginProcessor = liveEngine.getExternalPluginProcessor();
    request.project = std::make_shared<const domain::Project> (project);
    request.sendReturnMixes = sendReturnMixes;
    request.sessionDirectory = sessionDirectory;
    request.packageLocation = projectLocation;
}

TimelineExportRenderResult
ProjectSession::renderTimelineExportToTemporaryFile (const TimelineExportRenderRequest& request) const
{
    // Reads its request only, never the session: it may run on a render thread while the
    // message thread edits the project.
    TimelineExportRenderResult result;

    if (request.startTick >= request.endTick)
    {
        result.error = noRangeMessage;
        return result;
    }

    const auto rate = request.sampleRate > 0.0 ? request.sampleRate : timelineRenderFallbackRate;

    if (request.sequencerState.empty() || request.project == nullptr || request.sessionDirectory == juce::File())
    {
        result.error = exportStateMessage;
        return result;
    }

    const OfflineTimelineSources sources{*request.project, request.sendReturnMixes, request.sessionDirectory,
                                         request.packageLocation};
    const auto* stop = request.stopRequested;
    juce::AudioBuffer<float> rendered;
    int totalFrames = 0;

    {
        const audio::ScopedPrivatePluginInstances privateInstances;
        auto engine = makeTimelineEngine (request.externalPluginProcessor, RenderedOutput::asTheMasterPlaysIt);

        if (! engine->restoreSequencerState (request.sequencerState))
        {
            result.error = exportEngineMessage;
            return result;
        }

        engine->setSongLoopEnabled (false);

        TimelineBounceRenderRequest selection;
        selection.startTick = request.startTick;
        selection.endTick = request.endTick;
        selection.sequenceBlockIds = request.sequenceBlockIds;
        selection.padClipIds = request.padClipIds;
        selection.audioClipIds = request.audioClipIds;
        selection.midiClipIds = request.midiClipIds;

        if (selection.sequenceBlockIds.empty() && selection.padClipIds.empty() && selection.audioClipIds.empty() &&
            selection.midiClipIds.empty())
            selectItemsOverlappingRange (selection, engine->getArrangement());

        reduceArrangementToSelection (engine->getArrangement(), selection);

        if (! hasRenderableClips (engine->getArrangement()))
        {
            result.error = exportNothingMessage;
            return result;
        }

        loadPadsForRender (*engine, sources);
        const auto mix = buildRenderMix (sources, nullptr);
        engine->publishMixState (*mix, true);
        publishRenderAudioClips (*engine, sources);

        OfflineRenderAudioIODevice device (rate);
        engine->audioDeviceAboutToStart (&device);
        startSongAt (*engine, request.startTick);

        const auto rangeFrames = rangeFrameCount (rate, engine->getTempoBpm(), request.startTick, request.endTick);
        const auto mostFrames =
            request.includeTail
                ? std::min (renderFrameLimit (rate), rangeFrames + static_cast<std::int64_t> (rate * tailSecondsAtMost))
                : rangeFrames;

        rendered.setSize (2, static_cast<int> (rangeFrames));
        rendered.clear();
        OfflineBlockPump pump (*engine);
        std::int64_t position = pump.renderInto (rendered, 0, static_cast<int> (rangeFrames), stop);

        if (request.includeTail && position == rangeFrames)
            position = renderExportTail (pump, rendered, position, mostFrames, rate, stop);

        engine->stop();

        if (stop != nullptr && stop->load())
        {
            engine->audioDeviceStopped();
            result.error = exportCancelledMessage;
            return result;
        }

        totalFrames = position < 1 ? 1 : static_cast<int> (std::min<std::int64_t> (position, rendered.getNumSamples()));
        const auto detectedTailFrames = request.includeTail ? std::max<std::int64_t> (0, position - rangeFrames) : 0;
        const auto stats = engine->getPerformanceStats();
        juce::Logger::writeToLog ("QO Studio render export: frames=" + juce::String (totalFrames) +
                                  " peak=" + describePeak (peakOf (rendered, totalFrames)) + " detectedTailFrames=" +
                                  juce::String (detectedTailFrames) + describeRenderCounters (stats));
        engine->audioDeviceStopped();
    }

    const auto folder = request.sessionDirectory.getChildFile ("renders");
    folder.createDirectory();
    const auto file = createFreshRenderFile (folder, "timeline-render", ".wav");

    switch (writeRenderWav (file, rendered, totalFrames, rate))
    {
    case RenderWavOutcome::noStream:
        result.error = exportFileMessage;
        return result;
    case RenderWavOutcome::writeFailed:
        result.error = exportWriteMessage;
        return result;
    case RenderWavOutcome::written:
        break;
    }

    result.success = true;
    result.file = file;
    return result;
}

} // namespace qo::runtime
