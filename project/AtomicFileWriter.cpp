/*
 * Replaces files by writing a temporary sibling and renaming it over the target. The functions
 * that take a target all end in replaceFileAtomicallyFrom, which opens the temporary file, lets a
 * producer callback push bytes through a checked writer, then syncs, closes, renames and syncs the
 * folder, in that order. The wrappers only supply the producer: a block of memory, converted text
 * or a read loop over another file. writeAllBytes and syncAndCloseDescriptor work on bare
 * descriptors, for callers that manage their own.
 */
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
    // Owns one descriptor, a negative number meaning none. It cannot be copied, since two owners
    // would close the same number twice, and by then the number may belong to another file.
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
            // Closing again is harmless and answers true, so the failure path of
            // replaceFileAtomicallyFrom may call it without knowing how far it got.
            if (fd < 0)
                return true;

            const auto result = ::close (fd);
            // Cleared even when ::close failed: the number may already be released and reused by
            // another thread, so it must not be closed a second time.
            fd = -1;
            return result == 0;
        }

    private:
        int fd = -1;
    };

    bool syncDescriptor (int fd) noexcept
    {
        // A signal can interrupt fsync, which is then simply repeated; any other error is final.
        while (::fsync (fd) != 0)
            if (errno != EINTR)
                return false;

        return true;
    }

    std::string temporaryPathFor (const juce::File& target)
    {
        // For "song.json" the name is ".song.json.tmp-" and a random hex text. Staying in the
        // target's folder matters because rename cannot move a file across file systems.
        const auto name = "." + target.getFileName() + ".tmp-" + toLowerHex (makeRandomValue());
        return target.getSiblingFile (name).getFullPathName().toStdString();
    }
} // namespace

bool writeAllBytes (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        // Zero bytes written counts as a failure, so the loop cannot spin without progress.
        if (written <= 0)
            return false;

        // write may take fewer bytes than offered: if 4 of 10 are accepted, the next round offers
        // the remaining 6.
        data += written;
        size -= (std::size_t)written;
    }

    return true;
}

bool syncAndCloseDescriptor (int fd)
{
    // The result is kept, not returned at once, so that the descriptor is closed after a failed
    // sync too.
    const bool synced = syncDescriptor (fd);

    // close() can report a deferred write error, so its result counts.
    return ::close (fd) == 0 && synced;
}

FileReplaceResult replaceFileAtomicallyFrom (const juce::File& target, mode_t fileMode,
                                             const std::function<bool (const FileBytesWriter&)>& produce)
{
    if (target.getFullPathName().isEmpty())
        return FileReplaceResult::writeFailed;

    std::string temporaryPath;
    int descriptor = -1;

    // O_EXCL with a random name: an existing file or link is never reused or followed.
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt)
    {
        temporaryPath = temporaryPathFor (target);
        descriptor = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);

        // A taken name or an interrupted open gets a new random name, up to eight attempts in all;
        // any other error, such as a missing folder, would only repeat itself.
        if (descriptor < 0 && errno != EEXIST && errno != EINTR)
            return FileReplaceResult::writeFailed;
    }

    if (descriptor < 0)
        return FileReplaceResult::writeFailed;

    // The writer below captures the bare number, not the owner, so a producer must not keep it for
    // use after it returns.
    FileDescriptor file (descriptor);
    const FileBytesWriter write = [fd = file.get()] (const char* data, std::size_t size)
    { return size == 0 || writeAllBytes (fd, data, size); };

    bool produced = false;

    try
    {
        produced = produce (write);
    }
    catch (...)
    {
        // A producer that throws (a document writer running out of memory) leaves no
        // half-written temporary file beside the target.
        file.close();
        ::unlink (temporaryPath.c_str());
        // The caller gets the producer's own exception and not a FileReplaceResult; the target has
        // not been touched yet.
        throw;
    }

    // The short-circuit fixes the order: sync, then close, both before the rename. Renaming
    // unsynced data could leave the target's name on incomplete content after a crash.
    if (! (produced && syncDescriptor (file.get()) && file.close()))
    {
        file.close();
        ::unlink (temporaryPath.c_str());
        return FileReplaceResult::writeFailed;
    }

    if (::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporaryPath.c_str());
        return FileReplaceResult::renameFailed;
    }

    // The rename is a change to the folder's entries, so it is sure to survive a crash only once
    // the folder itself is synced.
    return syncDirectory (target.getParentDirectory()) ? FileReplaceResult::replaced
                                                       : FileReplaceResult::replacedFolderNotSynced;
}

bool writeFileAtomicallyFrom (const juce::File& target, const std::function<bool (const FileBytesWriter&)>& produce)
{
    // A package file is refused at a folder's name before anything is written.
    return ! target.isDirectory() && replaceFileAtomicallyFrom (target, 0644, produce) == FileReplaceResult::replaced;
}

bool writeFileAtomically (const juce::File& target, const void* data, std::size_t size)
{
    // The producer runs before the call returns, so `data` has to stay valid only that long.
    return writeFileAtomicallyFrom (target, [data, size] (const FileBytesWriter& write)
                                    { return write (static_cast<const char*> (data), size); });
}

juce::String withCrLfLineEnds (const juce::String& text)
{
    // Working on single bytes is sound because UTF-8 never uses the values of "\r" or "\n" inside
    // a longer character.
    const auto* source = text.toRawUTF8();
    std::string result;
    result.reserve (text.getNumBytesAsUTF8() + 16);

    // Starts as neither line-end character, so a text that begins with "\n" gets its "\r" too.
    char previous = 0;

    for (auto* c = source; *c != 0; ++c)
    {
        if (*c == '\n' && previous != '\r')
            result.push_back ('\r');

        result.push_back (*c);
        // Remembers the source byte, not an inserted one: "a\n\nb" becomes "a\r\n\r\nb", while
        // "a\r\nb" stays as it is.
        previous = *c;
    }

    return juce::String::fromUTF8 (result.data(), (int)result.size());
}

bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto converted = withCrLfLineEnds (text);
    // The byte count leaves out the terminating zero, so none ends up in the file.
    return writeFileAtomically (target, converted.toRawUTF8(), converted.getNumBytesAsUTF8());
}

bool copyFileAtomically (const juce::File& source, const juce::File& target)
{
    const auto sourcePath = source.getFullPathName().toStdString();
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before the check
    // below can refuse it.
    FileDescriptor input (::open (sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));

    if (! input.isOpen())
        return false;

    // Only regular files are copied: a FIFO or a device could block or never end.
    struct stat info = {};

    // Asks the open descriptor and not the path, so the file checked is the very one that is read.
    if (::fstat (input.get(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    return writeFileAtomicallyFrom (target,
                                    [&input] (const FileBytesWriter& write)
                                    {
                                        // 65536 bytes, reused for each piece, so memory use does
                                        // not grow with the file.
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

                                            // End of file is the only successful way out; each
                                            // false makes the caller drop the temporary file.
                                            if (got == 0)
                                                return true;

                                            if (! write (buffer.data(), (std::size_t)got))
                                                return false;
                                        }
                                    });
}

bool syncDirectory (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    // O_DIRECTORY makes the open fail when the path is not a folder.
    FileDescriptor directory (::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (! directory.isOpen())
        return false;

    return syncDescriptor (directory.get());
}

} // namespace qo::project
