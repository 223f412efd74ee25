#include "audio/engine/PadAuditionEngine.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/mixer/EngineMixer.h"
#include "audio/mixer/PeakMagnitude.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    /** The moment of the device block's first frame as its device tells it (JACK: by its clock
        of the frames, on the high-resolution millisecond counter the engine's clock reads), or
        nothing when it does not or the moment is not one of the engine's clock (a clock of a
        test's): at most a second before the callback began. */
    std::optional<double> deviceBlockStartSeconds (const juce::AudioIODeviceCallbackContext& context,
                                                   double callbackStartSeconds) noexcept
    {
        if (context.hostTimeNs == nullptr)
            return std::nullopt;

        const auto start = static_cast<double> (*context.hostTimeNs) * 1.0e-9;

        if (! (start <= callbackStartSeconds + 0.001 && callbackStartSeconds - start < 1.0))
            return std::nullopt;

        return std::min (start, callbackStartSeconds);
    }

    /** The block as the master summed it, for an engine that leaves the output stage out: a
        sample that is not finite still leaves as 0, so no file or later mix receives one. Its
        peaks as the output stage reports them. */
    OutputStagePeaks keepUnfinishedOutput (float* const* channels, int channelCount, int numSamples) noexcept
    {
        OutputStagePeaks peaks;

        for (int channel = 0; channel < channelCount; ++channel)
        {
            auto* samples = channels[channel];

            if (samples == nullptr)
                continue;

            // Bad samples are rare: a pass that only looks for them, another that mends them when
            // there are any, then the peak of what leaves.
            auto anyNotFinite = 0;

            for (int i = 0; i < numSamples; ++i)
                anyNotFinite |= static_cast<int> (! std::isfinite (samples[i]));

            if (anyNotFinite != 0)
                for (int i = 0; i < numSamples; ++i)
                    if (! std::isfinite (samples[i]))
                        samples[i] = 0.0f;

            const auto peak = largestMagnitude (samples, numSamples, 0.0f);

            if (channel == 0)
                peaks.left = peaks.right = peak;
            else if (channel == 1)
                peaks.right = peak;
        }

        return peaks;
    }

    int resolveVoicePoolSize (const PadAuditionEngineOptions& options) noexcept
    {
        if (options.maxVoices == 0)
            return options.mode == PadAuditionEngine::deviceEngineMode ? 256 : 64;

        return static_cast<int> (std::min (options.maxVoices, PadAuditionEngine::maxVoicePoolSize));
    }

    /** Counts a render in flight for its whole scope, whatever path ends it.
        Sequentially consistent: `restartRenderAhead` sets `suspended` and then
        reads the count, the device callback counts and then reads `suspended`,
        so one of the two always sees the other.
    */
    class ScopedRenderInFlight
    {
    public:
        explicit ScopedRenderInFlight (std::atomic<int>& counter) noexcept
            : count (counter)
        {
            count.fetch_add (1, std::memory_order_seq_cst);
        }

        ~ScopedRenderInFlight() { count.fetch_sub (1, std::memory_order_seq_cst); }

        ScopedRenderInFlight (const ScopedRenderInFlight&) = delete;
        ScopedRenderInFlight& operator= (const ScopedRenderInFlight&) = delete;

    private:
        std::atomic<int>& count;
    };

    /** Counts `renderBlock` entries that found another one still running. */
    class ScopedRenderEntry
    {
    public:
        ScopedRenderEntry (std::atomic<int>& renderDepth, std::atomic<std::uint64_t>& overlaps) noexcept
            : depth (renderDepth)
        {
            if (depth.fetch_add (1, std::memory_order_acq_rel) != 0)
                overlaps.fetch_add (1, std::memory_order_relaxed);
        }

        ~ScopedRenderEntry() { depth.fetch_sub (1, std::memory_order_acq_rel); }

        ScopedRenderEntry (const ScopedRenderEntry&) = delete;
        ScopedRenderEntry& operator= (const ScopedRenderEntry&) = delete;

    private:
        std::atomic<int>& depth;
    };
} // namespace

//==============================================================================
PadAuditionEngine::PadAuditionEngine (PadAuditionEngineOptions engineOptions, const EngineTransport::Clock& clock)
    : options (engineOptions)
    , voicePoolSize (resolveVoicePoolSize (engineOptions))
    , transport (clock)
    , mixer (std::make_unique<EngineMixer> (engineOptions.insertUnitsOfPublishedMixOnly
                                                ? EngineMixer::InsertUnits::ofPublishedState
                                                : EngineMixer::InsertUnits::all))
    , instrumentNotes (std::make_unique<InstrumentNoteBook>())
    , commandQueue (std::make_unique<CommandQueue>())
    , postedPadSettings (std::make_unique<std::array<PadPlaybackSettings, commandQueueCapacity>>())
    , padSampleCache (std::make_unique<PadSampleCache>())
    , padSettingsExchange (std::make_unique<PadPlaybackSettingsExchange>())
    , voices (std::make_unique<PadVoice[]> (static_cast<std::size_t> (voicePoolSize)))
    , padStatuses (std::make_unique<PadPlaybackStatusBoard>())
{
    scratchSchedule = std::make_unique<PlaybackSchedule>();
    inputCapture = std::make_unique<InputCapture>();
    liveEffectRack = std::make_unique<live::LiveEffectRack>();
    timelineAudioPublisher = std::make_unique<TimelineAudioPublisher>();
    timelineAudioRenderer = std::make_unique<TimelineAudioRenderer>();
    scheduleBuffer = std::make_unique<ScheduleTripleBuffer>();
    activeVoices.reserve (static_cast<std::size_t> (voicePoolSize));
    allocateRenderAheadRewindPoints();

    patternEngine.setListener (this);

    // A project always has a sequence to play. Nothing sounds yet, so the
    // target is set without the stop command a later change posts.
    activePlaybackSequenceNumber = ensureDefaultSequence();
    playbackTargetKind = EnginePlaybackTarget::sequence;
    rebuildSchedule();

    // The mixer's staging state is still the default one.
    mixer->publishMixState (mixer->getStagingMixState(), true);

    // A device that stops (a JACK server gone) releases the mixer on the message thread; the
    // delay lines' memory is freed on a thread of its own so the window is not held meanwhile.
    mixer->setStorageRelease ([this] (std::vector<juce::AudioBuffer<float>>&& storage)
                              { stoppedDeviceRelease.free (std::move (storage)); });

    // The audio side always finds a settings table: every pad silent until stored.
    padSettingsExchange->publish();
}

PadAuditionEngine::~PadAuditionEngine()
{
    stopRenderAheadWorker();
    patternEngine.setListener (nullptr);
}

void PadAuditionEngine::setExternalPluginProcessor (ExternalPluginInsertProcessor* processor) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    pluginProcessor = processor;
    mixer->setExternalPluginProcessor (processor);
    instrumentNotes->setExternalPluginProcessor (processor);
}

void PadAuditionEngine::setMidiInstrumentEventCallback (MidiInstrumentEventCallback callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    instrumentNotes->setMidiInstrumentEventCallback (std::move (callback));
}

void PadAuditionEngine::patternEngineChanged()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    rebuildSchedule();
}

//==============================================================================
void PadAuditionEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    deviceLifecycleSerial.fetch_add (1, std::memory_order_acq_rel);
    stopRenderAheadWorker();

    // Not called back yet: the device thread's measures start over with this device's clock.
    previousDeviceBlockStartSeconds.reset();
    previousDeviceBlockHeardUntil.reset();
    deviceFrameTimes.forget();

    const auto deviceRate = device->getCurrentSampleRate();

    if (deviceRate > 0.0 && std::isfinite (deviceRate))
        sampleRate = deviceRate;

    transport.setSampleRate (sampleRate);

    silenceClickVoices();
    resetTimelineAudioClipStates();
    resetInstrumentTrackStates();
    resetDcBlockers (dcBlockers);

    const auto activeOutputs = device->getActiveOutputChannels().countNumberOfSetBits();
    const auto channels = std::clamp (activeOutputs, 2, maxOutputChannels);
    const auto blockSize = std::max (device->getCurrentBufferSizeSamples(), 1);
    prepareForDevice (channels, blockSize);

    if (rendersAhead())
        startRenderAheadWorker();
}

void PadAuditionEngine::prepareForDevice (int channels, int blockSize)
{
    resetPerformanceStats();

    deviceBlockSize.store (std::max (blockSize, 0), std::memory_order_relaxed);
    actualCallbackBlockSize.store (std::max (blockSize, 0), std::memory_order_relaxed);

    const auto renderSize = prepareRenderAhead (channels, blockSize);
    preparedChannels = std::max (channels, 0);
    preparedBlockSize = std::max (renderSize, 0);

    mixer->prepare (sampleRate, preparedBlockSize, preparedChannels);
    prepareLiveEffectRack();
}

void PadAuditionEngine::audioDeviceStopped()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // An offline render's own engine is stopped by the thread that built and drove it: that
    // thread renders nothing any more, and the engine goes right after.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread() || ownerThread.isCurrent())
    {
        deviceLifecycleSerial.fetch_add (1, std::memory_order_acq_rel);
        releaseForStoppedDevice();
        return;
    }

    // Off the message thread the release would race the message thread's use of the
    // rendering side's preparation; the device no longer calls back, so it can wait.
    const auto serial = deviceLifecycleSerial.load (std::memory_order_acquire);
    juce::MessageManager::callAsync (
        [this, alive = std::weak_ptr<bool> (lifetimeToken), serial]
        {
            if (! alive.expired() && deviceLifecycleSerial.load (std::memory_order_acquire) == serial)
                audioDeviceStopped();
        });
}

void PadAuditionEngine::releaseForStoppedDevice()
{
    stopRenderAheadWorker();
    releaseRenderAhead();
    deviceBlockSize.store (0, std::memory_order_relaxed);
    resetCallbackTimingForStop();

    resetScheduleExchange();
    silenceClickVoices();
    clearRecordedEventSuppression();

    // Commands posted before the stop were meant for the device that stopped.
    commandQueue->discardAll();
    releaseAllFallback.store (false, std::memory_order_relaxed);

    resetVoicesAndStatuses();
    resetTimelineAudioClipStates();
    resetInstrumentTrackStates();

    mixer->publishSilentMeters();
    resetDcBlockers (dcBlockers);
    resetLiveEffectRackControls();

    preparedChannels = 0;
    preparedBlockSize = 0;
    blockMixState = nullptr;
    mixer->release();
}

void PadAuditionEngine::audioDeviceError (const juce::String&) {}

//==============================================================================
void PadAuditionEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                          float* const* outputChannelData, int numOutputChannels,
                                                          int numSamples,
                                                          const juce::AudioIODeviceCallbackContext& context)
{
    // Everything below runs under the rendering side's rules; the mark lets the
    // debug checks (and the tests' allocation guard) see it.
    const domain::ScopedRenderingThread rendering;
    const auto startSeconds = transport.nowSeconds();
    const auto blockStartSeconds = deviceBlockStartSeconds (context, startSeconds);
    const auto samples = std::max (numSamples, 0);
    measureDeviceBlockHeard (blockStartSeconds, startSeconds, samples, ScopedDeviceBlockFrame::current());

    callbackBlocks.fetch_add (1, std::memory_order_relaxed);
    deviceBlockSize.store (samples, std::memory_order_relaxed);

    const auto outputs = outputChannelData != nullptr ? std::max (numOutputChannels, 0) : 0;

    for (int channel = 0; channel < outputs; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], samples);

    // Wrapping more channels than the buffer's preallocated pointer space would
    // allocate on this thread, so channels from maxOutputChannels on stay silent.
    static float* const noChannels[1] = {nullptr};
    const auto wrapped = std::min (outputs, maxOutputChannels);
    juce::AudioBuffer<float> output (wrapped > 0 ? outputChannelData : noChannels, wrapped, samples);

    const auto inputs = inputChannelData != nullptr ? std::max (numInputChannels, 0) : 0;

    {
        // Counted before `suspended` is read, so that `restartRenderAhead` never
        // resizes buffers under a block that slipped past the flag.
        const ScopedRenderInFlight inFlight (rendersInFlight);

        if (suspended.load (std::memory_order_seq_cst))
        {
            callbackMisses.fetch_add (1, std::memory_order_relaxed);
            mixer->publishSilentMeters();
        }
        else if (! pullRenderAhead (inputs, output, samples, startSeconds))
        {
            renderBlock (inputChannelData, inputs, output, samples, true, blockStartSeconds, BlockHeard::asDeviceBlock);
            resumeRenderAheadAfterDirectBlock (inputs, output, samples);
        }
    }

    // Whatever lets the worker render again was decided here or reaches this
    // thread within a block: one wake per block replaces any polling. Without a
    // render-ahead block size (an offline render's engine, a device not yet given
    // one) the worker has nothing to render: waking it would only make it take
    // turns with this thread, and a size set later is seen by the next block.
    if (rendersAhead() && renderAheadBlockSize.load (std::memory_order_relaxed) > 0)
        renderAheadWake.notify();

    deviceHeardUntilSeconds.store (blockStartSeconds.value_or (startSeconds) +
                                       (sampleRate > 0.0 ? static_cast<double> (samples) / sampleRate : 0.0),
                                   std::memory_order_release);
    recordCallbackTiming (startSeconds, samples);
}

void PadAuditionEngine::measureDeviceBlockHeard (std::optional<double> blockStartSeconds, double callbackStartSeconds,
                                                 int numSamples, std::optional<std::uint32_t> firstDeviceFrame) noexcept
{
    // A device that tells its blocks' times (JACK's frame clock) paces them as it plays them:
    // the time between two blocks is how long the first one took to be heard. A pace far from
    // the rate (a gap of lost periods, a device that restarted) is not taken.
    const auto nominal = sampleRate > 0.0 ? 1.0 / sampleRate : 0.0;
    deviceSecondsPerFrame = nominal;

    if (blockStartSeconds.has_value() && previousDeviceBlockStartSeconds.has_value() && previousDeviceBlockFrames > 0)
    {
        const auto measured =
            (*blockStartSeconds - *previousDeviceBlockStartSeconds) / static_cast<double> (previousDeviceBlockFrames);

        if (measured >= 0.5 * nominal && measured <= 4.0 * nominal)
            deviceSecondsPerFrame = measured;
    }

    deviceBlockHeardSeconds = blockStartSeconds.value_or (callbackStartSeconds);
    previousDeviceBlockStartSeconds = blockStartSeconds;
    previousDeviceBlockFrames = numSamples;

    if (numSamples <= 0)
        return;

    // A block stamped before the last one was over (a server catching up runs cycles back to
    // back; a stale stamp replaced by the callback's time, then a good one again) is heard from
    // where the last one ended until where its own stamp says it ends, at least a short while:
    // two frames never share a moment, so that a moment of the history, and the moment of a
    // frame given by the pairs below, is one frame's.
    const auto frames = static_cast<double> (numSamples);

    if (previousDeviceBlockHeardUntil.has_value() && deviceBlockHeardSeconds < *previousDeviceBlockHeardUntil)
    {
        constexpr double shortestShareOfPace = 1.0 / 16.0;
        const auto until =
            std::max (deviceBlockHeardSeconds + frames * deviceSecondsPerFrame,
                      *previousDeviceBlockHeardUntil + frames * deviceSecondsPerFrame * shortestShareOfPace);
        deviceBlockHeardSeconds = *previousDeviceBlockHeardUntil;
        deviceSecondsPerFrame = (until - deviceBlockHeardSeconds) / frames;
    }

    previousDeviceBlockHeardUntil = deviceBlockHeardSeconds + frames * deviceSecondsPerFrame;

    if (firstDeviceFrame.has_value())
        deviceFrameTimes.note (*firstDeviceFrame, numSamples, deviceBlockHeardSeconds, deviceSecondsPerFrame);
    else
        deviceFrameTimes.forget();
}

void PadAuditionEngine::renderBlock (const float* const* inputChannelData, int numInputChannels,
                                     juce::AudioBuffer<float>& output, int numSamples, bool processAllCommands,
                                     std::optional<double> blockStartSeconds, BlockHeard heard) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    const ScopedRenderInFlight inFlight (rendersInFlight);
    const ScopedRenderEntry entry (renderBlockDepth, overlappingRenders);

    numSamples = std::max (numSamples, 0);

    if (inputChannelData == nullptr)
        numInputChannels = 0;

    const auto stamp = transport.stampBlock (numSamples, sampleRate, blockStartSeconds);
    blockEndTimeSeconds = stamp.blockEndTimeSeconds;
    lookAheadWindowSeconds = stamp.lookAheadWindowSeconds;

    const auto timing = advanceTransportForBlock (numSamples);
    const auto span = transport.publishSnapshotHeardLater (timing, blockEndTimeSeconds, lookAheadWindowSeconds);

    switch (heard)
    {
    case BlockHeard::asStamped:
    {
        const auto nominal = sampleRate > 0.0 ? 1.0 / sampleRate : 0.0;
        const auto secondsPerFrame = deviceSecondsPerFrame > 0.0 ? deviceSecondsPerFrame : nominal;
        transport.noteHeard (span, 0.0, static_cast<double> (numSamples), blockEndTimeSeconds - numSamples * nominal,
                             secondsPerFrame);
        break;
    }
    case BlockHeard::asDeviceBlock:
        transport.noteHeard (span, 0.0, static_cast<double> (numSamples), deviceBlockHeardSeconds,
                             deviceSecondsPerFrame);
        break;
    case BlockHeard::whenPlayed:
        renderAheadRenderedSpan = span;
        break;
    case BlockHeard::already:
        break;
    }

    if (processAllCommands)
        captureInputBlock (inputChannelData, numInputChannels, numSamples, timing);

    extractBlockEvents (timing);
    scheduleMetronomeClicks (timing);

    output.clear();

    if (output.getNumChannels() > preparedChannels || numSamples > preparedBlockSize ||
        numSamples > output.getNumSamples())
    {
        callbackMisses.fetch_add (1, std::memory_order_relaxed);
        mixer->publishSilentMeters();
        return;
    }

    adoptPadPlaybackSettings();
    blockMixState = acquireMixState();
    adoptTimelineAudio();

    // New plug-in latencies change what was rendered ahead.
    if (mixer->takeLatencyFlushRequest())
        requestRenderAheadFlush();

    drainCommands (processAllCommands);

    if (releaseAllFallback.exchange (false, std::memory_order_acq_rel))
        releaseAllVoicesFallback();

    if (timing.locateGeneration != lastLocateGeneration)
    {
        releaseScheduledNotes();
        resetTimelineAudioClipStates();
        mixer->clearDelayLines();

        if (blockMixState != nullptr)
            mixer->snapChannelGains();

        lastLocateGeneration = timing.locateGeneration;
    }

    if (isIdle (timing, numInputChannels))
    {
        if (blockMixState != nullptr)
            mixer->snapChannelGains();

        resetTimelineAudioClipStates();
        resetDcBlockers (dcBlockers);
        mixer->publishSilentMeters();
    }
    else
    {
        finishBlock (output, numSamples, timing, inputChannelData, numInputChannels);
    }

    publishPadPlaybackStatuses();
    releaseAdoptedInputs();
    updateLiveHold();
}

void PadAuditionEngine::finishBlock (juce::AudioBuffer<float>& output, int numSamples, const BlockTiming& timing,
                                     const float* const* inputChannelData, int numInputChannels) noexcept
{
    mixer->beginBlock();

    const auto reached = renderEventSegments (inputChannelData, numInputChannels, numSamples);
    renderSegment (inputChannelData, numInputChannels, reached, numSamples);

    renderTimelineAudio (timing, numSamples);
    renderInstrumentTracks (numSamples);
    writeTrackInputs (inputChannelData, numInputChannels, numSamples);

    auto& peaks = mixer->getBlockPeaks();
    processAudioTrackChannels (numSamples, peaks);
    processBusesAndMaster (output, numSamples, peaks);

    if (numSamples > 0 && output.getNumChannels() > 0 && sampleRate > 0.0 && ! isLiveEffectRackIdle())
        processLiveEffectRack (output, timing, numSamples);

    renderClickVoices (output, numSamples);

    const auto finished = applyOutputStage (output, numSamples);
    peaks.master = {finished.left, finished.right};
    mixer->publishBlockPeaks();

    compactActiveVoices();
}

bool PadAuditionEngine::isIdle (const BlockTiming& timing, int numInputChannels) const noexcept
{
    if (timing.playing || blockEventCount > 0 || hasSoundingSources())
        return false;

    if (inputCapture->isEnabled() || inputCapture->hasStarted())
        return false;

    if (numInputChannels > 0 && mixer->hasLiveInput())
        return false;

    if (blockMixState != nullptr && mixer->hasAnyInsert())
        return false;

    return isLiveEffectRackIdle();
}

void PadAuditionEngine::renderSegment (const float* const* inputChannelData, int numInputChannels, int from,
                                       int to) noexcept
{
    if (to <= from)
        return;

    renderVoices (from, to);
    addPadInputs (inputChannelData, numInputChannels, from, to);
    processPadChannels (from, to - from, mixer->getBlockPeaks());
}

void PadAuditionEngine::addPadInputs (const float* const* inputChannelData, int numInputChannels, int from,
                                      int to) noexcept
{
    if (blockMixState == nullptr || numInputChannels <= 0)
        return;

    for (int pad = 0; pad < sequencer::padCount; ++pad)
    {
        const auto& mix = blockMixState->pads[static_cast<std::size_t> (pad)];

        if (mix.groupIndex < 0 || mix.groupIndex >= sequencer::groupCount || mix.audioInputFirstChannel < 0)
            continue;

        auto& buffer = mixer->getPadBuffer (pad);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto input = mix.audioInputFirstChannel + std::min (channel, 1);

            if (input < numInputChannels && inputChannelData[input] != nullptr)
                buffer.addFrom (channel, from, inputChannelData[input] + from, to - from);
        }

        mixer->markPadReceivedAudio (pad);
    }
}

void PadAuditionEngine::writeTrackInputs (const float* const* inputChannelData, int numInputChannels,
                                          int numSamples) noexcept
{
    if (blockMixState == nullptr || numInputChannels <= 0 || numSamples <= 0)
        return;

    const auto trackCount = std::clamp (blockMixState->audioTrackCount, 0, engineAudioTrackCapacity);

    for (int track = 0; track < trackCount; ++track)
    {
        const auto& mix = blockMixState->audioTracks[static_cast<std::size_t> (track)];

        if (mix.trackId == 0 || mix.inputEnabled == 0 || mix.inputFirstChannel < 0)
            continue;

        auto& buffer = mixer->getTrackBuffer (track);
        const auto add = mixer->trackReceivedAudio (track);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto input =
                mix.inputChannelCount < 2 ? mix.inputFirstChannel : mix.inputFirstChannel + std::min (channel, 1);

            if (input >= numInputChannels || inputChannelData[input] == nullptr)
            {
                if (! add)
                    buffer.clear (channel, 0, numSamples);

                continue;
            }

            if (add)
                buffer.addFrom (channel, 0, inputChannelData[input], numSamples);
            else
                buffer.copyFrom (channel, 0, inputChannelData[input], numSamples);
        }

        mixer->markTrackReceivedAudio (track);
    }
}

OutputStagePeaks PadAuditionEngine::applyOutputStage (juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    if (output.getNumChannels() <= 0 || numSamples <= 0)
        return {};

    if (! options.finishOutput)
        return keepUnfinishedOutput (output.getArrayOfWritePointers(), output.getNumChannels(), numSamples);

    return qo::audio::applyOutputStage (output.getArrayOfWritePointers(), output.getNumChannels(), numSamples,
                                        dcBlockers);
}

void PadAuditionEngine::releaseAdoptedInputs() noexcept
{
    mixer->endBlock();
    blockMixState = nullptr;
    releasePadPlaybackSettings();

    timelineAudioPublisher->release();
    blockTimelineAudio = nullptr;
}

} // namespace qo::audio
