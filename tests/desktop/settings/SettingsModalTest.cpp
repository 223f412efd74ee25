/*
 * Drives the settings modal with synthetic clicks and keys, then checks what shows, which input is
 * taken and how often a close is asked for. The fixture supplies the modal, its menu layer, the
 * theme and the running closeRequests count; expected positions come from
 * computeSettingsModalFrameLayout. Recording panels are handed to the modal as unique_ptr, so a
 * test keeps a raw pointer taken before the move. Callbacks, panels and the menu layer are set
 * before the open or setActivePage whose result is checked.
 */
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/settings/SettingsModalLayout.h"

#include <gtest/gtest.h>

// The settings modal's frame under Xvfb with hand-made mouse and key events: the backdrop,
// the overlays that block it, the keys, opening, page switching, and the controls that stay
// hidden while what they raise does not exist.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace settings_modal_test
{
/** An overlay standing in for a real one: available, and counting its closings. */
struct RecordingPanel final : SettingsPhoneImportPanel
{
    bool isAvailable() const override { return true; }
    // Counts the call as well as hiding, so a test can tell closePanel from a bare setVisible
    // (false), which leaves closings at 0.
    void closePanel() override
    {
        ++closings;
        setVisible (false);
    }

    int closings = 0;
};

struct RecordingShortcutEditor final : SettingsShortcutEditorPanel
{
    bool isAvailable() const override { return true; }
    // Stores the label, the text and the callback first and opens last, so all three are in place
    // once the panel shows. The callback stays empty until the first opening, and calling an empty
    // std::function throws.
    void openForShortcut (const juce::String& label, const juce::String& text,
                          std::function<void (juce::String)> commitToUse) override
    {
        openedLabel = label;
        openedText = text;
        commit = std::move (commitToUse);
        openPanel();
    }

    juce::String openedLabel, openedText;
    std::function<void (juce::String)> commit;
};

struct SettingsModalFrame : SettingsModalFixture
{
    // A point outside the panel: in a 400 x 700 window the panel starts at (18, 18), so (5, 5)
    // lies in the margin around it.
    juce::Point<float> backdrop() const { return {5.0f, 5.0f}; }

    // Four pixels in from the panel's bottom-left corner. In a 400 x 700 window that is (22, 678),
    // on the panel but below the inner area, which ends at y = 666, so no page control is hit.
    juce::Point<float> emptyPanelSpace() const
    {
        const auto panel = computeSettingsModalFrameLayout (modal->getLocalBounds()).panel;
        return panel.getBottomLeft().toFloat() + juce::Point<float> (4.0f, -4.0f);
    }

    // Pointers to the modal's own members, valid only while the modal lives. A dropdown added to
    // the audio page is covered by the page switch test only once it is listed here.
    std::vector<SettingsDropdownButton*> audioDropdowns()
    {
        auto& m = *modal;
        return {&m.inputDeviceDropdown,     &m.outputDeviceDropdown,    &m.inputChannelsDropdown,
                &m.outputChannelsDropdown,  &m.sampleRateDropdown,      &m.bitRateDropdown,
                &m.deviceBlockSizeDropdown, &m.processBlockSizeDropdown};
    }
};
} // namespace settings_modal_test

using namespace settings_modal_test;

// The count runs on through the test: 0 while a blocking overlay shows, 2 after one backdrop click
// for each of the two overlays that do not block, 3 after a click with neither of them open.
TEST_F (SettingsModalFrame, TheBackdropClosesButEmptyPanelSpaceAndABlockingOverlayDoNot)
{
    modal->open();
    ASSERT_TRUE (modal->isShowing());

    qo::test::clickAt (*modal, emptyPanelSpace());
    EXPECT_EQ (closeRequests, 0);

    // The render stand-in, the delete confirmation and the colour editor block the backdrop.
    for (auto* blocking : std::initializer_list<juce::Component*>{
             &modal->getRenderModal(), &modal->getProjectDeleteConfirmation(), &modal->getColourEditor(),
             &modal->getColourResetConfirmation(), &modal->getRenderProgressOverlay()})
    {
        // Each overlay is shown alone and hidden before the next one; if one stayed visible, a
        // later result could not be put down to a single overlay.
        blocking->setVisible (true);
        qo::test::clickAt (*modal, backdrop());
        EXPECT_EQ (closeRequests, 0) << blocking->getName();
        blocking->setVisible (false);
    }

    // The shortcut editor and the phone panel do not.
    for (auto* open :
         std::initializer_list<juce::Component*>{&modal->getShortcutEditor(), &modal->getImportFromPhonePanel()})
    {
        open->setVisible (true);
        qo::test::clickAt (*modal, backdrop());
        open->setVisible (false);
    }

    EXPECT_EQ (closeRequests, 2);
    qo::test::clickAt (*modal, backdrop());
    EXPECT_EQ (closeRequests, 3);
}

// The key's return value says whether it was taken, not whether it did anything. At first 'a' is
// passed on and Escape is taken and asks for a close; under the overlay both are taken, yet the
// count stays at 1.
TEST_F (SettingsModalFrame, WhileTheRenderProgressShowsEveryKeyIsTakenAndEscapeAndTheCloseButtonDoNothing)
{
    modal->open();
    EXPECT_FALSE (qo::test::pressKey (*modal, juce::KeyPress ('a')));
    EXPECT_TRUE (qo::test::pressKey (*modal, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closeRequests, 1);

    modal->getRenderProgressOverlay().setVisible (true);
    EXPECT_TRUE (qo::test::pressKey (*modal, juce::KeyPress ('a')));
    EXPECT_TRUE (qo::test::pressKey (*modal, juce::KeyPress (juce::KeyPress::escapeKey)));
    qo::test::click (modal->getCloseButton());
    EXPECT_EQ (closeRequests, 1);

    // The block follows the overlay's visibility: hiding it is enough for the close button to work
    // again.
    modal->getRenderProgressOverlay().setVisible (false);
    qo::test::click (modal->getCloseButton());
    EXPECT_EQ (closeRequests, 2);
}

TEST_F (SettingsModalFrame, OpeningAlwaysShowsPage1WithItsListAtTheTop)
{
    std::vector<SettingsProjectListItem> projects;

    // Thirty rows make the list taller than its viewport. With nothing to scroll, the return to
    // the top would prove nothing, so the assertions below stop the test in that case.
    for (int i = 0; i < 30; ++i)
        projects.push_back ({"Song " + juce::String (i), juce::Time (1000 * i), juce::File ("/tmp/Song.qostudio")});

    modal->setProjects (projects);
    modal->open();
    ASSERT_GT (modal->getProjectListContent().getHeight(), modal->getProjectListViewport().getHeight());
    // JUCE keeps a view position within the content, so the next check asks for a position above 0
    // and not for exactly 400.
    modal->getProjectListViewport().setViewPosition (0, 400);
    ASSERT_GT (modal->getProjectListViewport().getViewPositionY(), 0);

    // Tab indices start at 0 and page ids at 1, so button 4 opens page 5.
    qo::test::click (modal->getPageSelector().getButton (4));
    EXPECT_EQ (modal->getActivePage(), 5);
    modal->close();
    EXPECT_FALSE (modal->isVisible());

    modal->open();
    EXPECT_EQ (modal->getActivePage(), 1);
    EXPECT_EQ (modal->getPageSelector().selectedIndex, 0);
    EXPECT_EQ (modal->getProjectListViewport().getViewPositionY(), 0);
    EXPECT_TRUE (modal->getProjectListViewport().isVisible());
    EXPECT_FALSE (modal->getUiViewport().isVisible());
}

TEST_F (SettingsModalFrame, Page6To2HidesTheScanListsAndShowsTheEightAudioDropdownsAndClosesTheEditors)
{
    auto editor = std::make_unique<RecordingShortcutEditor>();
    // Taken before the move: afterwards the modal owns the editor and the local unique_ptr is
    // null.
    auto* shortcutEditor = editor.get();
    modal->setShortcutEditor (std::move (editor));
    modal->open();

    modal->setActivePage (6);
    EXPECT_TRUE (modal->getVstScanPathListViewport().isVisible());
    EXPECT_TRUE (modal->getVstScannedPluginListViewport().isVisible());

    for (auto* dropdown : audioDropdowns())
        EXPECT_FALSE (dropdown->isVisible());

    // Shown by hand so that the switch has something to hide. The colour editor outlives a page
    // switch and goes only when the modal closes, as the closing test checks.
    shortcutEditor->setVisible (true);
    modal->getColourEditor().setVisible (true);
    modal->getRenderModal().setVisible (true);
    modal->setActivePage (2);

    EXPECT_FALSE (modal->getVstScanPathListViewport().isVisible());
    EXPECT_FALSE (modal->getVstScannedPluginListViewport().isVisible());

    // isShowing also needs every parent to be visible, while isVisible reads only the component's
    // own flag.
    for (auto* dropdown : audioDropdowns())
        EXPECT_TRUE (dropdown->isShowing()) << dropdown->getName();

    EXPECT_TRUE (modal->audioRefreshButton.isShowing());
    EXPECT_FALSE (shortcutEditor->isVisible()) << "a page switch hides the shortcut editor";
    EXPECT_FALSE (modal->getRenderModal().isVisible()) << "and the render modal";
    EXPECT_TRUE (modal->getColourEditor().isVisible()) << "but not the colour editor";
    EXPECT_EQ (modal->getPageSelector().selectedIndex, 1);
}

// A hidden control still gets its bounds, so nothing on the page moves when its callback or panel
// arrives: newButton has the same rectangle before and after.
TEST_F (SettingsModalFrame, AControlWhoseTargetIsMissingStaysHiddenInItsPlace)
{
    modal->open();
    EXPECT_FALSE (modal->newButton.isVisible());
    EXPECT_FALSE (modal->renderButton.isVisible()) << "the render modal is a stand-in";
    EXPECT_FALSE (modal->importFromAppButton.isVisible()) << "the phone panel is a stand-in";
    EXPECT_TRUE (modal->sortButton.isVisible());
    const auto newPlace = modal->newButton.getBounds();
    EXPECT_FALSE (newPlace.isEmpty()) << "its place is kept";

    modal->host.onNewProject = [] {};
    modal->setImportFromPhonePanel (std::make_unique<RecordingPanel>());
    // Page 1 is already active; it is set again after the callback and the panel, and the buttons
    // are checked only then.
    modal->setActivePage (1);
    EXPECT_TRUE (modal->newButton.isVisible());
    EXPECT_EQ (modal->newButton.getBounds(), newPlace);
    EXPECT_TRUE (modal->importFromAppButton.isVisible());

    // Without the window's menu layer no dropdown can open its menu: none shows.
    modal->menuOverlay = nullptr;
    modal->setActivePage (2);
    EXPECT_FALSE (modal->inputDeviceDropdown.isVisible());
    EXPECT_FALSE (modal->sortButton.isVisible());
    // Refreshing opens no menu, so this button does not depend on the menu layer.
    EXPECT_TRUE (modal->audioRefreshButton.isVisible());

    // The MIDI page's menus are the modal's own; the scan belongs to a later part.
    modal->menuOverlay = &overlay;
    modal->setActivePage (4);
    EXPECT_TRUE (modal->midiInputDropdown.isVisible());
    EXPECT_TRUE (modal->getMidiMappingListViewport().isVisible()) << "its empty text tells of no mappings";
    EXPECT_TRUE (modal->midiRefreshButton.isVisible());
    modal->setActivePage (6);
    EXPECT_FALSE (modal->scanButton.isVisible());
    EXPECT_FALSE (modal->formatDropdown.isVisible());
}

// Closing must go through the phone panel's closePanel and not just hide it. At least one call is
// asked for, so repeated closings are allowed.
TEST_F (SettingsModalFrame, ClosingHidesEveryOverlayAndStopsThePhoneTransfer)
{
    auto panel = std::make_unique<RecordingPanel>();
    auto* phone = panel.get();
    modal->setImportFromPhonePanel (std::move (panel));
    modal->open();
    qo::test::click (modal->importFromAppButton);
    ASSERT_TRUE (phone->isVisible());

    modal->getColourEditor().setVisible (true);
    modal->getProjectDeleteConfirmation().setVisible (true);
    modal->close();

    EXPECT_FALSE (modal->isVisible());
    EXPECT_FALSE (phone->isVisible());
    EXPECT_GE (phone->closings, 1);
    EXPECT_FALSE (modal->getColourEditor().isVisible());
    EXPECT_FALSE (modal->getProjectDeleteConfirmation().isVisible());
}

// pageIdForTab adds 1 and keeps the result within 1..8, so 12 gives 8 and -1 gives 1. tabForPageId
// treats an unknown page differently: 9 falls back to the first tab, 0, and not to the last.
TEST_F (SettingsModalFrame, TheTabsSwitchPagesAndTheTitleIsPaintedInThePanel)
{
    modal->open();
    qo::test::click (modal->getPageSelector().getButton (7));
    EXPECT_EQ (modal->getActivePage(), 8);
    EXPECT_EQ (SettingsModal::pageIdForTab (12), 8);
    EXPECT_EQ (SettingsModal::pageIdForTab (-1), 1);
    EXPECT_EQ (SettingsModal::tabForPageId (9), 0);

    const auto frame = computeSettingsModalFrameLayout (modal->getLocalBounds());
    EXPECT_EQ (modal->getPageSelector().getBounds(), frame.pageSelector);
    EXPECT_EQ (modal->getCloseButton().getBounds(), frame.closeButton);
    EXPECT_EQ (modal->getRenderModal().getBounds(), frame.panel);

    // The first sample lies 3 px above the panel's bottom edge, in the border below the inner area
    // where page controls do not reach; the second lies in the margin outside the panel.
    const auto image = modal->createComponentSnapshot (modal->getLocalBounds());
    const auto panelColour = theme.getColour (qo::ui::ThemeColourRole::modalBackground);
    EXPECT_EQ (image.getPixelAt (frame.panel.getCentreX(), frame.panel.getBottom() - 3), panelColour);
    EXPECT_NE (image.getPixelAt (2, 2), panelColour) << "the dimmed backdrop";
}
