/*
 * Checks which saved paths are accepted as plug-in bundles of a given folder, using real
 * directories below a temporary root, and which folders are the standard ones.
 */
#include "desktop/plugins/PluginFileLocation.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (PluginFileLocation, OnlyVst3BundlesInsideAPluginFolderAreAccepted)
{
    const auto root = juce::File::createTempFile ("plugin-folders");
    const auto folder = root.getChildFile ("vst3");
    const auto outside = root.getChildFile ("elsewhere");

    // createDirectory() also makes missing parents, so the root, vst3, Vendor and elsewhere come
    // into being here.
    for (const auto& bundle : {folder.getChildFile ("Gain.vst3"), folder.getChildFile ("Vendor/Deep.vst3"),
                               outside.getChildFile ("Evil.vst3"), folder.getChildFile ("Folder.notvst3")})
        ASSERT_TRUE (bundle.createDirectory());

    // A plain file with the right extension: a bundle has to be a directory, so this one is
    // refused below.
    ASSERT_TRUE (folder.getChildFile ("File.vst3").create());

    const std::vector<juce::File> folders{folder};
    const auto path = [&] (const juce::String& relative) { return root.getFullPathName() + relative; };

    struct Case
    {
        juce::String fileOrIdentifier;
        bool accepted;
    };

    // The paths to Evil.vst3 lead to a bundle that exists, so they are refused for where it lies,
    // not for being absent. Two of them start inside vst3 and leave it through "..", so comparing
    // the beginning of the text would not be enough.
    const Case cases[] = {
        {path ("/vst3/Gain.vst3"), true},
        {path ("/vst3/Vendor/Deep.vst3"), true},
        {path ("/vst3/./Gain.vst3"), true},
        {path ("/elsewhere/Evil.vst3"), false},
        {path ("/vst3/../elsewhere/Evil.vst3"), false},
        {path ("/vst3/Vendor/../../elsewhere/Evil.vst3"), false},
        {path ("/vst3/Folder.notvst3"), false},
        {path ("/vst3/File.vst3"), false},
        {path ("/vst3/Missing.vst3"), false},
        {path ("/vst3"), false},
        {"vst3/Gain.vst3", false},
        {"", false},
        {"VST3-Gain-1234-abcd", false},
    };

    // EXPECT lets the remaining cases run after a mismatch, and the printed path tells which one
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ (isPluginFileInPluginFolder (c.fileOrIdentifier, folders), c.accepted) << c.fileOrIdentifier;

    root.deleteRecursively();
}

TEST (PluginFileLocation, TheStandardFoldersAreTheHomeAndSystemVst3Folders)
{
    const auto folders = standardVst3Folders();
    ASSERT_EQ (folders.size(), 3u);
    EXPECT_EQ (folders[0], juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"));
    EXPECT_EQ (folders[1], juce::File ("/usr/lib/vst3"));
    EXPECT_EQ (folders[2], juce::File ("/usr/local/lib/vst3"));
}
