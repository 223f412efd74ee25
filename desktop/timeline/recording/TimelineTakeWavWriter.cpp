#include "desktop/timeline/recording/TimelineTakeWavWriter.h"

#include <bit>
#include <cstring>

namespace qo::desktop
{

// The samples go to the file as the machine holds them: WAV is little-endian.
static_assert (std::endian::native == std::endian::little);

namespace
{
    /** Appends little-endian values and chunk names to a header. */
    struct HeaderBytes
    {
        std::array<std::uint8_t, TimelineTakeWavWriter::headerBytes> bytes{};
        std::size_t size = 0;

        void name (const char (&text)[5])
        {
            for (int i = 0; i < 4; ++i)
                bytes[size++] = static_cast<std::uint8_t> (text[i]);
        }

        void little (std::uint64_t value, int count)
        {
            for (int i = 0; i < count; ++i)
                bytes[size++] = static_cast<std::uint8_t> (value >> (8 * i));
        }

        void zeros (int count) { little (0, count); }
    };
} // namespace

std::array<std::uint8_t, TimelineTakeWavWriter::headerBytes> TimelineTakeWavWriter::makeHeader (double sampleRate,
                                                                                                std::int64_t frames)
{
    const auto dataBytes = static_cast<std::uint64_t> (frames) * bytesPerFrame;
    // JUCE counts the RIFF size as if the ds64 chunk were there; data is never odd here.
    const auto riffSize = 4u + 8u + 40u + 8u + dataBytes + 8u + 28u;
    const auto rf64 = dataBytes >= 0x100000000ull;
    const auto rateValue = static_cast<std::uint32_t> (static_cast<int> (sampleRate));
    const auto bytesPerSecond = static_cast<std::uint32_t> (static_cast<int> (bytesPerFrame * sampleRate));
    HeaderBytes header;

    header.name (rf64 ? "RF64" : "RIFF");
    header.little (rf64 ? 0xffffffffu : riffSize, 4);
    header.name ("WAVE");

    if (rf64)
    {
        header.name ("ds64");
        header.little (28, 4);
        header.little (riffSize, 8);
        header.little (dataBytes, 8);
        header.zeros (12);
        header.name ("fmt ");
        header.little (40, 4);
        header.little (0xfffe, 2); // WAVE_FORMAT_EXTENSIBLE
    }
    else
    {
        // Room for the ds64 chunk and the extensible format, should the take grow past 4 GiB.
        header.name ("JUNK");
        header.little (52, 4);
        header.zeros (52);
        header.name ("fmt ");
        header.little (16, 4);
        header.little (3, 2); // WAVE_FORMAT_IEEE_FLOAT
    }

    header.little (2, 2);
    header.little (rateValue, 4);
    header.little (bytesPerSecond, 4);
    header.little (bytesPerFrame, 2);
    header.little (32, 2);

    if (rf64)
    {
        header.little (22, 2); // the extension's size
        header.little (32, 2); // valid bits
        header.little (0, 4);  // no channel mask for stereo
        // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
        header.little (3, 4);
        header.little (0, 2);
        header.little (0x10, 2);

        for (const auto byte : {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71})
            header.little (static_cast<std::uint64_t> (byte), 1);
    }

    header.name ("data");
    header.little (rf64 ? 0xffffffffu : dataBytes, 4);
    jassert (header.size == header.bytes.size());
    return header.bytes;
}

TimelineTakeWavWriter::TimelineTakeWavWriter (std::unique_ptr<juce::OutputStream> stream, double sampleRate)
    : output (std::move (stream))
    , rate (sampleRate)
{
    writeHeader();
}

TimelineTakeWavWriter::~TimelineTakeWavWriter()
{
    writeHeader();
}

bool TimelineTakeWavWriter::write (const float* left, const float* right, int frames, float* interleaved)
{
    if (failed)
        return false;

    if (frames <= 0)
        return true;

    for (int frame = 0; frame < frames; ++frame)
    {
        interleaved[2 * frame] = left[frame];
        interleaved[2 * frame + 1] = right[frame];
    }

    if (! output->write (interleaved, static_cast<std::size_t> (frames) * bytesPerFrame))
    {
        // What was written stays readable: the header says how much that is.
        writeHeader();
        failed = true;
        return false;
    }

    framesWritten += frames;
    return true;
}

void TimelineTakeWavWriter::writeHeader()
{
    const auto end = output->getPosition();

    if (end != 0 && ! output->setPosition (0))
        return;

    const auto header = makeHeader (rate, framesWritten);
    output->write (header.data(), header.size());

    if (end > static_cast<juce::int64> (header.size()))
        output->setPosition (end);
}

} // namespace qo::desktop
