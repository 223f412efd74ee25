/*
 * Checks writeZipFileChecked on real files in a scratch folder, through its result code and what
 * is left on disk. Each test fills a builder with addText, writes it to a target, then counts the
 * folder's children to detect a leftover temporary file. One test reads the finished zip back; the
 * other makes the write fail, first by size limit, then at the final rename.
 */
#include "project/CheckedZipWriter.h"

#include "tests/project/PackageTestSupport.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    void addText (juce::ZipFile::Builder& builder, const juce::String& name, const juce::String& text)
    {
        // The builder owns the stream and reads it only when the zip is written, so the stream
        // keeps its own copy of the text. Months count from 0: this is 1 January.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9, name,
                          juce::Time (2026, 0, 1, 0, 0));
    }

    TEST (CheckedZipWriter, WritesTheEntriesInOrderWithTheModeAskedForAndLeavesNoTemporaryFile)
    {
        test::ScratchFolder scratch;
        const auto target = scratch.child ("bundle.zip");

        juce::ZipFile::Builder builder;
        addText (builder, "b.txt", "second");
        addText (builder, "a/first.json", "{\"x\":1}");

        ASSERT_EQ (writeZipFileChecked (builder, target, 1 << 20, 0600), ZipWriteResult::written);
        EXPECT_EQ (qo::test::permissionBits (target), 0600);
        EXPECT_EQ (scratch.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

        juce::ZipFile zip (target);
        ASSERT_EQ (zip.getNumEntries(), 2);
        // Added out of alphabetical order, so a writer that sorted names would fail here.
        EXPECT_EQ (zip.getEntry (0)->filename, "b.txt");
        EXPECT_EQ (zip.getEntry (1)->filename, "a/first.json");
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (1));
        EXPECT_EQ (entry->readEntireStreamAsString(), "{\"x\":1}");
    }

    TEST (CheckedZipWriter, AFailedWriteKeepsTheOldTargetAndLeavesNothingElse)
    {
        test::ScratchFolder scratch;
        const auto target = scratch.child ("archive.zip");
        test::writeBytes (target, "old archive");

        juce::ZipFile::Builder builder;
        // However well these 32768 bytes compress, the zip's own headers alone exceed the 64-byte
        // limit below.
        addText (builder, "big.txt", juce::String::repeatedString ("abcdefgh", 4096));

        // Past the limit: writing stops there and the temporary file goes.
        EXPECT_EQ (writeZipFileChecked (builder, target, 64, 0600), ZipWriteResult::passedLimit);
        EXPECT_EQ (test::readBytes (target), "old archive");
        EXPECT_EQ (scratch.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

        // A name taken by a folder: the finished zip cannot replace it, and goes.
        const auto taken = scratch.child ("taken.zip");
        ASSERT_TRUE (taken.createDirectory());
        juce::ZipFile::Builder small;
        addText (small, "small.txt", "small");
        EXPECT_EQ (writeZipFileChecked (small, taken, 1 << 20, 0600), ZipWriteResult::renameFailed);
        EXPECT_TRUE (taken.isDirectory());
        // The old archive and the folder taken.zip.
        EXPECT_EQ (scratch.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
    }

} // namespace
} // namespace qo::project
