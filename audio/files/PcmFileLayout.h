#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/*
    Reads the chunk list of a WAV (RIFF or RF64) or AIFF (AIFF or AIFC) file
    ourselves, checking every size against the file, before any JUCE reader
    sees the file. JUCE's readers trust the header: they allocate whatever a
    metadata chunk claims, loop for ever on a frame wider than their buffer
    (a 32767-bit sample size) and report the length the header claims, not
    the frames present. What this finds decides how the file is opened (see
    `openAudioFile`): JUCE then reads a canonical header made here, followed by
    the file's own sample data, and never the original chunks.

    Any thread but the audio thread; no state.
*/
namespace qo::audio
{

/** Sample rates outside these are refused: a file claiming 1 Hz would make a converting import
    write gigabytes. */
inline constexpr double minAudioFileSampleRate = 8000.0;
inline constexpr double maxAudioFileSampleRate = 384000.0;

/** More channels than this are refused (JUCE's readers hang on frames wider than their buffer). */
inline constexpr int maxAudioFileChannels = 1024;

struct PcmFileLayout
{
    enum class Container
    {
        none,
        wav,
        aiff
    };

    enum class Verdict
    {
        /** Not a WAV or AIFF file at all. */
        notPcmContainer,
        /** Integer PCM of 8, 16, 24 or 32 bits or 32-bit float: JUCE's reader of the container reads it. */
        juceReadable,
        /** A sound header with an encoding JUCE does not read (ADPCM, 64-bit float, A-law...). */
        otherEncoding,
        /** A damaged or hostile header; `error` says why. Nothing should try to read the file. */
        refused
    };

    Container container = Container::none;
    Verdict verdict = Verdict::notPcmContainer;
    /** Why the file was refused, as the end of a sentence ("its sample size of 0 bits cannot be read"). */
    juce::String error;

    int numChannels = 0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    bool littleEndian = true;
    double sampleRate = 0.0;
    /** The COMM chunk's 80-bit sample rate, copied into the rebuilt AIFF header. */
    std::array<std::uint8_t, 10> aiffSampleRate{};
    /** File offset of the first frame. */
    std::int64_t dataStart = 0;
    /** Whole frames the file really holds: at most what the header declares. */
    std::int64_t numFrames = 0;

    int bytesPerFrame() const noexcept { return numChannels * (bitsPerSample / 8); }
};

/** The layout of the file behind `stream` (positioned anywhere), `fileSize` bytes long. */
PcmFileLayout readPcmFileLayout (juce::InputStream& stream, std::int64_t fileSize);

/**
    A minimal header of the layout's container for a `juceReadable` layout: format (COMM) and
    data (SSND) chunks only, the data immediately after it, its size the layout's frames (capped
    at what a 32-bit size field holds; the reader's length is set from the layout afterwards).
*/
juce::MemoryBlock makeCanonicalPcmHeader (const PcmFileLayout& layout);

} // namespace qo::audio
