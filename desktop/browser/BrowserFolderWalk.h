#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qo::desktop
{

/** One child of a folder as the folder itself lists it. */
struct BrowserFolderEntry
{
    /** The name as the file system stores it (UTF-8 bytes). */
    std::string name;
    /** A folder, or a link to one. */
    bool isFolder = false;
};

/** Where a folder lives on disk: two paths to one folder (through links) share it. */
struct BrowserFolderIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator== (const BrowserFolderIdentity&) const = default;
};

/**
    Reads one folder's children in the order the file system lists them, names
    starting with a dot (hidden) left out. Folders are told from files by the
    entry's own type (POSIX `readdir`); only links (followed) and entries of
    unknown type are looked up, so a folder of thousands of files costs one
    pass and no lookup per file. A link that leads nowhere is a file.

    `folderPath` ends with '/'. False (and nothing added) when the folder
    cannot be opened; `identity`, when given, receives the opened folder's.

    Any thread; touches nothing but the disk.
*/
bool readBrowserFolderEntries (const std::string& folderPath, std::vector<BrowserFolderEntry>& entries,
                               BrowserFolderIdentity* identity = nullptr);

/**
    Visits every child of `folder` (and, when `recursive`, of every folder
    below it), hidden names left out, each folder's children in listing order
    and a folder's own children right after the folder itself. Links to
    folders are followed, but no folder is walked twice, so a link back up the
    tree ends there. Folders that cannot be opened are visited but not walked.

    `visit` gets the parent's path (ending with '/') and the entry; answering
    false ends the walk at once.

    Any thread; touches nothing but the disk. Folders are read one at a time
    and no folder stays open while its children are walked, so a deep tree
    holds no more than one open folder.
*/
void walkBrowserFolder (
    const juce::File& folder, bool recursive,
    const std::function<bool (const std::string& parentPath, const BrowserFolderEntry& entry)>& visit);

} // namespace qo::desktop
