/*
 * Works out from a WAV or AIFF file's chunks where its samples lie and in what form, and writes a
 * minimal header describing just that. `readPcmFileLayout` picks the parser by the container's
 * magic; `readWav` and `readAiff` collect the fields through a callback given to `walkChunks`, and
 * `finish` then judges them and settles the frame count. A refusal during the walk is stored in
 * the layout and stops the walk, so both parsers test for it before anything else.
 * `makeCanonicalPcmHeader` takes a layout that came out as `juceReadable`.
 */
#include "audio/files/PcmFileLayout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qo::audio
{
namespace
{
    // Real files hold a handful of chunks; a file of millions of empty ones is not worth walking.
    constexpr int maxChunksWalked = 4096;

    // The extensible format's sub-format GUID ends in these bytes for integer and float PCM.
    constexpr std::uint8_t standardGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                   0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    // JUCE reads the ambisonic sub-format as integer PCM too.
    constexpr std::uint8_t ambisonicGuidTail[12] = {0x21, 0x07, 0xd3, 0x11, 0x86, 0x44,
                                                    0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00};

    /** Reads `size` bytes at `offset`; false when the file ends first. */
    bool readAt (juce::InputStream& stream, std::int64_t offset, void* destination, int size)
    {
        // A short read counts as failure, so callers never use a partly filled buffer as if it
        // were complete.
        return stream.setPosition (offset) && stream.read (destination, size) == size;
    }

    // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by
    // 24 would not fit a signed int. The bytes 44 ac 00 00 give 0xac44, which is 44100.
    std::uint32_t littleEndian32 (const std::uint8_t* p) noexcept
    {
        return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
               (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
    }

    std::uint16_t littleEndian16 (const std::uint8_t* p) noexcept
    {
        return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
    }

    std::uint64_t littleEndian64 (const std::uint8_t* p) noexcept
    {
        return littleEndian32 (p) | (static_cast<std::uint64_t> (littleEndian32 (p + 4)) << 32);
    }

    std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
    {
        return (static_cast<std::uint32_t> (p[0]) << 24) | (static_cast<std::uint32_t> (p[1]) << 16) |
               (static_cast<std::uint32_t> (p[2]) << 8) | static_cast<std::uint32_t> (p[3]);
    }

    // Signed, as AIFF's 16-bit fields are: ff ff gives -1, which `finish` then refuses as a
    // channel count or sample size.
    std::int16_t bigEndian16 (const std::uint8_t* p) noexcept
    {
        return static_cast<std::int16_t> ((p[0] << 8) | p[1]);
    }

    // Compares exactly four bytes without looking for a terminator, so ids shorter than four
    // letters must be padded with spaces, as in "fmt ".
    bool isId (const std::uint8_t* p, const char* id) noexcept
    {
        return std::memcmp (p, id, 4) == 0;
    }

    // The id comes straight from the file and ends up in an error message, so bytes outside
    // printable ASCII are shown as '?'.
    juce::String chunkName (const std::uint8_t* p)
    {
        juce::String name;

        for (int i = 0; i < 4; ++i)
            name << (p[i] >= 0x20 && p[i] < 0x7f ? static_cast<char> (p[i]) : '?');

        return name;
    }

    // Takes the layout by value and hands it back, so the fields read before the refusal survive
    // next to the error text.
    PcmFileLayout refuse (PcmFileLayout layout, const juce::String& why)
    {
        layout.verdict = PcmFileLayout::Verdict::refused;
        layout.error = why;
        return layout;
    }

    /** The bits JUCE's readers take: 8, 16, 24 or 32 integer, 32 float. */
    bool juceReadsBits (int bits, bool floatingPoint) noexcept
    {
        return floatingPoint ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    }

    /**
        Common checks once the format and the data are known: channel count, rate and sample
        size, then the frames present. `juceEncoding` says whether the container's encoding
        field names a form JUCE reads (plain or float PCM); the bits decide the rest.
    */
    PcmFileLayout finish (PcmFileLayout layout, bool juceEncoding, std::int64_t dataBytes)
    {
        // Channel count and rate are tested before the encoding, so a file with an impossible
        // value is refused even when another decoder would get it.
        if (layout.numChannels < 1 || layout.numChannels > maxAudioFileChannels)
            return refuse (std::move (layout), "it declares " + juce::String (layout.numChannels) + " channels (1 to " +
                                                   juce::String (maxAudioFileChannels) + " can be read)");

        // Written as a negated "in range" test, so that a value that compares false with
        // everything, such as NaN, would be refused as well.
        if (! (layout.sampleRate >= minAudioFileSampleRate && layout.sampleRate <= maxAudioFileSampleRate))
            return refuse (std::move (layout), "its sample rate of " + juce::String (layout.sampleRate, 0) +
                                                   " Hz is outside " + juce::String (minAudioFileSampleRate, 0) +
                                                   " to " + juce::String (maxAudioFileSampleRate, 0) + " Hz");

        if (! juceEncoding)
        {
            // Another codec (A-law, ADPCM...): its own decoder judges the bits.
            layout.verdict = PcmFileLayout::Verdict::otherEncoding;
            return layout;
        }

        if (layout.bitsPerSample < 1 || layout.bitsPerSample > 64)
            return refuse (std::move (layout),
                           "its sample size of " + juce::String (layout.bitsPerSample) + " bits cannot be read");

        // A depth that is plausible but not taken by JUCE, such as 20-bit integer or 64-bit float,
        // is passed on as another encoding instead of being refused.
        if (! juceReadsBits (layout.bitsPerSample, layout.floatingPoint))
        {
            layout.verdict = PcmFileLayout::Verdict::otherEncoding;
            return layout;
        }

        layout.verdict = PcmFileLayout::Verdict::juceReadable;
        // The smaller of the declared frames and the whole frames present wins: 1003 bytes of
        // 4-byte frames make 250 frames, and the 3 stray bytes are dropped. The division relies on
        // the checks above, which leave at least one channel and a sample of at least 8 bits.
        layout.numFrames = std::min (layout.numFrames, dataBytes / layout.bytesPerFrame());
        return layout;
    }

    //==============================================================================
    /** One chunk of a RIFF or FORM list: its id, where its body starts and the size it claims. */
    struct Chunk
    {
        // `size` is the chunk's own claim and may exceed the file, so visitors compare it with the
        // bytes left before they trust it. It is 64-bit so that adding a 32-bit size to an offset
        // cannot overflow.
        std::uint8_t id[4] = {};
        std::int64_t body = 0;
        std::int64_t size = 0;

        /** Where the next chunk starts (chunks are padded to an even size). */
        std::int64_t next() const noexcept { return body + size + (size & 1); }
        bool is (const char* name) const noexcept { return isId (id, name); }
    };

    /**
        Walks the chunks that follow the 12-byte container header, up to the container's end
        when its size fits the file (a streamed file's 0xFFFFFFFF does not) or the file's end.
        `visit` returns where the walk goes on, or a negative value to stop it.
    */
    template <typename Visit>
    void walkChunks (juce::InputStream& stream, std::int64_t fileSize, std::uint32_t containerSize, bool bigEndian,
                     Visit&& visit)
    {
        auto end = fileSize;

        // The container's size field leaves out the 8 bytes of id and size before it, hence the +
        // 8. A size below 4 could not even hold the form type and is ignored, which also lets
        // `readWav` pass 0 to walk to the end of the file.
        if (containerSize >= 4 && static_cast<std::int64_t> (containerSize) + 8 <= fileSize)
            end = static_cast<std::int64_t> (containerSize) + 8;

        std::int64_t position = 12;

        // The loop needs 8 readable bytes for a chunk header. Testing `position >= 12` ends the
        // walk when `visit` returns a negative value, and the chunk limit bounds it for files full
        // of empty chunks.
        for (int walked = 0; walked < maxChunksWalked && position >= 12 && position + 8 <= end; ++walked)
        {
            std::uint8_t header[8];

            if (! readAt (stream, position, header, 8))
                return;

            Chunk chunk;
            std::memcpy (chunk.id, header, 4);
            chunk.body = position + 8;
            chunk.size = static_cast<std::int64_t> (bigEndian ? bigEndian32 (header + 4) : littleEndian32 (header + 4));
            position = visit (chunk);
        }
    }

    /**
        A metadata chunk claiming more than the file holds. JUCE would allocate the claimed size;
        once the format and the data are known it is only damaged metadata and ends the walk,
        before them it makes the file unreadable.
    */
    std::int64_t oversizedChunk (PcmFileLayout& layout, const Chunk& chunk, bool haveFormatAndData)
    {
        // Without format and data the refusal is recorded first; either way the negative return
        // value ends the walk, because nothing can be located after a chunk that runs past the
        // file's end.
        if (! haveFormatAndData)
            layout = refuse (std::move (layout), "its \"" + chunkName (chunk.id) + "\" chunk claims " +
                                                     juce::String (chunk.size) + " bytes, more than the file holds");
        return -1;
    }

    PcmFileLayout readWav (juce::InputStream& stream, std::int64_t fileSize, bool rf64, std::uint32_t riffSize)
    {
        PcmFileLayout layout;
        layout.container = PcmFileLayout::Container::wav;

        bool haveFormat = false;
        bool haveData = false;
        bool juceEncoding = false;
        // Holds the 64-bit data size of an RF64 file. It is used only when the data chunk's own
        // 32-bit field is 0xffffffff.
        std::uint64_t ds64DataSize = 0;
        std::int64_t dataBytes = 0;

        // RF64 passes 0 as the container size, so the walk is bounded by the file's length alone.
        walkChunks (stream, fileSize, rf64 ? 0u : riffSize, false,
                    [&] (const Chunk& chunk) -> std::int64_t
                    {
                        const auto rest = fileSize - chunk.body;

                        // Handled before the general oversize test because sample data that claims
                        // too much is still usable: it is cut to what is there.
                        if (chunk.is ("data"))
                        {
                            // The 64-bit size is unsigned in the file, so it is capped at the
                            // largest signed value; otherwise a huge one would turn negative and
                            // slip through the comparisons with `rest`.
                            auto declared = chunk.size;

                            if (chunk.size == 0xffffffff)
                                declared = rf64 ? static_cast<std::int64_t> (std::min<std::uint64_t> (
                                                      ds64DataSize, std::numeric_limits<std::int64_t>::max()))
                                                : rest; // written to a pipe: the data runs to the end

                            haveData = true;
                            layout.dataStart = chunk.body;
                            // If the chunk claims 1000 bytes and 600 are left, 600 count as data
                            // and the walk ends. If it claims 601 with more behind it, the next
                            // chunk is looked for 602 bytes on, past the pad byte.
                            dataBytes = std::min (declared, rest);

                            // Data cut short by the end of the file: nothing can follow it.
                            return declared >= rest ? -1 : chunk.body + declared + (declared & 1);
                        }

                        if (chunk.size > rest)
                            return oversizedChunk (layout, chunk, haveFormat && haveData);

                        if (rf64 && chunk.is ("ds64") && chunk.size >= 28)
                        {
                            std::uint8_t sizes[16];

                            // The data size is the second 64-bit field, after the RIFF size, so 16
                            // bytes are enough.
                            if (readAt (stream, chunk.body, sizes, 16))
                                ds64DataSize = littleEndian64 (sizes + 8);
                        }
                        else if (chunk.is ("fmt "))
                        {
                            // Zero-filled, because a plain format chunk has only 16 bytes and the
                            // rest of the buffer stays untouched. At most 40 bytes are read,
                            // whatever size the chunk claims.
                            std::uint8_t format[40] = {};

                            if (chunk.size < 16 ||
                                ! readAt (stream, chunk.body, format,
                                          static_cast<int> (std::min<std::int64_t> (chunk.size, 40))))
                            {
                                layout = refuse (std::move (layout), "its format chunk is damaged");
                                return -1;
                            }

                            // Tag 1 is integer PCM and 3 is float. The fields at 2, 4 and 14 are
                            // the channel count, the rate and the bits per sample; the byte rate
                            // and block size in between are not used, as they follow from the
                            // others.
                            auto tag = littleEndian16 (format);
                            layout.numChannels = littleEndian16 (format + 2);
                            layout.sampleRate = static_cast<double> (littleEndian32 (format + 4));
                            layout.bitsPerSample = littleEndian16 (format + 14);

                            // 0xfffe marks the extensible form, whose real tag is the first two
                            // bytes of the sub-format GUID at offset 24. If the GUID's tail is not
                            // one of the two known ones, the tag stays 0xfffe and the file counts
                            // as another encoding.
                            if (tag == 0xfffe && chunk.size >= 40)
                            {
                                const auto* guidTail = format + 28;

                                if (std::memcmp (guidTail, standardGuidTail, 12) == 0)
                                    tag = littleEndian16 (format + 24);
                                else if (std::memcmp (guidTail, ambisonicGuidTail, 12) == 0 &&
                                         littleEndian16 (format + 24) == 1)
                                    tag = 1;
                            }

                            juceEncoding = tag == 1 || tag == 3;
                            layout.floatingPoint = tag == 3;
                            haveFormat = true;
                        }

                        return chunk.next();
                    });

        // A refusal must be returned before the missing-chunk test below, which would otherwise
        // replace its specific reason with a general one.
        if (layout.verdict == PcmFileLayout::Verdict::refused)
            return layout;

        if (! haveFormat || ! haveData)
            return refuse (std::move (layout), haveFormat ? "it has no sample data" : "it has no format chunk");

        layout.littleEndian = true;
        // The parser takes no frame count from a WAV file, so the largest value stands in and the
        // minimum in `finish` leaves the count that the data bytes give.
        layout.numFrames = std::numeric_limits<std::int64_t>::max();
        return finish (std::move (layout), juceEncoding, dataBytes);
    }

    //==============================================================================
    /** The rate of an 80-bit extended float as JUCE's AIFF reader works it out; 0 when JUCE
        refuses it. Checked here so the rate refused or accepted is the rate JUCE would report. */
    double aiffSampleRate (const std::array<std::uint8_t, 10>& bytes) noexcept
    {
        // After this test the exponent lies between 0x4000 and 0x401c, so the shift below is
        // between 30 and 2: never negative, never the full width, and the result fits a positive
        // int.
        const int byte0 = bytes[0];

        if ((byte0 & 0x80) != 0 || byte0 <= 0x3f || byte0 > 0x40 || (byte0 == 0x40 && bytes[1] > 0x1c))
            return 0.0;

        // For 44100 Hz the exponent is 0x400e (16398) and the mantissa's upper half is 0xac440000;
        // shifted right by 16 that is 0xac44, or 44100. Any fraction of a hertz is dropped.
        auto mantissa = bigEndian32 (bytes.data() + 2);
        const auto exponent = (bytes[0] << 8) | bytes[1];
        mantissa >>= (16414 - exponent);
        return static_cast<double> (static_cast<int> (mantissa));
    }

    PcmFileLayout readAiff (juce::InputStream& stream, std::int64_t fileSize, bool aifc, std::uint32_t formSize)
    {
        PcmFileLayout layout;
        layout.container = PcmFileLayout::Container::aiff;
        layout.littleEndian = false;

        bool haveCommon = false;
        bool haveData = false;
        bool juceEncoding = true;
        std::int64_t dataBytes = 0;

        walkChunks (
            stream, fileSize, formSize, true,
            [&] (const Chunk& chunk) -> std::int64_t
            {
                const auto rest = fileSize - chunk.body;

                // The sound data chunk comes before the oversize test for the same reason as in
                // `readWav`: a cut-off file still has usable frames.
                if (chunk.is ("SSND"))
                {
                    std::uint8_t offsets[8];
                    // The body starts with two 32-bit fields, an offset and a block size. The
                    // samples begin after both plus the offset; an offset of 16 puts them 24 bytes
                    // into the body.
                    const auto offset =
                        readAt (stream, chunk.body, offsets, 8) ? std::int64_t{bigEndian32 (offsets)} : -1;

                    if (chunk.size < 8 || offset < 0 || offset > chunk.size - 8)
                    {
                        layout = refuse (std::move (layout), "its sound data chunk is damaged");
                        return -1;
                    }

                    haveData = true;
                    layout.dataStart = chunk.body + 8 + offset;
                    // The offset was checked against the chunk's claim, not the file, so
                    // `dataStart` may lie past the file's end; the lower bound of 0 turns that
                    // into no data instead of a negative size.
                    dataBytes =
                        std::max<std::int64_t> (0, std::min (chunk.size - 8 - offset, fileSize - layout.dataStart));
                    return chunk.size >= rest ? -1 : chunk.next();
                }

                if (chunk.size > rest)
                    return oversizedChunk (layout, chunk, haveCommon && haveData);

                if (chunk.is ("COMM"))
                {
                    // 18 bytes hold the channels, frames, bits and the 10-byte rate; AIFC adds a
                    // 4-byte compression type, hence 22.
                    std::uint8_t common[22] = {};

                    if (chunk.size < 18 || ! readAt (stream, chunk.body, common,
                                                     static_cast<int> (std::min<std::int64_t> (chunk.size, 22))))
                    {
                        layout = refuse (std::move (layout), "its common chunk is damaged");
                        return -1;
                    }

                    layout.numChannels = bigEndian16 (common);
                    layout.numFrames = bigEndian32 (common + 2);
                    layout.bitsPerSample = bigEndian16 (common + 6);
                    // The rate's raw bytes are kept as well as the decoded value, so that the
                    // header written later can repeat them exactly.
                    std::memcpy (layout.aiffSampleRate.data(), common + 8, 10);
                    layout.sampleRate = aiffSampleRate (layout.aiffSampleRate);
                    // Reset to the plain AIFF form, so that a second common chunk isn't judged by
                    // leftovers of the first.
                    layout.floatingPoint = false;
                    layout.littleEndian = false;
                    juceEncoding = true;

                    if (aifc && chunk.size >= 22)
                    {
                        const auto* type = common + 18;

                        // "sowt" is little-endian integer PCM and "fl32" is 32-bit float; "NONE"
                        // and "twos" keep the big-endian integer defaults. Any other type needs a
                        // decoder of its own.
                        if (isId (type, "sowt"))
                            layout.littleEndian = true;
                        else if (isId (type, "fl32") || isId (type, "FL32"))
                            layout.floatingPoint = true;
                        else if (! isId (type, "NONE") && ! isId (type, "twos"))
                            juceEncoding = false;
                    }

                    haveCommon = true;
                }

                return chunk.next();
            });

        if (layout.verdict == PcmFileLayout::Verdict::refused)
            return layout;

        if (! haveCommon || ! haveData)
            return refuse (std::move (layout), haveCommon ? "it has no sound data" : "it has no common chunk");

        // Unlike WAV, AIFF declares its frame count, so `finish` takes the smaller of that and
        // what the data holds.
        return finish (std::move (layout), juceEncoding, dataBytes);
    }

    // Writes only the lowest `bytes` bytes of the value, lowest first, so one helper serves both
    // the 16-bit and the 32-bit fields.
    void putLittleEndian (juce::MemoryOutputStream& out, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.writeByte (static_cast<char> ((value >> (8 * i)) & 0xff));
    }

    void putBigEndian (juce::MemoryOutputStream& out, std::uint32_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out.writeByte (static_cast<char> ((value >> (8 * i)) & 0xff));
    }
} // namespace

PcmFileLayout readPcmFileLayout (juce::InputStream& stream, std::int64_t fileSize)
{
    // Twelve bytes hold the container id, its size and the form type. Anything too short or not
    // recognised gets a default layout without an error text.
    std::uint8_t start[12];

    if (fileSize < 12 || ! readAt (stream, 0, start, 12))
        return {};

    // Read as little-endian for RIFF and RF64; the FORM branch decodes the same four bytes again
    // as big-endian.
    const auto size = littleEndian32 (start + 4);

    if ((isId (start, "RIFF") || isId (start, "RF64")) && isId (start + 8, "WAVE"))
        return readWav (stream, fileSize, isId (start, "RF64"), size);

    if (isId (start, "FORM") && (isId (start + 8, "AIFF") || isId (start + 8, "AIFC")))
        return readAiff (stream, fileSize, isId (start + 8, "AIFC"), bigEndian32 (start + 4));

    return {};
}

juce::MemoryBlock makeCanonicalPcmHeader (const PcmFileLayout& layout)
{
    // Must not be zero, as it divides below. Rounding down to whole frames keeps the last one
    // complete: for 6-byte frames the limit is 4294967226 bytes. The 64 bytes held back cover the
    // larger of the two headers, so the size sums further down cannot wrap.
    const auto frameBytes = static_cast<std::uint32_t> (layout.bytesPerFrame());
    // The largest whole number of frames a 32-bit size field (less the header) can name.
    const auto sizeLimit = static_cast<std::int64_t> ((0xffffffffu - 64u) / frameBytes * frameBytes);
    const auto dataBytes =
        static_cast<std::uint32_t> (std::min (layout.numFrames * static_cast<std::int64_t> (frameBytes), sizeLimit));

    juce::MemoryOutputStream out;

    if (layout.container == PcmFileLayout::Container::wav)
    {
        out.write ("RIFF", 4);
        // 36 is what follows the size field apart from the samples: 4 for "WAVE", 8 + 16 for the
        // format chunk and 8 for the data chunk's header.
        putLittleEndian (out, 36 + dataBytes, 4);
        out.write ("WAVEfmt ", 8);
        putLittleEndian (out, 16, 4);
        putLittleEndian (out, layout.floatingPoint ? 3 : 1, 2);
        putLittleEndian (out, static_cast<std::uint32_t> (layout.numChannels), 2);
        const auto rate = static_cast<std::uint32_t> (layout.sampleRate);
        putLittleEndian (out, rate, 4);
        // Bytes per second, then bytes per frame: 44100 Hz in 16-bit stereo gives 176400 and 4.
        putLittleEndian (out, rate * frameBytes, 4);
        putLittleEndian (out, frameBytes, 2);
        putLittleEndian (out, static_cast<std::uint32_t> (layout.bitsPerSample), 2);
        out.write ("data", 4);
        putLittleEndian (out, dataBytes, 4);
    }
    else
    {
        // Capped at the largest positive signed 32-bit value, so the count cannot look negative to
        // a reader that treats the field as signed.
        const auto frames = static_cast<std::uint32_t> (std::min<std::int64_t> (layout.numFrames, 0x7fffffff));
        out.write ("FORM", 4);
        // The sum is "AIFC" (4), the common chunk (8 + 22), the sound chunk's header (8), its
        // offset and block size (8), then the samples.
        putBigEndian (out, 4 + 8 + 22 + 8 + 8 + dataBytes, 4);
        out.write ("AIFCCOMM", 8);
        putBigEndian (out, 22, 4);
        putBigEndian (out, static_cast<std::uint32_t> (layout.numChannels), 2);
        putBigEndian (out, frames, 4);
        putBigEndian (out, static_cast<std::uint32_t> (layout.bitsPerSample), 2);
        out.write (layout.aiffSampleRate.data(), 10);
        // AIFC is written even for a plain AIFF source, because only AIFC has this type field to
        // express little-endian or float samples.
        out.write (layout.floatingPoint ? "fl32" : (layout.littleEndian ? "sowt" : "NONE"), 4);
        out.write ("SSND", 4);
        // The chunk's size includes the two 32-bit fields after it. Both are zero, so the samples
        // start right where the header ends.
        putBigEndian (out, 8 + dataBytes, 4);
        putBigEndian (out, 0, 4);
        putBigEndian (out, 0, 4);
    }

    return out.getMemoryBlock();
}

} // namespace qo::audio
