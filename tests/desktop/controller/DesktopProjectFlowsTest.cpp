/*
 * Drives the new, load, save, export, quit, delete and audio import flows through the controller
 * and checks what the user is asked, what lands on disk and what becomes of the undo history. A
 * test starts a flow, answers an overlay with a click or a key, and answers a file chooser by
 * calling the callback that was parked in the shared log. The fixture empties the library and
 * exports folders before the player opens and again after it is gone, so a numbered name such as
 * "My Song (2)" depends on the running test alone. A successful save or discard lets the waiting
 * step run, while a cancel or a failure drops it.
 */
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/chrome/DesktopHeader.h"
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopProjectLibrary.h"
#include "desktop/controller/DesktopProjectsPage.h"
#include "project/ProjectFolders.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"

using namespace qo::desktop;

namespace desktop_project_flows_test
{
/** Choosers the test answers: each launch keeps its callback until the test answers it. */
struct TestChoosers final : DesktopFileChoosers
{
    // Lives apart from the chooser object, because the controller's side owns the choosers while
    // the test needs to read the counts and run the callbacks. Both hold it through a shared_ptr,
    // so it stays valid whichever goes first.
    struct Log
    {
        int loadLaunches = 0, exportLaunches = 0, audioLaunches = 0, folderLaunches = 0;
        // These hold the file offered by the latest launch and stay an empty juce::File until one
        // happens.
        juce::File exportInitialFile, folderInitialFile;
        juce::String folderTitle;
        // Each is empty until its chooser is launched, and calling an empty std::function throws,
        // so tests assert the launch count before they answer. A second launch replaces the
        // callback of the first.
        std::function<void (juce::File)> pendingLoad, pendingExport, pendingAudio, pendingFolder;
    };

    explicit TestChoosers (std::shared_ptr<Log> logToUse)
        : log (std::move (logToUse))
    {
    }

    // Returns without running the callback, as an asynchronous dialog does. The flow therefore has
    // to finish its own work first and continue when the test calls pendingLoad, with an empty
    // juce::File standing for a cancelled dialog.
    void chooseProjectToLoad (std::function<void (juce::File)> onChosen) override
    {
        ++log->loadLaunches;
        log->pendingLoad = std::move (onChosen);
    }

    void chooseFolder (const juce::String& title, const juce::File& initial,
                       std::function<void (juce::File)> onChosen) override
    {
        ++log->folderLaunches;
        log->folderTitle = title;
        log->folderInitialFile = initial;
        log->pendingFolder = std::move (onChosen);
    }

    void chooseExportDestination (const juce::File& initial, std::function<void (juce::File)> onChosen) override
    {
        ++log->exportLaunches;
        log->exportInitialFile = initial;
        log->pendingExport = std::move (onChosen);
    }

    void chooseAudioFile (std::function<void (juce::File)> onChosen) override
    {
        ++log->audioLaunches;
        log->pendingAudio = std::move (onChosen);
    }

    // The two MIDI mapping choosers drop their callback, so a flow that launches one here gets no
    // answer. No test in this suite depends on them.
    void chooseMidiMappingPresetToLoad (std::function<void (juce::File)>) override {}
    void chooseMidiMappingPresetSaveTarget (const juce::File&, std::function<void (juce::File)>) override {}

    std::shared_ptr<Log> log;
};

/** A projects page that writes down what the flows told it. */
struct TestProjectsPage final : DesktopProjectsPage
{
    // Keeps a copy of the list, so a test can compare it after the flow has returned.
    void setProjects (const std::vector<SettingsProjectListItem>& items) override { projects = items; }
    void setProjectControlsEnabled (bool enabled) override { controlsEnabled = enabled; }
    void closeSettingsModal() override { ++closes; }
    void finishPhoneImport() override { ++phoneImportsFinished; }

    std::vector<SettingsProjectListItem> projects;
    // Starts false so that a true value proves the flows enabled the controls.
    bool controlsEnabled = false;
    int closes = 0, phoneImportsFinished = 0;
};

// Fixture with an opened player, empty project folders and choosers that report to the log. The
// accessors go through controller(), so the references they return must not be used once player
// has been reset.
struct ProjectFlows : test::ControllerFixture
{
    ProjectFlows()
    {
        // The folders must be emptied before open(), otherwise packages left by an earlier run
        // could show up as recent projects or push a new save to a numbered name.
        library.deleteRecursively();
        qo::project::exportsDirectory().deleteRecursively();
        // The lambda copies the shared_ptr, so each chooser object it makes writes to the same
        // log. It has to be set before open(), which is when the player is built. The members
        // declared further down are already initialised when this body runs.
        makeFileChoosers = [log = choosers] { return std::make_unique<TestChoosers> (log); };
        open();
    }

    ~ProjectFlows() override
    {
        // The player goes first, so nothing in it still works with the project folders while they
        // are being deleted.
        player.reset();
        library.deleteRecursively();
        qo::project::exportsDirectory().deleteRecursively();
    }

    DesktopProjectFlows& flows() { return controller().getProjectFlows(); }
    DesktopProjectDecisionOverlay& decision() { return controller().getProjectDecisionOverlay(); }
    DesktopProjectNameOverlay& nameOverlay() { return controller().getProjectNameOverlay(); }

    // Leaves the project with unsaved changes and one more undoable edit, the state in which the
    // flows have to ask and in which a cleared history can be noticed. The level is lowered by 3.0
    // from its current value, so the edit is a real change. A failing ASSERT here leaves this
    // helper, not the calling test.
    void makeDirtyWithUndoStep()
    {
        // The edit has to lie between begin and commit to become a named undo step, which
        // canUndo() confirms below.
        controller().getEditTransactions().beginProjectEdit ("Change LEVEL");
        ASSERT_TRUE (setGroupLevel (groupLevel() - 3.0));
        controller().getEditTransactions().commitProjectEdit();
        ASSERT_TRUE (controller().getUndoHistory().canUndo());
        ASSERT_TRUE (session().hasUnsavedChanges());
    }

    // Walks the save-as flow as a user would: open the name overlay, type, press Return. The
    // continuation is what the flow runs after a successful save; the default is an empty
    // function, which most callers here pass on. When this returns the save has been tried, so
    // callers can look at the disk at once.
    void saveAs (const juce::String& name, std::function<void()> continuation = {})
    {
        flows().beginSaveProjectAs (std::move (continuation));
        ASSERT_TRUE (nameOverlay().isVisible());
        nameOverlay().getEditor().setText (name);
        qo::test::pressKey (nameOverlay().getEditor(), juce::KeyPress (juce::KeyPress::returnKey));
        qo::test::drainPostedMessages(); // the editor reports Return from the message loop
    }

    juce::File library = qo::project::projectLibraryDirectory();
    std::shared_ptr<TestChoosers::Log> choosers = std::make_shared<TestChoosers::Log>();
};
} // namespace desktop_project_flows_test

using namespace desktop_project_flows_test;

// A clean project has nothing to lose, so the new project is made within the call and the outcome
// can be read straight after it.
TEST_F (ProjectFlows, NewOnACleanProjectAsksNothingAndPassesEightGroups)
{
    ASSERT_FALSE (session().hasUnsavedChanges());
    flows().beginNewProject();

    EXPECT_FALSE (decision().isVisible());
    EXPECT_EQ (session().getLastOperationOutcome().operation, "new");
    EXPECT_TRUE (session().getLastOperationOutcome().succeeded);
    EXPECT_EQ (session().getProject().groups().size(), 8u);
}

// The decision overlay holds the new project back until a button is clicked. Discard then replaces
// the project, and the history must be emptied with it, since its steps belong to the project that
// is gone.
TEST_F (ProjectFlows, NewOnADirtyProjectAsksAndDiscardCreatesItAndEmptiesUndo)
{
    makeDirtyWithUndoStep();
    flows().beginNewProject();

    ASSERT_TRUE (decision().isVisible());
    EXPECT_EQ (decision().getTitle(), "New project?");
    EXPECT_EQ (decision().getMessage(), "The current project has unsaved changes.");
    EXPECT_EQ (decision().getCancelButton().getButtonText(), "CANCEL");
    EXPECT_EQ (decision().getDiscardButton().getButtonText(), "DISCARD");
    EXPECT_EQ (decision().getSaveButton().getButtonText(), "SAVE & NEW");

    qo::test::click (decision().getDiscardButton());
    EXPECT_FALSE (session().hasUnsavedChanges());
    EXPECT_EQ (session().getLastOperationOutcome().operation, "new");
    EXPECT_FALSE (controller().getUndoHistory().canUndo());
}

// Save and load is a chain: decision, then name, then save, then load chooser. A project without a
// location needs the name step, and cancelling there must stop everything behind it, so the launch
// count stays 0 and the edit stays undoable.
TEST_F (ProjectFlows, SaveAndLoadOnANeverSavedProjectAsksForANameAndCancellingNeitherSavesNorLoads)
{
    makeDirtyWithUndoStep();
    flows().beginLoadProject();
    ASSERT_EQ (decision().getSaveButton().getButtonText(), "SAVE & LOAD");

    qo::test::click (decision().getSaveButton());
    ASSERT_TRUE (nameOverlay().isVisible());
    EXPECT_EQ (nameOverlay().getTitle(), "Save Project");

    qo::test::click (nameOverlay().getCancelButton());
    EXPECT_EQ (choosers->loadLaunches, 0);
    // The fixture deleted the library and a save would create it, so its absence proves that
    // nothing was written.
    EXPECT_FALSE (library.exists());
    EXPECT_TRUE (session().hasUnsavedChanges());
    EXPECT_TRUE (controller().getUndoHistory().canUndo());
}

// Saving "My Song" twice gives "My Song.qostudio" and then "My Song (2).qostudio": a taken name is
// numbered rather than overwritten, and the session moves on to the second package.
TEST_F (ProjectFlows, SaveAsWritesAPackageInTheLibraryThenANumberedOneAndEmptiesUndo)
{
    makeDirtyWithUndoStep();
    int continued = 0;
    saveAs ("My Song", [&] { ++continued; });

    const auto first = library.getChildFile ("My Song.qostudio");
    EXPECT_TRUE (first.getChildFile ("manifest.json").existsAsFile());
    EXPECT_TRUE (first.getChildFile ("project.json").existsAsFile());
    EXPECT_EQ (continued, 1);
    EXPECT_FALSE (controller().getUndoHistory().canUndo()) << "a good save empties the history";
    EXPECT_EQ (controller().getHeader().getTitle().getProjectText(), "My Song") << "the flows update the title";

    // This edit runs outside any flow, so the title is refreshed by hand before the star for
    // unsaved changes is checked.
    ASSERT_TRUE (setGroupLevel (groupLevel() - 1.0));
    controller().updateProjectTitle();
    EXPECT_EQ (controller().getHeader().getTitle().getProjectText(), "My Song *");

    saveAs ("My Song");
    EXPECT_TRUE (library.getChildFile ("My Song (2).qostudio").getChildFile ("project.json").existsAsFile());
    EXPECT_EQ (session().getProjectLocation(), library.getChildFile ("My Song (2).qostudio"));
}

// After a failed save the user must be able to carry on as before. The history stays, the
// continuation does not run because it may be a step that throws the project away, and the overlay
// repeats the session's own message.
TEST_F (ProjectFlows, AFailedSaveKeepsUndoDropsTheContinuationAndShowsTheSessionsMessage)
{
    // A file where the library folder should be makes every save-as fail.
    library.getParentDirectory().createDirectory();
    ASSERT_TRUE (library.replaceWithText ("not a folder"));
    makeDirtyWithUndoStep();

    int continued = 0;
    saveAs ("Blocked", [&] { ++continued; });

    // Here the continuation is a counter, but in the quit flow it would end the application with
    // the work unsaved.
    EXPECT_EQ (continued, 0);
    EXPECT_FALSE (session().getLastOperationOutcome().succeeded);
    EXPECT_TRUE (controller().getUndoHistory().canUndo());
    ASSERT_TRUE (controller().getProblemOverlay().isVisible());
    EXPECT_EQ (controller().getProblemOverlay().getTitle(), "QO STUDIO");
    EXPECT_EQ (controller().getProblemOverlay().getHeading(), "Save failed");
    EXPECT_EQ (controller().getProblemOverlay().getMessage(),
               juce::String (session().getLastOperationOutcome().message));
    EXPECT_TRUE (controller().getProblemOverlay().getMessage().isNotEmpty());
    library.deleteFile();
}

// The suggested name is checked against the exports folder, not the library: "My Song.qostudio" is
// put there first, so the chooser has to start at "My Song (2).qostudio".
TEST_F (ProjectFlows, ExportOfASavedCleanProjectOpensTheChooserAtOnceWithTheUniqueName)
{
    saveAs ("My Song");
    ASSERT_FALSE (session().hasUnsavedChanges());
    // The fixture removed this folder, so it has to exist before the blocking file can be written
    // into it.
    qo::project::exportsDirectory().createDirectory();
    qo::project::exportsDirectory().getChildFile ("My Song.qostudio").replaceWithText ("taken");

    flows().beginExportProject();
    EXPECT_FALSE (nameOverlay().isVisible());
    ASSERT_EQ (choosers->exportLaunches, 1);
    EXPECT_EQ (choosers->exportInitialFile, qo::project::exportsDirectory().getChildFile ("My Song (2).qostudio"));

    // Accepts the suggestion. The result is a single file, unlike a saved project, which is a
    // folder.
    choosers->pendingExport (choosers->exportInitialFile);
    EXPECT_EQ (session().getLastOperationOutcome().operation, "export");
    EXPECT_TRUE (session().getLastOperationOutcome().succeeded);
    EXPECT_TRUE (choosers->exportInitialFile.existsAsFile());
}

// The export has to contain the latest edit, so the flow saves to the known location before it
// opens the chooser and needs no name for it.
TEST_F (ProjectFlows, ExportWithUnsavedChangesSavesFirstAndACancelledChooserDoesNothing)
{
    saveAs ("Song");
    ASSERT_TRUE (setGroupLevel (groupLevel() - 2.0));

    flows().beginExportProject();
    EXPECT_FALSE (session().hasUnsavedChanges()) << "saved before the chooser opened";
    EXPECT_EQ (session().getLastOperationOutcome().operation, "save");
    ASSERT_EQ (choosers->exportLaunches, 1);

    // An empty file means the user cancelled. An export would have changed the last operation to
    // "export", so finding "save" still there shows that none was tried.
    choosers->pendingExport (juce::File());
    EXPECT_EQ (session().getLastOperationOutcome().operation, "save");
}

// Traces the quit count: 1 from the clean project, still 1 while the question is open and after
// Escape, then 2 once the user asks again and discards. The request is made both on the flows and
// on the player, and both routes end in the same question.
TEST_F (ProjectFlows, QuitAsksOnlyWithUnsavedChangesAndEscapeKeepsTheApplication)
{
    flows().requestApplicationQuit();
    EXPECT_EQ (quitRequests, 1);

    makeDirtyWithUndoStep();
    player->requestApplicationQuit();
    ASSERT_TRUE (decision().isVisible());
    EXPECT_EQ (decision().getTitle(), "Leave QO Studio?");
    EXPECT_EQ (decision().getDiscardButton().getButtonText(), "LEAVE WITHOUT SAVING");
    EXPECT_EQ (decision().getSaveButton().getButtonText(), "SAVE AND LEAVE");

    EXPECT_TRUE (qo::test::pressKey (decision(), juce::KeyPress (juce::KeyPress::escapeKey)));
    // The buttons are clicked after Escape on purpose: an answer still attached to either of them
    // would quit the application or start a save.
    qo::test::click (decision().getSaveButton());
    qo::test::click (decision().getDiscardButton());
    EXPECT_EQ (quitRequests, 1) << "Escape dropped both answers";

    player->requestApplicationQuit();
    qo::test::click (decision().getDiscardButton());
    EXPECT_EQ (quitRequests, 2);
}

// The project was never saved, so leaving waits for the name overlay as well. The count is still 0
// while the overlay is open and becomes 1 after the package has been written.
TEST_F (ProjectFlows, SaveAndLeaveQuitsOnlyAfterTheSaveSucceeded)
{
    makeDirtyWithUndoStep();
    player->requestApplicationQuit();
    qo::test::click (decision().getSaveButton());
    ASSERT_TRUE (nameOverlay().isVisible());
    EXPECT_EQ (quitRequests, 0);

    nameOverlay().getEditor().setText ("Leaving");
    qo::test::click (nameOverlay().getSaveButton());
    EXPECT_TRUE (library.getChildFile ("Leaving.qostudio").isDirectory());
    EXPECT_EQ (quitRequests, 1);
}

// Choosing manifest.json inside a package and choosing the package folder must both open that
// package. The last part covers the completion callback: it is skipped for a missing package and
// runs once for a good one, so the counter goes 0, then 1.
TEST_F (ProjectFlows, TheLoadChooserTakesAPackageFolderOrItsManifestAndRunsNoCompletionOnFailure)
{
    saveAs ("Alpha");
    const auto alpha = session().getProjectLocation();
    flows().beginNewProject();
    // The new project has to leave alpha's location, otherwise the comparison after the load would
    // pass without any load.
    ASSERT_NE (session().getProjectLocation(), alpha);

    flows().beginLoadProject();
    ASSERT_EQ (choosers->loadLaunches, 1);
    choosers->pendingLoad (alpha.getChildFile ("manifest.json"));
    EXPECT_TRUE (session().getLastOperationOutcome().succeeded);
    EXPECT_EQ (session().getProjectLocation(), alpha);

    // Moves away from alpha again, so that the second load has something to prove as well. Neither
    // call asks a question, because the project just loaded has no edits.
    flows().beginNewProject();
    flows().beginLoadProject();
    choosers->pendingLoad (alpha);
    EXPECT_EQ (session().getProjectLocation(), alpha);

    int completions = 0;
    flows().beginLoadProjectFromLocation (library.getChildFile ("Missing.qostudio"), [&] { ++completions; });
    EXPECT_FALSE (session().getLastOperationOutcome().succeeded);
    EXPECT_EQ (completions, 0);
    EXPECT_TRUE (controller().getProblemOverlay().isVisible());

    flows().beginLoadProjectFromLocation (alpha, [&] { ++completions; });
    EXPECT_EQ (completions, 1);
}

// The menu list is ordered by the modification time of the package folders, and a folder that
// merely carries the suffix is left out, which is why two entries are expected from three folders.
TEST_F (ProjectFlows, RecentProjectsAreNewestFirstWithTheirFullPathAndReachTheMenu)
{
    saveAs ("Older");
    saveAs ("Newer");
    // The times are set years apart and after both saves, so the order does not hang on how
    // quickly one save follows the other. juce::Time counts months from 0, so both dates are in
    // January.
    library.getChildFile ("Older.qostudio").setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));
    library.getChildFile ("Newer.qostudio").setLastModificationTime (juce::Time (2024, 0, 1, 0, 0));
    library.getChildFile ("Stray.qostudio").createDirectory(); // no package files: not listed

    const auto recent = player->getMenuCommands().getRecentProjects();
    ASSERT_EQ (recent.size(), 2u);
    EXPECT_EQ (recent[0].file, library.getChildFile ("Newer.qostudio"));
    EXPECT_EQ (recent[0].label, recent[0].file.getFullPathName());
    EXPECT_EQ (recent[1].file, library.getChildFile ("Older.qostudio"));
}

// Deleting removes a whole folder, so each refusal rule gets its own candidate: a link inside the
// library, a package outside it, a folder without project.json and the project that is open. A
// plain closed package is then deleted to show that the rules do not block everything.
TEST_F (ProjectFlows, DeleteRefusesEverythingButAClosedPackageOfTheLibrary)
{
    TestProjectsPage page;
    // Attaching connects the page's callbacks, such as onDeleteProject, which the test then calls
    // in place of the user.
    flows().attachProjectsPage (&page);

    saveAs ("Open");
    saveAs ("Doomed");
    const auto doomed = library.getChildFile ("Doomed.qostudio");
    // The name is taken by the first save, so this one becomes "Open (2).qostudio" and is the open
    // project from here on. That leaves "Doomed" closed and free to be deleted.
    saveAs ("Open");
    const auto open = session().getProjectLocation();

    const auto outside = juce::File::createTempFile ("outside").getChildFile ("Far.qostudio");
    ASSERT_TRUE (doomed.copyDirectoryTo (outside));
    const auto link = library.getChildFile ("Link.qostudio");
    // The link lies in the library by its path but leads to the package outside, so checking the
    // path alone would not be enough to refuse it.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto noProjectJson = library.getChildFile ("Half.qostudio");
    ASSERT_TRUE (doomed.copyDirectoryTo (noProjectJson));
    noProjectJson.getChildFile ("project.json").deleteFile();

    for (const auto& refused : {link, outside, noProjectJson, open})
    {
        // Dismissed on each round, so a visible overlay belongs to this candidate and not to the
        // one before.
        controller().getProblemOverlay().dismiss();
        page.onDeleteProject (refused);
        EXPECT_TRUE (refused.exists()) << refused.getFullPathName();
        EXPECT_TRUE (controller().getProblemOverlay().isVisible()) << refused.getFullPathName();
        EXPECT_EQ (controller().getProblemOverlay().getMessage(), "Could not delete the selected project.");
    }
    // Deleting through the link would have emptied the outside package while leaving its folder in
    // place, so a file inside it is checked too.
    EXPECT_TRUE (outside.getChildFile ("project.json").existsAsFile()) << "the link's target is untouched";

    controller().getProblemOverlay().dismiss();
    page.onDeleteProject (doomed);
    EXPECT_FALSE (doomed.exists());
    EXPECT_FALSE (controller().getProblemOverlay().isVisible());
    for (const auto& item : page.projects)
        EXPECT_NE (item.folder, doomed) << "the list was refreshed";

    outside.getParentDirectory().deleteRecursively();
    // The page is a local object and the flows live on in the fixture, so they have to let go of
    // it before it is destroyed.
    flows().attachProjectsPage (nullptr);
}

// Loading a phone project successfully finishes the import and closes the modal, one call each.
// The failed load of a listed project then leaves both counts at 1, so the user can pick another
// one.
TEST_F (ProjectFlows, APhoneProjectLoadFinishesTheImportAndAListedLoadClosesTheModal)
{
    TestProjectsPage page;
    flows().attachProjectsPage (&page);
    saveAs ("Phone");
    const auto phone = session().getProjectLocation();
    flows().beginNewProject();

    page.onOpenPhoneProject (phone);
    EXPECT_EQ (session().getProjectLocation(), phone);
    EXPECT_EQ (page.phoneImportsFinished, 1);
    EXPECT_EQ (page.closes, 1);
    EXPECT_TRUE (page.controlsEnabled);

    page.onOpenProject (library.getChildFile ("Gone.qostudio"));
    EXPECT_EQ (page.phoneImportsFinished, 1);
    EXPECT_EQ (page.closes, 1) << "a failed load leaves the modal open";
    flows().attachProjectsPage (nullptr);
}

// Needs no player, since the function under test works on paths and files alone. A file named
// manifest.json or project.json stands for its folder when that folder is a package.
TEST (ProjectLibrary, AChosenManifestOrProjectFileMeansItsPackage)
{
    const auto root = juce::File::createTempFile ("chosen");
    const auto package = root.getChildFile ("P.qostudio");
    package.createDirectory();
    package.getChildFile ("manifest.json").replaceWithText ("{}");
    package.getChildFile ("project.json").replaceWithText ("{}");
    // The folder around this manifest has neither the .qostudio suffix nor a project.json, so it
    // does not count as a package.
    root.getChildFile ("manifest.json").replaceWithText ("{}");

    EXPECT_EQ (projectSourceForChosenFile (package.getChildFile ("manifest.json")), package);
    EXPECT_EQ (projectSourceForChosenFile (package.getChildFile ("project.json")), package);
    EXPECT_EQ (projectSourceForChosenFile (package), package);
    EXPECT_EQ (projectSourceForChosenFile (root.getChildFile ("manifest.json")), root.getChildFile ("manifest.json"))
        << "outside a package the file stays what it is";
    root.deleteRecursively();
}

// Runs the pad's load request three times: for an unknown pad, with a file that is not audio, and
// with a real WAV. The sample must appear on the pad after the last one and not before.
TEST_F (ProjectFlows, APadsChosenAudioFileIsImportedAndAFailedImportShowsItsMessage)
{
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 3);
    auto callbacks = controller().makeWorkspaceHostCallbacks();

    // The id names group 9, while a new project has eight groups, so the request has to end before
    // a chooser is opened.
    callbacks.onLoadPadSampleRequest (qo::domain::PadTrackId::fromGroupAndPad (9, 1));
    EXPECT_EQ (choosers->audioLaunches, 0) << "no chooser for a pad the session does not know";

    callbacks.onLoadPadSampleRequest (pad);
    ASSERT_EQ (choosers->audioLaunches, 1);
    // The name ends in .wav although the content is plain text, so the import has to fail on what
    // is in the file and not on its extension.
    const auto notAudio = juce::File::createTempFile (".wav");
    notAudio.replaceWithText ("not audio");
    choosers->pendingAudio (notAudio);
    ASSERT_TRUE (controller().getProblemOverlay().isVisible());
    EXPECT_EQ (controller().getProblemOverlay().getHeading(), "Audio import failed");
    EXPECT_TRUE (controller().getProblemOverlay().getMessage().isNotEmpty());
    EXPECT_FALSE (session().findPadTrack (pad)->source().audioSample.has_value());
    notAudio.deleteFile();

    const auto wav = qo::test::writePadSampleWav ("chosen.wav", 1, 4800, 48000.0, qo::test::loudConstant());
    callbacks.onLoadPadSampleRequest (pad);
    choosers->pendingAudio (wav);
    EXPECT_TRUE (session().findPadTrack (pad)->source().audioSample.has_value());
    // A successful import also leaves the pad selected.
    EXPECT_EQ (session().getSelectedPadTrackId(), pad);
    wav.deleteFile();
}
