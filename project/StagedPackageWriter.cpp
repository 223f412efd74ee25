#include "project/StagedPackageWriter.h"

#include "project/PackageDirectoryOperations.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qo::project
{
namespace
{
    std::string pathOf (const juce::File& file)
    {
        return file.getFullPathName().toStdString();
    }

    /** The link failed because this file system, or this pair of them, makes no link of the
        file: a copy does what the link would have done. Any other failure (a full disk, a name
        already taken) fails the copy too, so it is reported instead. */
    bool linkIsUnavailable (int error) noexcept
    {
        return error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
               error == ENOSYS;
    }

    /** Closes the descriptor it holds when it goes. */
    struct OpenFile
    {
        explicit OpenFile (int descriptor) noexcept
            : fd (descriptor)
        {
        }

        ~OpenFile()
        {
            if (fd >= 0)
                ::close (fd);
        }

        OpenFile (const OpenFile&) = delete;
        OpenFile& operator= (const OpenFile&) = delete;

        /** close() can report a deferred write error, so its result counts. */
        bool close() noexcept
        {
            const auto closed = ::close (fd) == 0;
            fd = -1;
            return closed;
        }

        int fd;
    };
} // namespace

PackageFileSystem PackageFileSystem::system()
{
    return {[] (const char* existing, const char* newName) { return ::link (existing, newName); },
            [] (const char* from, const char* to) { return ::rename (from, to); },
            [] (int descriptor) { return ::fsync (descriptor); }};
}

bool StagedPackageWriter::flushDescriptor (int fd) const
{
    while (fileSystem.flush (fd) != 0)
        if (errno != EINTR)
            return false;

    return true;
}

bool StagedPackageWriter::flushFolder (const juce::File& folder) const
{
    OpenFile directory (::open (pathOf (folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.fd >= 0 && flushDescriptor (directory.fd);
}

StagedPackageWriter::StagedPackageWriter (juce::File stagingFolder, PackageFileSystem calls)
    : staging (std::move (stagingFolder))
    , fileSystem (std::move (calls))
{
}

void StagedPackageWriter::noteFolder (const juce::File& folder)
{
    if (std::find (foldersToFlush.begin(), foldersToFlush.end(), folder) == foldersToFlush.end())
        foldersToFlush.push_back (folder);
}

bool StagedPackageWriter::createFolder (const juce::File& folder)
{
    if (isRealDirectory (folder))
    {
        noteFolder (folder);
        return true;
    }

    if (folder == staging || ! folder.isAChildOf (staging) || ! createFolder (folder.getParentDirectory()))
        return false;

    if (::mkdir (pathOf (folder).c_str(), 0777) != 0 && errno != EEXIST)
        return false;

    // The parent now holds a new entry, the folder is one.
    noteFolder (folder.getParentDirectory());
    noteFolder (folder);
    return isRealDirectory (folder);
}

bool StagedPackageWriter::carryFolder (const juce::File& source, const juce::File& destination)
{
    return copyDirectoryRecursively (
        source, destination, [this] (const juce::File& folder) { return createFolder (folder); },
        [this] (const juce::File& from, const juce::File& to) { return carryFile (from, to); });
}

bool StagedPackageWriter::carryFile (const juce::File& source, const juce::File& destination)
{
    const auto sourcePath = pathOf (source);
    const auto destinationPath = pathOf (destination);
    struct stat sourceInfo = {};

    // Only a regular file is carried: a link could bring in a file from outside the package.
    if (::lstat (sourcePath.c_str(), &sourceInfo) != 0 || ! S_ISREG (sourceInfo.st_mode))
        return false;

    // link() does not follow a link that replaced the file meanwhile, and the copy refuses one.
    if (fileSystem.link (sourcePath.c_str(), destinationPath.c_str()) == 0)
    {
        ++carried.linkedFiles;
        noteFolder (destination.getParentDirectory());
        return true;
    }

    if (! linkIsUnavailable (errno))
        return false;

    OpenFile input (::open (sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));

    // Only regular files are copied: a FIFO or a device could block or never end.
    struct stat info = {};

    if (input.fd < 0 || ::fstat (input.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    if (! copyFile (input.fd, destination))
        return false;

    ++carried.copiedFiles;
    return true;
}

bool StagedPackageWriter::copyFile (int sourceDescriptor, const juce::File& destination)
{
    return writeFile (destination,
                      [sourceDescriptor] (const FileBytesWriter& write)
                      {
                          std::vector<char> buffer (std::size_t{1} << 20);

                          for (;;)
                          {
                              const auto got = ::read (sourceDescriptor, buffer.data(), buffer.size());

                              if (got < 0 && errno == EINTR)
                                  continue;

                              if (got <= 0)
                                  return got == 0;

                              if (! write (buffer.data(), static_cast<std::size_t> (got)))
                                  return false;
                          }
                      });
}

bool StagedPackageWriter::writeNewFile (const juce::File& target,
                                        const std::function<bool (const FileBytesWriter&)>& produce)
{
    if (! writeFile (target, produce))
        return false;

    ++carried.writtenFiles;
    return true;
}

bool StagedPackageWriter::writeFile (const juce::File& target,
                                     const std::function<bool (const FileBytesWriter&)>& produce)
{
    const auto path = pathOf (target);

    // O_EXCL: an existing name, or a link planted there, is never written through.
    OpenFile file (::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));

    if (file.fd < 0)
        return false;

    const FileBytesWriter write = [fd = file.fd] (const char* data, std::size_t size)
    { return size == 0 || writeAllBytes (fd, data, size); };

    bool produced = false;

    try
    {
        produced = produce (write);
    }
    catch (...)
    {
        // A producer that throws (a document writer running out of memory) leaves no
        // half-written file.
        file.close();
        ::unlink (path.c_str());
        throw;
    }

    if (! (produced && flushDescriptor (file.fd) && file.close()))
    {
        ::unlink (path.c_str());
        return false;
    }

    noteFolder (target.getParentDirectory());
    return true;
}

bool StagedPackageWriter::flushFolders()
{
    // Deepest first, the staging folder last: once it is on disk, so is everything below it.
    auto folders = foldersToFlush;
    std::stable_sort (folders.begin(), folders.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().length() > b.getFullPathName().length(); });

    for (const auto& folder : folders)
        if (! flushFolder (folder))
            return false;

    return true;
}

} // namespace qo::project
