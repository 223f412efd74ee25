/*
 * Runs BrowserFolderLister on real folders below the home directory, checking what a listing holds
 * and when the lister goes back to the disk. The second test counts disk reads with
 * getFolderReads() and steers them through the folder's modification time, so the order of its
 * steps matters: each expected count includes the reads before it.
 */
#include "desktop/browser/BrowserFolderListing.h"

#include <gtest/gtest.h>

namespace qo::test::browser
{
/** A new folder in the test's own home. */
inline juce::File freshFolder (const char* name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    // An existing folder is accepted with its contents, so each test uses a folder name of its
    // own.
    folder.createDirectory();
    return folder;
}

// Keeps the listing's order, so comparing the result checks the sorting as well as the contents.
inline juce::StringArray namesOf (const std::vector<desktop::BrowserListedChild>& children)
{
    juce::StringArray names;

    for (const auto& child : children)
        names.add (child.name);

    return names;
}

/** Sets the folder's modification time an hour back, so the lister may keep its listing. */
inline void settle (const juce::File& folder)
{
    folder.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
}
} // namespace qo::test::browser

TEST (BrowserFolderListing, FoldersAndLinksToFoldersThenAudioFilesEachSortedHiddenAndOtherFilesLeftOut)
{
    const auto folder = qo::test::browser::freshFolder ("listed");

    for (const auto* name : {"b.wav", "A.WAV", "c.flac", "x.m4a", "notes.txt", ".hidden.wav"})
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    for (const auto* name : {"Zeta", "alpha", ".git"})
        ASSERT_TRUE (folder.getChildFile (name).createDirectory());

    // The link's target sits inside "alpha", not directly in the listed folder, so only "link"
    // itself can add a row.
    const auto elsewhere = folder.getChildFile ("alpha").getChildFile ("target");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder.getChildFile ("link"), true));

    qo::desktop::BrowserFolderLister lister;
    const auto listing = lister.list (folder);
    // The link is sorted among the real folders, ignoring case, and not put after them.
    EXPECT_EQ (qo::test::browser::namesOf (listing->folders), juce::StringArray ({"alpha", "link", "Zeta"}));
    EXPECT_EQ (qo::test::browser::namesOf (listing->audioFiles),
               juce::StringArray ({"A.WAV", "b.wav", "c.flac", "x.m4a"}));
    EXPECT_EQ (listing->audioFiles[0].lowerCaseName, "a.wav");

    EXPECT_TRUE (lister.list (folder.getChildFile ("missing"))->folders.empty());
}

TEST (BrowserFolderListing, AnUnchangedFolderIsReadOnceAndAnyAddedOrRemovedChildReadsItAgain)
{
    const auto folder = qo::test::browser::freshFolder ("Drums");
    ASSERT_TRUE (folder.getChildFile ("kick.wav").replaceWithText ("x"));
    // Must come after the file is written, since adding a child sets the folder's time to now.
    qo::test::browser::settle (folder);

    qo::desktop::BrowserFolderLister lister;
    const auto first = lister.list (folder);
    EXPECT_EQ (lister.list (folder), first) << "kept";
    EXPECT_EQ (lister.getFolderReads(), 1);

    // The new file moves the folder's time, so the next call is read number two, and the one after
    // it number three.
    ASSERT_TRUE (folder.getChildFile ("snare.wav").replaceWithText ("x"));
    EXPECT_EQ (qo::test::browser::namesOf (lister.list (folder)->audioFiles),
               juce::StringArray ({"kick.wav", "snare.wav"}));

    // Changed a moment ago: read every time, since a change in the same clock tick keeps the time.
    lister.list (folder);
    EXPECT_EQ (lister.getFolderReads(), 3);

    // The first call after this reads the folder a fourth time, and the second is answered from
    // the kept listing.
    qo::test::browser::settle (folder);
    lister.list (folder);
    lister.list (folder);
    EXPECT_EQ (lister.getFolderReads(), 4);

    ASSERT_TRUE (folder.getChildFile ("kick.wav").deleteFile());
    EXPECT_EQ (qo::test::browser::namesOf (lister.list (folder)->audioFiles), juce::StringArray ({"snare.wav"}));
}
