/*
 * Checks that files are replaced as a whole or not at all, and that text is stored with the
 * expected bytes. The tests run from the text conversion through the simple buffer writers to the
 * variants in which a producer callback delivers the bytes, then the file copy. Most of them work
 * in a scratch folder and finish by listing its entries, since a forgotten temporary file would
 * show up there as an extra name.
 */
#include "project/AtomicFileWriter.h"

#include "tests/project/PackageTestSupport.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <new>

namespace qo::project
{
namespace
{

    TEST (AtomicFileWriter, LineFeedsBecomeCrLfAsJuceWritesThem)
    {
        struct Case
        {
            const char* text;
            const char* expected;
        };

        // A carriage return is added just where a line feed lacks one, so text that already has CR
        // LF is not doubled and a lone carriage return stays as it is. In "\n\n" the second line
        // feed gets its own, although it follows another line end.
        const Case cases[] = {
            {"a\nb", "a\r\nb"},
            {"a\r\nb", "a\r\nb"},
            {"a\rb", "a\rb"},
            {"\n\n", "\r\n\r\n"},
            {"no line feed", "no line feed"},
            {"", ""},
        };

        for (const auto& c : cases)
            EXPECT_EQ (withCrLfLineEnds (c.text).toStdString(), std::string (c.expected)) << c.text;
    }

    TEST (AtomicFileWriter, TextIsStoredAsUtf8WithoutByteOrderMark)
    {
        test::ScratchFolder scratch;
        const auto file = scratch.child ("text.json");

        // The é is two bytes in UTF-8, C3 A9. Comparing raw bytes shows that they arrive unchanged
        // and that nothing stands in front of the opening brace.
        ASSERT_TRUE (writeTextFileAtomically (file, juce::String::fromUTF8 ("{\n\"name\": \"Caf\xc3\xa9\"\n}")));
        EXPECT_EQ (test::readBytes (file), "{\r\n\"name\": \"Caf\xc3\xa9\"\r\n}");
    }

    TEST (AtomicFileWriter, ReplacesTheTargetAndLeavesNoTemporaryFile)
    {
        test::ScratchFolder scratch;
        const auto file = scratch.child ("project.json");
        // The old content is longer on purpose: overwriting in place without truncating would
        // leave its tail behind "new".
        test::writeBytes (file, "old content that is longer than the new one");

        ASSERT_TRUE (writeFileAtomically (file, "new", 3));
        EXPECT_EQ (test::readBytes (file), "new");
        EXPECT_EQ (test::entryNames (scratch.path()), std::vector<std::string>{"project.json"});

        // No bytes is a valid content: a null pointer with length 0 succeeds and leaves an empty
        // file, not the old one.
        ASSERT_TRUE (writeFileAtomically (file, nullptr, 0));
        EXPECT_EQ (test::readBytes (file), "");
    }

    TEST (AtomicFileWriter, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
    {
        test::ScratchFolder scratch;
        const auto folderAsTarget = scratch.child ("folder");
        folderAsTarget.createDirectory();

        // Three targets that cannot be written: one in a folder that does not exist, one that is
        // itself a folder, and an empty path. The listing below also proves that the "missing"
        // folder was not created along the way.
        EXPECT_FALSE (writeFileAtomically (scratch.child ("missing/file.json"), "x", 1));
        EXPECT_FALSE (writeFileAtomically (folderAsTarget, "x", 1));
        EXPECT_FALSE (writeFileAtomically (juce::File(), "x", 1));
        EXPECT_EQ (test::entryNames (scratch.path()), std::vector<std::string>{"folder"});
    }

    TEST (AtomicFileWriter, AProducerThatThrowsLeavesTheOldFileAndNoTemporaryFile)
    {
        test::ScratchFolder scratch;
        const auto file = scratch.child ("project.json");
        test::writeBytes (file, "old");

        // The exception has to reach the caller unchanged, after the four bytes already written
        // have been thrown away together with their temporary file.
        EXPECT_THROW (writeFileAtomicallyFrom (file,
                                               [] (const FileBytesWriter& write) -> bool
                                               {
                                                   write ("half", 4);
                                                   throw std::bad_alloc();
                                               }),
                      std::bad_alloc);

        EXPECT_EQ (test::readBytes (file), "old");
        EXPECT_EQ (test::entryNames (scratch.path()), std::vector<std::string>{"project.json"});
    }

    TEST (AtomicFileWriter, ReplacesWithTheModeAskedForAndTellsEachFailureApart)
    {
        test::ScratchFolder scratch;
        const auto file = scratch.child ("private.zip");
        test::writeBytes (file, "old");

        // Written in pieces, the target made owner-only whatever mode the old file had.
        const auto pieces = [] (const FileBytesWriter& write)
        { return write ("ab", 2) && write (nullptr, 0) && write ("c", 1); };
        // The empty piece in the middle must report success, or the && chain would stop before "c"
        // and the result could not be "abc".
        ASSERT_EQ (replaceFileAtomicallyFrom (file, 0600, pieces), FileReplaceResult::replaced);
        EXPECT_EQ (test::readBytes (file), "abc");
        EXPECT_EQ (qo::test::permissionBits (file), 0600);

        // The producer's refusal, after it wrote some bytes: the old target stays.
        const auto refusing = [] (const FileBytesWriter& write)
        {
            write ("partial", 7);
            return false;
        };
        EXPECT_EQ (replaceFileAtomicallyFrom (file, 0600, refusing), FileReplaceResult::writeFailed);
        EXPECT_EQ (test::readBytes (file), "abc");

        // An empty path and a missing parent folder count as writeFailed, because there is nowhere
        // to write the bytes. renameFailed is kept for the case further down, where the bytes were
        // written but could not take the target's place.
        EXPECT_EQ (replaceFileAtomicallyFrom (juce::File(), 0600, pieces), FileReplaceResult::writeFailed);
        EXPECT_EQ (replaceFileAtomicallyFrom (scratch.child ("missing/file.zip"), 0600, pieces),
                   FileReplaceResult::writeFailed);

        // A folder at the target is only found out by the rename, after the bytes were produced.
        const auto folder = scratch.child ("folder");
        ASSERT_TRUE (folder.createDirectory());
        bool produced = false;
        EXPECT_EQ (replaceFileAtomicallyFrom (folder, 0600,
                                              [&produced] (const FileBytesWriter& write)
                                              {
                                                  produced = true;
                                                  return write ("x", 1);
                                              }),
                   FileReplaceResult::renameFailed);
        EXPECT_TRUE (produced);
        EXPECT_TRUE (folder.isDirectory());

        // The package writers refuse a folder before producing anything.
        produced = false;
        EXPECT_FALSE (writeFileAtomicallyFrom (folder,
                                               [&produced] (const FileBytesWriter& write)
                                               {
                                                   produced = true;
                                                   return write ("x", 1);
                                               }));
        EXPECT_FALSE (produced);

        // One listing for all the attempts above: neither the refusals nor the failed rename left
        // anything beside the two expected entries.
        EXPECT_EQ (test::entryNames (scratch.path()), (std::vector<std::string>{"folder", "private.zip"}));
    }

    TEST (AtomicFileWriter, CopiesRegularFilesOnly)
    {
        test::ScratchFolder scratch;
        const auto source = scratch.child ("kick.wav");
        // The length is given because the content holds a zero byte, at which a plain string
        // literal would end after "RIFF".
        test::writeBytes (source, std::string ("RIFF\0\x01\x02", 7));

        ASSERT_TRUE (copyFileAtomically (source, scratch.child ("copy.wav")));
        EXPECT_EQ (test::readBytes (scratch.child ("copy.wav")), test::readBytes (source));

        // An absent source and a folder as source both fail before a target appears, as the checks
        // on copy2.wav and copy3.wav show.
        EXPECT_FALSE (copyFileAtomically (scratch.child ("absent.wav"), scratch.child ("copy2.wav")));
        EXPECT_FALSE (copyFileAtomically (scratch.path(), scratch.child ("copy3.wav")));
        EXPECT_FALSE (scratch.child ("copy2.wav").exists());
        EXPECT_FALSE (scratch.child ("copy3.wav").exists());
    }

} // namespace
} // namespace qo::project
