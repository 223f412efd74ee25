#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

namespace qo::desktop
{

/**
    Writes one take of the song's input recording: a stereo 32-bit float WAV whose bytes are
    those JUCE's WavAudioFormat writer makes for the same frames (a 104-byte header padded with
    a JUNK chunk, so that it can turn into RF64 past 4 GiB of samples, rewritten with the
    lengths when the writer closes).

    It exists because JUCE's writer converts each sample through its generic converter into a
    block of its own before the stream sees it; here the two channels are interleaved by one
    plain loop into a buffer the caller made once, and go to the stream as one write.

    Threads: the thread that made it (the recorder's message thread). No allocation after the
    constructor other than the stream's own.
*/
class TimelineTakeWavWriter final
{
public:
    static constexpr int headerBytes = 104;
    static constexpr int bytesPerFrame = 8;

    /** Takes the stream, which must be empty at position 0 and seekable, and writes the header. */
    TimelineTakeWavWriter (std::unique_ptr<juce::OutputStream> stream, double sampleRate);
    /** Closes the take: the header rewritten with its lengths, the stream flushed and closed. */
    ~TimelineTakeWavWriter();

    TimelineTakeWavWriter (const TimelineTakeWavWriter&) = delete;
    TimelineTakeWavWriter& operator= (const TimelineTakeWavWriter&) = delete;

    /** Appends `frames` frames of the two channels, interleaved in `interleaved` (room for
        2 * frames floats). False, with nothing more written from then on, once a write fails. */
    bool write (const float* left, const float* right, int frames, float* interleaved);

    std::int64_t getFramesWritten() const noexcept { return framesWritten; }

    /** The header JUCE's writer puts before `frames` stereo float frames at `sampleRate`. */
    static std::array<std::uint8_t, headerBytes> makeHeader (double sampleRate, std::int64_t frames);

private:
    void writeHeader();

    std::unique_ptr<juce::OutputStream> output;
    double rate = 0.0;
    std::int64_t framesWritten = 0;
    bool failed = false;
};

} // namespace qo::desktop
