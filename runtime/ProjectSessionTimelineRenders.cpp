#include "runtime/ProjectSession.h"

#include "audio/effects/PrivatePluginInstances.h"
#include "runtime/render/CapturedSourceRenders.h"
#include "runtime/render/OfflineBlockPump.h"
#include "runtime/render/OfflineRenderDevices.h"
#include "runtime/render/OfflineTimelineRender.h"
#include "runtime/render/RenderWavStream.h"

#include <algorithm>
#include <memory>

/*
    The song timeline rendered offline into a temporary stereo 32-bit float
    WAV file, through a private engine restored from the live engine's
    sequencer state: the bounce of a selection and one file of a song export,
    each on any thread from what was captured on the message thread (the
    bounce's render: CapturedSourceRenders.cpp). Both edit
    only their engine's copy of the song; the live engine, the project and the
    song stay as they are. Each writes one log line.

    The private engine and everything it prepared are gone before a render
    returns. Its plug-ins are instances of its own (`ScopedPrivatePluginInstances`),
    so a render on the message thread never re-prepares or releases what the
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
        // A render of the song plays no live effect: its engine prepares none of the rack's slots,
        // of the inserts only the units of the mix it publishes before its device starts, and,
        // pumped block after block here, it renders nothing ahead.
        auto engine = std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{
            timelineEngineMode, timelineEngineVoices, output == RenderedOutput::asTheMasterPlaysIt, 0, true, false});
        engine->setExternalPluginProcessor (plugins);
        return engine;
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

    /** Appends every block the pump renders to the file; stops the render once a write failed. */
    auto appendTo (RenderWavStream& file)
    {
        return [&file] (const float* const* channels, int frames, float) { return file.append (channels, frames); };
    }

    /** The export's tail: blocks past the range until a second of them stayed quiet, at most up to
        `mostFrames`. Quiet blocks wait in `held` (a second and a block long) until a loud block
        follows, which writes them; at the end only the first 150 ms of the trailing quiet are
        written. The end position: after those 150 ms. */
    std::int64_t renderExportTail (OfflineBlockPump& pump, RenderWavStream& file, juce::AudioBuffer<float>& held,
                                   std::int64_t position, std::int64_t mostFrames, double rate,
                                   const std::atomic<bool>* stop)
    {
        const auto quietEnough = static_cast<std::int64_t> (rate);
        const auto tailKept = static_cast<std::int64_t> (rate * keptTailSeconds);
        std::int64_t quiet = 0;

        while (position < mostFrames && quiet < quietEnough && file.isWriting())
        {
            if (stop != nullptr && stop->load (std::memory_order_relaxed))
                return position;

            const auto frames =
                static_cast<int> (std::min<std::int64_t> (OfflineBlockPump::blockSize, mostFrames - position));
            const auto peak = pump.renderBlock (frames);
            position += frames;

            if (peak <= quietBlockPeak)
            {
                pump.copyBlockInto (held, static_cast<int> (quiet), frames);
                quiet += frames;
                continue;
            }

            if (quiet > 0)
                file.append (held.getArrayOfReadPointers(), static_cast<int> (quiet));

            file.append (pump.getBlock().getArrayOfReadPointers(), frames);
            quiet = 0;
        }

        const auto kept = std::min (quiet, tailKept);

        if (kept > 0)
            file.append (held.getArrayOfReadPointers(), static_cast<int> (kept));

        return position - (quiet - kept);
    }
} // namespace

TimelineAudioClipRenderResult
ProjectSession::renderTimelineBounceToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                                     const TimelineBounceRenderRequest& request) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return renderTimelineBounceSource (captureTimelineBounce (*this, liveEngine, request));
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

        const auto folder = request.sessionDirectory.getChildFile ("renders");
        folder.createDirectory();
        RenderWavStream file (createFreshRenderFile (folder, "timeline-render", ".wav"), rate);

        if (! file.isOpen())
        {
            result.error = file.finish() == RenderWavOutcome::noStream ? exportFileMessage : exportWriteMessage;
            return result;
        }

        OfflineRenderAudioIODevice device (rate);
        engine->audioDeviceAboutToStart (&device);
        startSongAt (*engine, request.startTick);

        const auto rangeFrames = rangeFrameCount (rate, engine->getTempoBpm(), request.startTick, request.endTick);
        const auto mostFrames =
            request.includeTail
                ? std::min (renderFrameLimit (rate), rangeFrames + static_cast<std::int64_t> (rate * tailSecondsAtMost))
                : rangeFrames;

        // Allocated before the block loop, which allocates nothing.
        juce::AudioBuffer<float> held (OfflineBlockPump::channelCount,
                                       request.includeTail ? static_cast<int> (rate) + OfflineBlockPump::blockSize : 0);
        OfflineBlockPump pump (*engine);
        std::int64_t position = pump.renderEach (static_cast<int> (rangeFrames), stop, appendTo (file));

        if (request.includeTail && position == rangeFrames)
            position = renderExportTail (pump, file, held, position, mostFrames, rate, stop);

        engine->stop();

        if (stop != nullptr && stop->load())
        {
            engine->audioDeviceStopped();
            result.error = exportCancelledMessage;
            return result;
        }

        const auto totalFrames = file.getFramesWritten();
        const auto detectedTailFrames = request.includeTail ? std::max<std::int64_t> (0, position - rangeFrames) : 0;
        const auto stats = engine->getPerformanceStats();
        juce::Logger::writeToLog (
            "QO Studio render export: frames=" + juce::String (totalFrames) + " peak=" + describePeak (file.getPeak()) +
            " detectedTailFrames=" + juce::String (detectedTailFrames) + describeRenderCounters (stats));
        engine->audioDeviceStopped();

        if (file.finish() != RenderWavOutcome::written)
        {
            result.error = exportWriteMessage;
            return result;
        }

        result.file = file.getFile();
    }

    result.success = true;
    return result;
}

} // namespace qo::runtime
