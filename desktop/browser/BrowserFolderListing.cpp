/*
 * Serves folder listings from a small cache checked against the file system at each request. The
 * folder's stamp is taken first; a kept listing with the same path and stamp is returned,
 * otherwise the folder is read and its stamp taken again to decide whether the result may be kept.
 * Listings are shared and const, so a caller can go on using one that has left the cache.
 */
#include "desktop/browser/BrowserFolderListing.h"

#include "desktop/browser/BrowserEntry.h"
#include "desktop/browser/BrowserFolderWalk.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace qo::desktop
{

bool BrowserFolderLister::readStamp (const juce::File& folder, Stamp& stamp)
{
    // JUCE reports modification times in whole seconds; a folder's changes are told apart by
    // the nanoseconds the file system keeps.
    struct stat info
    {
    };

    // `stat` follows links, so a link to a folder gets the stamp of the folder it leads to.
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;

    stamp.device = static_cast<std::uint64_t> (info.st_dev);
    stamp.inode = static_cast<std::uint64_t> (info.st_ino);
    stamp.modifiedSeconds = static_cast<std::int64_t> (info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t> (info.st_mtim.tv_nsec);
    return true;
}

bool BrowserFolderLister::isSettled (const Stamp& stamp)
{
    // A folder modified at second 100 is settled from 102 on. A modification time in the future
    // gives a negative age and counts as unsettled.
    return static_cast<std::int64_t> (std::time (nullptr)) - stamp.modifiedSeconds >= 2;
}

std::shared_ptr<const BrowserFolderListing> BrowserFolderLister::list (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    Stamp stamp;

    if (! readStamp (folder, stamp))
    {
        // A folder that has gone also loses its kept listing; the caller gets an empty listing,
        // not null.
        kept.erase (std::remove_if (kept.begin(), kept.end(), [&path] (const Kept& k) { return k.path == path; }),
                    kept.end());
        return std::make_shared<const BrowserFolderListing>();
    }

    const auto found = std::find_if (kept.begin(), kept.end(), [&path] (const Kept& k) { return k.path == path; });

    if (found != kept.end())
    {
        if (found->stamp == stamp)
        {
            // The listing is copied out first, since the rotation puts another element where
            // `found` points. With A B C D kept and C found, the order becomes C A B D.
            auto listing = found->listing;
            std::rotate (kept.begin(), found, found + 1);
            return listing;
        }

        kept.erase (found);
    }

    auto listing = read (folder);

    // Read again afterwards: a change during the read leaves a stamp that no longer matches.
    Stamp after;

    // An unsettled or changed folder's listing is still returned, just not kept.
    if (isSettled (stamp) && readStamp (folder, after) && after == stamp)
    {
        kept.insert (kept.begin(), Kept{path, stamp, listing});

        // The front is the most recently used, so a fifth listing pushes out the one unused for
        // longest.
        if (kept.size() > static_cast<std::size_t> (keptListings))
            kept.pop_back();
    }

    return listing;
}

std::shared_ptr<const BrowserFolderListing> BrowserFolderLister::read (const juce::File& folder)
{
    ++folderReads;
    auto listing = std::make_shared<BrowserFolderListing>();
    const auto folderPath = folder.getFullPathName();
    std::vector<BrowserFolderEntry> entries;
    // The root folder's path already ends with a slash; others need one before a name is appended.
    const auto prefix = folderPath.endsWithChar ('/') ? folderPath : folderPath + "/";

    if (! readBrowserFolderEntries (prefix.toStdString(), entries))
        return listing;

    for (const auto& entry : entries)
    {
        auto name = juce::String::fromUTF8 (entry.name.data(), static_cast<int> (entry.name.size()));

        if (entry.isFolder)
            listing->folders.push_back ({juce::File (prefix + name), name, name.toLowerCase().toStdString()});
        else if (isBrowserAudioFileName (name))
            listing->audioFiles.push_back ({juce::File (prefix + name), name, name.toLowerCase().toStdString()});
    }

    const auto byName = [] (const BrowserListedChild& a, const BrowserListedChild& b)
    { return browserNameLess (a.name, b.name); };
    std::sort (listing->folders.begin(), listing->folders.end(), byName);
    std::sort (listing->audioFiles.begin(), listing->audioFiles.end(), byName);
    return listing;
}

} // namespace qo::desktop
