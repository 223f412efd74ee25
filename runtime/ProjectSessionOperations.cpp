/*
 * Creates, loads, saves and exports projects, and swaps whole documents into the session. These
 * operations run between beginProjectOperation and finishProjectOperation, which share one
 * in-progress flag and the last outcome, so an operation started inside another is refused. Saves
 * write from a copy and change the session only after the package was written. Replacing the
 * document raises the model and sample generations, so that work begun on the old one can be told
 * apart.
 */
#include "runtime/ProjectSession.h"

#include "domain/ProjectFactory.h"
#include "project/PortableArchive.h"
#include "project/ProjectFolders.h"
#include "project/ProjectImportDispatcher.h"
#include "project/ProjectNaming.h"
#include "project/ProjectPackage.h"

#include <juce_events/juce_events.h>

namespace qo::runtime
{

namespace
{
    /** A save writes a copy of the document with the engine's sequencer state (and, for a
        new package, its name). Views keep pointers into the live document (a pad cell paints
        its pad's name through one), and an in-place save tells them nothing: only what the
        copy changed moves into the live document, which stays where it is. */
    void keepWhatTheSaveWrote (domain::Project& live, const domain::Project& written)
    {
        live.setProjectName (written.projectName());
        live.setSequencerStateJson (written.sharedSequencerStateJson());
    }
} // namespace

// After a false the caller must return without calling finishProjectOperation, which would clear
// the flag of the operation still running. The refusal itself becomes the last outcome, which is
// how the caller gets its error to return.
bool ProjectSession::beginProjectOperation (const std::string& operationName)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (operationInProgress)
    {
        lastOperationOutcome = project::ProjectOperationOutcome::failure (
            operationName, "operation-in-progress", "A project operation is already in progress.");
        return false;
    }

    operationInProgress = true;
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectOperationStateChanged (s); });
    return true;
}

void ProjectSession::finishProjectOperation (project::ProjectOperationOutcome outcome)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The outcome and the flag are settled before the listeners run, so a listener that asks for
    // either sees the operation as finished.
    lastOperationOutcome = std::move (outcome);
    operationInProgress = false;
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectOperationStateChanged (s); });
}

project::ProjectOperationOutcome ProjectSession::newProject (domain::Project newDocument,
                                                             audio::PadAuditionEngine* engine)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! beginProjectOperation ("new"))
        return copyOfLastOutcome();

    newDocument.setActivePlaybackTarget (domain::PlaybackTarget::defaultTarget());
    std::shared_ptr<const std::string> sequencerState;

    if (engine != nullptr)
    {
        // The reset comes before the text is taken, so that the new document holds the state of
        // the emptied engine and not that of the previous project. Without an engine the document
        // gets no text.
        engine->resetSequencerState();
        sequencerState = engineStateText.of (*engine);
    }

    newDocument.setSequencerStateJson (std::move (sequencerState));
    // The empty location leaves the project without a package, so its first save goes through
    // saveProjectAs.
    adoptProject (std::move (newDocument), {}, false);

    project::ProjectOperationOutcome outcome;
    outcome.succeeded = true;
    outcome.operation = "new";
    outcome.message = "New project created.";
    finishProjectOperation (std::move (outcome));
    return copyOfLastOutcome();
}

project::ProjectOperationOutcome ProjectSession::loadProject (const juce::File& path, audio::PadAuditionEngine* engine)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! beginProjectOperation ("load"))
        return copyOfLastOutcome();

    // Packages are read directly and other sources go through the importer; both give the same
    // kind of outcome, so the rest need not tell them apart.
    auto outcome = project::classifyProjectSource (path) == project::packageProjectSource
                       ? project::loadProjectPackage (path, "load")
                       : project::importProjectFromPath (path);

    if (outcome.succeeded)
    {
        // Shared, not copied: the engine reads it and, when it writes its state as these very
        // bytes, the project keeps it as the engine's text.
        const auto sequencerState = outcome.project.sharedSequencerStateJson();

        // Until the engine has read it the project holds no text: whoever is told of the new
        // project meanwhile never takes the file's text for the engine's, still the old state.
        if (engine != nullptr)
            outcome.project.setSequencerStateJson (std::shared_ptr<const std::string>());

        adoptProject (std::move (outcome.project), outcome.packageDirectory, false);
        // The document was moved into the session, but the outcome is still stored and copied
        // below, so it gets a fresh project in place of the moved-from one.
        outcome.project = domain::makeNewProjectWithFourGroups();

        if (engine != nullptr)
        {
            // A state the engine cannot read does not fail the load: the project opens with an
            // empty sequencer rather than not at all.
            if (engine->restoreSequencerState (sequencerState != nullptr ? *sequencerState : std::string()))
            {
                project.setSequencerStateJson (engineStateText.restored (sequencerState, *engine));
            }
            else
            {
                engine->resetSequencerState();
                project.setSequencerStateJson (std::string());
            }

            // The adoption callbacks ran while the engine still held the old state, so the
            // listeners are told again now that the sequencer has settled.
            callListeners ([] (Listener& l, ProjectSession& s) { l.sequencerStateChanged (s); });
            callListeners ([] (Listener& l, ProjectSession& s) { l.playbackTargetChanged (s); });
        }

        // Cleared after the engine restore and the callbacks, so whatever they did to the flag, a
        // loaded project starts out unmodified.
        dirty = false;
    }

    // A failed load comes straight here: the session keeps its previous document, location and
    // dirty flag.
    finishProjectOperation (std::move (outcome));
    return copyOfLastOutcome();
}

project::ProjectOperationOutcome ProjectSession::saveProject (audio::PadAuditionEngine* engine)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // Decided before an operation begins, because saveProjectAs begins its own and would be
    // refused if this one had already set the flag.
    if (! hasProjectLocation())
        return saveProjectAs (juce::String::fromUTF8 (project.projectName().c_str()), engine);

    if (! beginProjectOperation ("save"))
        return copyOfLastOutcome();

    auto copy = project;

    // Without an engine the copy keeps the sequencer text the document already had.
    if (engine != nullptr)
        copy.setSequencerStateJson (engineStateText.of (*engine));

    auto outcome = project::saveProjectPackage (copy, projectLocation, sessionDirectory, projectLocation);

    if (outcome.succeeded)
    {
        keepWhatTheSaveWrote (project, copy);
        projectLocation = outcome.packageDirectory;
        dirty = false;
    }

    finishProjectOperation (std::move (outcome));
    return copyOfLastOutcome();
}

project::ProjectOperationOutcome ProjectSession::saveProjectAs (const juce::String& name,
                                                                audio::PadAuditionEngine* engine)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! beginProjectOperation ("save"))
        return copyOfLastOutcome();

    auto copy = project;
    copy.setProjectName (project::sanitizeProjectName (name).toStdString());

    if (engine != nullptr)
        copy.setSequencerStateJson (engineStateText.of (*engine));

    // The folder is derived from the name as given, while the document stores the sanitized form.
    const auto target = project::uniquePackageDirectory (project::projectLibraryDirectory(), name);
    // The current location is still passed beside the new target; projectLocation moves on only
    // after the write has succeeded.
    auto outcome = project::saveProjectPackage (copy, target, sessionDirectory, projectLocation);

    if (outcome.succeeded)
    {
        keepWhatTheSaveWrote (project, copy);
        projectLocation = outcome.packageDirectory;
        dirty = false;
        // The project may have a new name and now has a new location, so listeners are told, which
        // the in-place save does not do.
        callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    }

    finishProjectOperation (std::move (outcome));
    return copyOfLastOutcome();
}

project::ProjectOperationOutcome ProjectSession::exportProject (const juce::File& destination)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! beginProjectOperation ("export"))
        return copyOfLastOutcome();

    // The archive is built from the package at projectLocation. The live document is not passed,
    // so edits since the last save are not part of the export.
    finishProjectOperation (project::exportProjectArchive (projectLocation, destination));
    return copyOfLastOutcome();
}

void ProjectSession::adoptProject (domain::Project newDocument, juce::File location, bool markDirty)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    ++modelGeneration;
    ++sampleGeneration;
    project = std::move (newDocument);
    resetSendReturnMixes();
    projectLocation = std::move (location);
    removeSessionDirectoryIfEmpty (sessionDirectory);
    // The new document gets a directory of its own, so files it gathers do not mix with any left
    // in the previous one.
    sessionDirectory = makeSessionDirectory();
    dirty = markDirty;
    resetSelection();
    clearJobAndRecordBookkeeping();
    // Last, so that listeners find the document, location, selection and bookkeeping already
    // replaced.
    callAdoptCallbacks();
}

// Puts back an earlier state of the open project: unlike adoptProject it keeps the location, the
// session directory and the send return mixes, and it marks the project dirty. The engine goes
// first because its restore is the one step that can fail; on false the document, the generations
// and the selection are unchanged.
bool ProjectSession::restoreProjectSnapshot (domain::Project snapshot, const std::string& sequencerStateJson,
                                             audio::PadAuditionEngine& engine)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    std::shared_ptr<const std::string> sequencerState;

    if (! sequencerStateJson.empty())
    {
        if (! engine.restoreSequencerState (sequencerStateJson))
            return false;

        // The text is taken from the engine after the restore, so the document holds what the
        // engine now reports and not the string passed in.
        sequencerState = engineStateText.of (engine);
    }
    else
    {
        engine.resetSequencerState();
    }

    snapshot.setSequencerStateJson (std::move (sequencerState));
    ++modelGeneration;
    ++sampleGeneration;
    project = std::move (snapshot);
    dirty = true;
    resetSelection();
    clearJobAndRecordBookkeeping();
    callAdoptCallbacks();
    return true;
}

} // namespace qo::runtime
