/*
 * Folder slots are filled from stored settings, by direct calls and through the tab menu, and the
 * tests check that tab text, stored value and recorded undo steps agree. The slots are tabs 2 to
 * 9. Keys use the tab index while step texts count from one, so the key ending in 4 belongs to
 * "slot 5". Stored folders are read by a call of their own after the page is built, so a test
 * writes its settings first.
 */
#include "tests/desktop/browser/BrowserPageFixture.h"

// The BROWSER page's eight folder slots: stored keys, tab texts, the tab menu, and their undo
// steps in an undo history of the test's own.

namespace qo::test::browser
{
struct BrowserFolderSlots : BrowserPageInWindow
{
    // Starts at 2 because the first two tabs are FILES and INSTRUMENTS. Text n of the result
    // belongs to tab n + 2.
    juce::StringArray tabTexts()
    {
        juce::StringArray texts;

        for (int i = 2; i < 10; ++i)
            texts.add (page->getTab (i).getButtonText());

        return texts;
    }
};
} // namespace qo::test::browser

using qo::test::browser::BrowserFolderSlots;

TEST_F (BrowserFolderSlots, StoredFoldersLoadAsTabsAndAFolderDeletedSinceAsEmpty)
{
    const auto drums = qo::test::browser::makeFolder ("Samples/Drums");
    const auto gone = qo::test::browser::makeFolder ("Samples/Gone");
    auto* file = properties.getUserSettings();
    file->setValue ("desktopBrowser.folderSlot.2", drums.getFullPathName());
    file->setValue ("desktopBrowser.folderSlot.5", gone.getFullPathName());
    // A value that is no absolute path loads as an empty slot as well.
    file->setValue ("desktopBrowser.folderSlot.6", "relative/path");
    // Deleted after its path was stored and before the slots are loaded, which is the case of a
    // folder that went between two sessions.
    ASSERT_TRUE (gone.deleteRecursively());

    build();
    page->loadFolderSlots();
    EXPECT_EQ (tabTexts(),
               juce::StringArray ({"Drums", "EMPTY", "EMPTY", "EMPTY", "EMPTY", "EMPTY", "EMPTY", "EMPTY"}));
    // The paths are indexed by tab, so there are ten, and the first two stay empty because no
    // folder belongs to them.
    EXPECT_EQ (page->getFolderSlotPaths().paths,
               (std::vector<juce::String>{"", "", drums.getFullPathName(), "", "", "", "", "", "", ""}));

    // A click on the slot opens it in FILES from the top; on a slot whose folder went, nothing.
    page->setBrowserMode (1);
    page->getTab (2).onClick();
    EXPECT_EQ (page->getBrowserMode(), 0);
    EXPECT_EQ (page->getCurrentFolder(), drums);
    EXPECT_TRUE (page->getTab (0).isActive());

    page->getTab (5).onClick();
    EXPECT_EQ (page->getCurrentFolder(), drums);
    EXPECT_EQ (stored ("desktopBrowser.folderSlot.5"), gone.getFullPathName()) << "kept until written again";
}

TEST_F (BrowserFolderSlots, ClearingSlotFiveIsOneStepAndItsUndoRewritesAllEightKeys)
{
    const auto drums = qo::test::browser::makeFolder ("Samples/Drums");
    const auto loops = qo::test::browser::makeFolder ("Samples/Loops");
    // Two slots are filled so that the undo of one can be seen to keep the other.
    properties.getUserSettings()->setValue ("desktopBrowser.folderSlot.4", drums.getFullPathName());
    properties.getUserSettings()->setValue ("desktopBrowser.folderSlot.9", loops.getFullPathName());
    buildInWindow();
    page->loadFolderSlots();
    ASSERT_EQ (page->getTab (4).getButtonText(), "Drums");

    // An empty slot has no menu.
    page->showFolderSlotOptionsMenu (3);
    EXPECT_FALSE (overlay.isShowingMenu());

    // While an analysis runs, ANALYZE TAGS is offered disabled; CLEAR always.
    page->startTagAnalysis (drums);
    page->showFolderSlotOptionsMenu (4);
    ASSERT_TRUE (overlay.isShowingMenu());
    auto& list = overlay.getMainList();
    ASSERT_EQ (list.getNumItems(), 2);
    EXPECT_EQ (list.getItemButton (0)->getItem().text, "ANALYZE TAGS");
    EXPECT_FALSE (list.getItemButton (0)->getItem().enabled);
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! page->isTagAnalysisRunning(); }));
    // The menu is shown anew to get items made after the analysis ended.
    page->showFolderSlotOptionsMenu (4);
    EXPECT_TRUE (list.getItemButton (0)->getItem().enabled);
    EXPECT_EQ (list.getItemButton (1)->getItem().text, "CLEAR");
    EXPECT_TRUE (list.getItemButton (1)->getItem().enabled);

    // Below the tab, right edges aligned, 150 to 280 wide.
    const auto tab = page->getTab (4).getBounds();
    EXPECT_EQ (list.getRight(), tab.getRight());
    EXPECT_EQ (list.getY(), tab.getBottom() + 6);
    EXPECT_GE (list.getWidth(), 150);
    EXPECT_LE (list.getWidth(), 280);

    qo::test::click (*list.getItemButton (1));
    EXPECT_EQ (page->getTab (4).getButtonText(), "EMPTY");
    EXPECT_EQ (stored ("desktopBrowser.folderSlot.4"), "");
    EXPECT_EQ (storedOnDisk ("desktopBrowser.folderSlot.4"), "") << "saved at once";
    EXPECT_EQ (steps, juce::StringArray ("Clear browser folder slot 5"));

    // Undo brings the folder back and writes every slot's key.
    properties.getUserSettings()->removeValue ("desktopBrowser.folderSlot.7");
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (page->getTab (4).getButtonText(), "Drums");
    EXPECT_EQ (storedOnDisk ("desktopBrowser.folderSlot.4"), drums.getFullPathName());
    EXPECT_EQ (storedOnDisk ("desktopBrowser.folderSlot.9"), loops.getFullPathName());
    EXPECT_TRUE (properties.getUserSettings()->containsKey ("desktopBrowser.folderSlot.7"));
    EXPECT_EQ (stored ("desktopBrowser.folderSlot.7"), "");

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (page->getTab (4).getButtonText(), "EMPTY");
}

TEST_F (BrowserFolderSlots, TheSameFolderAgainRecordsNothingAndAGoneFolderEmptiesTheSlot)
{
    const auto drums = qo::test::browser::makeFolder ("Samples/Drums");
    build();

    page->setFolderSlotWithUndo (3, drums, "Assign browser folder slot 4");
    page->setFolderSlotWithUndo (3, drums, "Assign browser folder slot 4");
    EXPECT_EQ (steps, juce::StringArray ("Assign browser folder slot 4"));

    // A folder that does not exist clears the slot, and as the slot held Drums before, this is a
    // change and the second step.
    page->setFolderSlotWithUndo (3, drums.getSiblingFile ("Missing"), "Assign browser folder slot 4");
    EXPECT_EQ (page->getTab (3).getButtonText(), "EMPTY");
    EXPECT_EQ (stored ("desktopBrowser.folderSlot.3"), "");

    // FILES and INSTRUMENTS are no slots.
    page->setFolderSlotWithUndo (1, drums, "x");
    page->setFolderSlotWithUndo (10, drums, "x");
    EXPECT_EQ (page->getTab (1).getButtonText(), "INSTRUMENTS");
    EXPECT_EQ (steps.size(), 2);
}

TEST_F (BrowserFolderSlots, AnUndoStepOfAPageThatIsGoneFailsAndChangesNothing)
{
    const auto drums = qo::test::browser::makeFolder ("Samples/Drums");
    build();
    page->setFolderSlotWithUndo (2, drums, "Assign browser folder slot 3");
    // Recorded directly, so that the history holds a step of each kind, slot and tag, when the
    // page goes.
    page->recordBrowserTagUndo ({}, {{"FX"}, {}, {}, {}}, "Add browser tag FX");
    ASSERT_EQ (steps.size(), 2);

    // The failed step empties the history, as a failed undo does.
    page.reset();
    undo.undo();
    EXPECT_FALSE (undo.canUndo());
    EXPECT_FALSE (undo.canRedo());
    EXPECT_EQ (stored ("desktopBrowser.folderSlot.2"), drums.getFullPathName());
}
