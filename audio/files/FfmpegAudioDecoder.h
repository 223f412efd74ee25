#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*
    Decodes the first audio stream of a local audio file with FFmpeg's
    libraries, for the compressed formats (AAC in ".m4a" and the like) that the
    shared JUCE format manager cannot read on Linux.

    Files are untrusted, so the decoder opens local files only (the "file"
    protocol is the only one allowed), accepts only audio container demuxers
    and lets only audio decoders run, including while FFmpeg probes the
    streams. External references inside containers are not followed.

    Usage, on any one thread at a time (never the audio thread):

        FfmpegAudioDecoder decoder;
        if (! decoder.open (file)) ... decoder.getError() ...
        FfmpegAudioDecoder::Block block;
        while (decoder.readNextBlock (block) == FfmpegAudioDecoder::ReadResult::block) ... block.samples ...

    Each block holds interleaved 32-bit float samples exactly as decoded:
    integer formats are scaled to -1..1 (8-bit (u - 128) / 128, 16-bit / 32768,
    32-bit / 2147483648), floating-point values are passed through unchanged,
    including values beyond -1..1 or not finite. A block's channel count and
    rate may differ from the previous block's when the stream changes format.
*/
namespace qo::audio
{

class FfmpegAudioDecoder
{
public:
    /** Frames of one decoded block; valid until the next `readNextBlock` or the decoder's destruction. */
    struct Block
    {
        const float* samples = nullptr;
        int numFrames = 0;
        int numChannels = 0;
        int sampleRate = 0;
    };

    enum class ReadResult
    {
        block,
        endOfStream,
        failed
    };

    FfmpegAudioDecoder();
    ~FfmpegAudioDecoder();

    FfmpegAudioDecoder (const FfmpegAudioDecoder&) = delete;
    FfmpegAudioDecoder& operator= (const FfmpegAudioDecoder&) = delete;

    /**
        Opens the file and its first audio stream; false with `getError` set when that fails, or
        when the file is not a regular file (a named pipe or device would block the open). Call
        once. `containers` (comma-separated FFmpeg demuxer names) narrows the containers tried;
        null tries every audio container.
    */
    bool open (const juce::File& file, const char* containers = nullptr);

    /** The next block of decoded frames, the end of the stream, or a failure with `getError` set. */
    ReadResult readNextBlock (Block& block);

    /** The failure text of the last `open` or `readNextBlock` that failed; empty otherwise. */
    const juce::String& getError() const noexcept;

    /** Channel count and rate the stream declares (0 before a successful `open`). */
    int getNumChannels() const noexcept;
    int getSampleRate() const noexcept;

    /** Bits of the stream's source samples when it has an integer depth (FLAC, ALAC: 16, 24), else 0. */
    int getBitsPerRawSample() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace qo::audio
