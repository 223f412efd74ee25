#include "project/AtomicFileWriter.h"

#include "project/ProjectNaming.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qo::project
{
namespace
{
    class FileDescriptor
    {
    public:
        explicit FileDescriptor (int descriptor) noexcept
            : fd (descriptor)
        {
        }
        ~FileDescriptor() { close(); }

        FileDescriptor (const FileDescriptor&) = delete;
        FileDescriptor& operator= (const FileDescriptor&) = delete;

        int get() const noexcept { return fd; }
        bool isOpen() const noexcept { return fd >= 0; }

        /** close() can report a deferred write error (NFS, quotas), so its result counts. */
        bool close() noexcept
        {
            if (fd < 0)
                return true;

            const auto result = ::close (fd);
            fd = -1;
            return result == 0;
        }

    private:
        int fd = -1;
    };

    bool writeAll (int fd, const char* data, std::size_t size) noexcept
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return false;
            }

            if (written == 0)
                return false;

            data += written;
            size -= (std::size_t)written;
        }

        return true;
    }

    bool syncDescriptor (int fd) noexcept
    {
        while (::fsync (fd) != 0)
            if (errno != EINTR)
                return false;

        return true;
    }

    std::string temporaryPathFor (const juce::File& target)
    {
        const auto name = "." + target.getFileName() + ".tmp-" + toLowerHex (makeRandomValue());
        return target.getSiblingFile (name).getFullPathName().toStdString();
    }

    /** Creates the hidden temporary sibling, lets `fill` write into it, syncs it and renames it
        over the target. The temporary file never outlives a failure. */
    template <typename Fill> bool replaceThroughTemporaryFile (const juce::File& target, Fill&& fill)
    {
        if (target.getFullPathName().isEmpty() || target.isDirectory())
            return false;

        std::string temporaryPath;
        int descriptor = -1;

        // O_EXCL with a random name: an existing file or link is never reused or followed.
        for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt)
        {
            temporaryPath = temporaryPathFor (target);
            descriptor = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);

            if (descriptor < 0 && errno != EEXIST && errno != EINTR)
                return false;
        }

        if (descriptor < 0)
            return false;

        FileDescriptor file (descriptor);
        const auto targetPath = target.getFullPathName().toStdString();

        const bool written = fill (file.get()) && syncDescriptor (file.get()) && file.close() &&
                             ::rename (temporaryPath.c_str(), targetPath.c_str()) == 0;

        if (! written)
        {
            file.close();
            ::unlink (temporaryPath.c_str());
            return false;
        }

        return syncDirectory (target.getParentDirectory());
    }
} // namespace

bool writeFileAtomically (const juce::File& target, const void* data, std::size_t size)
{
    return replaceThroughTemporaryFile (target, [data, size] (int fd)
                                        { return size == 0 || writeAll (fd, static_cast<const char*> (data), size); });
}

bool writeFileAtomicallyFrom (const juce::File& target, const std::function<bool (const FileBytesWriter&)>& produce)
{
    return replaceThroughTemporaryFile (target,
                                        [&produce] (int fd) {
                                            return produce ([fd] (const char* data, std::size_t size)
                                                            { return size == 0 || writeAll (fd, data, size); });
                                        });
}

juce::String withCrLfLineEnds (const juce::String& text)
{
    const auto* source = text.toRawUTF8();
    std::string result;
    result.reserve (text.getNumBytesAsUTF8() + 16);

    char previous = 0;

    for (auto* c = source; *c != 0; ++c)
    {
        if (*c == '\n' && previous != '\r')
            result.push_back ('\r');

        result.push_back (*c);
        previous = *c;
    }

    return juce::String::fromUTF8 (result.data(), (int)result.size());
}

bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto converted = withCrLfLineEnds (text);
    return writeFileAtomically (target, converted.toRawUTF8(), converted.getNumBytesAsUTF8());
}

bool copyFileAtomically (const juce::File& source, const juce::File& target)
{
    const auto sourcePath = source.getFullPathName().toStdString();
    FileDescriptor input (::open (sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));

    if (! input.isOpen())
        return false;

    // Only regular files are copied: a FIFO or a device could block or never end.
    struct stat info = {};

    if (::fstat (input.get(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    return replaceThroughTemporaryFile (target,
                                        [&input] (int fd)
                                        {
                                            std::array<char, 1 << 16> buffer{};

                                            for (;;)
                                            {
                                                const auto got = ::read (input.get(), buffer.data(), buffer.size());

                                                if (got < 0)
                                                {
                                                    if (errno == EINTR)
                                                        continue;

                                                    return false;
                                                }

                                                if (got == 0)
                                                    return true;

                                                if (! writeAll (fd, buffer.data(), (std::size_t)got))
                                                    return false;
                                            }
                                        });
}

bool syncDirectory (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    FileDescriptor directory (::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (! directory.isOpen())
        return false;

    return syncDescriptor (directory.get());
}

} // namespace qo::project
