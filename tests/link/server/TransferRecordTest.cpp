#include "link/server/TransferRecord.h"
#include "link/server/TransferTime.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    struct ScratchTransfers
    {
        juce::File folder =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("transfers", {}, false);

        ScratchTransfers() { folder.createDirectory(); }
        ~ScratchTransfers() { folder.deleteRecursively(); }

        juce::File write (const juce::String& id, const juce::String& json)
        {
            const auto directory = folder.getChildFile (id);
            directory.createDirectory();
            directory.getChildFile ("resume.json").replaceWithText (json);
            return directory;
        }
    };

    TransferRecord exampleRecord (const juce::File& directory)
    {
        TransferRecord record;
        record.transferDirectory = directory;
        record.tempFile = directory.getChildFile ("package.qostudioprojpkg.partial");
        record.resumeFile = directory.getChildFile ("resume.json");
        record.transferId = "t-1";
        record.projectId = "p-1";
        record.projectName = "Phone Song";
        record.sourceFormat = "qostudio";
        record.packageSha256 = juce::String::repeatedString ("ab", 32);
        record.resumeTokenHash = juce::String::repeatedString ("cd", 32);
        record.packageBytes = 8388608;
        record.chunkSize = 1048576;
        record.committedOffset = 3145728;
        record.lastAckedChunk = 2;
        record.createdAtMs = 1767225600000;
        record.updatedAtMs = 1767225600250;
        record.expiresAtMs = 1767227400000;
        return record;
    }
} // namespace

TEST (TransferRecord, FolderNamesKeepOnlySafeCharacters)
{
    const juce::File root ("/transfers");
    EXPECT_EQ (transferDirectoryFor (root, "abc/../x").getFileName(), "abcx");
    EXPECT_EQ (transferDirectoryFor (root, "A-b_9").getFileName(), "A-b_9");
    EXPECT_EQ (transferDirectoryFor (root, juce::String::repeatedString ("z", 120)).getFileName().length(), 96);

    const auto fallback = transferDirectoryFor (root, "../..").getFileName();
    EXPECT_EQ (fallback.length(), 32);
    EXPECT_TRUE (fallback.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (transferDirectoryFor (root, "x").getParentDirectory(), root);

    EXPECT_EQ (partialPackageName ("OSTRA"), "package.ostra.partial");
    EXPECT_EQ (partialPackageName ("qostudio"), "package.qostudioprojpkg.partial");
    EXPECT_EQ (partialPackageName (""), "package.qostudioprojpkg.partial");
}

TEST (TransferRecord, ResumeJsonIsOneLineWithItsKeysInOrderAndReadsBack)
{
    ScratchTransfers transfers;
    const auto directory = transfers.folder.getChildFile ("t-1");
    directory.createDirectory();
    const auto record = exampleRecord (directory);
    const auto text = resumeJsonText (record);

    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto object = juce::JSON::parse (text);
    juce::StringArray keys;

    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (keys.joinIntoString (","), "version,transferId,projectId,projectName,sourceFormat,packageBytes,"
                                          "packageSha256,chunkSize,committedOffset,lastAckedChunk,tempFilePath,"
                                          "resumeTokenHash,createdAt,updatedAt,expiresAt");
    EXPECT_EQ (static_cast<juce::int64> (object.getProperty ("committedOffset", {})), 3145728);
    EXPECT_EQ (parseTransferTime (object.getProperty ("expiresAt", {}).toString()), record.expiresAtMs);

    ASSERT_TRUE (directory.getChildFile ("resume.json").replaceWithText (text));
    const auto read = readTransferRecord (directory, "t-1");
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->committedOffset, 3145728u);
    EXPECT_EQ (read->lastAckedChunk, 2);
    EXPECT_EQ (read->resumeTokenHash, record.resumeTokenHash);
    EXPECT_EQ (read->createdAtMs, record.createdAtMs);
    EXPECT_EQ (read->tempFile, record.tempFile);
    EXPECT_FALSE (readTransferRecord (directory, "t-2").has_value()) << "another transfer's file";
}

TEST (TransferRecord, TimesCarryMillisecondsAndTheOffset)
{
    const auto text = formatTransferTime (1767225909250);
    EXPECT_TRUE (text.matchesWildcard ("2026-01-0?T??:??:09.250*", false)) << text;
    EXPECT_TRUE (text.endsWith ("Z") ||
                 text.fromLastOccurrenceOf (".250", false, false).matchesWildcard ("?\?\?:??", false))
        << text;
    EXPECT_EQ (parseTransferTime (text), 1767225909250);
    EXPECT_EQ (parseTransferTime (""), 0);
    EXPECT_EQ (parseTransferTime ("yesterday"), 0);
}

TEST (TransferRecord, AStoredFileIsBelievedOnlyWhereItCannotMisleadTheServer)
{
    struct Case
    {
        const char* name;
        const char* json;
        bool readable;
        int lastAckedChunk;
    };

    const Case cases[] = {
        {"the index comes from the offset",
         R"({"transferId":"t","packageBytes":8,"packageSha256":"ab","chunkSize":2,"committedOffset":6,"lastAckedChunk":0})",
         true, 2},
        {"no bytes committed is no chunk, whatever the file says",
         R"({"transferId":"t","packageBytes":8,"packageSha256":"ab","chunkSize":2,"committedOffset":0,"lastAckedChunk":3})",
         true, -1},
        {"chunk size 0", R"({"transferId":"t","packageBytes":8,"packageSha256":"ab","chunkSize":0})", false, 0},
        {"no size", R"({"transferId":"t","packageSha256":"ab"})", false, 0},
        {"no hash", R"({"transferId":"t","packageBytes":8})", false, 0},
        {"a fractional offset", R"({"transferId":"t","packageBytes":8,"packageSha256":"ab","committedOffset":1.5})",
         false, 0},
        {"an offset past the size", R"({"transferId":"t","packageBytes":8,"packageSha256":"ab","committedOffset":9})",
         false, 0},
        {"not JSON", "{transferId", false, 0},
        {"an array", "[1,2]", false, 0},
    };

    for (const auto& [name, json, readable, lastAckedChunk] : cases)
    {
        ScratchTransfers transfers;
        const auto read = readTransferRecord (transfers.write ("t", json), "t");
        ASSERT_EQ (read.has_value(), readable) << name;

        if (readable)
        {
            EXPECT_EQ (read->lastAckedChunk, lastAckedChunk) << name;
        }
    }

    // A planted path is never followed: the partial package is always the folder's own.
    ScratchTransfers transfers;
    const auto directory = transfers.write (
        "t",
        R"({"transferId":"t","packageBytes":8,"packageSha256":"ab","sourceFormat":"ostra","tempFilePath":"/etc/passwd"})");
    const auto read = readTransferRecord (directory, "t");
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->tempFile, directory.getChildFile ("package.ostra.partial"));
}

} // namespace qo::link::test
