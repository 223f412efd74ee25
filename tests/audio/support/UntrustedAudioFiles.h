#pragma once

#include "tests/support/BoundedCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

/*
    Audio files as they turn up on a user's disk, written on the spot by the
    tests of every program that reads audio: damaged or hostile headers,
    files written to a pipe or cut short, compressed files from the ffmpeg
    program, and a named pipe with an audio extension. Header-only, so the
    audio, project and runtime test programs share it.

    The sample content is a known ramp: frame f of channel c holds
    `untrustedSampleValue (c, f)`, so a reader that pads, shifts or invents
    frames shows it.
*/
namespace qo::test
{

inline float untrustedSampleValue (int channel, int frame)
{
    // A 16-bit step: exact in every integer depth and in float.
    return static_cast<float> (((frame * 7 + channel * 3001) % 16000) - 8000) / 32768.0f;
}

/** Writes a file of `frames` ramp frames with the given JUCE format; false when that fails. */
inline bool writeRampFile (juce::AudioFormat& format, const juce::File& file, double sampleRate, int channels,
                           int frames, int bits)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            buffer.setSample (c, f, untrustedSampleValue (c, f));

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), bits, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

inline juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Offset of the first occurrence of a four-character chunk id, or -1. */
inline std::int64_t findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* end = data + bytes.getSize();
    const auto* found = std::search (data, end, id, id + 4);
    return found == end ? -1 : found - data;
}

inline void putLittleEndian32 (juce::MemoryBlock& bytes, std::int64_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t> (offset + i)] = static_cast<char> ((value >> (8 * i)) & 0xff);
}

inline void putBigEndian16 (juce::MemoryBlock& bytes, std::int64_t offset, std::uint16_t value)
{
    bytes[static_cast<size_t> (offset)] = static_cast<char> (value >> 8);
    bytes[static_cast<size_t> (offset + 1)] = static_cast<char> (value & 0xff);
}

/** A 16-bit WAV of ramp frames. */
inline juce::File writeRampWav (const juce::File& file, int frames, double sampleRate = 44100.0, int channels = 2,
                                int bits = 16)
{
    juce::WavAudioFormat wav;
    writeRampFile (wav, file, sampleRate, channels, frames, bits);
    return file;
}

/** A 16-bit stereo AIFF whose COMM chunk claims `sampleSize` bits per sample. */
inline juce::File writeAiffWithSampleSize (const juce::File& file, int frames, std::uint16_t sampleSize)
{
    juce::AiffAudioFormat aiff;
    writeRampFile (aiff, file, 44100.0, 2, frames, 16);
    auto bytes = fileBytes (file);
    const auto common = findChunk (bytes, "COMM");
    putBigEndian16 (bytes, common + 8 + 6, sampleSize);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** A WAV as a program writing to a pipe leaves it: RIFF and data sizes 0xFFFFFFFF. */
inline juce::File writePipedWav (const juce::File& file, int frames)
{
    writeRampWav (file, frames);
    auto bytes = fileBytes (file);
    putLittleEndian32 (bytes, 4, 0xffffffffu);
    putLittleEndian32 (bytes, findChunk (bytes, "data") + 4, 0xffffffffu);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** A WAV whose last bytes are gone: only `keptFraction` of its sample data is left. */
inline juce::File writeCutWav (const juce::File& file, int frames, double keptFraction)
{
    writeRampWav (file, frames);
    auto bytes = fileBytes (file);
    const auto dataStart = findChunk (bytes, "data") + 8;
    const auto kept =
        static_cast<size_t> (dataStart) +
        static_cast<size_t> (static_cast<double> (bytes.getSize() - static_cast<size_t> (dataStart)) * keptFraction);
    file.replaceWithData (bytes.getData(), kept);
    return file;
}

/** A WAV whose format chunk claims `sampleRate` Hz. */
inline juce::File writeWavClaimingRate (const juce::File& file, int frames, std::uint32_t sampleRate)
{
    writeRampWav (file, frames);
    auto bytes = fileBytes (file);
    putLittleEndian32 (bytes, findChunk (bytes, "fmt ") + 8 + 4, sampleRate);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/**
    A WAV with an extra chunk `id` claiming `claimedBytes` (it holds 16), after the sample data
    or, with `beforeData`, in front of it.
*/
inline juce::File writeWavWithChunk (const juce::File& file, int frames, const char* id, std::uint32_t claimedBytes,
                                     bool beforeData)
{
    writeRampWav (file, frames);
    const auto bytes = fileBytes (file);
    const auto dataChunk = static_cast<size_t> (findChunk (bytes, "data"));

    juce::MemoryBlock chunk;
    chunk.append (id, 4);
    chunk.append ("    ", 4);
    putLittleEndian32 (chunk, 4, claimedBytes);
    chunk.append (std::vector<char> (16, 1).data(), 16);

    juce::MemoryBlock result;
    const auto* data = static_cast<const char*> (bytes.getData());

    if (beforeData)
    {
        result.append (data, dataChunk);
        result.append (chunk.getData(), chunk.getSize());
        result.append (data + dataChunk, bytes.getSize() - dataChunk);
    }
    else
    {
        result.append (data, bytes.getSize());
        result.append (chunk.getData(), chunk.getSize());
    }

    putLittleEndian32 (result, 4, static_cast<std::uint32_t> (result.getSize() - 8));
    file.replaceWithData (result.getData(), result.getSize());
    return file;
}

/** A 16-bit stereo FLAC of ramp frames whose STREAMINFO claims `claimedFrames` in total. */
inline juce::File writeFlacClaiming (const juce::File& file, int frames, std::uint64_t claimedFrames)
{
    juce::FlacAudioFormat flac;
    writeRampFile (flac, file, 44100.0, 2, frames, 16);
    auto bytes = fileBytes (file);
    // STREAMINFO starts at byte 8; its 36-bit total follows rate, channels and depth (bytes 13..17).
    auto* info = static_cast<std::uint8_t*> (bytes.getData()) + 8;
    info[13] = static_cast<std::uint8_t> ((info[13] & 0xf0) | ((claimedFrames >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        info[14 + i] = static_cast<std::uint8_t> ((claimedFrames >> (24 - 8 * i)) & 0xff);

    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** A FLAC file cut short right after its header: the stream's format is declared, no frame follows. */
inline juce::File writeFlacWithoutFrames (const juce::File& file)
{
    juce::FlacAudioFormat flac;
    writeRampFile (flac, file, 48000.0, 2, 0, 16);
    return file;
}

/** A named pipe with an audio name: `existsAsFile` is true for it, and opening it blocks. */
inline juce::File makeNamedPipe (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

/** Runs the ffmpeg program; its standard output goes to `output` when given. True on success. */
inline bool runFfmpeg (const juce::StringArray& arguments, juce::MemoryBlock* output = nullptr)
{
    juce::StringArray command{"ffmpeg", "-nostdin", "-y", "-v", "error"};
    command.addArray (arguments);
    const auto run = runBoundedCommand (command, {std::chrono::seconds (60), 2, {}});

    if (output != nullptr)
        output->replaceAll (run.output.data(), run.output.size());

    return run.succeeded();
}

/** Encodes `seconds` of a 440 Hz sine at `sampleRate` with the ffmpeg program and the codec arguments. */
inline bool encodeSineWithFfmpeg (const juce::File& file, double seconds, int sampleRate, int channels,
                                  const juce::StringArray& codec)
{
    file.getParentDirectory().createDirectory();
    const auto source =
        "sine=frequency=440:duration=" + juce::String (seconds) + ":sample_rate=" + juce::String (sampleRate);
    juce::StringArray arguments{"-f", "lavfi", "-i", source, "-ac", juce::String (channels)};
    arguments.addArray (codec);
    arguments.add (file.getFullPathName());
    return runFfmpeg (arguments) && file.getSize() > 0;
}

/** The frames the ffmpeg program decodes from the file (its own count, independent of ours); -1 on failure. */
inline std::int64_t framesFfmpegDecodes (const juce::File& file, int channels)
{
    juce::MemoryBlock pcm;

    if (! runFfmpeg ({"-i", file.getFullPathName(), "-f", "s16le", "-c:a", "pcm_s16le", "pipe:1"}, &pcm))
        return -1;

    return static_cast<std::int64_t> (pcm.getSize()) / (2 * channels);
}

} // namespace qo::test
