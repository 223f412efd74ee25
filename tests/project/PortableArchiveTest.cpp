/*
 * Tests the export of a project package into a zip archive and the import of such an archive into
 * the project library. Each test that touches the disk builds an ArchiveFixture, which gives it
 * scratch paths and empties the shared library and operations folders before and after. Archives
 * for import come from exportProjectArchive itself, from JUCE's zip builder, or from hand-made
 * bytes whose headers can declare false sizes. The failure tests look at the error code and at
 * what remains on disk.
 */
#include "project/PortableArchive.h"

#include "domain/ProjectFactory.h"
#include "project/AtomicFileWriter.h"
#include "project/JsonProjectSerializer.h"
#include "project/PackageDirectoryOperations.h"
#include "project/ProjectFolders.h"
#include "project/ProjectPackage.h"
#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qo::project
{
namespace
{
    /** Starts and ends with an empty library and operations folder, so every test can see
        exactly what an import left there. */
    struct ArchiveFixture
    {
        // Has to stay the first member, because package and archive are initialised from it in
        // declaration order. Exports get a folder of their own, so a test can list that folder to
        // spot a leftover temporary file.
        test::ScratchFolder scratch;
        juce::File package = scratch.child ("packages/Beat.qostudio");
        juce::File archive = scratch.child ("exports/Beat.qostudio");

        // Clearing here as well as in the destructor keeps out anything left by a run that ended
        // before its destructor.
        ArchiveFixture() { clearSharedFolders(); }
        ~ArchiveFixture() { clearSharedFolders(); }

        static void clearSharedFolders()
        {
            // All fixtures share these two folders, so only one may be alive at a time; a second
            // would delete what the first had imported.
            deleteRecursively (projectLibraryDirectory());
            deleteRecursively (projectOperationsDirectory());
        }

        /** A saved package of a project named `name`, plus the given files. */
        void makePackage (const std::vector<std::pair<std::string, std::string>>& files = {},
                          const std::string& name = "Beat")
        {
            auto project = domain::makeNewProjectWithFourGroups();
            project.setProjectName (name);
            // A fatal assertion in a void helper returns only from the helper, so after a failed
            // save the calling test goes on, without the extra files.
            ASSERT_TRUE (saveProjectPackage (project, package, {}, {}).succeeded);

            // The files go in after the save and may replace what it wrote: a "project.json" entry
            // overwrites the saved document, which is how a broken package is made.
            for (const auto& [path, bytes] : files)
                test::writeBytes (package.getChildFile (path), bytes);
        }

        // A missing folder counts as empty, since clearSharedFolders removes the folder itself and
        // a refused import need not create it again.
        std::vector<std::string> libraryNames() const
        {
            return projectLibraryDirectory().isDirectory() ? test::entryNames (projectLibraryDirectory())
                                                           : std::vector<std::string>{};
        }

        // Lists what is still in the operations folder once an import has returned; tests expect
        // nothing there after success and failure alike.
        std::vector<std::string> leftoverWorkFolders() const
        {
            return projectOperationsDirectory().isDirectory() ? test::entryNames (projectOperationsDirectory())
                                                              : std::vector<std::string>{};
        }
    };

    std::string manifestBytes()
    {
        return withCrLfLineEnds (packageManifestText()).toStdString();
    }

    // Serialises a new project in memory, so an archive for import can be built without saving a
    // package first.
    std::string projectBytes (const std::string& name = "Beat")
    {
        auto project = domain::makeNewProjectWithFourGroups();
        project.setProjectName (name);
        return JsonProjectSerializer().write (project);
    }

    /** A well-formed archive written by JUCE's zip writer. */
    void writeZip (const juce::File& file, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        juce::ZipFile::Builder builder;

        // The stream keeps its own copy of the bytes (the true argument), as the builder reads it
        // only in writeToStream, and the builder takes ownership of the stream. Names are passed
        // on unchanged, which lets tests store unsafe ones.
        for (const auto& [name, bytes] : entries)
            builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 9, name,
                              juce::Time::getCurrentTime());

        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to an existing file, so an old archive has to be deleted first.
        file.deleteFile();
        juce::FileOutputStream output (file);
        ASSERT_TRUE (builder.writeToStream (output, nullptr));
    }

    std::vector<std::pair<std::string, std::string>>
    packageEntries (std::vector<std::pair<std::string, std::string>> more = {})
    {
        // Starts with a manifest and a document that load, so a failed import must come from the
        // extra entries.
        std::vector<std::pair<std::string, std::string>> entries{{"manifest.json", manifestBytes()},
                                                                 {"project.json", projectBytes()}};
        entries.insert (entries.end(), more.begin(), more.end());
        return entries;
    }

    //==============================================================================
    /** One entry of a hand-made archive, stored uncompressed, with sizes that may lie. */
    struct RawEntry
    {
        std::string name;
        std::string data;
        // Written as the uncompressed size in both headers, while the compressed size comes from
        // data. An honest entry has the value data.size(), because stored bytes do not shrink.
        std::uint32_t declaredSize;
    };

    // Appends the low 16 bits, low byte first, as zip fields require. Higher bits are dropped, so
    // name lengths and entry counts must stay below 65536.
    void put16 (std::string& out, std::uint32_t v)
    {
        out.push_back ((char)(v & 0xff));
        out.push_back ((char)((v >> 8) & 0xff));
    }

    // Low half first, then the high half: 0x04034b50 comes out as the bytes 50 4b 03 04, the mark
    // that opens a local header.
    void put32 (std::string& out, std::uint32_t v)
    {
        put16 (out, v & 0xffff);
        put16 (out, v >> 16);
    }

    /** Raw zip bytes: local headers with their data, the central directory, the end record. */
    std::string rawZip (const std::vector<RawEntry>& entries)
    {
        std::string out;
        std::vector<std::uint32_t> offsets;

        for (const auto& e : entries)
        {
            // Taken before the header is written, since the central directory must point at the
            // header's first byte. A header is 30 bytes plus the name, so after manifest.json with
            // M bytes of data the next entry starts at 43 + M.
            offsets.push_back ((std::uint32_t)out.size());
            put32 (out, 0x04034b50);
            put16 (out, 10);
            put16 (out, 0);
            put16 (out, 0); // stored
            put32 (out, 0);
            put32 (out, 0); // CRC, not checked by the reader
            // This size matches the bytes that follow; only the next one may lie, which lets a
            // tiny entry claim to unpack to gigabytes.
            put32 (out, (std::uint32_t)e.data.size());
            put32 (out, e.declaredSize);
            put16 (out, (std::uint32_t)e.name.size());
            put16 (out, 0);
            out += e.name + e.data;
        }

        const auto directoryStart = (std::uint32_t)out.size();

        // Each directory record repeats the method and sizes of the local header in 46 fixed
        // bytes, followed by the name. The loop runs by index because record i needs offsets[i].
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            put32 (out, 0x02014b50);
            put16 (out, 20);
            put16 (out, 10);
            put16 (out, 0);
            put16 (out, 0);
            put32 (out, 0);
            put32 (out, 0);
            put32 (out, (std::uint32_t)e.data.size());
            put32 (out, e.declaredSize);
            put16 (out, (std::uint32_t)e.name.size());
            put16 (out, 0);
            put16 (out, 0);
            put16 (out, 0);
            put16 (out, 0);
            put32 (out, 0);
            put32 (out, offsets[i]);
            out += e.name;
        }

        // Has to be measured before the end record is appended, or that record would be counted
        // in. The end record takes 22 bytes without a comment, so rawZip ({}) returns just those
        // 22 bytes.
        const auto directorySize = (std::uint32_t)out.size() - directoryStart;
        put32 (out, 0x06054b50);
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, (std::uint32_t)entries.size());
        put16 (out, (std::uint32_t)entries.size());
        put32 (out, directorySize);
        put32 (out, directoryStart);
        put16 (out, 0);
        return out;
    }

    // The raw counterpart of packageEntries: the manifest and the document declare their true
    // sizes, so the entries in more are the ones that break a limit or a size check.
    std::vector<RawEntry> rawPackageEntries (std::vector<RawEntry> more)
    {
        const auto manifest = manifestBytes();
        const auto document = projectBytes();
        std::vector<RawEntry> entries{{"manifest.json", manifest, (std::uint32_t)manifest.size()},
                                      {"project.json", document, (std::uint32_t)document.size()}};
        entries.insert (entries.end(), more.begin(), more.end());
        return entries;
    }

    /** Name and compression method of every central directory entry, in order. */
    std::vector<std::pair<std::string, int>> centralDirectoryOf (const std::string& zip)
    {
        // The cast to unsigned char comes first because char may be signed, and a byte such as
        // 0xff would otherwise fill the upper bits with ones.
        const auto u16 = [&zip] (size_t at)
        { return (std::uint32_t) (unsigned char)zip[at] | ((std::uint32_t) (unsigned char)zip[at + 1] << 8); };
        const auto u32 = [&] (size_t at) { return u16 (at) | (u16 (at + 2) << 16); };

        std::vector<std::pair<std::string, int>> entries;

        // Fewer than 22 bytes cannot hold an end record, and the unsigned subtraction below would
        // wrap around.
        if (zip.size() < 22)
            return entries;

        // Takes the last 22 bytes as the end record, which holds only for an archive without a
        // trailing comment. In that record, offset 10 is the total entry count and offset 16 the
        // start of the central directory.
        const auto end = zip.size() - 22;
        const auto count = u16 (end + 10);
        size_t at = u32 (end + 16);

        // The bound on at ends the walk when a record's 46 fixed bytes would run past the end,
        // whatever the count says.
        for (std::uint32_t i = 0; i < count && at + 46 <= zip.size(); ++i)
        {
            const auto nameLength = u16 (at + 28);
            entries.emplace_back (zip.substr (at + 46, nameLength), (int)u16 (at + 10));
            // Steps over the fixed part, the name, the extra field and the comment. For
            // manifest.json with neither of the last two, that is 46 + 13 = 59 bytes.
            at += 46 + nameLength + u16 (at + 30) + u16 (at + 32);
        }

        return entries;
    }

    std::string entryContent (const juce::File& archive, const std::string& name)
    {
        juce::ZipFile zip (archive);
        const auto index = zip.getIndexOfFileName (name);

        // A marker text instead of an empty string keeps a missing entry apart from an entry
        // without content.
        if (index < 0)
            return "<missing>";

        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
        juce::MemoryBlock block;
        stream->readIntoMemoryBlock (block);
        // The block is read as UTF-8 text, so this helper suits entries that hold text, not
        // arbitrary bytes.
        return block.toString().toStdString();
    }

    // Pseudo-random bytes that deflate cannot shrink, the same on every run for a given seed. The
    // arithmetic wraps modulo 2^32, and the top byte is used because the low bits of such a
    // generator repeat in short cycles. With seed 1 the first state is 1015568748 and the first
    // byte 60.
    std::string noise (size_t size, std::uint32_t seed)
    {
        std::string bytes (size, '\0');

        for (auto& b : bytes)
        {
            seed = seed * 1664525u + 1013904223u;
            b = (char)(seed >> 24);
        }

        return bytes;
    }

    //==============================================================================
    TEST (PortableArchive, EntryNameRule)
    {
        // Of these names, only the two root files and paths under assets/, previews/ and renders/
        // pass, and case must match. Two dots are refused even inside a name such as a..b.wav. The
        // trailing slash matters: "assets/" passes while "assets" does not.
        const std::pair<const char*, bool> cases[] = {
            {"manifest.json", true},
            {"project.json", true},
            {"assets/kick.wav", true},
            {"previews/a/b.png", true},
            {"renders/song.wav", true},
            {"assets/", true},
            {"", false},
            {"/abs.txt", false},
            {"\\abs.txt", false},
            {"../evil.txt", false},
            {"assets/a..b.wav", false},
            {"assets\\kick.wav", false},
            {"C:/x", false},
            {"notes/readme.txt", false},
            {"Assets/kick.wav", false},
            {"Manifest.json", false},
            {"assets", false},
            {"manifest.json/", false},
        };

        for (const auto& [name, allowed] : cases)
            EXPECT_EQ (isAllowedPackageArchiveEntry (name), allowed) << name;
    }

    TEST (PortableArchive, ExportWritesEveryEntryInOrderDeflated)
    {
        ArchiveFixture f;
        // The folders are given in the reverse of the order expected in the archive, so the result
        // cannot simply follow the order in which the files were made.
        f.makePackage ({{"renders/song.wav", "render"},
                        {"previews/kick.png", "preview"},
                        {"assets/kick.wav", "kick audio"},
                        {"assets/drums/snare.wav", "snare audio"},
                        {"assets/bad..name.wav", "left out"}});

        const auto outcome = exportProjectArchive (f.package, f.archive);

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (outcome.operation, "export");
        EXPECT_EQ (outcome.errorCode, "");
        EXPECT_EQ (outcome.message, "Project exported.");
        EXPECT_EQ (outcome.archiveFile, f.archive);
        EXPECT_EQ (outcome.packageDirectory, f.package);
        EXPECT_EQ (outcome.project.projectName(), "Beat");

        const auto directory = centralDirectoryOf (test::readBytes (f.archive));
        std::vector<std::string> names;

        for (const auto& [name, method] : directory)
        {
            names.push_back (name);
            // Method 8 is deflate; a stored entry would show 0.
            EXPECT_EQ (method, 8) << name;
        }

        // Manifest, document and four of the five added files make six. The name with two dots is
        // left out without failing the export.
        ASSERT_EQ (names.size(), 6u);
        EXPECT_EQ (names[0], "manifest.json");
        EXPECT_EQ (names[1], "project.json");
        // The order of files within assets is left open; the test fixes only the order of the
        // folders.
        EXPECT_TRUE ((names[2] == "assets/kick.wav" && names[3] == "assets/drums/snare.wav") ||
                     (names[3] == "assets/kick.wav" && names[2] == "assets/drums/snare.wav"));
        EXPECT_EQ (names[4], "previews/kick.png");
        EXPECT_EQ (names[5], "renders/song.wav");

        EXPECT_EQ (entryContent (f.archive, "assets/drums/snare.wav"), "snare audio");
        EXPECT_EQ (entryContent (f.archive, "manifest.json"),
                   test::readBytes (f.package.getChildFile ("manifest.json")));
        // The listing would also show a temporary file left beside the archive.
        EXPECT_EQ (test::entryNames (f.archive.getParentDirectory()), std::vector<std::string>{"Beat.qostudio"});
    }

    TEST (PortableArchive, ExportReplacesTheOldArchiveWhole)
    {
        ArchiveFixture f;
        f.makePackage ({{"assets/kick.wav", "kick audio"}});
        test::writeBytes (f.archive, "old archive");

        ASSERT_TRUE (exportProjectArchive (f.package, f.archive).succeeded);

        EXPECT_EQ (entryContent (f.archive, "assets/kick.wav"), "kick audio");
        EXPECT_EQ (test::entryNames (f.archive.getParentDirectory()), std::vector<std::string>{"Beat.qostudio"});
    }

    TEST (PortableArchive, ExportCarriesTheContentOfALinkedFile)
    {
        ArchiveFixture f;
        f.makePackage();
        // The link's target lies outside the package, so the archive must hold the audio bytes
        // themselves to be of use elsewhere.
        test::writeBytes (f.scratch.child ("library/kick.wav"), "linked audio");
        test::makeLink (f.package.getChildFile ("assets/kick.wav"), f.scratch.child ("library/kick.wav"));

        ASSERT_TRUE (exportProjectArchive (f.package, f.archive).succeeded);
        EXPECT_EQ (entryContent (f.archive, "assets/kick.wav"), "linked audio");
    }

    TEST (PortableArchive, AFailedExportLeavesTheOldArchiveAndNoTemporaryFile)
    {
        struct Case
        {
            const char* name;
            std::vector<std::pair<std::string, std::string>> files;
            ArchiveExportLimits limits;
            const char* errorCode;
        };

        // Every file fits on its own (the document compresses well, the noise not at all); only
        // the archive as a whole passes the limit.
        const auto fileSize = std::max<std::int64_t> ((std::int64_t)projectBytes().size(), 12000);
        // With a fileSize of 12000 the limit is 13500: one noise file of 14000 bytes exceeds it
        // alone, while two of 12000 exceed it only together. The entry limit of 65535 is far out
        // of reach, so size alone decides.
        const ArchiveExportLimits wholeArchiveLimit{65535, fileSize + 1500};

        // In the entry count case the manifest and the document count too, so two assets make four
        // entries against a limit of three.
        const Case cases[] = {
            {"invalid document", {{"project.json", "{ this is not"}}, {}, "project-read-failed"},
            {"too many entries",
             {{"assets/a.wav", "a"}, {"assets/b.wav", "b"}},
             {3, 0xffffffffLL},
             "archive-too-large"},
            {"one file too large",
             {{"assets/a.wav", noise ((size_t)fileSize + 2000, 1)}},
             wholeArchiveLimit,
             "archive-too-large"},
            {"archive too large",
             {{"assets/a.wav", noise ((size_t)fileSize, 1)}, {"assets/b.wav", noise ((size_t)fileSize, 2)}},
             wholeArchiveLimit,
             "archive-too-large"},
        };

        for (const auto& c : cases)
        {
            // A new fixture for each case gives it empty shared folders and its own old archive,
            // so no case sees the remains of another.
            ArchiveFixture f;
            f.makePackage (c.files);
            test::writeBytes (f.archive, "old archive");

            const auto outcome = exportProjectArchive (f.package, f.archive, c.limits);

            EXPECT_FALSE (outcome.succeeded) << c.name;
            EXPECT_EQ (outcome.operation, "export") << c.name;
            EXPECT_EQ (outcome.errorCode, c.errorCode) << c.name;
            EXPECT_FALSE (outcome.message.empty()) << c.name;
            EXPECT_EQ (test::readBytes (f.archive), "old archive") << c.name;
            EXPECT_EQ (test::entryNames (f.archive.getParentDirectory()), std::vector<std::string>{"Beat.qostudio"})
                << c.name;
        }
    }

    TEST (PortableArchive, ExportRefusalsOfTheTarget)
    {
        ArchiveFixture f;
        f.makePackage();

        // A plain file stands where the parent folder would have to be, so the export cannot
        // create that folder.
        test::writeBytes (f.scratch.child ("blocked"), "a file");
        auto outcome = exportProjectArchive (f.package, f.scratch.child ("blocked/Beat.qostudio"));
        EXPECT_EQ (outcome.errorCode, "export-directory-failed");
        EXPECT_EQ (outcome.message, "Could not create the export location.");

        // Creating a child turns the archive path itself into a folder with content. The export
        // must report that it cannot replace it, keep the folder and remove its own temporary
        // file.
        f.archive.getChildFile ("inside").createDirectory();
        outcome = exportProjectArchive (f.package, f.archive);
        EXPECT_EQ (outcome.errorCode, "archive-replace-failed");
        EXPECT_EQ (outcome.message, "Could not replace the selected export file.");
        EXPECT_TRUE (f.archive.getChildFile ("inside").isDirectory());
        EXPECT_EQ (test::entryNames (f.archive.getParentDirectory()), std::vector<std::string>{"Beat.qostudio"});
    }

    //==============================================================================
    TEST (PortableArchive, AnExportedPackageImportsIntoTheLibraryTwice)
    {
        ArchiveFixture f;
        f.makePackage ({{"assets/kick.wav", "kick audio"}, {"renders/song.wav", "render"}});
        ASSERT_TRUE (exportProjectArchive (f.package, f.archive).succeeded);

        // The same archive is imported twice to force a name clash in the library: the first
        // import gets the plain name, and the second gets a number that starts at 2.
        const auto first = importProjectArchive (f.archive);
        const auto second = importProjectArchive (f.archive);

        ASSERT_TRUE (first.succeeded) << first.message;
        ASSERT_TRUE (second.succeeded) << second.message;
        EXPECT_EQ (first.operation, "load");
        EXPECT_EQ (first.errorCode, "");
        EXPECT_EQ (first.project.projectName(), "Beat");
        EXPECT_EQ (first.packageDirectory, projectLibraryDirectory().getChildFile ("Beat.qostudio"));
        EXPECT_EQ (second.packageDirectory, projectLibraryDirectory().getChildFile ("Beat (2).qostudio"));
        // The space in "Beat (2)" sorts before the dot in "Beat.", so the numbered copy is listed
        // first.
        EXPECT_EQ (f.libraryNames(), (std::vector<std::string>{"Beat (2).qostudio", "Beat.qostudio"}));
        // Compares the whole tree with the source package, so a file lost, added or changed on the
        // way through the archive would show.
        EXPECT_EQ (test::snapshotTree (first.packageDirectory), test::snapshotTree (f.package));
        EXPECT_TRUE (f.leftoverWorkFolders().empty());
    }

    TEST (PortableArchive, FolderEntriesAreSkippedAndBackslashesAreSeparators)
    {
        ArchiveFixture f;
        // EntryNameRule refuses the spelling with a backslash, yet the import accepts it and puts
        // the file in the assets folder. The "assets/" entry has no data and must not end up as a
        // file.
        writeZip (f.archive, packageEntries ({{"assets/", ""}, {"assets\\kick.wav", "kick audio"}}));

        const auto outcome = importProjectArchive (f.archive);

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (test::readBytes (outcome.packageDirectory.getChildFile ("assets/kick.wav")), "kick audio");
        // No entry mentions these two folders, so the import has to create them itself.
        EXPECT_TRUE (outcome.packageDirectory.getChildFile ("previews").isDirectory());
        EXPECT_TRUE (outcome.packageDirectory.getChildFile ("renders").isDirectory());
    }

    TEST (PortableArchive, AnUnsafeNameFailsTheWholeImportAndLeavesNothing)
    {
        for (const auto* name : {"../evil.txt", "/abs.txt", "C:/x", "notes/readme.txt"})
        {
            ArchiveFixture f;
            // A good entry comes before the bad one, so the test also covers an import that could
            // have written something before meeting the unsafe name.
            writeZip (f.archive, packageEntries ({{"assets/kick.wav", "kick"}, {name, "payload"}}));

            const auto outcome = importProjectArchive (f.archive);

            EXPECT_FALSE (outcome.succeeded) << name;
            EXPECT_EQ (outcome.operation, "load") << name;
            EXPECT_EQ (outcome.errorCode, "archive-unsafe-path") << name;
            EXPECT_EQ (outcome.message, "Portable project archive contains an unsafe path.") << name;
            EXPECT_TRUE (f.libraryNames().empty()) << name;
            EXPECT_TRUE (f.leftoverWorkFolders().empty()) << name;
            // A file that climbed one level out of a work folder would show in
            // leftoverWorkFolders; this looks one level higher, beside the operations folder.
            EXPECT_FALSE (projectOperationsDirectory().getSiblingFile ("evil.txt").exists()) << name;
        }
    }

    TEST (PortableArchive, WhatIsNotAZipArchiveIsEmptyOrUnreadable)
    {
        // The text is longer than the 22 bytes of an end record, so its length alone does not rule
        // it out. The last case is a valid zip with no entries, and it gets the same error as
        // unreadable input.
        const std::pair<const char*, std::string> cases[] = {
            {"text", "just some text, long enough to hold an end record but holding none"},
            {"empty file", ""},
            {"empty archive", rawZip ({})},
        };

        for (const auto& [name, bytes] : cases)
        {
            ArchiveFixture f;
            test::writeBytes (f.archive, bytes);

            const auto outcome = importProjectArchive (f.archive);

            EXPECT_EQ (outcome.errorCode, "archive-empty") << name;
            EXPECT_EQ (outcome.message, "Selected archive is empty or unreadable.") << name;
            EXPECT_TRUE (f.leftoverWorkFolders().empty()) << name;
        }
    }

    TEST (PortableArchive, DeclaredSizesAndCountsBeyondTheLimitsAreRefusedBeforeAnyWrite)
    {
        // Low limits let very small archives exceed them. The total of 3 << 19 is 1572864 bytes,
        // one and a half times the 1048576 allowed for a single entry.
        ArchiveImportLimits small;
        small.maxEntries = 4;
        small.maxEntryBytes = 1 << 20;
        small.maxTotalBytes = 3 << 19;
        small.maxCentralDirectoryBytes = 4096;

        struct Case
        {
            const char* name;
            std::vector<RawEntry> extra;
        };

        // Each case aims at one limit. Two assets of 1 MiB each stay within the entry limit but
        // declare 2 MiB together. Three assets plus manifest and document make five entries
        // against four. The long name has 4011 bytes, so the directory takes 59 + 58 + 4057 = 4174
        // bytes against 4096.
        const Case cases[] = {
            {"one entry declares too much", {{"assets/bomb.wav", "tiny", 0xfffffff0u}}},
            {"entries declare too much together", {{"assets/a.wav", "a", 1u << 20}, {"assets/b.wav", "b", 1u << 20}}},
            {"too many entries", {{"assets/a.wav", "a", 1}, {"assets/b.wav", "b", 1}, {"assets/c.wav", "c", 1}}},
            {"central directory too large", {{"assets/" + std::string (4000, 'n') + ".wav", "a", 1}}},
        };

        for (const auto& c : cases)
        {
            ArchiveFixture f;
            test::writeBytes (f.archive, rawZip (rawPackageEntries (c.extra)));

            const auto outcome = importProjectArchive (f.archive, small);

            EXPECT_EQ (outcome.errorCode, "archive-too-large") << c.name;
            EXPECT_EQ (outcome.message, "Portable project archive is too large to import.") << c.name;
            EXPECT_TRUE (f.libraryNames().empty()) << c.name;
            EXPECT_TRUE (f.leftoverWorkFolders().empty()) << c.name;
        }
    }

    TEST (PortableArchive, AnEntryThatYieldsOtherThanItDeclaresFailsTheImport)
    {
        // The default limits allow these declared sizes, so the mismatch shows only when the data
        // is read: 200000 bytes where 10 are declared, and 5 bytes where 5000 are.
        const std::pair<const char*, RawEntry> cases[] = {
            {"more than declared", {"assets/kick.wav", noise (200000, 3), 10}},
            {"fewer than declared", {"assets/kick.wav", "short", 5000}},
        };

        for (const auto& [name, entry] : cases)
        {
            ArchiveFixture f;
            test::writeBytes (f.archive, rawZip (rawPackageEntries ({entry})));

            const auto outcome = importProjectArchive (f.archive);

            EXPECT_EQ (outcome.errorCode, "archive-extract-failed") << name;
            EXPECT_EQ (outcome.message, "Could not extract the portable project archive.") << name;
            EXPECT_TRUE (f.libraryNames().empty()) << name;
            EXPECT_TRUE (f.leftoverWorkFolders().empty()) << name;
        }
    }

    TEST (PortableArchive, AnArchiveWhosePackageFailsToLoadLeavesNothing)
    {
        struct Case
        {
            const char* name;
            std::vector<std::pair<std::string, std::string>> entries;
            const char* errorCode;
        };

        // Both archives are well-formed zips with allowed names, so the failure comes from the
        // package inside. The error code is that of the package load, not one of the archive
        // codes.
        const Case cases[] = {
            {"no document", {{"manifest.json", manifestBytes()}}, "missing-project-json"},
            {"broken document",
             {{"manifest.json", manifestBytes()}, {"project.json", "{ this is"}},
             "project-read-failed"},
        };

        for (const auto& c : cases)
        {
            ArchiveFixture f;
            writeZip (f.archive, c.entries);

            const auto outcome = importProjectArchive (f.archive);

            EXPECT_FALSE (outcome.succeeded) << c.name;
            EXPECT_EQ (outcome.operation, "load") << c.name;
            EXPECT_EQ (outcome.errorCode, c.errorCode) << c.name;
            // Nothing may reach the library until the package has loaded, and the unpacked files
            // must be gone as well.
            EXPECT_TRUE (f.libraryNames().empty()) << c.name;
            EXPECT_TRUE (f.leftoverWorkFolders().empty()) << c.name;
        }
    }

} // namespace
} // namespace qo::project
