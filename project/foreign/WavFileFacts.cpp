/*
 * Walks the chunks of a RIFF/WAVE file and derives its facts from the format fields and the data
 * size. One walk serves both public functions, which differ only in the read callback they pass:
 * one copies from memory, the other seeks in a buffered file stream. A failed read or an overlong
 * chunk ends the walk, and the facts are then judged from what was gathered before it.
 */
#include "project/foreign/WavFileFacts.h"

#include <cstring>
#include <functional>

namespace qo::project
{
namespace
{
    std::uint32_t littleEndian32 (const unsigned char* bytes)
    {
        // Each byte is widened to unsigned before shifting, so a top byte of 128 or more does not
        // shift into an int's sign bit.
        return (std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) | ((std::uint32_t)bytes[2] << 16) |
               ((std::uint32_t)bytes[3] << 24);
    }

    std::uint16_t littleEndian16 (const unsigned char* bytes)
    {
        return (std::uint16_t) (bytes[0] | (bytes[1] << 8));
    }

    /** Copies `size` bytes at `offset` into `destination`; false when they are not all there. */
    using ReadAt = std::function<bool (std::int64_t offset, void* destination, int size)>;

    WavFileFacts walkChunks (std::int64_t totalBytes, const ReadAt& readAt)
    {
        WavFileFacts facts;
        unsigned char header[12] = {};

        if (totalBytes <= 11 || ! readAt (0, header, 12))
            return facts;

        // 20 bytes are the 12 of the file header plus the 8 of one chunk header.
        if (std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0 || totalBytes < 20)
            return facts;

        std::uint16_t channels = 0;
        std::uint32_t rate = 0;
        std::uint16_t bitsPerSample = 0;
        std::int64_t dataBytes = 0;
        std::int64_t position = 12;

        while (position + 8 <= totalBytes)
        {
            unsigned char chunk[8] = {};

            if (! readAt (position, chunk, 8))
                break;

            const auto size = static_cast<std::int64_t> (littleEndian32 (chunk + 4));
            const auto dataStart = position + 8;

            // A cut-off "data" chunk stops here before its size is taken: with a good "fmt "
            // before it, the facts are valid but the length stays 0.
            if (dataStart + size > totalBytes)
                break;

            if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 16)
            {
                unsigned char format[16] = {};

                if (! readAt (dataStart, format, 16))
                    break;

                // Within the chunk, channels lie at byte 2, the rate at 4 and the bits at 14.
                channels = littleEndian16 (format + 2);
                rate = littleEndian32 (format + 4);
                bitsPerSample = littleEndian16 (format + 14);
            }
            else if (std::memcmp (chunk, "data", 4) == 0)
            {
                dataBytes = size;
            }

            // Chunks are padded to even sizes, and the pad byte is not in the stored size: a
            // 5-byte chunk at 12 has data from 20, and the next starts at 26.
            position = dataStart + size + (size & 1);
        }

        facts.valid = channels != 0 && rate != 0 && bitsPerSample != 0;

        if (! facts.valid)
            return facts;

        facts.numChannels = channels;
        facts.sampleRate = static_cast<double> (rate);

        // Whole bytes only: 24-bit stereo gives 6, while fewer than 8 bits give 0 and leave the
        // length at 0.
        const auto bytesPerFrame = static_cast<std::int64_t> (bitsPerSample / 8) * channels;

        if (bytesPerFrame > 0 && dataBytes > 0)
        {
            // A partial last frame is dropped. 176,400 bytes at 4 per frame are 44,100 frames, one
            // second at 44,100 Hz.
            facts.lengthInSamples = dataBytes / bytesPerFrame;
            facts.durationSeconds = static_cast<double> (facts.lengthInSamples) / facts.sampleRate;
        }

        return facts;
    }
} // namespace

WavFileFacts readWavFileFacts (const void* bytes, std::size_t size)
{
    const auto* data = static_cast<const unsigned char*> (bytes);
    const auto total = static_cast<std::int64_t> (size);

    return walkChunks (total,
                       [data, total] (std::int64_t offset, void* destination, int count)
                       {
                           // Refuses a range outside the buffer, which the walk treats as the end
                           // of the file.
                           if (data == nullptr || offset < 0 || offset + count > total)
                               return false;

                           std::memcpy (destination, data + offset, static_cast<std::size_t> (count));
                           return true;
                       });
}

WavFileFacts readWavFileFacts (const juce::File& file)
{
    juce::FileInputStream input (file);

    if (input.failedToOpen())
        return {};

    // Buffered: a file of many tiny chunks costs a memory copy per chunk, not two system calls.
    juce::BufferedInputStream buffered (input, 1 << 14);

    // A short read counts as failure. Capturing the stream by reference is sound because the walk
    // finishes before this function returns.
    return walkChunks (input.getTotalLength(), [&buffered] (std::int64_t offset, void* destination, int count)
                       { return buffered.setPosition (offset) && buffered.read (destination, count) == count; });
}

} // namespace qo::project
