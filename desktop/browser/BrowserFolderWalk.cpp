/*
 * Lists folders through POSIX directory calls and walks trees depth first with a stack of its own
 * instead of recursion. Each level of the stack holds a folder's path, all its children and the
 * position of the next one to visit. Walked folders are remembered by device and inode, so links
 * that form a loop cannot keep the walk going.
 */
#include "desktop/browser/BrowserFolderWalk.h"

#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace qo::desktop
{

bool readBrowserFolderEntries (const std::string& folderPath, std::vector<BrowserFolderEntry>& entries,
                               BrowserFolderIdentity* identity)
{
    auto* directory = ::opendir (folderPath.c_str());

    if (directory == nullptr)
        return false;

    if (identity != nullptr)
    {
        struct stat info
        {
        };

        // Asks the open directory, not the path, so the identity is that of the folder being read
        // even if the path is replaced meanwhile.
        if (::fstat (::dirfd (directory), &info) == 0)
            *identity = {static_cast<std::uint64_t> (info.st_dev), static_cast<std::uint64_t> (info.st_ino)};
    }

    std::string linkPath;

    while (const auto* entry = ::readdir (directory))
    {
        // This also leaves out "." and "..", which would otherwise lead the walk back to the
        // folder itself and its parent.
        if (entry->d_name[0] == '.')
            continue;

        auto isFolder = entry->d_type == DT_DIR;

        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info
            {
            };
            linkPath.assign (folderPath).append (entry->d_name);
            isFolder = ::stat (linkPath.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }

        entries.push_back ({entry->d_name, isFolder});
    }

    ::closedir (directory);
    return true;
}

void walkBrowserFolder (
    const juce::File& folder, bool recursive,
    const std::function<bool (const std::string& parentPath, const BrowserFolderEntry& entry)>& visit)
{
    struct Level
    {
        std::string path;
        std::vector<BrowserFolderEntry> entries;
        std::size_t next = 0;
    };

    std::set<std::pair<std::uint64_t, std::uint64_t>> walked;
    std::vector<Level> levels;

    // Opens a folder as the next level unless it was walked already (a link back up the tree, or
    // a second link to one folder).
    const auto enter = [&walked, &levels] (std::string path)
    {
        Level level{std::move (path), {}, 0};
        BrowserFolderIdentity identity;

        if (! readBrowserFolderEntries (level.path, level.entries, &identity))
            return;

        // The identity is known once the folder has been opened, so a repeated folder is read and
        // then discarded here, before any of its children are visited.
        if (! walked.emplace (identity.device, identity.inode).second)
            return;

        levels.push_back (std::move (level));
    };

    auto rootPath = folder.getFullPathName().toStdString();

    if (rootPath.empty() || rootPath.back() != '/')
        rootPath += '/';

    enter (std::move (rootPath));

    while (! levels.empty())
    {
        auto& level = levels.back();

        // Dropping a finished level resumes its parent at the child after this folder.
        if (level.next == level.entries.size())
        {
            levels.pop_back();
            continue;
        }

        // The position moves on before the visit, so a return to this level does not visit the
        // same child again.
        const auto& entry = level.entries[level.next++];

        if (! visit (level.path, entry))
            return;

        // `enter` may grow `levels`: nothing of `level` is used after it.
        if (recursive && entry.isFolder)
            enter (level.path + entry.name + '/');
    }
}

} // namespace qo::desktop
