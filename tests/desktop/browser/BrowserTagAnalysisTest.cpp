/*
 * Fills real folders with tiny files and checks which ones the tag analysis reports, and how it
 * obeys a request to stop. The files hold a single letter of text, so a match can rest only on
 * name and extension, not on audio content.
 */
#include "desktop/browser/BrowserTagAnalysis.h"

#include <gtest/gtest.h>

namespace qo::test::browser
{
inline juce::File analysisFolder (const char* name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    folder.createDirectory();
    return folder;
}

inline void touch (const juce::File& file)
{
    // The parents are made first, so a test can name a deep path without preparing its folders.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
}
} // namespace qo::test::browser

TEST (BrowserTagAnalysis, SubfoldersHiddenFilesAndUpperCaseExtensionsCountTextFilesAndLoopsDoNot)
{
    const auto root = qo::test::browser::analysisFolder ("Analysed");
    qo::test::browser::touch (root.getChildFile ("Kick 01.WAV"));
    qo::test::browser::touch (root.getChildFile ("kick notes.txt"));
    qo::test::browser::touch (root.getChildFile ("Drums/Deep/snare_tight.flac"));
    qo::test::browser::touch (root.getChildFile (".hidden/hat.ogg"));
    // An audio file whose name carries none of the three tags: it must be missing from the result.
    qo::test::browser::touch (root.getChildFile ("Drums/pad.wav"));
    // Two links back into the tree: the walk still ends, each folder once.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Drums/Deep/up"), true));
    ASSERT_TRUE (root.getChildFile ("Drums").createSymbolicLink (root.getChildFile ("again"), true));

    const auto analysis = qo::desktop::analyseFolderTags (root, {"KICK", "SNARE", "HIHAT"}, {});
    EXPECT_FALSE (analysis.interrupted);

    // Names only: which path leads to a folder reached twice depends on the listing's order.
    juce::StringArray tagged;

    for (const auto& entry : analysis.found)
        tagged.add (juce::File (entry.path).getFileName() + " " + entry.tags.joinIntoString (","));

    // Sorting with case puts the capital K before h and s, as the expected list has it.
    tagged.sort (false);
    EXPECT_EQ (tagged, juce::StringArray ({"Kick 01.WAV KICK", "hat.ogg HIHAT", "snare_tight.flac SNARE"}));
}

TEST (BrowserTagAnalysis, AWalkAskedToStopStopsAtOnceAndSaysSo)
{
    const auto root = qo::test::browser::analysisFolder ("Stopped");

    for (int i = 0; i < 50; ++i)
        qo::test::browser::touch (root.getChildFile ("kick " + juce::String (i) + ".wav"));

    int asked = 0;
    // The answer is no three times and yes on the fourth question. With one question before each
    // file, three files are found by then, and a count of 4 shows that nothing is asked after the
    // yes.
    const auto analysis = qo::desktop::analyseFolderTags (root, {"KICK"}, [&asked] { return ++asked > 3; });
    EXPECT_TRUE (analysis.interrupted);
    EXPECT_EQ (asked, 4);
    EXPECT_EQ (analysis.found.size(), 3u);
}
