#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/*
    A zip archive from outside, read within bounds: portable project archives
    and the ".espi" and ".koala" projects all arrive from other machines (the
    phone transfer hands them over) and are trusted in nothing.

    Opening judges the archive before any entry is read: the central directory
    that juce::ZipFile would load whole must exist and stay within its limit,
    and the entry count, every declared entry size and their sum must stay
    within theirs. Reading an entry streams it and fails as soon as it yields
    more bytes than it declared (a forged size or an inflation bomb), or when
    it ends with fewer (a damaged or truncated entry), so what one entry can
    cost in memory or on disk is what its declared size says and no more.
    Entries are looked up by exact name; nothing is ever extracted under a
    name the archive chooses.

    One archive belongs to one thread at a time (each import opens its own);
    no shared state.
*/
namespace qo::project
{

/** What an archive may hold before anything of it is read; tests inject small values. */
struct ZipReadLimits
{
    std::int64_t maxEntries = 65535;
    /** Uncompressed size of one entry, as declared and as actually read. */
    std::int64_t maxEntryBytes = 0xffffffffLL;
    /** Sum of the declared uncompressed sizes of all entries. */
    std::int64_t maxTotalBytes = 16LL * 1024 * 1024 * 1024;
    /** The zip reader loads the central directory whole; a real archive's is far smaller. */
    std::int64_t maxCentralDirectoryBytes = 64LL * 1024 * 1024;
};

class BoundedZipArchive
{
public:
    enum class Status
    {
        opened,
        /** No regular file, no zip archive or no entries. */
        unreadable,
        /** Past one of the limits. */
        tooLarge,
    };

    struct Entry
    {
        /** The entry's name with every "\" turned into "/". */
        juce::String name;
        std::int64_t declaredBytes = 0;
        int zipIndex = 0;
    };

    /** How reading one entry ended. */
    enum class EntryRead
    {
        read,
        /** Missing, unreadable, or not exactly its declared size. */
        failed,
        /** Declared larger than the caller's bound. */
        tooLarge,
    };

    BoundedZipArchive (const juce::File& archiveFile, const ZipReadLimits& limits);
    ~BoundedZipArchive();

    BoundedZipArchive (const BoundedZipArchive&) = delete;
    BoundedZipArchive& operator= (const BoundedZipArchive&) = delete;

    Status getStatus() const noexcept { return status; }

    /** The entries in the order of the central directory (empty unless opened). */
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Index into `getEntries` of the first entry whose name equals `path` exactly, or -1. */
    int findEntry (const juce::String& path) const noexcept;

    std::int64_t getTotalDeclaredBytes() const noexcept { return totalDeclaredBytes; }

    /** The whole entry in memory, when it declares at most `maxBytes`. */
    EntryRead readEntry (int index, std::int64_t maxBytes, juce::MemoryBlock& bytes);

    /** Hands the entry's bytes piece by piece to `sink` (false from it stops the read). */
    bool streamEntry (int index, const std::function<bool (const char* data, std::size_t size)>& sink);

    /** How copying one entry into a file ended. */
    enum class EntryCopy
    {
        copied,
        /** The entry could not be read or was not exactly its declared size. */
        readFailed,
        /** The file could not be created, written or synced. */
        writeFailed,
    };

    /** Streams the entry into `target` (created or truncated, never through a link, mode 0644)
        and syncs it. On failure the file may hold part of the entry. */
    EntryCopy copyEntryToFile (int index, const juce::File& target);

private:
    Status open (const juce::File& archiveFile, const ZipReadLimits& limits);

    std::unique_ptr<juce::ZipFile> zip;
    std::vector<Entry> entries;
    std::int64_t totalDeclaredBytes = 0;
    Status status = Status::unreadable;
};

} // namespace qo::project
