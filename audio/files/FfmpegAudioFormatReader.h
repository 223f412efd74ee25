#pragma once

#include "audio/files/FfmpegAudioDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/*
    A JUCE reader over `FfmpegAudioDecoder`, for the compressed files JUCE's
    own readers get wrong: its MP3 reader reports lengths up to twice too long,
    and its FLAC and Ogg readers take the length from a header field and pad
    with silence up to it. Opening decodes the whole stream once and counts
    the frames really decoded, so `lengthInSamples` is the audio present, never
    a header's claim. The stream's first format holds for the whole reader: a
    change of channel count or rate ends the usable audio there, as does a
    decoding failure.

    Samples come as 32-bit floats (not finite ones as 0). `bitsPerSample` is
    the source's integer depth when it has one (16 or 24 for FLAC), else 32.
    Reading forward continues the decoder; reading an earlier position opens
    the file again and decodes up to it, so sequential reads cost one decode.

    One thread at a time, never the audio thread.
*/
namespace qo::audio
{

class FfmpegAudioFormatReader final : public juce::AudioFormatReader
{
public:
    /**
        The reader of `file`, tried with the FFmpeg demuxers named in `containers` (null: every
        audio container); null with `error` set when nothing decodes, or when `cancelTest`
        returned true while it counted ("cancelled").
    */
    static std::unique_ptr<FfmpegAudioFormatReader> open (const juce::File& file, const char* containers,
                                                          const std::function<bool()>& cancelTest, juce::String& error);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    FfmpegAudioFormatReader (const juce::File& file, const char* containers);

    /** A new decoder at the stream's start; false when the file no longer opens. */
    bool restart();
    /** The next block of the stream's first format; false at its end. */
    bool nextBlock();

    juce::File file;
    const char* containers = nullptr;
    std::unique_ptr<FfmpegAudioDecoder> decoder;
    FfmpegAudioDecoder::Block block;
    /** Frame of the stream at which `block` starts, and at which the next one will. */
    juce::int64 blockStart = 0;
    juce::int64 nextBlockStart = 0;
};

} // namespace qo::audio
