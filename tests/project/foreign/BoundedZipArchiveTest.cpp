/*
 * Builds small zip files in memory, some with false sizes, and checks what the archive reader
 * makes of them. The constructor judges the file and its limits, and leaves the verdict in a
 * status. Entries are then looked up by name, and the index found is used to read them into memory
 * or to copy them to disk. Declared sizes are what the limits are measured against, and the real
 * data is held to them when it is unpacked.
 */
#include "project/foreign/BoundedZipArchive.h"

#include "tests/project/PackageTestSupport.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    namespace fixtures = qo::test::foreign;
    using fixtures::ZipEntrySpec;
    using Status = BoundedZipArchive::Status;

    juce::File writeZip (const test::ScratchFolder& scratch, const std::vector<ZipEntrySpec>& entries)
    {
        return fixtures::writeBytesTo (scratch.child ("archive.zip"), fixtures::zipBytes (entries));
    }

    // Looks an entry up, checks the outcome of reading it and returns the bytes as text. Callers
    // that expect a failure ignore the returned text. The default limit is 1048576 bytes.
    std::string read (BoundedZipArchive& zip, const char* name, BoundedZipArchive::EntryRead expected,
                      std::int64_t maxBytes = 1 << 20)
    {
        juce::MemoryBlock bytes;
        EXPECT_EQ (zip.readEntry (zip.findEntry (name), maxBytes, bytes), expected) << name;
        return bytes.toString().toStdString();
    }

    TEST (BoundedZipArchive, FindsEntriesByTheirExactNameWithForwardSlashes)
    {
        test::ScratchFolder scratch;
        // The first entry is stored with a backslash but is found under the forward-slash name.
        // That makes it a duplicate of the third entry, and the lookup settles on the earlier one,
        // index 0.
        BoundedZipArchive zip (writeZip (scratch, {{"bank-A\\pad-1.wav", "one"},
                                                   {"Bank-a/pad-1.wav", "case"},
                                                   {"bank-A/pad-1.wav", "second"},
                                                   {"config.json", "{}", false}}),
                               {});

        ASSERT_EQ (zip.getStatus(), Status::opened);
        EXPECT_EQ (zip.findEntry ("bank-A/pad-1.wav"), 0);
        // Differs from two stored names in case alone, which is enough for no match.
        EXPECT_EQ (zip.findEntry ("bank-a/pad-1.wav"), -1);
        // Stored names are converted, the requested name is not, so a backslash here finds
        // nothing.
        EXPECT_EQ (zip.findEntry ("bank-A\\pad-1.wav"), -1);
        EXPECT_EQ (zip.findEntry ("config.json"), 3);
        EXPECT_EQ (read (zip, "bank-A/pad-1.wav", BoundedZipArchive::EntryRead::read), "one");
        EXPECT_EQ (read (zip, "config.json", BoundedZipArchive::EntryRead::read), "{}");
        // The unpacked sizes of "one", "case", "second" and "{}" give 15; the duplicate that no
        // lookup reaches counts as well.
        EXPECT_EQ (zip.getTotalDeclaredBytes(), 3 + 4 + 6 + 2);
    }

    TEST (BoundedZipArchive, AnEntryThatYieldsMoreOrFewerBytesThanItDeclaresIsNotRead)
    {
        test::ScratchFolder scratch;
        const std::string large (100000, 'x');
        // The fourth value replaces the true size in the archive: the first entry holds 100000
        // bytes but declares 1000, and the second holds 6 but declares 100.
        BoundedZipArchive zip (writeZip (scratch, {{"inflates", large, true, 1000u},
                                                   {"stored-short", "abcdef", false, 100u},
                                                   {"exact", large, true}}),
                               {});
        ASSERT_EQ (zip.getStatus(), Status::opened);

        read (zip, "inflates", BoundedZipArchive::EntryRead::failed);
        read (zip, "stored-short", BoundedZipArchive::EntryRead::failed);
        EXPECT_EQ (read (zip, "exact", BoundedZipArchive::EntryRead::read).size(), large.size());
        // The limit is one byte below the entry's 100000, and an honest entry over the limit is
        // told apart from a failed one.
        read (zip, "exact", BoundedZipArchive::EntryRead::tooLarge, 99999);

        // Streamed to disk, the inflating entry stops within one buffer of its declared size.
        const auto target = scratch.child ("out.bin");
        EXPECT_EQ (zip.copyEntryToFile (zip.findEntry ("inflates"), target), BoundedZipArchive::EntryCopy::readFailed);
        // That allows 66536 bytes, well below the 100000 that unpacking the entry whole would
        // leave.
        EXPECT_LE (target.getSize(), 1000 + 65536);
        // Writes to the same target again, so the size check that follows also shows that nothing
        // of the partial output remains in front.
        EXPECT_EQ (zip.copyEntryToFile (zip.findEntry ("exact"), target), BoundedZipArchive::EntryCopy::copied);
        EXPECT_EQ (target.getSize(), (juce::int64)large.size());
        // The folder "missing" does not exist, so the fault lies with the target and is reported
        // apart from a read failure.
        EXPECT_EQ (zip.copyEntryToFile (zip.findEntry ("exact"), scratch.child ("missing/out.bin")),
                   BoundedZipArchive::EntryCopy::writeFailed);
    }

    TEST (BoundedZipArchive, LimitsAreJudgedBeforeAnythingIsRead)
    {
        test::ScratchFolder scratch;
        // The last entry holds one byte but declares 4294967280, so a total far beyond the real
        // file size can be tested with a tiny archive.
        const auto file = writeZip (
            scratch, {{"a", std::string (300, 'a')}, {"b", std::string (300, 'b')}, {"c", "c", true, 0xfffffff0u}});

        struct Case
        {
            const char* name;
            ZipReadLimits limits;
            Status expected;
        };

        // The limits are, in order, the number of entries, the size of one entry, the total size
        // and the size of the directory. The total declared is 4294967280 + 600, one more than the
        // fourth case allows. A directory record takes 46 bytes plus its name, so three of them
        // need at least 141, above the limit of 100.
        const Case cases[] = {
            {"defaults", {}, Status::opened},
            {"entries", {2, 0xffffffffLL, 1LL << 40, 1 << 20}, Status::tooLarge},
            {"one entry", {10, 0xfffffff0LL - 1, 1LL << 40, 1 << 20}, Status::tooLarge},
            {"total", {10, 0xffffffffLL, 0xfffffff0LL + 599, 1 << 20}, Status::tooLarge},
            {"directory", {10, 0xffffffffLL, 1LL << 40, 100}, Status::tooLarge},
        };

        for (const auto& c : cases)
            EXPECT_EQ (BoundedZipArchive (file, c.limits).getStatus(), c.expected) << c.name;
    }

    TEST (BoundedZipArchive, WhatIsNoZipArchiveIsUnreadable)
    {
        test::ScratchFolder scratch;
        const std::string archive = fixtures::zipBytes ({{"a", "text"}});

        // The end record of a zip file without a comment is 22 bytes long, so cutting those off
        // leaves entries that no directory locator points to. An archive with no entries is well
        // formed, yet it is refused too.
        const std::pair<const char*, std::string> cases[] = {
            {"empty", ""},
            {"text", "not a zip at all"},
            {"no end record", archive.substr (0, archive.size() - 22)},
            {"no entries", fixtures::zipBytes ({})},
        };

        for (const auto& [name, bytes] : cases)
        {
            const auto file = scratch.child (name);
            test::writeBytes (file, bytes);
            EXPECT_EQ (BoundedZipArchive (file, {}).getStatus(), Status::unreadable) << name;
        }

        // A path that does not exist and a folder get the same status as damaged content, not an
        // exception.
        EXPECT_EQ (BoundedZipArchive (scratch.child ("nothing"), {}).getStatus(), Status::unreadable);
        EXPECT_EQ (BoundedZipArchive (scratch.path(), {}).getStatus(), Status::unreadable);
    }

} // namespace
} // namespace qo::project
