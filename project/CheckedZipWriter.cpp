/*
 * Builds a zip through a buffered, size-limited stream and puts it in place of the target in one
 * atomic replacement. `writeZipFileChecked` hands `replaceFileAtomicallyFrom` a callback, which
 * lets the builder write into an `ArchiveFileOutput` on its stack. The stream gathers small writes
 * and passes them on to the `FileBytesWriter` it was given. Its `finish` must come after the
 * builder's last write, since the tail of the zip may still be in the buffer.
 */
#include "project/CheckedZipWriter.h"

#include "project/AtomicFileWriter.h"

#include <array>
#include <cstring>

namespace qo::project
{
namespace
{
    //==============================================================================
    /**
        The zip's way into its temporary file. juce::ZipFile::Builder ignores the results of
        its writes, so this stream remembers every failure itself, and it stops writing once
        the archive would pass its limit, so an oversized zip never fills the disk.
    */
    class ArchiveFileOutput final : public juce::OutputStream
    {
    public:
        ArchiveFileOutput (const FileBytesWriter& fileWriter, std::int64_t byteLimit)
            : writeToFile (fileWriter)
            , limit (byteLimit)
        {
        }

        bool passedLimit() const noexcept { return overLimit; }

        /** Writes what is buffered; true when every byte reached the file. */
        bool finish()
        {
            flushBuffer();
            return ! failed && ! overLimit;
        }

        void flush() override { flushBuffer(); }

        bool setPosition (juce::int64) override { return false; }

        // Counts every accepted byte, buffered ones included, so offsets taken from it match the
        // finished file.
        juce::int64 getPosition() override { return position; }

        bool write (const void* data, size_t size) override
        {
            if (failed || overLimit)
                return false;

            // A zip of exactly `limit` bytes passes: with a limit of 100 and 90 taken, 10 more fit
            // and 11 are refused. The flag then sticks, so a later, smaller write cannot leave a
            // gap.
            if (position + (std::int64_t)size > limit)
            {
                overLimit = true;
                return false;
            }

            position += (std::int64_t)size;

            if (size >= buffer.size())
            {
                // Earlier bytes go out first, or the large block would overtake them in the file.
                flushBuffer();
                failed = failed || ! writeToFile (static_cast<const char*> (data), size);
                return ! failed;
            }

            // With 10000 bytes buffered and 7000 arriving, the 10000 are written out and the 7000
            // start the buffer anew.
            if (buffered + size > buffer.size())
                flushBuffer();

            std::memcpy (buffer.data() + buffered, data, size);
            buffered += size;
            return ! failed;
        }

    private:
        void flushBuffer()
        {
            if (buffered > 0 && ! failed)
                failed = ! writeToFile (buffer.data(), buffered);

            buffered = 0;
        }

        const FileBytesWriter& writeToFile;
        std::int64_t limit = 0;
        std::int64_t position = 0;
        bool failed = false;
        bool overLimit = false;
        std::array<char, 16384> buffer{};
        std::size_t buffered = 0;
    };
} // namespace

ZipWriteResult writeZipFileChecked (const juce::ZipFile::Builder& builder, const juce::File& target,
                                    std::int64_t byteLimit, mode_t fileMode)
{
    bool passedLimit = false;

    const auto result = replaceFileAtomicallyFrom (target, fileMode,
                                                   [&builder, byteLimit, &passedLimit] (const FileBytesWriter& write)
                                                   {
                                                       ArchiveFileOutput output (write, byteLimit);
                                                       const auto written = builder.writeToStream (output, nullptr);
                                                       passedLimit = output.passedLimit();
                                                       // `finish` stands first so that the buffer is
                                                       // flushed whatever the builder reported.
                                                       return output.finish() && written;
                                                   });

    switch (result)
    {
    case FileReplaceResult::replaced:
    case FileReplaceResult::replacedFolderNotSynced: // the zip is in place all the same
        return ZipWriteResult::written;
    case FileReplaceResult::renameFailed:
        return ZipWriteResult::renameFailed;
    case FileReplaceResult::writeFailed:
        break;
    }

    // The replacement reports both causes as `writeFailed`; the flag set in the callback tells
    // them apart, and stays false if the callback never ran.
    return passedLimit ? ZipWriteResult::passedLimit : ZipWriteResult::writeFailed;
}

} // namespace qo::project
