/*
 * Checks what readWavFileFacts reports for small WAV files built in memory, both well-formed and
 * damaged. The helpers nest: format makes a "fmt " chunk through chunk, and riff puts the file
 * header before the joined chunks. Each row of the table is read once from memory and compared
 * with the expected facts, then written to disk and read through the file overload, which must
 * agree with the first result.
 */
#include "project/foreign/WavFileFacts.h"

#include "tests/project/PackageTestSupport.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    namespace fixtures = qo::test::foreign;
    using fixtures::appendLittleEndian;
    using fixtures::wavBytes;

    /** "RIFF", a size, "WAVE", then the chunks as given. */
    std::string riff (const std::string& chunks)
    {
        std::string bytes = "RIFF";
        // The RIFF size also counts the four bytes of "WAVE".
        appendLittleEndian (bytes, 4 + chunks.size(), 4);
        return bytes + "WAVE" + chunks;
    }

    std::string chunk (const char* id, std::uint32_t size, const std::string& data)
    {
        std::string bytes = id;
        // The size is written as given, not taken from `data`, so a case can declare more than it
        // holds. No pad byte is added after odd data; the caller does that.
        appendLittleEndian (bytes, size, 4);
        return bytes + data;
    }

    std::string format (int channels, int rate, int bits)
    {
        std::string data;
        appendLittleEndian (data, 1, 2);
        appendLittleEndian (data, (std::uint64_t)channels, 2);
        appendLittleEndian (data, (std::uint64_t)rate, 4);
        // Multiplying before dividing keeps sizes below a byte: mono 4-bit at 8000 Hz gives 4000
        // bytes a second, though its frame size below is 4 / 8 = 0.
        appendLittleEndian (data, (std::uint64_t) (rate * channels * bits / 8), 4);
        appendLittleEndian (data, (std::uint64_t) (channels * bits / 8), 2);
        appendLittleEndian (data, (std::uint64_t)bits, 2);
        return chunk ("fmt ", 16, data);
    }

    TEST (WavFileFacts, HeaderChunksGiveChannelsRateAndLength)
    {
        struct Case
        {
            const char* name;
            std::string bytes;
            bool valid;
            int channels;
            double rate;
            std::int64_t frames;
        };

        // A file can be valid and still have no length. A data chunk declaring 1000 bytes with 8
        // present counts as 0 frames, not 2. After the LIST chunk the data is never reached; its
        // size plus an 8-byte header would wrap to 0 in 32 bits. The 3-byte junk chunk needs its
        // pad byte for the format chunk to be found.
        const Case cases[] = {
            {"stereo 16-bit", wavBytes (2, 44100, 4410), true, 2, 44100.0, 4410},
            {"mono 24-bit", wavBytes (1, 48000, 100, 24), true, 1, 48000.0, 100},
            {"data larger than the file", riff (format (2, 44100, 16) + chunk ("data", 1000, std::string (8, 'x'))),
             true, 2, 44100.0, 0},
            {"a chunk of 0xfffffff8 bytes ends the walk",
             riff (format (2, 44100, 16) + chunk ("LIST", 0xfffffff8u, "") + chunk ("data", 4, "abcd")), true, 2,
             44100.0, 0},
            {"odd chunk padded",
             riff (chunk ("junk", 3, "abc") + std::string (1, '\0') + format (1, 8000, 8) + chunk ("data", 5, "abcde")),
             true, 1, 8000.0, 5},
            {"4-bit", riff (format (1, 8000, 4) + chunk ("data", 4, "abcd")), true, 1, 8000.0, 0},
            {"short format chunk", riff (chunk ("fmt ", 14, std::string (14, '\1')) + chunk ("data", 4, "abcd")), false,
             0, 0.0, 0},
            {"no WAVE", "RIFF\4\0\0\0AVI " + format (2, 44100, 16), false, 0, 0.0, 0},
            {"eleven bytes", "RIFF\0\0\0\0WAV", false, 0, 0.0, 0},
        };

        test::ScratchFolder scratch;

        for (const auto& c : cases)
        {
            const auto inMemory = readWavFileFacts (c.bytes.data(), c.bytes.size());
            EXPECT_EQ (inMemory.valid, c.valid) << c.name;
            EXPECT_EQ (inMemory.numChannels, c.channels) << c.name;
            EXPECT_EQ (inMemory.sampleRate, c.rate) << c.name;
            EXPECT_EQ (inMemory.lengthInSamples, c.frames) << c.name;

            // Invalid cases expect a rate of 0, which can't be divided by.
            if (c.rate > 0)
            {
                EXPECT_DOUBLE_EQ (inMemory.durationSeconds, (double)c.frames / c.rate) << c.name;
            }

            // The file reader walks the same chunks through seeks.
            const auto file = scratch.child ("case.wav");
            // Every case reuses the same path, so the write must replace the previous bytes.
            test::writeBytes (file, c.bytes);
            const auto onDisk = readWavFileFacts (file);
            EXPECT_EQ (onDisk.valid, inMemory.valid) << c.name;
            EXPECT_EQ (onDisk.lengthInSamples, inMemory.lengthInSamples) << c.name;
            EXPECT_EQ (onDisk.numChannels, inMemory.numChannels) << c.name;
        }
    }

} // namespace
} // namespace qo::project
