/*
 * Runs a whole controller and looks at the browser pages it creates in its workspace hosts. Stored
 * settings go in before the controller opens, the page is then fetched from its host, and folder
 * changes made on it are undone through the controller's own history. The last test asks the
 * controller directly whether a drag may leave the window, without moving a pointer.
 */
#include "desktop/browser/DesktopBrowserPageInstall.h"

#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "ui/pads/BrowserAudioFileDrag.h"

// The BROWSER page as the controller installs it: in every lower workspace host, with the
// stored folder slots, its undo steps in the controller's history, and the audio files it drags
// handed to the system once the pointer leaves the window.

namespace qo::desktop::test
{
// Fetches a host's browser page by its id. The cast gives null when the host has no such page or
// holds another type there, so tests check it before use.
struct ControllerBrowserPage : ControllerFixture
{
    DesktopBrowserWorkspace* browserOf (DesktopLowerWorkspaceHost& host)
    {
        return dynamic_cast<DesktopBrowserWorkspace*> (host.getPage (Page::browser));
    }
};
} // namespace qo::desktop::test

using qo::desktop::Page;
using qo::desktop::test::ControllerBrowserPage;

TEST_F (ControllerBrowserPage, ThePageLoadsItsSlotsShowsAsBrowserAndRecordsItsStepsInTheHistory)
{
    const auto drums = root.getChildFile ("Samples/Drums");
    ASSERT_TRUE (drums.createDirectory());
    // Must be stored before open(), because the tab is expected to carry the folder's name right
    // after it. The index counts from zero, so 2 is the third tab.
    properties.getUserSettings()->setValue ("desktopBrowser.folderSlot.2", drums.getFullPathName());
    open();

    auto& host = controller().getLowerWorkspaceHost();
    auto* page = browserOf (host);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getTab (2).getButtonText(), "Drums");
    // The page exists from the start but is not shown yet, so its pads must not run their
    // animation timer.
    EXPECT_FALSE (page->getPads().isAnimationTimerRunning());

    ASSERT_TRUE (controller().showWorkspacePage (Page::browser));
    EXPECT_TRUE (page->isVisible());
    EXPECT_EQ (host.findPadsPageOnScreen(), &page->getPads()) << "MIDI and the keyboard play its pads";

    // Index 3 is the fourth slot, as the step's name says. Undoing the step empties the slot
    // again, which the tab's text shows.
    page->setFolderSlotWithUndo (3, drums, "Assign browser folder slot 4");
    const auto names = controller().getUndoHistory().getUndoStepNames();
    ASSERT_FALSE (names.empty());
    EXPECT_EQ (names.back(), "Assign browser folder slot 4");
    ASSERT_TRUE (controller().getUndoHistory().undo());
    EXPECT_EQ (page->getTab (3).getButtonText(), "EMPTY");

    // No instrument plug-in is scanned here.
    page->getTab (1).onClick();
    EXPECT_TRUE (page->entries().empty());
}

TEST_F (ControllerBrowserPage, EveryPaneOfTheDetachedWindowHasItsOwnBrowser)
{
    open();
    // Detaching comes first: the window asked for next must exist, and each of its two hosts is
    // checked for a page.
    controller().getWorkspaceWindow().detachWorkspaceWindow();
    auto* window = controller().getWorkspaceWindow().getDetachedWorkspaceWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_NE (browserOf (window->getContent().getTopHost()), nullptr);
    EXPECT_NE (browserOf (window->getContent().getBottomHost()), nullptr);
}

TEST_F (ControllerBrowserPage, AnAudioFileDraggedOutOfTheWindowBecomesTheSystemsFileDrag)
{
    open();
    const auto file = root.getChildFile ("kick.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    juce::Component source;

    juce::StringArray files;
    // Starts as true so that the false below proves the call wrote it: the system may copy the
    // file but not move it.
    auto canMove = true;
    const juce::DragAndDropTarget::SourceDetails dragged (qo::ui::makeBrowserAudioFileDragDescription (file), &source,
                                                          {});
    ASSERT_TRUE (controller().shouldDropFilesWhenDraggedExternally (dragged, files, canMove));
    EXPECT_EQ (files, juce::StringArray (file.getFullPathName()));
    EXPECT_FALSE (canMove);

    // Anything else, or a file gone meanwhile, stays in the window.
    files.clear();
    const juce::DragAndDropTarget::SourceDetails other (juce::var ("pattern"), &source, {});
    EXPECT_FALSE (controller().shouldDropFilesWhenDraggedExternally (other, files, canMove));
    // The same drag details were accepted above, so the refusal comes from looking at the disk at
    // the moment of handover.
    ASSERT_TRUE (file.deleteFile());
    EXPECT_FALSE (controller().shouldDropFilesWhenDraggedExternally (dragged, files, canMove));
    EXPECT_TRUE (files.isEmpty());
}
