#include "project/CheckedZipWriter.h"

#include "project/AtomicFileWriter.h"
#include "project/ProjectNaming.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qo::project
{

bool writeAllBytes (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (std::size_t)written;
    }

    return true;
}

bool syncAndCloseDescriptor (int fd)
{
    bool synced = true;

    while (::fsync (fd) != 0)
    {
        if (errno != EINTR)
        {
            synced = false;
            break;
        }
    }

    // close() can report a deferred write error, so its result counts.
    return ::close (fd) == 0 && synced;
}

namespace
{
    //==============================================================================
    /**
        The zip's temporary file. juce::ZipFile::Builder ignores the results of its writes,
        so this stream remembers every failure itself, and it stops writing once the archive
        would pass its limit, so an oversized zip never fills the disk. Created exclusively:
        an existing file or link at the name is never reused or followed.
    */
    class ArchiveFileOutput final : public juce::OutputStream
    {
    public:
        ArchiveFileOutput (const juce::File& file, std::int64_t byteLimit, mode_t fileMode)
            : fd (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          fileMode))
            , limit (byteLimit)
        {
        }

        ~ArchiveFileOutput() override
        {
            if (fd >= 0)
                ::close (fd);
        }

        bool openedOk() const noexcept { return fd >= 0; }
        bool passedLimit() const noexcept { return overLimit; }

        /** Writes what is buffered, syncs and closes; true when every byte reached the file. */
        bool finish()
        {
            flushBuffer();
            const auto descriptor = std::exchange (fd, -1);
            return descriptor >= 0 && syncAndCloseDescriptor (descriptor) && ! failed && ! overLimit;
        }

        void flush() override { flushBuffer(); }

        bool setPosition (juce::int64) override { return false; }

        juce::int64 getPosition() override { return position; }

        bool write (const void* data, size_t size) override
        {
            if (fd < 0 || failed || overLimit)
                return false;

            if (position + (std::int64_t)size > limit)
            {
                overLimit = true;
                return false;
            }

            position += (std::int64_t)size;

            if (size >= buffer.size())
            {
                flushBuffer();
                failed = failed || ! writeAllBytes (fd, static_cast<const char*> (data), size);
                return ! failed;
            }

            if (buffered + size > buffer.size())
                flushBuffer();

            std::memcpy (buffer.data() + buffered, data, size);
            buffered += size;
            return ! failed;
        }

    private:
        void flushBuffer()
        {
            if (buffered > 0 && fd >= 0 && ! failed)
                failed = ! writeAllBytes (fd, buffer.data(), buffered);

            buffered = 0;
        }

        int fd = -1;
        std::int64_t limit = 0;
        std::int64_t position = 0;
        bool failed = false;
        bool overLimit = false;
        std::array<char, 16384> buffer{};
        std::size_t buffered = 0;
    };

    bool somethingExistsAt (const std::string& path)
    {
        struct stat info = {};
        return ::lstat (path.c_str(), &info) == 0;
    }
} // namespace

ZipWriteResult writeZipFileChecked (const juce::ZipFile::Builder& builder, const juce::File& target,
                                    std::int64_t byteLimit, mode_t fileMode)
{
    if (target.getFullPathName().isEmpty())
        return ZipWriteResult::writeFailed;

    // A random name: a leftover of an earlier run or a planted link is never reused, and
    // O_EXCL below refuses whatever exists at the name.
    juce::File temporary;

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        temporary = target.getSiblingFile ("." + target.getFileName() + ".tmp-" + toLowerHex (makeRandomValue()));

        if (! somethingExistsAt (temporary.getFullPathName().toStdString()))
            break;
    }

    bool created = false;
    bool passedLimit = false;
    bool written = false;

    {
        ArchiveFileOutput output (temporary, byteLimit, fileMode);
        created = output.openedOk();

        if (created)
        {
            written = builder.writeToStream (output, nullptr);
            passedLimit = output.passedLimit();
            written = output.finish() && written;
        }
    }

    if (! written)
    {
        // Only a file this call created is removed; O_EXCL made sure of that.
        if (created)
            ::unlink (temporary.getFullPathName().toRawUTF8());

        return passedLimit ? ZipWriteResult::passedLimit : ZipWriteResult::writeFailed;
    }

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return ZipWriteResult::renameFailed;
    }

    syncDirectory (target.getParentDirectory());
    return ZipWriteResult::written;
}

} // namespace qo::project
