/*
 * Serves arbitrary sample ranges from a decoder that only runs forward. `open` decodes the stream
 * once to fix the format and count the frames, then rewinds by building a new decoder;
 * `readSamples` later pulls blocks until one covers the wanted frame and copies out of it. Both
 * advance through `nextBlock`, which keeps `blockStart` at the stream frame where `block` begins.
 * `block` points into the current decoder's memory, so the two are replaced together, in
 * `restart`.
 */
#include "audio/files/FfmpegAudioFormatReader.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{

// The base class gets no input stream because the decoder opens the file itself. `containerNames`
// is kept as a bare pointer and used again by every `restart`, so its text must outlive the
// reader.
FfmpegAudioFormatReader::FfmpegAudioFormatReader (const juce::File& source, const char* containerNames)
    : juce::AudioFormatReader (nullptr, "FFmpeg")
    , file (source)
    , containers (containerNames)
{
}

std::unique_ptr<FfmpegAudioFormatReader> FfmpegAudioFormatReader::open (const juce::File& file, const char* containers,
                                                                        const std::function<bool()>& cancelTest,
                                                                        juce::String& error)
{
    std::unique_ptr<FfmpegAudioFormatReader> reader (new FfmpegAudioFormatReader (file, containers));

    if (! reader->restart())
    {
        error = reader->decoder->getError();
        return nullptr;
    }

    // Depths above 24 and unknown ones (0) are both reported as 32; the samples handed out are
    // floats in either case.
    const auto rawBits = reader->decoder->getBitsPerRawSample();
    reader->bitsPerSample = rawBits > 0 && rawBits <= 24 ? static_cast<unsigned int> (rawBits) : 32u;
    reader->usesFloatingPointData = true;

    // The first block fixes the format; counting the rest is one pass of decoding.
    juce::int64 frames = 0;

    while (reader->nextBlock())
    {
        // While `numChannels` is 0, `nextBlock` accepts any format; setting it here turns on the
        // format check for the blocks that follow.
        if (reader->numChannels == 0)
        {
            reader->sampleRate = reader->block.sampleRate;
            reader->numChannels = static_cast<unsigned int> (reader->block.numChannels);
        }

        frames += reader->block.numFrames;

        if (cancelTest && cancelTest())
        {
            error = "cancelled";
            return nullptr;
        }
    }

    // A stream that decodes to nothing is no audio, whatever its header says.
    if (frames == 0)
    {
        error = reader->decoder->getError().isNotEmpty() ? reader->decoder->getError()
                                                         : juce::String ("it decodes to no audio frames");
        return nullptr;
    }

    // Counting has used up the decoder, so it is rebuilt at frame 0. Should that fail,
    // `block.samples` stays null and the next `readSamples` tries again.
    reader->lengthInSamples = frames;
    reader->restart();
    return reader;
}

bool FfmpegAudioFormatReader::restart()
{
    // A decoder can be opened once only, so going back means a new one. The old block's pointer
    // dies with the old decoder and is cleared.
    decoder = std::make_unique<FfmpegAudioDecoder>();
    block = {};
    blockStart = 0;
    nextBlockStart = 0;
    return decoder->open (file, containers);
}

bool FfmpegAudioFormatReader::nextBlock()
{
    if (decoder->readNextBlock (block) != FfmpegAudioDecoder::ReadResult::block)
    {
        block = {};
        return false;
    }

    // Once the first block has fixed the format, a block in another one ends the usable audio.
    if (numChannels != 0 &&
        (block.numChannels != static_cast<int> (numChannels) || block.sampleRate != static_cast<int> (sampleRate)))
    {
        block = {};
        return false;
    }

    // With blocks of 1024 frames, `blockStart` runs 0, 1024, 2048; a failed read moves neither
    // counter.
    blockStart = nextBlockStart;
    nextBlockStart += block.numFrames;
    return true;
}

bool FfmpegAudioFormatReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                           juce::int64 startSampleInFile, int numSamples)
{
    // Zeroes the part past the end and lowers `numSamples` to match: with 1000 frames, a read of
    // 200 at 900 leaves 100 to decode.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    // Behind the decoder (or after a failed read): decode again from the start.
    if (block.samples == nullptr || startSampleInFile < blockStart)
        if (! restart())
            return false;

    auto position = startSampleInFile;
    auto written = 0;

    while (written < numSamples)
    {
        // Skips whole blocks before the wanted frame. For frame 5000 and blocks of 1024, the fifth
        // block (start 4096) is used from offset 904 and yields at most 120 frames.
        while (position >= blockStart + block.numFrames)
            if (! nextBlock())
                return false;

        const auto offset = static_cast<int> (position - blockStart);
        const auto count = std::min (numSamples - written, block.numFrames - offset);

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            // JUCE passes float buffers as int pointers when `usesFloatingPointData` is set. A
            // null entry is a channel the caller doesn't want.
            auto* destination = reinterpret_cast<float*> (destChannels[channel]);

            if (destination == nullptr)
                continue;

            destination += startOffsetInDestBuffer + written;

            if (channel >= block.numChannels)
            {
                std::fill (destination, destination + count, 0.0f);
                continue;
            }

            // Samples are interleaved, so one channel's values lie `numChannels` apart.
            const auto* source = block.samples +
                                 static_cast<size_t> (offset) * static_cast<size_t> (block.numChannels) +
                                 static_cast<size_t> (channel);

            for (int i = 0; i < count; ++i)
            {
                const auto value = source[static_cast<size_t> (i) * static_cast<size_t> (block.numChannels)];
                destination[i] = std::isfinite (value) ? value : 0.0f;
            }
        }

        written += count;
        position += count;
    }

    return true;
}

} // namespace qo::audio
