/*
 * Checks the settings modal inside a whole player component, comparing what the modal shows with
 * the names in the undo history and the values the controller holds. The fixture opens a fake
 * output device and puts the player on the desktop before a test body runs, since a component off
 * the desktop never counts as showing. A typical test opens the modal, clicks a control, then
 * undoes the change to see the modal follow it back. Dropdown choices pass through the
 * controller's dropdown overlay, which chooseInMenu reads, so the dropdown has to be clicked
 * before an item can be chosen.
 */
#include "desktop/chrome/DesktopHeader.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

// The controller's settings modal: owned, built hidden and wired to the setting changes with
// undo, the diagnostics page and the device coordinator; opened by File > Preferences..., its
// shortcut and the header's gear. Driven with hand-made events on a fake device type.

using namespace qo::desktop;
using qo::test::outputDevice;

namespace desktop_player_component_settings_modal_test
{
struct ControllerSettingsModal : test::ControllerFixture
{
    ControllerSettingsModal()
    {
        auto device = outputDevice ("Speakers");
        // The device offers 256, 512 and 1024 and starts at 512, so a test can choose 256 as a
        // real change and ask for 300 as a size that is not offered.
        device.bufferSizes = {256, 512, 1024};
        device.defaultBufferSize = 512;
        open ({device});
        player->setBounds (0, 0, 1280, 800);
        player->addToDesktop (0);
        player->setVisible (true);
    }

    // An open dropdown is dismissed while its controller still exists, and then the player gives
    // up its native window. The base fixture's members, the player among them, are destroyed only
    // after this body has run.
    ~ControllerSettingsModal() override
    {
        controller().getDropdownOverlay().dismiss();
        player->removeFromDesktop();
        diagnostics.shutdown();
    }

    SettingsModal& modal() { return *controller().getSettingsModal(); }
    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }

    // Clicks the first item whose text matches exactly and returns at once, so the list is not
    // read again after a choice that may close it. False means that no item has this text, for
    // example because the menu was never opened.
    bool chooseInMenu (const juce::String& text)
    {
        auto& list = controller().getDropdownOverlay().getMainList();

        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemButton (i)->getItem().text == text)
            {
                qo::test::click (*list.getItemButton (i));
                return true;
            }

        return false;
    }

    // Reads the pad index shown in the grid's first cell: 0 in the normal layout and 12 when the
    // pads are inverted. The result is -1 when the workspace host has no pads page, so a missing
    // page cannot pass for either layout.
    int topLeftPad()
    {
        auto* page = dynamic_cast<DesktopPadsPage*> (controller().getLowerWorkspaceHost().getPage (Page::pads));
        return page != nullptr ? page->getPads().getPadGrid().padIndexForCell (0) : -1;
    }
};
} // namespace desktop_player_component_settings_modal_test

using namespace desktop_player_component_settings_modal_test;

TEST_F (ControllerSettingsModal, TheModalIsBuiltHiddenAndOpensFromTheMenuTheShortcutAndTheGear)
{
    // This has to be an ASSERT, because modal() dereferences the same pointer in the lines that
    // follow.
    ASSERT_NE (controller().getSettingsModal(), nullptr);
    EXPECT_FALSE (modal().isVisible());
    EXPECT_EQ (modal().getParentComponent(), &controller());
    EXPECT_EQ (modal().menuOverlay, &controller().getDropdownOverlay());

    // The menu commands are std::function members, and calling an empty one throws, so the wiring
    // is checked before the call.
    ASSERT_NE (player->getMenuCommands().openPreferences, nullptr);
    player->getMenuCommands().openPreferences();
    EXPECT_TRUE (modal().isShowing());
    EXPECT_EQ (modal().getActivePage(), 1);
    EXPECT_EQ (modal().getBounds(), controller().getLocalBounds());
    EXPECT_TRUE (qo::test::pressKey (modal(), juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (modal().isVisible());

    // CMND/CTRL+, as X delivers it.
    EXPECT_TRUE (qo::test::pressKey (controller(), juce::KeyPress (',', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (modal().isShowing());
    // The modal is closed between the ways of opening it. Otherwise the next isShowing() would
    // pass on the earlier opening.
    modal().close();

    auto& gear = controller().getHeader().getSettingsButton();
    EXPECT_TRUE (gear.isVisible());
    EXPECT_EQ (gear.getTooltip(), "Settings");
    qo::test::click (gear);
    EXPECT_TRUE (modal().isShowing());
    EXPECT_TRUE (modal().newButton.isVisible()) << "the project flows are wired";
    EXPECT_TRUE (modal().saveAsButton.isVisible());
}

TEST_F (ControllerSettingsModal, AClickOnInvertPadsRecordsOneStepAndInvertsThePads)
{
    player->getMenuCommands().openPreferences();
    // Selector buttons count from 0 and page numbers from 1: button 4 shows the row that other
    // tests reach with setActivePage (5).
    qo::test::click (modal().getPageSelector().getButton (4));
    ASSERT_TRUE (modal().invertPadsRow.isShowing());
    ASSERT_EQ (topLeftPad(), 0);

    qo::test::click (modal().invertPadsRow);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Enable invert pads"});
    EXPECT_EQ (topLeftPad(), 12);
    EXPECT_TRUE (modal().invertPadsRow.isOn());

    controller().getUndoSteps().undo();
    EXPECT_FALSE (modal().invertPadsRow.isOn()) << "the row follows the undo";
    EXPECT_EQ (topLeftPad(), 0);
}

TEST_F (ControllerSettingsModal, TheLightButtonRecordsOnePaletteStepAndAloneShowsActive)
{
    player->getMenuCommands().openPreferences();
    modal().setActivePage (5);
    auto& presets = modal().getThemePresetButtons();
    qo::test::click (*presets[1]);

    EXPECT_EQ (steps(), std::vector<juce::String>{"Change UI palette to LIGHT"});
    EXPECT_EQ (controller().getTheme().getPalette(),
               qo::ui::ThemePalette::fromPreset (qo::ui::ThemePalettePreset::light));

    // All four presets are checked, not just the clicked one, so a button that failed to go
    // inactive would be caught.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (presets[static_cast<size_t> (i)]->isActive(), i == 1) << i;

    controller().getUndoSteps().undo();
    EXPECT_TRUE (presets[0]->isActive());
    EXPECT_FALSE (presets[1]->isActive());
}

TEST_F (ControllerSettingsModal, TheDiagPageShowsTheFoldersAndExportWritesABundleIntoTheSupportFolder)
{
    // Diagnostics is started before the page is opened, because the expected text is built from
    // its logs and support directories.
    diagnostics.start ({"QO Studio", "0.2.1", "0.2.100", {}});
    juce::Array<juce::File> revealed;
    // The replaced callback collects the file in a local array, so the export opens no file
    // manager and the test learns which bundle was written.
    controller().getDiagnosticsFlows().sources.revealToUser = [&] (const juce::File& file) { revealed.add (file); };

    player->getMenuCommands().openPreferences();
    qo::test::click (modal().getPageSelector().getButton (7));
    EXPECT_EQ (modal().getDiagnosticsText(), "Logs: " + diagnostics.getLogsDirectory().getFullPathName() +
                                                 "\nSupport: " + diagnostics.getSupportDirectory().getFullPathName());
    EXPECT_FALSE (modal().includeProjectPathsRow.isOn());
    EXPECT_TRUE (modal().includeMcpHistoryRow.isOn());

    ASSERT_TRUE (modal().exportSupportBundleButton.isShowing());
    qo::test::click (modal().exportSupportBundleButton);
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_TRUE (revealed[0].existsAsFile());
    EXPECT_TRUE (revealed[0].isAChildOf (diagnostics.getSupportDirectory()));
    EXPECT_TRUE (modal().getDiagnosticsText().startsWith ("Support bundle exported: "));

    qo::test::click (modal().includeProjectPathsRow);
    EXPECT_EQ (steps().back(), "Enable diagnostic project paths in support bundle");
}

TEST_F (ControllerSettingsModal, ADeviceBlockSizeFromItsMenuIsOneNamedStepAndTheStatusFollows)
{
    player->getMenuCommands().openPreferences();
    qo::test::click (modal().getPageSelector().getButton (1));
    EXPECT_EQ (modal().deviceBlockSizeDropdown.getValueText(), "512 SAMPLES");

    qo::test::click (modal().deviceBlockSizeDropdown);
    ASSERT_TRUE (chooseInMenu ("256 SAMPLES"));
    EXPECT_EQ (steps(), std::vector<juce::String>{"Change BLOCK SIZE to 256 SAMPLES"});
    EXPECT_EQ (modal().deviceBlockSizeDropdown.getValueText(), "256 SAMPLES");
    EXPECT_TRUE (modal().getAudioStatusLine().startsWith ("ACTIVE Speakers / 48000 HZ / 256 SAMPLES"))
        << modal().getAudioStatusLine();

    // Choosing the value already in force must not add a step; otherwise the single undo below
    // would appear to do nothing.
    qo::test::click (modal().deviceBlockSizeDropdown);
    ASSERT_TRUE (chooseInMenu ("256 SAMPLES"));
    EXPECT_EQ (steps().size(), 1u) << "the ticked size again records nothing";

    controller().getUndoSteps().undo();
    EXPECT_EQ (modal().deviceBlockSizeDropdown.getValueText(), "512 SAMPLES") << "the shown page follows the undo";
}

TEST_F (ControllerSettingsModal, TheImportFormatAndTheStemsKeyAreStepsOfTheirOwn)
{
    player->getMenuCommands().openPreferences();
    modal().setActivePage (2);
    qo::test::click (modal().sampleRateDropdown);
    ASSERT_TRUE (chooseInMenu ("48000 HZ"));
    EXPECT_EQ (steps(), std::vector<juce::String>{"Change SAMPLE RATE to 48000 HZ for audio import"});
    EXPECT_EQ (controller().getSettingChanges().getAudioImportOptions().targetSampleRate, 48000.0);

    modal().setActivePage (3);
    // The key is set with a space on both sides and is stored as "my-key", so saving trims it. The
    // step's name leaves the key's text out.
    modal().keyEditor.setText (" my-key ");
    qo::test::click (modal().saveKeyButton);
    EXPECT_EQ (steps().back(), "Change LALAL.AI API key");
    EXPECT_EQ (controller().getSettingChanges().getAiStemsLicenseKey(), "my-key");
    EXPECT_EQ (modal().getStemsStatusText(), "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.");
}

TEST_F (ControllerSettingsModal, InvertPadsUndoneFromTheEditMenuFlipsEveryPadsPageBackAndRedoTicksTheRow)
{
    player->getMenuCommands().openPreferences();
    modal().setActivePage (5);
    qo::test::click (modal().invertPadsRow);
    ASSERT_EQ (topLeftPad(), 12);

    // Undo and redo go through the player's menu commands here, while the other tests call the
    // controller's undo steps directly.
    ASSERT_NE (player->getMenuCommands().undo, nullptr);
    player->getMenuCommands().undo();
    EXPECT_FALSE (modal().invertPadsRow.isOn());
    EXPECT_EQ (topLeftPad(), 0);

    player->getMenuCommands().redo();
    EXPECT_TRUE (modal().invertPadsRow.isOn());
    EXPECT_EQ (topLeftPad(), 12);
}

TEST_F (ControllerSettingsModal, ABlockSizeTheDeviceRoundsIsRecordedAsTakenAndWithoutADeviceNothingIs)
{
    player->getMenuCommands().openPreferences();
    modal().setActivePage (2);
    ASSERT_NE (modal().host.onDeviceBlockSizeChosen, nullptr);
    // An empty answer means success and any other text is the reason for a refusal. The device
    // does not offer 300 and takes 256, and the step names the size taken, not the one asked for.
    EXPECT_EQ (modal().host.onDeviceBlockSizeChosen (300), "");
    EXPECT_EQ (steps(), std::vector<juce::String>{"Change BLOCK SIZE to 256 SAMPLES"});

    deviceManager->type (0).unplug ("Speakers");
    // The synchronous message reaches the listeners before the call returns, so the loss of the
    // device is known without running the message loop.
    deviceManager->sendSynchronousChangeMessage();
    // The device offered 1024 while it was plugged in, so this refusal comes from the missing
    // device and not from the size.
    EXPECT_NE (modal().host.onDeviceBlockSizeChosen (1024), "");
    EXPECT_EQ (steps().size(), 1u) << "no device: no step";
}
