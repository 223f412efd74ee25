#pragma once

#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopProjectsPage.h"
#include "project/ProjectOperationOutcome.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;
class DesktopProjectDecisionOverlay;
class DesktopProjectNameOverlay;
class DesktopUndoHistory;
struct DesktopRecentProjectEntry;

/** What the project flows ask of the controller around them. Empty members do nothing. */
struct DesktopProjectFlowHost
{
    /** Ends the application (JUCE's quit). */
    std::function<void()> quitApplication;
    /** Shows a problem over the window with its title, heading and message. */
    std::function<void (const juce::String& title, const juce::String& heading, const juce::String& message)>
        showProblem;
    /** Writes the current state of every hosted plug-in into the project before a save. */
    std::function<void()> capturePluginStates;
    /** Rebuilds the asset roots from the session's package and working folder. */
    std::function<void()> rebuildAssetRoots;
    /** A project operation succeeded: held notes, held recorded hits and their counters go. */
    std::function<void()> resetHeldState;
    /** A project operation succeeded: the pad and sequencer undo baselines follow the project
        it left. */
    std::function<void()> rebuildUndoBaselines;
    /** The project's name or saved state may have changed: the header's title follows. */
    std::function<void()> updateProjectTitle;
    /** After every outcome: repaint the workspaces and the timeline, refresh the menu. */
    std::function<void()> refreshViews;
};

/**
    The user-facing project operations: New, Load (from the chooser, a known
    location or the recent list), Save, Save As, Export, deleting a listed
    project, and the question before quitting. Unsaved changes are asked
    about with the decision overlay, names with the name overlay; every
    session outcome is handled in `handleProjectOperationOutcome`.

    A continuation or completion runs at most once and only after its
    operation succeeded; a failure, CANCEL or Escape drops it. The "save"
    answer of every question saves first and goes on only when the save
    succeeded.

    Message thread only; everything given to the constructor outlives it.
*/
class DesktopProjectFlows final
{
public:
    DesktopProjectFlows (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                         DesktopUndoHistory& undoHistory, DesktopEditTransactions& editTransactions,
                         DesktopProjectDecisionOverlay& decisionOverlay, DesktopProjectNameOverlay& nameOverlay,
                         DesktopFileChoosers& choosers, DesktopProjectFlowHost host);
    ~DesktopProjectFlows();

    void beginNewProject();
    void beginLoadProject();
    /** An empty file does nothing; `completion` runs after a successful load. */
    void beginLoadProjectFromLocation (const juce::File& file, std::function<void()> completion);
    void beginSaveProject (std::function<void()> continuation);
    void beginSaveProjectAs (std::function<void()> continuation);
    void beginExportProject();
    void requestApplicationQuit();

    void launchProjectLoadChooser();
    /** Loads without asking; `completion` runs after success. */
    void loadProjectAt (const juce::File& file, std::function<void()> completion);
    void handleProjectOperationOutcome (const project::ProjectOperationOutcome& outcome);
    /** The AI tools' project load: the load refusals as {"ok": false, "error"}, or the loaded
        project's name, location and generation. It ends as a load from the menu does: a history
        of its own (empty), or the problem overlay. */
    juce::var loadProjectForTool (const juce::File& file, bool allowDiscardUnsaved);
    /** Deletes a listed project when it is a safe package of the library (see
        `isDeletableLibraryProject`), else shows "Could not delete the selected project.". */
    void deleteListedProject (const juce::File& folder);

    std::vector<SettingsProjectListItem> listLibraryProjects() const;
    /** Newest first; each entry's text and location are the package's full path. */
    std::vector<DesktopRecentProjectEntry> listRecentProjects() const;
    void refreshProjectList();
    const std::vector<SettingsProjectListItem>& getProjectList() const noexcept { return projectList; }

    /** Sets the page's callbacks and hands it the list; null detaches. */
    void attachProjectsPage (DesktopProjectsPage* page);

    static constexpr const char* problemTitle = "QO STUDIO";
    static constexpr const char* deleteFailedMessage = "Could not delete the selected project.";
    /** The problem overlay's heading for a failed operation ("new", "load", "save", "export"). */
    static juce::String problemHeadingFor (const std::string& operation);

private:
    void askAboutUnsavedChanges (const juce::String& title, const juce::String& discardText,
                                 const juce::String& saveText, std::function<void()> operation);
    void askForNameAndSave (const juce::String& title, std::function<void()> continuation);
    void launchExportChooser();
    void runAfterSuccess (const project::ProjectOperationOutcome& outcome, const std::function<void()>& next);
    juce::File libraryFolder() const;

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    DesktopUndoHistory& undoHistory;
    DesktopEditTransactions& editTransactions;
    DesktopProjectDecisionOverlay& decisionOverlay;
    DesktopProjectNameOverlay& nameOverlay;
    DesktopFileChoosers& choosers;
    DesktopProjectFlowHost host;
    DesktopProjectsPage* projectsPage = nullptr;
    std::vector<SettingsProjectListItem> projectList;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace qo::desktop
