/*
 * Looks up, reads and unpacks the entries of an opened BoundedZipArchive and turns its status
 * codes into exceptions that carry the import's sentences. JSON takes one path: readZipJson calls
 * readZipEntry, which finds the entry by name and reads it within a byte limit, and
 * parseBoundedJson then checks the text before it parses it. Samples bypass memory blocks, as
 * copyZipEntryToFile streams them from an index straight to disk. No state is kept between calls,
 * so requireOpenedArchive belongs before the others.
 */
#include "project/foreign/ForeignZipEntries.h"

#include "domain/JsonNesting.h"
#include "project/JsonTreeBound.h"

#include <stdexcept>
#include <string_view>

namespace qo::project
{
namespace
{
    [[noreturn]] void fail (const juce::String& message)
    {
        throw std::runtime_error (message.toStdString());
    }

    [[noreturn]] void failToRead (const juce::String& entryPath, const juce::String& label)
    {
        fail ("Could not read " + entryPath + " from the " + label + ".");
    }

    [[noreturn]] void failTooLarge (const juce::String& label)
    {
        fail (label + " is too large to import.");
    }
} // namespace

void requireOpenedArchive (const BoundedZipArchive& archive, const juce::String& label)
{
    switch (archive.getStatus())
    {
    case BoundedZipArchive::Status::opened:
        return;
    case BoundedZipArchive::Status::tooLarge:
        // Needs no break, because failTooLarge is [[noreturn]]; the same holds for the failing
        // cases in the switches below.
        failTooLarge (label);
    case BoundedZipArchive::Status::unreadable:
        break;
    }

    fail ("Selected " + label + " is empty or unreadable.");
}

int findZipEntry (const BoundedZipArchive& archive, const juce::String& path)
{
    return archive.findEntry (path);
}

juce::MemoryBlock readZipEntry (BoundedZipArchive& archive, const juce::String& entryPath, const juce::String& label,
                                std::int64_t maxBytes)
{
    const auto index = findZipEntry (archive, entryPath);

    if (index < 0)
        fail (label + " is missing " + entryPath);

    juce::MemoryBlock bytes;

    switch (archive.readEntry (index, maxBytes, bytes))
    {
    case BoundedZipArchive::EntryRead::read:
        break;
    case BoundedZipArchive::EntryRead::tooLarge:
        failTooLarge (label);
    case BoundedZipArchive::EntryRead::failed:
        failToRead (entryPath, label);
    }

    // An entry that was read but holds no bytes counts as unreadable, so callers never receive an
    // empty block.
    if (bytes.isEmpty())
        failToRead (entryPath, label);

    return bytes;
}

juce::var parseBoundedJson (const juce::MemoryBlock& bytes)
{
    // The view borrows the block's memory and is not null-terminated, so its size must travel with
    // it.
    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());

    // JUCE's parser recurses once per level and builds a tree many times the size of a text
    // of tiny values: both are judged on the text before it runs.
    if (! domain::jsonNestsWithinLimit (text) || ! jsonTreeIsBounded (text))
        return {};

    juce::var parsed;

    // Bytes that are no UTF-8 are read as a single-byte code page instead (no assertion).
    if (juce::JSON::parse (juce::String::createStringFromData (text.data(), static_cast<int> (text.size())), parsed)
            .failed())
        return {};

    return parsed;
}

juce::var readZipJson (BoundedZipArchive& archive, const juce::String& entryPath, const juce::String& label,
                       std::int64_t maxBytes)
{
    auto parsed = parseBoundedJson (readZipEntry (archive, entryPath, label, maxBytes));

    // Void is the one signal for a refused bound, a parse error and the literal text "null", so
    // all three end in this sentence.
    if (parsed.isVoid())
        fail ("Could not parse " + entryPath + " from the " + label + ".");

    return parsed;
}

void copyZipEntryToFile (BoundedZipArchive& archive, int index, const juce::File& target, const juce::String& label,
                         const juce::String& writeFailure)
{
    const auto& entries = archive.getEntries();

    // The -1 that findZipEntry gives for a missing entry may be passed in unchecked: it is refused
    // here, before the cast to size_t would make it a huge index. No entry is known yet, hence the
    // empty path.
    if (index < 0 || static_cast<size_t> (index) >= entries.size())
        failToRead ({}, label);

    const auto& entry = entries[(size_t)index];

    // An entry that declares no bytes is refused before the target file is touched.
    if (entry.declaredBytes == 0)
        failToRead (entry.name, label);

    switch (archive.copyEntryToFile (index, target))
    {
    case BoundedZipArchive::EntryCopy::copied:
        return;
    case BoundedZipArchive::EntryCopy::readFailed:
        failToRead (entry.name, label);
    case BoundedZipArchive::EntryCopy::writeFailed:
        fail (writeFailure);
    }
}

} // namespace qo::project
