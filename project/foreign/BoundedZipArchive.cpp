/*
 * Screens a zip archive before juce::ZipFile parses it, then serves its entries from a table of
 * normalised names and declared sizes. The constructor runs open, which checks in a fixed order:
 * regular file, end record and directory size, then the parsed entries. A failure at any of these
 * steps leaves the table empty and the reader released, so later lookups and reads fail on their
 * index checks. Both readEntry and copyEntryToFile get their bytes through streamEntry, which
 * enforces the declared size for them. Reads share the one zip reader, and indices refer to the
 * table, not to the zip's own numbering.
 */
#include "project/foreign/BoundedZipArchive.h"

#include "project/AtomicFileWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qo::project
{
namespace
{
    constexpr std::uint32_t endOfCentralDirectorySignature = 0x06054b50;
    constexpr std::uint32_t centralDirectoryHeaderSignature = 0x02014b50;
    constexpr int endOfCentralDirectorySize = 22;
    /** How far from the end juce::ZipFile looks for the end record. */
    constexpr std::int64_t endRecordSearchWindow = 1048576;
    constexpr int copyBufferBytes = 1 << 16;

    // The status call follows links, so a link to a regular file passes. With the error code
    // overload a missing or unreachable path gives false instead of throwing.
    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return file.getFullPathName().isNotEmpty() &&
               std::filesystem::is_regular_file (std::filesystem::status (file.getFullPathName().toStdString(), error));
    }

    // Each byte is widened before its shift, because a byte promoted to int and shifted by 24
    // could reach the sign bit. The bytes 50 4b 05 06 give 0x06054b50.
    std::uint32_t readLittleEndian32 (const unsigned char* bytes)
    {
        return (std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) | ((std::uint32_t)bytes[2] << 16) |
               ((std::uint32_t)bytes[3] << 24);
    }

    std::uint16_t readLittleEndian16 (const unsigned char* bytes)
    {
        return (std::uint16_t) (bytes[0] | (bytes[1] << 8));
    }

    // A short read counts as failure, so callers never interpret a partly filled buffer.
    bool readAt (juce::FileInputStream& input, std::int64_t position, void* destination, int size)
    {
        return position >= 0 && input.setPosition (position) && input.read (destination, size) == size;
    }

    using Status = BoundedZipArchive::Status;

    /**
        Decides, before juce::ZipFile sees the archive, what its reader would load into memory.
        That reader finds the end record the way mimicked here (backwards from the end in steps
        of 22 bytes, within the last MiB) and then reads everything from the central directory
        offset it names up to the end of the file in one piece; a file without an end record
        would be read whole. Both are refused here, as is a directory beyond the limits, so the
        reader only ever loads a bounded directory.
    */
    Status checkCentralDirectory (const juce::File& archive, const ZipReadLimits& limits)
    {
        juce::FileInputStream input (archive);

        if (input.failedToOpen())
            return Status::unreadable;

        const auto length = input.getTotalLength();
        const auto lowest = std::max<std::int64_t> (0, length - endRecordSearchWindow);
        auto position = length;
        unsigned char window[endOfCentralDirectorySize + 4] = {};

        while (position > lowest)
        {
            position = std::max<std::int64_t> (0, position - endOfCentralDirectorySize);
            // The first four bytes of the block read before become the tail of this one, so a
            // signature split across two blocks is still seen. One that starts 2 bytes before the
            // boundary is found at i = 20, from window bytes 20 to 23.
            std::memcpy (window + endOfCentralDirectorySize, window, 4);

            if (! readAt (input, position, window, endOfCentralDirectorySize))
                return Status::unreadable;

            for (int i = 0; i < endOfCentralDirectorySize; ++i)
            {
                if (readLittleEndian32 (window + i) != endOfCentralDirectorySignature)
                    continue;

                unsigned char record[endOfCentralDirectorySize] = {};

                // The record is read afresh from its own position, since the window holds all of
                // it only when i is 0. A signature too close to the end of the file for 22 bytes
                // to follow makes the archive unreadable.
                if (! readAt (input, position + i, record, endOfCentralDirectorySize))
                    return Status::unreadable;

                const auto declaredEntries = readLittleEndian16 (record + 10);
                auto offset = (std::int64_t)readLittleEndian32 (record + 16);

                if (offset >= 4)
                {
                    unsigned char signature[4] = {};
                    const bool atOffset = readAt (input, offset, signature, 4) &&
                                          readLittleEndian32 (signature) == centralDirectoryHeaderSignature;

                    // Accepts a directory that starts 4 bytes before the stated offset. The offset
                    // moves only when the header signature is really there, so the size measured
                    // below starts where the directory does.
                    if (! atOffset && readAt (input, offset - 4, signature, 4) &&
                        readLittleEndian32 (signature) == centralDirectoryHeaderSignature)
                        offset -= 4;
                }

                if (declaredEntries == 0 || offset >= length)
                    return Status::unreadable;

                // The size is measured from the directory to the end of the file, not taken from a
                // field of the record. With a length of 1000 and an offset of 900, 100 bytes count
                // against the limit.
                if (declaredEntries > limits.maxEntries || length - offset > limits.maxCentralDirectoryBytes)
                    return Status::tooLarge;

                return Status::opened;
            }
        }

        return Status::unreadable;
    }
} // namespace

BoundedZipArchive::BoundedZipArchive (const juce::File& archiveFile, const ZipReadLimits& limits)
{
    // open can fail after some entries were already added, so the table and the reader are dropped
    // together below.
    status = open (archiveFile, limits);

    if (status != Status::opened)
    {
        entries.clear();
        zip.reset();
    }
}

BoundedZipArchive::~BoundedZipArchive() = default;

BoundedZipArchive::Status BoundedZipArchive::open (const juce::File& archiveFile, const ZipReadLimits& limits)
{
    if (! isRegularFile (archiveFile))
        return Status::unreadable;

    if (const auto directory = checkCentralDirectory (archiveFile, limits); directory != Status::opened)
        return directory;

    zip = std::make_unique<juce::ZipFile> (archiveFile);

    if (zip->getNumEntries() == 0)
        return Status::unreadable;

    // The earlier check used the count stated in the end record; this one uses the entries the
    // reader holds.
    if (zip->getNumEntries() > limits.maxEntries)
        return Status::tooLarge;

    for (int index = 0; index < zip->getNumEntries(); ++index)
    {
        const auto* entry = zip->getEntry (index);

        if (entry == nullptr)
            continue;

        // A negative size becomes 0, so it cannot lower the running sum and make room for other
        // entries.
        const auto declared = std::max<std::int64_t> (0, entry->uncompressedSize);
        totalDeclaredBytes += declared;

        // Tested after each addition, so the loop ends at the entry that crosses a limit. With a
        // total limit of 100, sizes 60 and 50 reach 110 and the archive is refused.
        if (declared > limits.maxEntryBytes || totalDeclaredBytes > limits.maxTotalBytes)
            return Status::tooLarge;

        // The zip index is stored because skipped null entries make table positions differ from
        // the reader's numbering.
        entries.push_back ({entry->filename.replaceCharacter ('\\', '/'), declared, index});
    }

    return entries.empty() ? Status::unreadable : Status::opened;
}

// A linear, case-sensitive search. Names that become equal once "\" is turned into "/" resolve to
// the earlier one.
int BoundedZipArchive::findEntry (const juce::String& path) const noexcept
{
    for (size_t index = 0; index < entries.size(); ++index)
        if (entries[index].name == path)
            return static_cast<int> (index);

    return -1;
}

bool BoundedZipArchive::streamEntry (int index, const std::function<bool (const char* data, std::size_t size)>& sink)
{
    if (zip == nullptr || index < 0 || static_cast<size_t> (index) >= entries.size())
        return false;

    const auto& entry = entries[static_cast<size_t> (index)];
    std::unique_ptr<juce::InputStream> input (zip->createStreamForEntry (entry.zipIndex));

    if (input == nullptr)
        return false;

    std::vector<char> buffer (copyBufferBytes);
    std::int64_t total = 0;

    for (;;)
    {
        const auto got = input->read (buffer.data(), (int)buffer.size());

        // End of data and a read error both leave the loop here; the comparison after it tells a
        // complete entry from a short one.
        if (got <= 0)
            break;

        // Counted before the sink is called, so the piece that crosses the declared size is not
        // delivered. With 70000 declared and 65536 already passed on, a further 5000 bytes make
        // 70536 and the read fails.
        total += got;

        // Stops at the first byte past the declared size: an entry that inflates without
        // end costs one buffer, not the disk or the memory.
        if (total > entry.declaredBytes || ! sink (buffer.data(), static_cast<std::size_t> (got)))
            return false;
    }

    return total == entry.declaredBytes;
}

BoundedZipArchive::EntryRead BoundedZipArchive::readEntry (int index, std::int64_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (index < 0 || static_cast<size_t> (index) >= entries.size())
        return EntryRead::failed;

    const auto declared = entries[static_cast<size_t> (index)].declaredBytes;

    if (declared > maxBytes)
        return EntryRead::tooLarge;

    // One allocation, already bounded by maxBytes, holds the whole entry. The unchecked memcpy
    // below relies on streamEntry not handing over more than the declared size.
    bytes.ensureSize (static_cast<size_t> (declared));
    std::size_t filled = 0;

    const bool read = streamEntry (index,
                                   [&] (const char* data, std::size_t size)
                                   {
                                       std::memcpy (static_cast<char*> (bytes.getData()) + filled, data, size);
                                       filled += size;
                                       return true;
                                   });

    if (! read)
    {
        bytes.reset();
        return EntryRead::failed;
    }

    bytes.setSize (filled);
    return EntryRead::read;
}

BoundedZipArchive::EntryCopy BoundedZipArchive::copyEntryToFile (int index, const juce::File& target)
{
    // The file is created or emptied before the index is checked, so a bad index still leaves an
    // empty target and gives readFailed.
    const auto fd =
        ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);

    if (fd < 0)
        return EntryCopy::writeFailed;

    bool written = true;
    const bool read = streamEntry (index,
                                   [fd, &written] (const char* data, std::size_t size)
                                   {
                                       // A failed write also makes streamEntry return false; this
                                       // flag is what separates it from a damaged entry.
                                       written = writeAllBytes (fd, data, size);
                                       return written;
                                   });

    // The call stands first so that it runs even after a failed write; the other order would skip
    // it and leave the descriptor open.
    written = syncAndCloseDescriptor (fd) && written;

    // Tested before the read result, so a full disk, which makes both flags false, is reported as
    // writeFailed.
    if (! written)
        return EntryCopy::writeFailed;

    return read ? EntryCopy::copied : EntryCopy::readFailed;
}

} // namespace qo::project
