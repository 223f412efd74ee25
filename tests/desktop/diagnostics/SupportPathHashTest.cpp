/*
 * Checks how paths are turned into short hashes that depend on a key kept in a file.
 * loadOrCreate() makes the key on first use and reads it back later; supportPathHash() and
 * projectFingerprint() then take that key as an argument. The tests compare hashes rather than
 * keys, so they hold whatever random key a run gets.
 */
#include "desktop/diagnostics/SupportPathHash.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    // Gives each test its own new folder, named by a fresh Uuid, so no test finds a key file left
    // by another, and removes it with everything in it afterwards.
    class SupportPathHashTest : public ::testing::Test
    {
    protected:
        SupportPathHashTest()
            : folder (juce::File (test::temporaryHome().string()).getChildFile ("hash " + juce::Uuid().toString()))
        {
            folder.createDirectory();
        }

        ~SupportPathHashTest() override { folder.deleteRecursively(); }

        juce::File folder;
    };

    TEST_F (SupportPathHashTest, TheKeyIsKeptPrivateAndHashesStayTheSameAcrossRuns)
    {
        const auto keyFile = SupportPathHashKey::fileIn (folder);
        const auto first = SupportPathHashKey::loadOrCreate (keyFile);

        // Octal 0600: the owner may read and write the file, and nobody else may do either.
        EXPECT_EQ (test::permissionBits (keyFile), 0600);

        // The second call stands for a later run: it has to read the stored key, since a newly
        // made one would change the hash.
        const auto again = SupportPathHashKey::loadOrCreate (keyFile);
        const juce::String path ("/home/tester/Documents/QO Studio Projects/Song.qostudio");
        EXPECT_EQ (supportPathHash (path, first), supportPathHash (path, again));

        // Lowercase hexadecimal of a 64-bit value, without leading zeros.
        const auto hash = supportPathHash (path, first);
        EXPECT_TRUE (hash.containsOnly ("0123456789abcdef")) << hash;
        // Sixteen hexadecimal digits hold 64 bits; a value with leading zeros gives a shorter
        // text.
        EXPECT_TRUE (hash.length() >= 1 && hash.length() <= 16) << hash;
        EXPECT_FALSE (hash.startsWith ("0")) << hash;

        // Not the plain string hash anyone could recompute from a guessed path.
        EXPECT_NE (hash, juce::String::toHexString ((juce::int64)path.hashCode64()));
    }

    TEST_F (SupportPathHashTest, AnotherInstallationOrADamagedKeyFileGivesOtherHashes)
    {
        const auto keyFile = SupportPathHashKey::fileIn (folder);
        const auto key = SupportPathHashKey::loadOrCreate (keyFile);
        const auto otherInstallation = SupportPathHashKey::loadOrCreate (folder.getChildFile ("other/key"));
        EXPECT_NE (supportPathHash ("/a/b", key), supportPathHash ("/a/b", otherInstallation));

        keyFile.replaceWithText ("not a key");
        const auto replaced = SupportPathHashKey::loadOrCreate (keyFile);
        EXPECT_NE (supportPathHash ("/a/b", key), supportPathHash ("/a/b", replaced));
        // The nine characters of damaged text have become 32, so the replacement key was written
        // to the file and the next run will find it.
        EXPECT_EQ (keyFile.loadFileAsString().length(), 32);
    }

    TEST_F (SupportPathHashTest, TrimmingCaseAndProjectFingerprints)
    {
        const auto key = SupportPathHashKey::random();

        EXPECT_EQ (supportPathHash ("   ", key), "");
        EXPECT_EQ (supportPathHash ("", key), "");
        EXPECT_EQ (supportPathHash ("  /x/Song  ", key), supportPathHash ("/x/Song", key));
        // Only the spaces around a path are dropped; letter case counts, as two files may differ
        // by nothing else.
        EXPECT_NE (supportPathHash ("/x/song", key), supportPathHash ("/x/Song", key));

        EXPECT_EQ (projectFingerprint (folder.getChildFile ("missing"), key), "unsaved");
        EXPECT_EQ (projectFingerprint (juce::File(), key), "unsaved");
        // The fixture's folder exists, which is what sets it apart from the two unsaved cases; its
        // full path is what gets hashed.
        EXPECT_EQ (projectFingerprint (folder, key), "path-hash:" + supportPathHash (folder.getFullPathName(), key));
    }

} // namespace
} // namespace qo::desktop
