/*
 * Builds small folder trees on disk and checks what the folder walk reports for them: order,
 * hidden names, links, early stop and a folder's identity. walkedTree makes a tree, walkedPaths
 * runs the walk and turns each visit into a path relative to the root, and indexIn finds a path's
 * place in that list. Listing order belongs to the file system, so the tests compare sorted lists
 * or relative places, not fixed sequences. A tree is created but not emptied first, so each test
 * has a folder name of its own.
 */
#include "desktop/browser/BrowserFolderWalk.h"

#include <gtest/gtest.h>

#include <vector>

namespace qo::test::browser
{
/** A new folder in the test's own home holding the given files and folders (a path ending
    with '/' is a folder). */
inline juce::File walkedTree (const char* name, std::initializer_list<const char*> children)
{
    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    root.createDirectory();

    for (const juce::String child : children)
    {
        // The slash only marks the kind and is dropped before creation. Both calls also make
        // missing parents and leave an existing entry as it is.
        if (child.endsWithChar ('/'))
            root.getChildFile (child.dropLastCharacters (1)).createDirectory();
        else
            root.getChildFile (child).create();
    }

    return root;
}

/** Every visited entry as its path below `root`, a folder ending with '/'. */
inline std::vector<std::string> walkedPaths (const juce::File& root, bool recursive, int stopAfter = -1)
{
    std::vector<std::string> paths;
    // The walk hands over parent paths that end with a slash, so the prefix needs one too: for an
    // entry directly in the root the remainder is empty, for one in "a" it is "a/".
    const auto prefix = root.getFullPathName().toStdString() + "/";

    qo::desktop::walkBrowserFolder (root, recursive,
                                    [&] (const std::string& parentPath, const qo::desktop::BrowserFolderEntry& entry)
                                    {
                                        EXPECT_EQ (parentPath.substr (0, prefix.size()), prefix);
                                        paths.push_back (parentPath.substr (prefix.size()) + entry.name +
                                                         (entry.isFolder ? "/" : ""));
                                        // Compared after the push, so with stopAfter = 2 the
                                        // second entry is still recorded and then ends the walk.
                                        // The default of -1 equals no count, so the walk runs to
                                        // its end.
                                        return static_cast<int> (paths.size()) != stopAfter;
                                    });

    return paths;
}

/** Where `path` stands in `paths`, or -1. */
inline int indexIn (const std::vector<std::string>& paths, const std::string& path)
{
    const auto found = std::find (paths.begin(), paths.end(), path);
    return found == paths.end() ? -1 : static_cast<int> (found - paths.begin());
}
} // namespace qo::test::browser

TEST (BrowserFolderWalk, EachFoldersChildrenFollowItHiddenNamesLeftOut)
{
    const auto root =
        qo::test::browser::walkedTree ("walk", {"a/", "a/b/", "a/b/deep.wav", "a/one.wav", "c/", "c/notes.txt",
                                                ".hidden/", ".hidden/x.wav", "a/.secret.wav", "top.wav"});

    auto paths = qo::test::browser::walkedPaths (root, true);
    // Ten names go in and three stay out: ".hidden", "a/.secret.wav", and x.wav, whose own name is
    // plain but whose folder is not entered.
    ASSERT_EQ (paths.size(), 7u);

    // Listing order is the file system's; each folder's children come right after it, before
    // the folder's next sibling.
    for (const auto& [folder, children] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"a/", {"a/b/", "a/one.wav"}}, {"a/b/", {"a/b/deep.wav"}}, {"c/", {"c/notes.txt"}}})
    {
        const auto at = qo::test::browser::indexIn (paths, folder);
        ASSERT_GE (at, 0) << folder;
        // One past the folder's last descendant: "a/" has three entries below it at any depth, the
        // other two folders one each. With "a/" at index 2, its children must stand at 3 to 5.
        const auto end = at + 1 + (folder == "a/" ? 3 : 1);

        for (const auto& child : children)
        {
            const auto childAt = qo::test::browser::indexIn (paths, child);
            EXPECT_GT (childAt, at) << child;
            EXPECT_LT (childAt, end) << child;
        }
    }

    // Sorting destroys the listing order, so it has to come after the position checks.
    std::sort (paths.begin(), paths.end());
    EXPECT_EQ (paths,
               (std::vector<std::string>{"a/", "a/b/", "a/b/deep.wav", "a/one.wav", "c/", "c/notes.txt", "top.wav"}));

    // Without recursion the folders themselves are still visited, but nothing below them.
    auto flat = qo::test::browser::walkedPaths (root, false);
    std::sort (flat.begin(), flat.end());
    EXPECT_EQ (flat, (std::vector<std::string>{"a/", "c/", "top.wav"}));

    EXPECT_EQ (qo::test::browser::walkedPaths (root, true, 2).size(), 2u) << "a false answer ends the walk";
    EXPECT_TRUE (qo::test::browser::walkedPaths (root.getChildFile ("missing"), true).empty());
}

TEST (BrowserFolderWalk, LinksToFoldersAreFollowedButNoFolderIsWalkedTwice)
{
    const auto root = qo::test::browser::walkedTree ("linked", {"kit/", "kit/kick.wav", "other/"});
    // createSymbolicLink is called on the target and takes the link's place: "kit/up" leads back
    // to the root, which makes a cycle.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("kit/up"), true));
    ASSERT_TRUE (root.getChildFile ("kit").createSymbolicLink (root.getChildFile ("other/kit again"), true));
    ASSERT_TRUE (
        root.getChildFile ("kit/kick.wav").createSymbolicLink (root.getChildFile ("other/kick link.wav"), true));
    // The target does not exist. The link is still expected among the visited entries, as a file
    // without a slash.
    ASSERT_TRUE (root.getChildFile ("nowhere").createSymbolicLink (root.getChildFile ("other/broken.wav"), true));

    auto paths = qo::test::browser::walkedPaths (root, true);

    // The link back to the top and the second way into "kit" are visited, not walked: which of
    // "kit" and "other/kit again" is walked depends on the listing order.
    const auto kitWalked = qo::test::browser::indexIn (paths, "kit/kick.wav") >= 0;
    // If "other" is listed first, the walk enters the folder through "other/kit again/", so
    // kick.wav and up/ appear there and "kit/" stands alone.
    const auto kitPrefix = kitWalked ? std::string ("kit/") : std::string ("other/kit again/");
    std::sort (paths.begin(), paths.end());
    std::vector<std::string> expected{"kit/",
                                      "other/",
                                      "other/broken.wav",
                                      "other/kick link.wav",
                                      "other/kit again/",
                                      kitPrefix + "kick.wav",
                                      kitPrefix + "up/"};
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (paths, expected);
}

TEST (BrowserFolderWalk, ReadingOneFolderTellsFoldersFromFilesAndGivesItsIdentity)
{
    const auto root = qo::test::browser::walkedTree ("read", {"sub/", "kick.wav", ".hidden"});
    ASSERT_TRUE (root.getChildFile ("sub").createSymbolicLink (root.getChildFile ("sub link"), true));

    std::vector<qo::desktop::BrowserFolderEntry> entries;
    qo::desktop::BrowserFolderIdentity identity, throughLink;
    // The path is passed with its closing slash, as in the reads below.
    ASSERT_TRUE (
        qo::desktop::readBrowserFolderEntries (root.getFullPathName().toStdString() + "/", entries, &identity));

    std::vector<std::pair<std::string, bool>> read;

    for (const auto& entry : entries)
        read.emplace_back (entry.name, entry.isFolder);

    std::sort (read.begin(), read.end());
    // Reading a single folder already leaves the hidden name out, and a link to a folder counts as
    // a folder.
    EXPECT_EQ (read,
               (std::vector<std::pair<std::string, bool>>{{"kick.wav", false}, {"sub", true}, {"sub link", true}}));

    std::vector<qo::desktop::BrowserFolderEntry> sub;
    // This overwrites the root's identity with that of "sub", which the next read reaches by its
    // other path.
    ASSERT_TRUE (
        qo::desktop::readBrowserFolderEntries (root.getFullPathName().toStdString() + "/sub/", sub, &identity));
    ASSERT_TRUE (
        qo::desktop::readBrowserFolderEntries (root.getFullPathName().toStdString() + "/sub link/", sub, &throughLink));
    // Two paths to one folder must compare equal, or a folder reached through a link would look
    // like a new one.
    EXPECT_EQ (identity, throughLink);

    // A file is no folder even with a slash after its name: the read reports failure. The identity
    // argument may be left out.
    EXPECT_FALSE (qo::desktop::readBrowserFolderEntries (root.getFullPathName().toStdString() + "/kick.wav/", sub));
}
