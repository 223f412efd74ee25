/*
 * Exercises the settings modal page by page, feeding it through its setters and reading back what
 * its controls raise. Recording handlers on the modal or its host let a check tell a request
 * passed on from a change the modal makes itself. Pages are chosen by number after open(), and
 * several tests set data or handlers before that to show that the page picks them up. Theme and
 * stored settings belong to the fixture, so colour and shortcut changes can be checked where they
 * end up and not just on screen.
 */
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/settings/ColorEditorOverlay.h"
#include "desktop/settings/ConfirmOverlay.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsProjectPage.h"
#include "desktop/settings/SettingsUiPage.h"
#include "desktop/settings/ShortcutEditOverlay.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

// The PROJECT, STEMS, MIDI, UI, SHORTCUTS and DIAG pages of the settings modal: what their
// controls raise and what the modal shows of the data it is given.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace
{
using SettingsModalPages = SettingsModalFixture;

// The time is in milliseconds since the epoch, so the small numbers the tests pass serve just to
// order the projects. Only a path is built, no folder is created; its name is the project's name
// plus .qostudio, which the delete and load checks look for.
SettingsProjectListItem project (const juce::String& name, juce::int64 modified)
{
    return {name, juce::Time (modified), juce::File ("/tmp/library").getChildFile (name + ".qostudio")};
}

std::vector<juce::String> rowNames (SettingsModal& modal)
{
    std::vector<juce::String> names;

    for (const auto& row : modal.getProjectRows())
        names.push_back (row->getItem().name);

    return names;
}

// Takes the place of an editor that works but shows nothing: it keeps the label and the commit
// callback, and the test calls the callback when a user would confirm.
struct CommittingEditor final : SettingsShortcutEditorPanel
{
    bool isAvailable() const override { return true; }
    void openForShortcut (const juce::String& label, const juce::String&,
                          std::function<void (juce::String)> commitTo) override
    {
        openedLabel = label;
        commit = std::move (commitTo);
    }

    juce::String openedLabel;
    std::function<void (juce::String)> commit;
};

/** An editor that cannot edit: the list shows the shortcuts as text. */
struct UnavailableEditor final : SettingsShortcutEditorPanel
{
    // isAvailable() is not overridden here, so the base class's answer applies, and the modal
    // falls back to text.
    void openForShortcut (const juce::String&, const juce::String&, std::function<void (juce::String)>) override {}
};
} // namespace

TEST_F (SettingsModalPages, ProjectRowsSortByTheChosenOrderAndRemoveOnlyAsksFirst)
{
    modal->open();
    EXPECT_TRUE (modal->getProjectListContent().isEmpty()) << "no projects given: NO RECENT PROJECTS";
    EXPECT_EQ (modal->getProjectListContent().getHeight(), modal->getProjectListViewport().getHeight());

    modal->setProjects ({project ("beat", 3), project ("Zed", 1), project ("Alpha", 2), project ("Beat", 4)});
    // The order at the start is newest first: the times 4, 3, 2, 1 give Beat, beat, Alpha, Zed.
    EXPECT_EQ (rowNames (*modal), (std::vector<juce::String>{"Beat", "beat", "Alpha", "Zed"}));
    const auto rowWidth = std::max (360, modal->getProjectListViewport().getMaximumVisibleWidth());
    // Rows are 54 high with 8 between them, so row 1 starts at 62. Their width follows the
    // viewport but does not go below 360.
    EXPECT_EQ (modal->getProjectRows()[1]->getBounds(), juce::Rectangle<int> (0, 62, rowWidth, 54));

    qo::test::click (modal->sortButton);
    ASSERT_TRUE (overlay.isShowingMenu());
    ASSERT_EQ (menuItems().size(), 3u);
    EXPECT_TRUE (menuItems()[0].selected);
    ASSERT_TRUE (choose ("A-Z"));
    const auto sorted = rowNames (*modal);
    EXPECT_EQ (sorted[0], "Alpha");
    // Names that differ only in case may come in either order. Both standing before Zed shows that
    // case is ignored, since a case-sensitive sort would put beat after Zed.
    EXPECT_TRUE ((sorted[1] == "beat" && sorted[2] == "Beat") || (sorted[1] == "Beat" && sorted[2] == "beat"));
    EXPECT_EQ (modal->getProjectSortOrder(), 1);

    std::vector<juce::File> deleted;
    modal->onDeleteProject = [&] (juce::File folder) { deleted.push_back (folder); };
    // Row 0 is Alpha since the sort. Its REMOVE opens the question, and onDeleteProject is raised
    // by the DELETE button there.
    qo::test::click (modal->getProjectRows()[0]->getRemoveButton());
    EXPECT_TRUE (deleted.empty()) << "REMOVE only asks";
    EXPECT_TRUE (modal->getProjectDeleteConfirmation().isVisible());
    EXPECT_EQ (modal->getProjectDeleteConfirmation().getProjectName(), "Alpha");
    qo::test::click (modal->getProjectDeleteConfirmation().getDeleteButton());
    ASSERT_EQ (deleted.size(), 1u);
    EXPECT_EQ (deleted[0].getFileName(), "Alpha.qostudio");

    std::vector<juce::File> loaded;
    modal->onOpenProject = [&] (juce::File folder) { loaded.push_back (folder); };
    // The deletion was just recorded and no new list was set, so four rows remain and the last is
    // Zed.
    qo::test::click (modal->getProjectRows()[3]->getLoadButton());
    ASSERT_EQ (loaded.size(), 1u);
    EXPECT_EQ (loaded[0].getFileName(), "Zed.qostudio");
}

TEST_F (SettingsModalPages, ProjectRowsKeepTheirWidthOf360InANarrowerList)
{
    // A modal 420 wide leaves the list less than 360, which the assertion below confirms before
    // the row checks rely on it.
    modal->setBounds (0, 0, 420, 700);
    modal->open();
    modal->setProjects ({project ("One", 1), project ("Two", 2)});
    ASSERT_LT (modal->getProjectListViewport().getMaximumVisibleWidth(), 360);

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (modal->getProjectRows()[static_cast<size_t> (i)]->getBounds(),
                   juce::Rectangle<int> (0, 62 * i, 360, 54));

    EXPECT_EQ (modal->getProjectListContent().getWidth(), 360);
    // Two rows reach down to 62 + 54 = 116, and the content still takes the viewport's full
    // height.
    EXPECT_EQ (modal->getProjectListContent().getHeight(), modal->getProjectListViewport().getHeight());
}

TEST_F (SettingsModalPages, RowsMadeWhileAnOperationRunsAreDisabledAndExportGoesThroughTheProjectsPage)
{
    int exports = 0;
    modal->onExportProject = [&] { ++exports; };
    // Disabling comes before setProjects, when the row does not exist yet: the modal has to keep
    // the state and apply it to rows it makes later. Switching back on must reach rows that
    // already exist.
    modal->setProjectControlsEnabled (false);
    modal->setProjects ({project ("One", 1)});
    modal->open();

    EXPECT_FALSE (modal->getProjectRows()[0]->getLoadButton().isEnabled());
    EXPECT_FALSE (modal->getProjectRows()[0]->getRemoveButton().isEnabled());
    EXPECT_FALSE (modal->exportButton.isEnabled());
    qo::test::click (modal->exportButton);
    EXPECT_EQ (exports, 0);

    modal->setProjectControlsEnabled (true);
    EXPECT_TRUE (modal->getProjectRows()[0]->getLoadButton().isEnabled());
    qo::test::click (modal->exportButton);
    EXPECT_EQ (exports, 1);
    EXPECT_EQ (settingsProjectSortLabel (0), "RECENT");
    EXPECT_EQ (settingsProjectSortLabel (7), "");
}

TEST_F (SettingsModalPages, TheStemsKeyIsPassedTrimmedAndAnEmptyStatusShowsThePrompt)
{
    std::vector<juce::String> saved;
    modal->host.onSaveStemsKey = [&] (juce::String key) { saved.push_back (key); };
    modal->open();
    modal->setActivePage (3);
    EXPECT_TRUE (modal->saveKeyButton.isVisible());
    EXPECT_FALSE (modal->testKeyButton.isVisible()) << "the key test is not part of the application yet";
    EXPECT_FALSE (modal->providerDropdown.isEnabled());
    EXPECT_EQ (modal->providerDropdown.getValueText(), "LALAL.AI");

    // The spaces and the tab around the key are stripped. The empty second key is passed on as
    // well, not dropped, so the host also hears of a field that was cleared and saved.
    modal->keyEditor.setText ("  secret-key \t");
    qo::test::click (modal->saveKeyButton);
    modal->keyEditor.setText ({});
    qo::test::click (modal->saveKeyButton);
    EXPECT_EQ (saved, (std::vector<juce::String>{"secret-key", ""}));

    // An empty status is replaced by the prompt, yet the error flag is kept as given.
    modal->setStemsStatus ({}, true);
    EXPECT_EQ (modal->getStemsStatusText(), "Enter your LALAL.AI license key to enable stem separation.");
    EXPECT_TRUE (modal->isStemsStatusError());

    // Showing a key fills the editor, sets a status of its own and clears the error left from
    // before.
    modal->showStemServiceKey ("abc");
    EXPECT_EQ (modal->keyEditor.getText(), "abc");
    EXPECT_EQ (modal->getStemsStatusText(), "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.");
    EXPECT_FALSE (modal->isStemsStatusError());

    std::vector<juce::URL> opened;
    // Records the address asked for, so that it can be checked; while the controls are disabled
    // nothing may reach it.
    modal->openWebPage = [&] (const juce::URL& url) { opened.push_back (url); };
    modal->setAiStemsControlsEnabled (false);
    qo::test::click (modal->createAccountButton);
    EXPECT_TRUE (opened.empty());
    modal->setAiStemsControlsEnabled (true);
    qo::test::click (modal->createAccountButton);
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0].getDomain(), "www.lalal.ai");
}

TEST_F (SettingsModalPages, PresetNamesAreTrimmedTheSelectionMatchesExactlyAndNoCanNeverBeRemoved)
{
    // Names are trimmed and blank ones dropped, so the three given become a and c behind NO. The
    // selection is trimmed too: with its leading space gone it finds c at index 2.
    modal->setMidiMappingPresets ({"  a ", "", "c"}, " c");
    EXPECT_EQ (modal->getMidiMappingPresetNames(), (juce::StringArray{"NO", "a", "c"}));
    EXPECT_EQ (modal->getSelectedMidiMappingPresetIndex(), 2);
    EXPECT_EQ (modal->midiMappingPresetDropdown.getValueText(), "c");

    std::vector<juce::String> removed;
    modal->host.onRemoveMidiMappingPreset = [&] (juce::String name) { removed.push_back (name); };
    modal->open();
    modal->setActivePage (4);
    ASSERT_TRUE (modal->removePresetButton.isVisible());
    qo::test::click (modal->removePresetButton);
    EXPECT_EQ (removed, std::vector<juce::String>{"c"});

    modal->setMidiMappingPresets ({"Layout"}, "layout");
    EXPECT_EQ (modal->getSelectedMidiMappingPresetIndex(), 0) << "a match in letter case only is none";
    EXPECT_EQ (modal->midiMappingPresetDropdown.getValueText(), "NO");
    qo::test::click (modal->removePresetButton);
    EXPECT_EQ (removed.size(), 1u) << "REMOVE PRESET on NO does nothing";
    // Index 9 is past the two names NO and Layout, and the last one is given back.
    EXPECT_EQ (modal->midiMappingPresetNameAt (9), "Layout");
}

TEST_F (SettingsModalPages, AThemePresetButtonWithoutTheControllerAppliesThePresetItselfAndMarksOnlyItself)
{
    modal->host.onInvertPadsChanged = [] (bool) {};
    modal->open();
    modal->setActivePage (5);
    EXPECT_TRUE (modal->invertPadsRow.isShowing());
    EXPECT_FALSE (modal->lodOnPlayRow.isVisible()) << "no handler: hidden";
    EXPECT_TRUE (modal->resetColoursButton.isVisible());
    EXPECT_EQ (modal->getUiContent().getHeight(), 5004) << "all 86 colour rows";

    auto& presets = modal->getThemePresetButtons();
    EXPECT_TRUE (presets[0]->isActive());
    // With no onThemePresetChosen set, the modal changes the theme itself and calls the fixture's
    // theme callback once.
    qo::test::click (*presets[1]);
    EXPECT_EQ (theme.getPalette(), qo::ui::ThemePalette::fromPreset (qo::ui::ThemePalettePreset::light));
    EXPECT_EQ (themeChanges, 1);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (presets[static_cast<size_t> (i)]->isActive(), i == 1) << i;

    // A palette edited until it equals DARK 2 marks DARK 2 at the next theme change; one equal
    // to no preset keeps the last mark.
    std::vector<qo::ui::ThemePalettePreset> chosen;
    modal->host.onThemePresetChosen = [&] (qo::ui::ThemePalettePreset preset) { chosen.push_back (preset); };
    theme.setPalette (qo::ui::ThemePalette::fromPreset (qo::ui::ThemePalettePreset::dark2));
    EXPECT_EQ (modal->getThemePresetIndex(), 2);
    theme.setColour (qo::ui::ThemeColourRole::accent, juce::Colours::hotpink);
    EXPECT_EQ (modal->getThemePresetIndex(), 2);
    EXPECT_TRUE (presets[2]->isActive());

    // The count is still 1 here: setPalette and setColour called on the theme directly do not
    // raise the modal's callback. With the handler set, this click must not raise it either.
    qo::test::click (*presets[3]);
    EXPECT_EQ (chosen, std::vector<qo::ui::ThemePalettePreset>{qo::ui::ThemePalettePreset::light2});
    EXPECT_EQ (themeChanges, 1) << "with the controller's handler the modal applies nothing itself";
}

TEST_F (SettingsModalPages, ShortcutsShowAsTextWithoutAWorkingEditorAndACommitIsStoredAndReported)
{
    // The two texts differ only in the modifier and must both survive loading as separate
    // shortcuts. The lower-case one is shown in upper case, but the stored value is left as it
    // was.
    devices.settings().setValue ("desktop.shortcut.openPiano", "3");
    devices.settings().setValue ("desktop.shortcut.eraseTimelineTool", "cmnd/ctrl+3");
    modal->loadShortcutTexts();
    EXPECT_EQ (modal->getShortcutTexts()[8], "CMND/CTRL+3");
    EXPECT_EQ (modal->getShortcutTexts()[24], "3");
    EXPECT_EQ (devices.settings().getValue ("desktop.shortcut.eraseTimelineTool"), "cmnd/ctrl+3");

    modal->open();
    modal->setActivePage (7);
    EXPECT_FALSE (modal->getShortcutListContent().showKeyTexts) << "the modal's own editor edits them";
    EXPECT_TRUE (modal->getShortcutKeyButtons()[0]->isVisible());

    modal->setShortcutEditor (std::make_unique<UnavailableEditor>());
    modal->setActivePage (7);
    EXPECT_TRUE (modal->getShortcutListContent().showKeyTexts);
    EXPECT_FALSE (modal->getShortcutKeyButtons()[0]->isVisible());
    // 28 rows of 40 need 1120, which counts when the viewport is lower than that.
    EXPECT_EQ (modal->getShortcutListContent().getHeight(),
               std::max (modal->getShortcutListViewport().getHeight(), 40 * 28));

    auto editor = std::make_unique<CommittingEditor>();
    // The modal takes over the editor, so this pointer is good only as long as the modal keeps it.
    // The test must not set another editor after this one.
    auto* committing = editor.get();
    modal->setShortcutEditor (std::move (editor));
    modal->setActivePage (7);
    EXPECT_FALSE (modal->getShortcutListContent().showKeyTexts);
    ASSERT_TRUE (modal->getShortcutKeyButtons()[2]->isVisible());

    std::vector<std::pair<SettingsShortcutAction, juce::String>> changes;
    modal->host.onShortcutChanged = [&] (SettingsShortcutAction action, juce::String text)
    { changes.emplace_back (action, text); };
    qo::test::click (*modal->getShortcutKeyButtons()[2]);
    EXPECT_EQ (committing->openedLabel, "UNDO");
    ASSERT_NE (committing->commit, nullptr);
    committing->commit ("CMND/CTRL+U");

    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].first, SettingsShortcutAction::undo);
    EXPECT_EQ (devices.settings().getValue ("desktop.shortcut.undo"), "CMND/CTRL+U");
    EXPECT_EQ (modal->getShortcutKeyButtons()[2]->getButtonText(), "CMND/CTRL+U");
    // Indices run from 0 to 27, so 28 is the first one out of range and is ignored.
    modal->commitShortcut (28, "X");
    EXPECT_EQ (changes.size(), 1u);
}

TEST_F (SettingsModalPages, TheDiagnosticsSwitchesAreShownWithoutReportingAndClicksReportTheirNewState)
{
    std::vector<bool> paths;
    modal->host.onIncludeProjectPathsChanged = [&] (bool on) { paths.push_back (on); };
    // Setting the switches from outside must not raise the handlers, or showing the state would
    // look like a user's change.
    modal->showDiagnostics (true, false, "Logs: /a\nSupport: /b");
    EXPECT_TRUE (modal->includeProjectPathsRow.isOn());
    EXPECT_FALSE (modal->includeMcpHistoryRow.isOn());
    EXPECT_TRUE (paths.empty());
    EXPECT_EQ (modal->getDiagnosticsText(), "Logs: /a\nSupport: /b");

    modal->open();
    modal->setActivePage (8);
    EXPECT_TRUE (modal->includeProjectPathsRow.isShowing());
    EXPECT_FALSE (modal->includeMcpHistoryRow.isVisible()) << "no handler: hidden";
    // The switch was shown as on, so the click turns it off and reports false.
    qo::test::click (modal->includeProjectPathsRow);
    EXPECT_EQ (paths, std::vector<bool>{false});
}

TEST_F (SettingsModalPages, ListsWithoutRowsShrinkWithTheirViewportSoTheirEmptyTextStaysInView)
{
    modal->host.onRemoveMidiMapping = [] (qo::domain::MidiMappedParameter) {};
    modal->open();
    const std::pair<int, std::vector<juce::Viewport*>> pages[] = {
        {4, {&modal->getMidiMappingListViewport()}},
        {6, {&modal->getVstScanPathListViewport(), &modal->getVstScannedPluginListViewport()}}};

    for (const auto& [page, viewports] : pages)
    {
        // Back to 900 for each page, so that the shrink to 600 happens while that page is active.
        // Content that kept its taller height would bring up the scroll bar.
        modal->setBounds (0, 0, 1000, 900);
        modal->setActivePage (page);
        modal->setBounds (0, 0, 1000, 600);

        for (auto* viewport : viewports)
        {
            ASSERT_TRUE (viewport->isShowing()) << page;
            // Keeps the next check from passing for nothing: two heights of 0 would also be equal.
            ASSERT_GT (viewport->getHeight(), 0) << page;
            EXPECT_EQ (viewport->getViewedComponent()->getHeight(), viewport->getHeight()) << page;
            EXPECT_FALSE (viewport->getVerticalScrollBar().isVisible()) << page;
        }
    }
}

TEST_F (SettingsModalPages, AColourRowOpensTheEditorAndTheResetQuestionPutsTheDefaultPaletteBack)
{
    using ThemeRole = qo::ui::ThemeColourRole;
    modal->open();
    modal->setActivePage (5);
    const auto& rows = modal->getColourRows();
    ASSERT_EQ (rows.size(), 86u);
    const auto width = modal->getUiContent().getWidth();
    EXPECT_EQ (rows[1]->getBounds(), settingsColourRowBounds (1, width));
    EXPECT_EQ (rows[85]->getBounds(), settingsColourRowBounds (85, width));

    // Found by role and not by index, so the test holds when the rows change their order.
    const auto lower =
        std::find_if (rows.begin(), rows.end(),
                      [] (const auto& row) { return row->getRole() == ThemeRole::desktopLowerWorkspaceBackground; });
    ASSERT_NE (lower, rows.end());
    qo::test::click (**lower);
    auto* editor = dynamic_cast<ColorEditorOverlay*> (&modal->getColourEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getRole(), ThemeRole::desktopLowerWorkspaceBackground);
    EXPECT_EQ (editor->getBounds(), computeSettingsModalFrameLayout (modal->getLocalBounds()).panel)
        << "over the panel";

    // Its changes reach the modal's store callback.
    editor->getSelector().setCurrentColour (juce::Colour (0xff102030), juce::sendNotification);
    // The change arrives by a posted message, so the theme is read after the queue has run.
    qo::test::drainPostedMessages();
    EXPECT_EQ (theme.getColour (ThemeRole::desktopLowerWorkspaceBackground), juce::Colour (0xff102030));
    EXPECT_EQ (themeChanges, 1);

    // Closing the modal ends the editing.
    modal->close();
    EXPECT_FALSE (editor->isOpen());
    EXPECT_FALSE (editor->isVisible());

    modal->open();
    modal->setActivePage (5);
    ASSERT_TRUE (modal->resetColoursButton.isVisible());
    auto& question = modal->getColourResetConfirmation();
    qo::test::click (modal->resetColoursButton);
    ASSERT_TRUE (question.isVisible());
    auto* confirm = dynamic_cast<ConfirmOverlay*> (&question);
    ASSERT_NE (confirm, nullptr);
    // CANCEL must leave both the theme and the counter alone. The edited colour also shows that
    // closing the modal did not undo it.
    qo::test::click (confirm->getCancelButton());
    EXPECT_FALSE (question.isVisible());
    EXPECT_EQ (theme.getColour (ThemeRole::desktopLowerWorkspaceBackground), juce::Colour (0xff102030)) << "CANCEL";
    EXPECT_EQ (themeChanges, 1);

    qo::test::click (modal->resetColoursButton);
    // RESET raises the same theme callback as an edit, hence the second count.
    qo::test::click (confirm->getResetButton());
    EXPECT_FALSE (question.isVisible());
    EXPECT_EQ (theme.getPalette(), qo::ui::ThemePalette::fromPreset (qo::ui::ThemePalettePreset::dark));
    EXPECT_EQ (themeChanges, 2) << "the default palette is stored";
}

TEST_F (SettingsModalPages, TheShortcutEditorCommitsThroughThePageAndAPageSwitchDropsIt)
{
    std::vector<std::pair<SettingsShortcutAction, juce::String>> changes;
    modal->host.onShortcutChanged = [&] (SettingsShortcutAction action, juce::String text)
    { changes.emplace_back (action, text); };
    modal->open();
    modal->setActivePage (7);
    auto* editor = dynamic_cast<ShortcutEditOverlay*> (&modal->getShortcutEditor());
    ASSERT_NE (editor, nullptr);
    auto& openMixer = *modal->getShortcutKeyButtons()[11];
    ASSERT_TRUE (openMixer.isShowing());
    EXPECT_EQ (openMixer.getButtonText(), "CMND/CTRL+6");

    qo::test::click (openMixer);
    ASSERT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getCommandLabel(), "OPEN MIXER");
    // F5 becomes the proposed shortcut, and Return confirms it instead of being taken as a
    // shortcut itself.
    EXPECT_TRUE (qo::test::pressKey (*editor, juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_TRUE (qo::test::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
    qo::test::drainPostedMessages();

    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0], std::make_pair (SettingsShortcutAction::openMixer, juce::String ("F5")));
    EXPECT_EQ (devices.settings().getValue ("desktop.shortcut.openMixer"), "F5");
    EXPECT_EQ (openMixer.getButtonText(), "F5");

    // A page switch hides the editor and drops its commit.
    qo::test::click (openMixer);
    // F6 is entered but not confirmed, so a late commit would show as a second change.
    qo::test::pressKey (*editor, juce::KeyPress (juce::KeyPress::F6Key));
    modal->setActivePage (1);
    EXPECT_FALSE (editor->isVisible());
    // Clicks the button of the hidden editor: the commit must be dropped by now, so F6 reaches
    // neither the host nor the settings.
    qo::test::click (editor->getConfirmButton());
    EXPECT_EQ (changes.size(), 1u);
    EXPECT_EQ (devices.settings().getValue ("desktop.shortcut.openMixer"), "F5");

    // CLEAN then CONFIRM: no shortcut, stored as an empty value, shown as NONE.
    modal->setActivePage (7);
    qo::test::click (openMixer);
    qo::test::click (editor->getCleanButton());
    qo::test::click (editor->getConfirmButton());
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_EQ (changes[1].second, "");
    EXPECT_TRUE (devices.settings().containsKey ("desktop.shortcut.openMixer"));
    // The fallback tells an empty stored value from a missing key, which would otherwise both read
    // as empty.
    EXPECT_EQ (devices.settings().getValue ("desktop.shortcut.openMixer", "absent"), "");
    EXPECT_EQ (openMixer.getButtonText(), "");
}
