#include "project/AtomicFileWriter.h"

#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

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

        ASSERT_TRUE (writeTextFileAtomically (file, juce::String::fromUTF8 ("{\n\"name\": \"Caf\xc3\xa9\"\n}")));
        EXPECT_EQ (test::readBytes (file), "{\r\n\"name\": \"Caf\xc3\xa9\"\r\n}");
    }

    TEST (AtomicFileWriter, ReplacesTheTargetAndLeavesNoTemporaryFile)
    {
        test::ScratchFolder scratch;
        const auto file = scratch.child ("project.json");
        test::writeBytes (file, "old content that is longer than the new one");

        ASSERT_TRUE (writeFileAtomically (file, "new", 3));
        EXPECT_EQ (test::readBytes (file), "new");
        EXPECT_EQ (test::entryNames (scratch.path()), std::vector<std::string>{"project.json"});

        ASSERT_TRUE (writeFileAtomically (file, nullptr, 0));
        EXPECT_EQ (test::readBytes (file), "");
    }

    TEST (AtomicFileWriter, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
    {
        test::ScratchFolder scratch;
        const auto folderAsTarget = scratch.child ("folder");
        folderAsTarget.createDirectory();

        EXPECT_FALSE (writeFileAtomically (scratch.child ("missing/file.json"), "x", 1));
        EXPECT_FALSE (writeFileAtomically (folderAsTarget, "x", 1));
        EXPECT_FALSE (writeFileAtomically (juce::File(), "x", 1));
        EXPECT_EQ (test::entryNames (scratch.path()), std::vector<std::string>{"folder"});
    }

    TEST (AtomicFileWriter, CopiesRegularFilesOnly)
    {
        test::ScratchFolder scratch;
        const auto source = scratch.child ("kick.wav");
        test::writeBytes (source, std::string ("RIFF\0\x01\x02", 7));

        ASSERT_TRUE (copyFileAtomically (source, scratch.child ("copy.wav")));
        EXPECT_EQ (test::readBytes (scratch.child ("copy.wav")), test::readBytes (source));

        EXPECT_FALSE (copyFileAtomically (scratch.child ("absent.wav"), scratch.child ("copy2.wav")));
        EXPECT_FALSE (copyFileAtomically (scratch.path(), scratch.child ("copy3.wav")));
        EXPECT_FALSE (scratch.child ("copy2.wav").exists());
        EXPECT_FALSE (scratch.child ("copy3.wav").exists());
    }

} // namespace
} // namespace qo::project
