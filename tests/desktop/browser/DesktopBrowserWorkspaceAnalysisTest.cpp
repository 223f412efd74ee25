#include "tests/desktop/browser/BrowserPageFixture.h"

// Tag analysis on the BROWSER page: the walk on the page's worker while the message loop runs,
// the merge as one undo step, one analysis at a time, and a page that goes while a walk or its
// result is under way.

namespace qo::test::browser
{
struct BrowserTagAnalysisPage : BrowserPageWithSettings
{
    BrowserTagAnalysisPage()
    {
        build();
        root = makeFolder ("Library");

        for (const auto* name : {"closed_hat_03.wav", "hats.wav", "BassKick.aif", "Loops/fx riser.wav",
                                 "Loops/kick snare hat.wav", "notes.txt"})
        {
            const auto file = root.getChildFile (name);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("x");
        }
    }

    bool analyse (const juce::File& folder)
    {
        page->startTagAnalysis (folder);
        return runMessagesUntil ([this] { return ! page->isTagAnalysisRunning(); });
    }

    juce::String path (const char* name) const { return root.getChildFile (name).getFullPathName(); }

    juce::File root;
};
} // namespace qo::test::browser

using qo::test::browser::BrowserTagAnalysisPage;

TEST_F (BrowserTagAnalysisPage, AFolderIsTaggedFromItsNamesInTheBackgroundAsOneStep)
{
    page->addBrowserTag ("FX");
    page->toggleFileTag (path ("BassKick.aif"), "BASS");
    steps.clear();

    page->startTagAnalysis (root);
    EXPECT_TRUE (page->isTagAnalysisRunning()) << "the walk runs while the message loop goes on";
    EXPECT_EQ (page->getTagsForFile (path ("closed_hat_03.wav")), juce::StringArray());
    page->startTagAnalysis (root);
    page->startTagAnalysis (root.getChildFile ("Loops"));
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! page->isTagAnalysisRunning(); }));
    ASSERT_TRUE (qo::test::drainPostedMessages());

    EXPECT_EQ (steps, juce::StringArray ("Analyze browser tags")) << "a second start while running did nothing";
    EXPECT_EQ (page->getTagsForFile (path ("closed_hat_03.wav")), juce::StringArray ("HIHAT"));
    EXPECT_EQ (page->getTagsForFile (path ("hats.wav")), juce::StringArray());
    EXPECT_EQ (page->getTagsForFile (path ("BassKick.aif")), juce::StringArray ({"BASS", "KICK"}))
        << "BASS stays, KICK fills the free place";
    EXPECT_EQ (page->getTagsForFile (path ("Loops/kick snare hat.wav")), juce::StringArray ({"KICK", "SNARE"}));
    EXPECT_EQ (page->getTagsForFile (path ("Loops/fx riser.wav")), juce::StringArray ("FX"));
    EXPECT_EQ (juce::StringArray::fromLines (storedOnDisk ("desktopBrowser.audioTags")).size(), 4);

    // Undo puts the tag state back as it was before the analysis.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (page->getTagsForFile (path ("BassKick.aif")), juce::StringArray ("BASS"));
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), path ("BassKick.aif") + "\tBASS");

    // Analysed again: nothing new is found, so no step, and the next analysis may start.
    EXPECT_TRUE (analyse (root.getChildFile ("Loops")));
    EXPECT_TRUE (analyse (root.getChildFile ("Loops")));
    EXPECT_EQ (steps, juce::StringArray ({"Analyze browser tags", "Analyze browser tags"}));
}

TEST_F (BrowserTagAnalysisPage, AFolderWithoutTagsRecordsNothingAndAMissingOneStartsNothing)
{
    const auto plain = qo::test::browser::makeFolder ("Plain");
    plain.getChildFile ("take 1.wav").replaceWithText ("x");

    EXPECT_TRUE (analyse (plain));
    EXPECT_TRUE (steps.isEmpty());

    page->startTagAnalysis (plain.getChildFile ("missing"));
    EXPECT_FALSE (page->isTagAnalysisRunning());
    page->startTagAnalysis (plain.getChildFile ("take 1.wav"));
    EXPECT_FALSE (page->isTagAnalysisRunning());
}

TEST_F (BrowserTagAnalysisPage, APageGoingMidWalkOrWithAResultPostedLeavesNothingBehind)
{
    // Ten thousand names and a link back to the top: a walk long enough to be cut short.
    const auto big = root.getChildFile ("Big");
    big.createDirectory();

    for (int i = 0; i < 10000; ++i)
        big.getChildFile ("kick " + juce::String (i) + ".wav").create();

    ASSERT_TRUE (root.createSymbolicLink (big.getChildFile ("loop"), true));

    page->startTagAnalysis (root);
    page.reset();
    ASSERT_TRUE (qo::test::drainPostedMessages());

    // The walk done and its result posted, the page goes before the result runs.
    build();
    page->startTagAnalysis (root.getChildFile ("Loops"));

    while (page->hasAnalysisJob())
        juce::Thread::yield();

    page.reset();
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), "");
}
