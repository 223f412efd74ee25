#include "audio/engine/PadAuditionEngine.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/effects/InsertChainRuntime.h"
#include "audio/voices/PadPlaybackSettingsBuilder.h"
#include "audio/voices/PadSampleCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

/*
    The offline print of one pad (RESAMPLE, and the features that analyse a
    pad's sound): a fresh voice, insert runtime and live effect rack rendered
    block by block on the calling thread, straight into a WAV file.

    Nothing of the engine's rendering state is touched, only its plug-in
    processor, which the host must accept being called from this thread under
    runtime index -1 while the device thread uses it too.

    The file ends 25 ms after the last audible frame, which is only known once
    everything has been rendered. So frames are streamed: those certainly
    inside the final length go straight to the WAV writer, the quiet run after
    the last audible frame waits in a spill file next to it and follows into
    the WAV only if something audible comes after it. Memory stays at a few
    blocks whatever the length of the sample, and all work happens in a
    private folder that is removed on every path, so a failure leaves nothing
    behind and a success leaves only the finished file.
*/
namespace qo::audio
{
namespace
{
    constexpr const char* padUnavailableMessage = "Selected pad is not available for resampling.";
    constexpr const char* sampleNotPreparedMessage = "Selected pad sample could not be prepared.";
    constexpr const char* sampleMissingMessage = "Selected pad sample is missing.";
    constexpr const char* pluginHostMissingMessage =
        "RESAMPLE needs an external plugin host to print this pad's external plugin inserts.";
    constexpr const char* insertsNotPreparedMessage = "Could not prepare insert effects for resampling.";
    constexpr const char* noRenderableLengthMessage = "Selected pad sample has no renderable length.";
    constexpr const char* notRenderedMessage = "Selected pad could not be rendered.";
    constexpr const char* noTemporaryFileMessage = "Could not create a temporary file for the resampled pad.";
    constexpr const char* noWriterMessage = "Could not create an audio writer for the resampled pad.";
    constexpr const char* writeFailedMessage = "Failed to write the resampled pad.";
    constexpr const char* cancelledMessage = "The pad render was cancelled.";

    constexpr double minimumRenderRate = 8000.0;
    constexpr double maximumRenderRate = 384000.0;
    constexpr int minimumBlock = 64;
    constexpr int maximumBlock = 8192;
    constexpr std::int64_t maximumTotalFrames = (std::int64_t{1} << 29) - 1;
    constexpr float audibleThreshold = 0.00003f;
    constexpr int outputChannels = 2;
    constexpr int streamBufferBytes = 32768;

    PadRenderResult failure (const char* message)
    {
        PadRenderResult result;
        result.errorMessage = message;
        return result;
    }

    int usedSlotLimit (const audio::EngineInsertChainState& chain) noexcept
    {
        return std::clamp (static_cast<int> (chain.count), 0, audio::engineInsertChainCapacity);
    }

    bool needsPluginHost (const audio::EngineInsertChainState& chain) noexcept
    {
        for (int i = 0; i < usedSlotLimit (chain); ++i)
            if (const auto& slot = chain.slots[static_cast<std::size_t> (i)]; slot.used != 0 && slot.isPlugin != 0)
                return true;

        return false;
    }

    std::string pluginDisplayName (const domain::ExternalPluginInsertState& plugin)
    {
        for (const auto* text : {&plugin.descriptiveName, &plugin.name})
            if (const auto trimmed = juce::String (juce::CharPointer_UTF8 (text->c_str())).trim(); trimmed.isNotEmpty())
                return trimmed.toStdString();

        return "external plugin";
    }

    /** The pad's sample branch, read afresh from its file (a private cache, dropped after the call). */
    PadPlaybackSettings preparePadRenderSettings (const PadPlaybackSource& padSource)
    {
        auto source = padSource;
        source.instrumentPlugin.reset();
        source.midiInstrument.reset();

        PadSampleCache cache;
        return buildPadPlaybackSettings (source, cache);
    }

    /** Units for the render's device, then every used slot in order: plug-ins through
        the host under runtime index -1, internal effects configured on their unit.
    */
    bool prepareOfflineInsertChain (InsertChainRuntime& runtime, const audio::EngineInsertChainState& chain,
                                    const InsertDeviceSpec& device, ExternalPluginInsertProcessor* processor,
                                    std::string& errorMessage)
    {
        // The chain's inserts sit at global indexes 0..count-1: only their units are needed.
        runtime.setRuntimeIndex (-1);
        runtime.prepareUnits (device, usedSlotLimit (chain));

        for (int i = 0; i < usedSlotLimit (chain); ++i)
        {
            const auto& slot = chain.slots[static_cast<std::size_t> (i)];

            if (slot.used == 0 || slot.isPlugin == 0 || slot.globalIndex < 0 ||
                slot.globalIndex >= audio::engineInsertChainCapacity)
                continue;

            if (processor == nullptr)
            {
                errorMessage = pluginHostMissingMessage;
                return false;
            }

            if (! processor->prepareInsert (-1, slot.globalIndex, slot.insertId, slot.plugin, slot.identityKey,
                                            device.sampleRate, device.maximumBlockSize, device.channelCount))
            {
                errorMessage = "RESAMPLE could not prepare " + pluginDisplayName (slot.plugin) + ".";
                return false;
            }
        }

        runtime.prepareChain (chain, device, true, false, processor);
        return runtime.areUnitsPrepared();
    }

    /**
        The WAV file under construction in its private folder. Frames arrive in
        order; `advance` is told how far the file certainly reaches and writes
        what it can, keeping the rest in the spill file. The folder, with
        everything in it, is removed when the sink is destroyed, so only a file
        moved out by `finish` survives.
    */
    class TrimmingWavSink
    {
    public:
        enum class OpenResult
        {
            opened,
            noFile,
            noWriter
        };

        TrimmingWavSink (juce::File baseFolder, double rate, int block)
            : base (std::move (baseFolder))
            , sampleRate (rate)
            , blockSize (block)
            , interleaved (static_cast<std::size_t> (block * outputChannels))
            , readBuffer (outputChannels, block)
        {
        }

        ~TrimmingWavSink()
        {
            writer.reset();
            spillOut.reset();

            if (folder != juce::File())
                folder.deleteRecursively();
        }

        TrimmingWavSink (const TrimmingWavSink&) = delete;
        TrimmingWavSink& operator= (const TrimmingWavSink&) = delete;

        OpenResult open()
        {
            folder = base.getNonexistentChildFile ("qo-pad-render", {}, false);

            if (! folder.createDirectory())
            {
                folder = juce::File();
                return OpenResult::noFile;
            }

            wavFile = folder.getChildFile ("render.wav");
            auto stream = std::make_unique<juce::FileOutputStream> (wavFile, streamBufferBytes);

            if (! stream->openedOk())
                return OpenResult::noFile;

            juce::WavAudioFormat wav;
            writer.reset (
                wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (outputChannels), 32, {}, 0));

            if (writer == nullptr)
                return OpenResult::noWriter;

            stream.release();
            return OpenResult::opened;
        }

        /** The block holds frames [rendered, rendered + n); the file certainly reaches `certainEnd`. */
        bool advance (const juce::AudioBuffer<float>& block, int n, std::int64_t certainEnd)
        {
            if (! drainSpill (certainEnd))
                return false;

            const auto direct =
                spillCount == 0 ? static_cast<int> (std::clamp<std::int64_t> (certainEnd - written, 0, n)) : 0;

            if (direct > 0)
            {
                if (! writer->writeFromAudioSampleBuffer (block, 0, direct))
                    return false;

                written += direct;
            }

            if (direct < n && ! appendToSpill (block, direct, n - direct))
                return false;

            return true;
        }

        /** Writes up to `length` frames, closes the WAV and moves it to `target`. */
        bool finish (std::int64_t length, const juce::File& target)
        {
            if (length < written || ! drainSpill (length) || written != length)
                return false;

            writer.reset();
            return wavFile.moveFileTo (target);
        }

    private:
        bool appendToSpill (const juce::AudioBuffer<float>& block, int first, int count)
        {
            if (spillOut == nullptr)
            {
                spillFile = folder.getChildFile ("pending.f32");
                spillOut = std::make_unique<juce::FileOutputStream> (spillFile, streamBufferBytes);

                if (! spillOut->openedOk())
                    return false;
            }

            const auto* left = block.getReadPointer (0, first);
            const auto* right = block.getReadPointer (1, first);

            for (int i = 0; i < count; ++i)
            {
                interleaved[static_cast<std::size_t> (2 * i)] = left[i];
                interleaved[static_cast<std::size_t> (2 * i + 1)] = right[i];
            }

            if (! spillOut->write (interleaved.data(),
                                   static_cast<std::size_t> (count) * outputChannels * sizeof (float)))
                return false;

            spillCount += count;
            return true;
        }

        /** Moves the spilled frames below `certainEnd` into the WAV; an emptied spill starts over. */
        bool drainSpill (std::int64_t certainEnd)
        {
            auto wanted = std::min (spillCount, certainEnd - written);

            if (wanted <= 0)
                return true;

            spillOut->flush();

            if (spillOut->getStatus().failed())
                return false;

            juce::FileInputStream in (spillFile);

            if (! in.openedOk() ||
                ! in.setPosition (spillStart * outputChannels * static_cast<std::int64_t> (sizeof (float))))
                return false;

            while (wanted > 0)
            {
                const auto count = static_cast<int> (std::min<std::int64_t> (wanted, blockSize));
                const auto bytes = count * outputChannels * static_cast<int> (sizeof (float));

                if (in.read (interleaved.data(), bytes) != bytes)
                    return false;

                for (int i = 0; i < count; ++i)
                {
                    readBuffer.setSample (0, i, interleaved[static_cast<std::size_t> (2 * i)]);
                    readBuffer.setSample (1, i, interleaved[static_cast<std::size_t> (2 * i + 1)]);
                }

                if (! writer->writeFromAudioSampleBuffer (readBuffer, 0, count))
                    return false;

                written += count;
                spillStart += count;
                spillCount -= count;
                wanted -= count;
            }

            if (spillCount == 0)
            {
                spillStart = 0;

                if (! spillOut->setPosition (0))
                    return false;
            }

            return true;
        }

        juce::File base;
        double sampleRate = 0.0;
        int blockSize = 0;
        juce::File folder;
        juce::File wavFile;
        juce::File spillFile;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        std::unique_ptr<juce::FileOutputStream> spillOut;
        std::vector<float> interleaved;
        juce::AudioBuffer<float> readBuffer;
        std::int64_t written = 0;
        std::int64_t spillStart = 0;
        std::int64_t spillCount = 0;
    };

    juce::File renderTarget (const juce::File& base)
    {
        return base.getNonexistentChildFile (
            "temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".wav", false);
    }
} // namespace

PadRenderResult PadAuditionEngine::renderPadOffline (const PadRenderContext& context,
                                                     const std::function<bool()>& shouldStop)
{
    return renderPadOffline (getExternalPluginProcessor(), context, shouldStop);
}

PadRenderResult PadAuditionEngine::renderPadOffline (ExternalPluginInsertProcessor* processor,
                                                     const PadRenderContext& context,
                                                     const std::function<bool()>& shouldStop)
{
    QO_ASSERT_NOT_RENDERING_THREAD();
    if (context.globalPadIndex < 0 || context.globalPadIndex >= sequencer::padCount)
        return failure (padUnavailableMessage);

    const auto settings = preparePadRenderSettings (context.source);

    if (! settings.valid || settings.sample == nullptr)
        return failure (context.source.sampleFile.existsAsFile() ? sampleNotPreparedMessage : sampleMissingMessage);

    auto chain = std::make_unique<audio::EngineInsertChainState> (context.insertChain);

    for (int i = 0; i < usedSlotLimit (*chain); ++i)
        chain->slots[static_cast<std::size_t> (i)].globalIndex = i;

    if (processor == nullptr && needsPluginHost (*chain))
        return failure (pluginHostMissingMessage);

    const auto rate = std::isfinite (context.sampleRate)
                          ? std::clamp (context.sampleRate, minimumRenderRate, maximumRenderRate)
                          : minimumRenderRate;
    const auto block = std::clamp (context.blockSize, minimumBlock, maximumBlock);
    const InsertDeviceSpec device{rate, block, outputChannels};

    auto inserts = std::make_unique<InsertChainRuntime>();
    std::string insertError;

    if (! prepareOfflineInsertChain (*inserts, *chain, device, processor, insertError))
        return failure (insertError.empty() ? insertsNotPreparedMessage : insertError.c_str());

    // Seeded from the context so that the same context prints the same file.
    // Set once, before the render: the units of the slots left off need no buffers.
    std::uint32_t slotsInUse = 0;

    for (int s = 0; s < live::liveEffectSlotCount; ++s)
        if (context.liveEffects.slots[static_cast<std::size_t> (s)].enabled)
            slotsInUse |= 1u << s;

    auto rack = std::make_unique<live::LiveEffectRack> (context.liveEffectRandomSeed);
    rack->prepare (rate, block, outputChannels, slotsInUse);
    rack->setMix (std::clamp (context.liveEffects.mix, 0.0f, 1.0f));

    for (int s = 0; s < live::liveEffectSlotCount; ++s)
    {
        const auto& slot = context.liveEffects.slots[static_cast<std::size_t> (s)];
        rack->setSlotType (s, live::toLiveEffectType (static_cast<std::int64_t> (slot.type)));
        rack->setSlotParameters (s, slot.parameterA, slot.parameterB);
        rack->setSlotEnabled (s, slot.enabled);
    }

    const auto& source = context.source;
    const auto ratio =
        std::pow (2.0, (static_cast<double> (source.transpose) + static_cast<double> (settings.pitchSemitones)) / 12.0);
    const auto speed = settings.sourceSampleRate / rate * ratio;

    if (! (speed > 0.0) || ! std::isfinite (speed) || settings.regionLengthFrames <= 0)
        return failure (noRenderableLengthMessage);

    const auto bodyExact = std::ceil (settings.regionLengthFrames / speed);
    const auto tailFrames = std::ceil (2.0 * rate);
    const auto total =
        static_cast<std::int64_t> (std::clamp (bodyExact + tailFrames, 1.0, static_cast<double> (maximumTotalFrames)));
    const auto body =
        std::min (static_cast<std::int64_t> (std::min (bodyExact, static_cast<double> (maximumTotalFrames))), total);

    const auto velocity = std::clamp (source.velocity, 0.0f, 1.0f);

    PadVoiceStart start;
    start.padId = settings.padTrackId.text();
    start.globalPadIndex = context.globalPadIndex;
    start.sample = settings.sample;
    start.sourceSampleRate = settings.sourceSampleRate;
    start.outputSampleRate = rate;
    start.pitchRatio = ratio;
    start.voiceKey = source.triggerKey;
    start.note = std::clamp (60 + source.transpose, 0, 127);
    start.velocity = static_cast<std::int32_t> (std::lround (velocity * 127.0f));
    start.gain = velocity;
    start.pan = std::clamp (settings.panOffset, -100, 100);
    start.firstFrame = settings.regionStartFrame;
    start.lengthFrames = settings.regionLengthFrames;
    start.envelope = settings.adsr;
    start.fadeInFrames = settings.fadeInFrames;
    start.fadeOutFrames = settings.fadeOutFrames;
    start.regionStartNormalized = settings.region.startNormalized;
    start.regionEndNormalized = settings.region.endNormalized;
    start.startSerial = 1;
    start.loop = settings.loop;
    start.character = settings.character;
    start.muteGroup = settings.muteGroup;
    start.channelMode = settings.voice.channelMode;
    start.reverse = settings.reverse;
    start.declick = settings.sliceAudition;
    start.gate = settings.triggerMode == domain::SampleTriggerMode::gate;

    auto voice = std::make_unique<PadVoice>();

    if (! voice->start (start))
        return failure (notRenderedMessage);

    const auto baseFolder = context.temporaryFolder == juce::File()
                                ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                : context.temporaryFolder;
    TrimmingWavSink sink (baseFolder, rate, block);

    switch (sink.open())
    {
    case TrimmingWavSink::OpenResult::noFile:
        return failure (noTemporaryFileMessage);
    case TrimmingWavSink::OpenResult::noWriter:
        return failure (noWriterMessage);
    case TrimmingWavSink::OpenResult::opened:
        break;
    }

    auto mix = context.channelMix;
    mix.soloed = 0;

    const auto bpm = context.tempoBpm > 0.0 && std::isfinite (context.tempoBpm) ? context.tempoBpm : 120.0;
    const auto tail = static_cast<std::int64_t> (std::ceil (0.025 * rate));
    std::int64_t lastAudible = -1;

    juce::AudioBuffer<float> buffer (outputChannels, block);
    float peakLeft = 0.0f;
    float peakRight = 0.0f;

    for (std::int64_t k = 0; k < total; k += block)
    {
        // The sink deletes its unfinished file when it goes.
        if (shouldStop && shouldStop())
            return failure (cancelledMessage);

        const auto n = static_cast<int> (std::min<std::int64_t> (block, total - k));
        buffer.clear();

        {
            // The block's processing follows the rendering side's rules, as it
            // does in the live engine; the file writing below does not.
            const domain::ScopedRenderingThread rendering;
            voice->render (buffer, 0, n, mix, false, peakLeft, peakRight);
            inserts->process (*chain, buffer, 0, n, processor);

            live::LiveEffectPositionInfo position;
            position.bpm = bpm;
            position.ppqPosition = static_cast<double> (k) * bpm / (60.0 * rate);
            position.isPlaying = context.transportPlaying;
            position.isAdvancing = context.transportPlaying;
            rack->process (buffer, n, outputChannels, position);
        }

        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);

        for (int i = n - 1; i >= 0; --i)
        {
            if (std::abs (left[i]) > audibleThreshold || std::abs (right[i]) > audibleThreshold)
            {
                lastAudible = k + i;
                break;
            }
        }

        // Every frame before an audible one is kept, and so is the body while
        // nothing audible has come yet (a later audible frame keeps it too).
        const auto certainEnd = lastAudible >= 0 ? std::min (total, lastAudible + 1 + tail) : std::min (body, k + n);

        if (! sink.advance (buffer, n, certainEnd))
            return failure (writeFailedMessage);
    }

    const auto length = lastAudible >= 0 ? std::min (total, lastAudible + 1 + tail) : body;
    const auto target = renderTarget (baseFolder);

    if (! sink.finish (length, target))
        return failure (writeFailedMessage);

    PadRenderResult result;
    result.succeeded = true;
    result.file = target;
    result.metadata.sampleRate = rate;
    result.metadata.numChannels = outputChannels;
    result.metadata.lengthInSamples = length;
    result.metadata.durationSeconds = static_cast<double> (length) / rate;
    return result;
}

} // namespace qo::audio
