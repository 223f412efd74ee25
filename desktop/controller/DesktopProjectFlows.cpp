/*
 * Runs the project operations from the user's request to the visible result. A request first
 * passes the unsaved changes question, then a chooser or name prompt where needed, then the
 * session call; the follow-up step travels along as a function and runs only on success. Session
 * outcomes meet in handleProjectOperationOutcome, which resets undo and held state, refreshes the
 * views and reports problems. An attached projects page feeds requests into the same paths through
 * callbacks, and the AI tools' load replaces the question with refusals returned as results.
 */
#include "desktop/controller/DesktopProjectFlows.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/app/DesktopMenuBar.h"
#include "desktop/controller/DesktopProjectLibrary.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/overlays/DesktopProjectDecisionOverlay.h"
#include "desktop/overlays/DesktopProjectNameOverlay.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "domain/ProjectFactory.h"
#include "mcp/ToolArguments.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

namespace
{
    constexpr const char* unsavedChangesMessage = "The current project has unsaved changes.";

    // Host members and continuations may be left empty, and calling an empty std::function throws.
    void call (const std::function<void()>& function)
    {
        if (function != nullptr)
            function();
    }

    /** Calls `work` with the chooser's answer while the flows live. */
    std::function<void (juce::File)> whileAlive (const std::shared_ptr<bool>& alive,
                                                 std::function<void (juce::File)> work)
    {
        // The chooser can answer after the flows are destroyed. The lambda holds only a weak
        // pointer to alive, which dies with the flows, so a late answer is dropped before work
        // touches its captured this.
        return [weak = std::weak_ptr<bool> (alive), work = std::move (work)] (juce::File chosen)
        {
            if (weak.lock() != nullptr)
                work (std::move (chosen));
        };
    }
} // namespace

DesktopProjectFlows::DesktopProjectFlows (runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse,
                                          DesktopUndoHistory& history, DesktopEditTransactions& transactions,
                                          DesktopProjectDecisionOverlay& decision, DesktopProjectNameOverlay& name,
                                          DesktopFileChoosers& choosersToUse, DesktopProjectFlowHost hostToUse)
    : session (sessionToUse)
    , engine (engineToUse)
    , undoHistory (history)
    , editTransactions (transactions)
    , decisionOverlay (decision)
    , nameOverlay (name)
    , choosers (choosersToUse)
    , host (std::move (hostToUse))
{
}

DesktopProjectFlows::~DesktopProjectFlows()
{
    // The page's callbacks capture this, so they are cleared before the flows go. The attached
    // page must therefore still exist here, or have been detached earlier with attachProjectsPage
    // (nullptr).
    attachProjectsPage (nullptr);
}

//==============================================================================
void DesktopProjectFlows::askAboutUnsavedChanges (const juce::String& title, const juce::String& discardText,
                                                  const juce::String& saveText, std::function<void()> operation)
{
    // With nothing to lose, the operation runs at once, before this method returns. Otherwise it
    // runs later, from the overlay's answer, so callers must not rely on it having happened.
    if (! session.hasUnsavedChanges())
    {
        operation();
        return;
    }

    // Both answers end in the same operation: discarding runs it directly, while saving hands it
    // to beginSaveProject as the continuation. For a project without a location, that means the
    // name prompt comes in between.
    decisionOverlay.showDecision (title, unsavedChangesMessage, discardText, saveText, operation,
                                  [this, operation] { beginSaveProject (operation); });
}

void DesktopProjectFlows::beginNewProject()
{
    // The replacement project is built only when the operation runs, so a cancelled question costs
    // nothing and leaves the session untouched.
    askAboutUnsavedChanges (
        "New project?", "DISCARD", "SAVE & NEW",
        [this]
        { handleProjectOperationOutcome (session.newProject (domain::makeNewProjectWithEightGroups(), &engine)); });
}

void DesktopProjectFlows::beginLoadProject()
{
    // The question comes before the chooser. Answering DISCARD does not drop anything yet: the
    // current project stays open if the chooser is then cancelled.
    askAboutUnsavedChanges ("Load project?", "DISCARD", "SAVE & LOAD", [this] { launchProjectLoadChooser(); });
}

void DesktopProjectFlows::beginLoadProjectFromLocation (const juce::File& file, std::function<void()> completion)
{
    // Checked before the question, so that the user is not asked about unsaved changes when there
    // is nothing to load.
    if (file == juce::File())
        return;

    askAboutUnsavedChanges ("Load project?", "DISCARD", "SAVE & LOAD",
                            [this, file, completion] { loadProjectAt (file, completion); });
}

void DesktopProjectFlows::requestApplicationQuit()
{
    askAboutUnsavedChanges ("Leave QO Studio?", "LEAVE WITHOUT SAVING", "SAVE AND LEAVE",
                            [this] { call (host.quitApplication); });
}

void DesktopProjectFlows::launchProjectLoadChooser()
{
    choosers.chooseProjectToLoad (whileAlive (alive,
                                              [this] (juce::File chosen)
                                              {
                                                  // A default juce::File means that nothing was
                                                  // chosen.
                                                  if (chosen != juce::File())
                                                      loadProjectAt (projectSourceForChosenFile (chosen), {});
                                              }));
}

void DesktopProjectFlows::loadProjectAt (const juce::File& file, std::function<void()> completion)
{
    // A project file picked inside a package is turned into the package folder. The chooser path
    // has already done this, but a folder maps to itself, so repeating it changes nothing.
    const auto outcome = session.loadProject (projectSourceForChosenFile (file), &engine);
    // The outcome is handled before the completion runs, so the completion finds the undo history,
    // views and project list already belonging to the loaded project.
    handleProjectOperationOutcome (outcome);
    runAfterSuccess (outcome, completion);
}

//==============================================================================
void DesktopProjectFlows::beginSaveProject (std::function<void()> continuation)
{
    // Must come before the session writes, or the saved package would hold older plug-in states.
    call (host.capturePluginStates);

    // The continuation moves on to the name prompt, and the return keeps it from running here as
    // well.
    if (! session.hasProjectLocation())
    {
        askForNameAndSave ("Save Project", std::move (continuation));
        return;
    }

    const auto outcome = session.saveProject (&engine);
    handleProjectOperationOutcome (outcome);
    runAfterSuccess (outcome, continuation);
}

void DesktopProjectFlows::beginSaveProjectAs (std::function<void()> continuation)
{
    call (host.capturePluginStates);
    askForNameAndSave ("Save Project As", std::move (continuation));
}

void DesktopProjectFlows::askForNameAndSave (const juce::String& title, std::function<void()> continuation)
{
    // The project name is UTF-8, and juce::String's plain constructor from char pointers expects
    // ASCII, so names with accents need fromUTF8. The save and its continuation run only from the
    // prompt's callback.
    nameOverlay.showNameRequest (title, "Save", juce::String::fromUTF8 (session.getProjectName().c_str()),
                                 [this, continuation = std::move (continuation)] (juce::String name)
                                 {
                                     const auto outcome = session.saveProjectAs (name, &engine);
                                     handleProjectOperationOutcome (outcome);
                                     runAfterSuccess (outcome, continuation);
                                 });
}

void DesktopProjectFlows::runAfterSuccess (const project::ProjectOperationOutcome& outcome,
                                           const std::function<void()>& next)
{
    // A failure needs no report here, because the handler has already shown it; the next step is
    // simply dropped.
    if (outcome.succeeded)
        call (next);
}

//==============================================================================
void DesktopProjectFlows::beginExportProject()
{
    // An export needs a project that is saved and up to date, so it saves first without asking and
    // opens the export chooser as the continuation. A failed save or a cancelled name prompt ends
    // the export.
    if (! session.hasProjectLocation() || session.hasUnsavedChanges())
    {
        beginSaveProject ([this] { launchExportChooser(); });
        return;
    }

    launchExportChooser();
}

void DesktopProjectFlows::launchExportChooser()
{
    // Only a proposal for the chooser; the export goes to whatever file the user picks.
    const auto initial = project::uniqueArchiveFile (project::exportsDirectory(),
                                                     juce::String::fromUTF8 (session.getProjectName().c_str()));

    choosers.chooseExportDestination (initial, whileAlive (alive,
                                                           [this] (juce::File chosen)
                                                           {
                                                               if (chosen != juce::File())
                                                                   handleProjectOperationOutcome (
                                                                       session.exportProject (chosen));
                                                           }));
}

//==============================================================================
void DesktopProjectFlows::handleProjectOperationOutcome (const project::ProjectOperationOutcome& outcome)
{
    // Runs after failures too, and ahead of the refreshes below, so the views are redrawn with
    // asset roots that match the session's present folders.
    call (host.rebuildAssetRoots);

    if (outcome.succeeded)
    {
        // A project that was replaced or written starts a history of its own; a failure keeps
        // what can still be undone.
        editTransactions.dropAll();
        // This holds for each successful operation, a save or an export included: after either
        // there is nothing left to undo. The baselines are rebuilt last, once open edits, history
        // and held notes are gone.
        undoHistory.clearHistory();
        call (host.resetHeldState);
        call (host.rebuildUndoBaselines);
    }

    call (host.updateProjectTitle);

    call (host.refreshViews);

    // Set from the session's state rather than from the outcome, so the controls come back after a
    // failure as well.
    if (projectsPage != nullptr)
        projectsPage->setProjectControlsEnabled (! session.isProjectOperationInProgress());

    // A save under a new name can add a package to the library, so the list is read again from
    // disk.
    refreshProjectList();

    // Only a load closes the settings; after a save or export started from there, the page stays
    // open.
    if (outcome.succeeded && outcome.operation == "load" && projectsPage != nullptr)
        projectsPage->closeSettingsModal();

    // A failure with an empty message shows nothing.
    if (! outcome.succeeded && ! outcome.message.empty() && host.showProblem != nullptr)
        host.showProblem (problemTitle, problemHeadingFor (outcome.operation),
                          juce::String::fromUTF8 (outcome.message.c_str()));
}

// Expects the operation names that the session puts in its outcomes. "new" has no branch of its
// own: it and unknown names fall through to the last heading, so a new kind of operation needs a
// branch here.
juce::String DesktopProjectFlows::problemHeadingFor (const std::string& operation)
{
    if (operation == "load")
        return "Load failed";

    if (operation == "save")
        return "Save failed";

    if (operation == "export")
        return "Export failed";

    return "New project failed";
}

//==============================================================================
juce::File DesktopProjectFlows::libraryFolder() const
{
    return project::projectLibraryDirectory();
}

void DesktopProjectFlows::deleteListedProject (const juce::File& folder)
{
    if (folder == juce::File())
        return;

    // The deletion must stay the first operand: with the test for showProblem in front, a host
    // without that function would never delete anything. A refused folder and a failed deletion
    // give the same message, and passing the session's location keeps the open project from being
    // deleted.
    if (! deleteLibraryProject (folder, libraryFolder(), session.getProjectLocation()) && host.showProblem != nullptr)
        host.showProblem (problemTitle, "Delete failed", deleteFailedMessage);

    // Read again after a failure too, so the page shows what is really on disk.
    refreshProjectList();
}

std::vector<SettingsProjectListItem> DesktopProjectFlows::listLibraryProjects() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return desktop::listLibraryProjects (libraryFolder());
}

std::vector<DesktopRecentProjectEntry> DesktopProjectFlows::listRecentProjects() const
{
    std::vector<DesktopRecentProjectEntry> entries;

    // Reads the disk afresh and sorts its own copy; the cached projectList keeps the order in
    // which the directory was read.
    for (const auto& item : sortNewestFirst (listLibraryProjects()))
        entries.push_back ({item.folder.getFullPathName(), item.folder});

    return entries;
}

void DesktopProjectFlows::refreshProjectList()
{
    // The cache is filled even without a page, for getProjectList and for a page attached later.
    projectList = listLibraryProjects();

    if (projectsPage != nullptr)
        projectsPage->setProjects (projectList);
}

void DesktopProjectFlows::attachProjectsPage (DesktopProjectsPage* page)
{
    // The page being left must lose its callbacks, since they would go on calling these flows.
    // Attaching the same page again also works: its callbacks are cleared and then set anew.
    if (projectsPage != nullptr)
    {
        projectsPage->onOpenProject = nullptr;
        projectsPage->onDeleteProject = nullptr;
        projectsPage->onExportProject = nullptr;
        projectsPage->onOpenPhoneProject = nullptr;
    }

    projectsPage = page;

    if (projectsPage == nullptr)
        return;

    // The folder is taken by value, so it stays valid while refreshProjectList replaces the page's
    // items, possibly including the one that was clicked.
    projectsPage->onOpenProject = [this] (juce::File folder)
    {
        refreshProjectList();
        beginLoadProjectFromLocation (folder, {});
    };
    projectsPage->onDeleteProject = [this] (juce::File folder) { deleteListedProject (folder); };
    projectsPage->onExportProject = [this] { beginExportProject(); };
    projectsPage->onOpenPhoneProject = [this] (juce::File folder)
    {
        refreshProjectList();
        // The import is finished only once its project has loaded; a cancelled question or failed
        // load leaves it pending on the page.
        beginLoadProjectFromLocation (folder,
                                      [this]
                                      {
                                          // The load may wait for an answer, and the page can be
                                          // detached meanwhile, so the member is tested when the
                                          // completion runs.
                                          if (projectsPage != nullptr)
                                              projectsPage->finishPhoneImport();
                                      });
    };

    // A page attached late starts with the current list and control state instead of waiting for
    // the next outcome.
    refreshProjectList();
    projectsPage->setProjectControlsEnabled (! session.isProjectOperationInProgress());
}

juce::var DesktopProjectFlows::loadProjectForTool (const juce::File& file, bool allowDiscardUnsaved)
{
    // The checks run from cheapest to most specific, and each refusal leaves the session as it
    // was.
    if (file.getFullPathName().isEmpty())
        return mcp::makeToolErrorResult ("Project path is empty.");

    if (! file.exists())
        return mcp::makeToolErrorResult ("Project path does not exist.");

    // The tool needs its result when this call returns, so it cannot wait for the decision
    // overlay; the flag takes the place of the DISCARD answer.
    if (session.hasUnsavedChanges() && ! allowDiscardUnsaved)
        return mcp::makeToolErrorResult (
            "Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway.");

    // A successful load drops the open transactions and clears the history, which must not happen
    // underneath an edit or an undo that is still running.
    if (editTransactions.isProjectEditOpen() || undoHistory.isPerformingUndoRedo())
        return mcp::makeToolErrorResult ("Project load is unavailable while another undo gesture is active.");

    // As a load from the menu: the outcome's handling clears the history on success (the
    // replaced project is not brought back into the loaded package by an undo) and shows the
    // problem overlay on failure.
    const auto outcome = session.loadProject (projectSourceForChosenFile (file), &engine);
    handleProjectOperationOutcome (outcome);

    // The tool gets a fallback text even when the message is empty, although the overlay stays
    // silent in that case.
    if (! outcome.succeeded)
        return mcp::makeToolErrorResult (outcome.message.empty() ? juce::String ("Project load failed.")
                                                                 : juce::String::fromUTF8 (outcome.message.c_str()));

    // sourcePath repeats the path as requested, while projectLocation is what the session now
    // reports; the two can differ, for example when a project file inside a package was named.
    return makeJsonObject ({{"ok", true},
                            {"message", juce::String::fromUTF8 (outcome.message.c_str())},
                            {"sourcePath", file.getFullPathName()},
                            {"projectLocation", session.getProjectLocation().getFullPathName()},
                            {"projectName", juce::String::fromUTF8 (session.getProjectName().c_str())},
                            {"modelGeneration", session.getModelGeneration()}});
}

} // namespace qo::desktop
