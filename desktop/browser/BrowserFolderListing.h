#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qo::desktop
{

/** One child of a listed folder, with the names the listing compares. */
struct BrowserListedChild
{
    juce::File file;
    juce::String name;
    /** The name lower-cased, as UTF-8 bytes. */
    std::string lowerCaseName;
};

/** A folder's subfolders and audio files (hidden ones left out), each sorted by
    `browserNameLess`. */
struct BrowserFolderListing
{
    std::vector<BrowserListedChild> folders;
    std::vector<BrowserListedChild> audioFiles;
};

/**
    Reads folders for the sample browser: one pass over a folder's entries
    (`readBrowserFolderEntries`: folders told from files by the entry's own
    type), then sorting both lists. Names starting with a dot are hidden.

    A listing is kept and served again while the folder's identity and
    modification time (to the nanosecond) stay as they were: adding, removing
    or renaming a child changes the time. A folder changed within the last
    two seconds is read every time, since a change in the same clock tick as
    the last one would leave its time as it was. The last four folders are
    kept.

    Message thread (any one thread; not shared).
*/
class BrowserFolderLister
{
public:
    static constexpr int keptListings = 4;

    /** A missing or unreadable folder lists nothing. */
    std::shared_ptr<const BrowserFolderListing> list (const juce::File& folder);

    /** How many times a folder was read from disk (tests and benchmarks). */
    int getFolderReads() const noexcept { return folderReads; }

    /** Forgets every kept listing. */
    void clear() { kept.clear(); }

private:
    struct Stamp
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;

        bool operator== (const Stamp&) const = default;
    };

    struct Kept
    {
        juce::String path;
        Stamp stamp;
        std::shared_ptr<const BrowserFolderListing> listing;
    };

    static bool readStamp (const juce::File& folder, Stamp& stamp);
    static bool isSettled (const Stamp& stamp);
    std::shared_ptr<const BrowserFolderListing> read (const juce::File& folder);

    std::vector<Kept> kept;
    int folderReads = 0;
};

} // namespace qo::desktop
