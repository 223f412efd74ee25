/*
 * Runs the session's project operations (new, save, save as, export, load) and the snapshot
 * restore against a real engine and real packages on disk. The tests set up some state, clear the
 * recorded callbacks, run one operation, then compare outcome, counters, location and callback
 * order. An operation is framed by two operation-state callbacks, with the callbacks for a
 * replaced project between them when there is one; a snapshot restore sends no such frame. Several
 * tests follow the sequencer's text, which lives both in the engine and in the project, and check
 * that the two agree afterwards.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectFolders.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using qo::domain::MixState;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_operations_test
{

// What a listener hears, in this order, when the session's project is replaced, be it by a new
// project, a load or a snapshot restore.
const std::vector<std::string> adoptCallbacks{"projectChanged", "selectionChanged", "sequencerStateChanged",
                                              "playbackTargetChanged", "mixerChanged"};

// Joins the expected groups of callbacks into one flat list, since the listener records a flat
// sequence and the tests compare order as well as content.
std::vector<std::string> concat (std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> result;

    for (const auto& part : parts)
        result.insert (result.end(), part.begin(), part.end());

    return result;
}

// Sent once when an operation starts and once when it ends, also when it fails, so it stands at
// both ends of the expected lists.
const std::vector<std::string> operationState{"projectOperationStateChanged"};

/** A project with a name no other test uses, so library packages never collide. */
qo::domain::Project namedProject (const std::string& name)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.setProjectName (name);
    return project;
}

MixState level (double decibels)
{
    MixState mix;
    mix.levelDecibels = decibels;
    return mix;
}

// The engine is declared first and so outlives the session and the listener. The destructor body
// removes the listener while both it and the session still exist.
class SessionOperationsTest : public ::testing::Test
{
protected:
    // The tests share the base name and leave packages in the library, so eight characters of a
    // fresh UUID keep one test's package from taking another's file name.
    explicit SessionOperationsTest (const std::string& name = "SESSION OPERATIONS")
        : session (namedProject (name + " " + juce::Uuid().toString().substring (0, 8).toStdString()))
    {
        session.addListener (&listener);
    }

    ~SessionOperationsTest() override { session.removeListener (&listener); }

    /** Saves the session into the library; the package folder. */
    juce::File saveOnce()
    {
        const auto outcome = session.saveProject (engine.get());
        // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
        // value. A failed save is reported, but the caller still gets a location back.
        EXPECT_TRUE (outcome.succeeded) << outcome.errorCode << " " << outcome.message;
        // Drops the callbacks of this save, so that a test sees just those of the operation it is
        // about.
        listener.calls.clear();
        return session.getProjectLocation();
    }

    std::unique_ptr<qo::audio::PadAuditionEngine> engine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession session;
    RecordingListener listener;
};

} // namespace project_session_operations_test

using namespace project_session_operations_test;

TEST_F (SessionOperationsTest, NewProjectReplacesEverythingInOrder)
{
    // A return level and a selected group are moved off their starting values, so the checks below
    // can tell a reset from a value that was never changed.
    ASSERT_TRUE (session.setSendReturnMix (0, level (4.0)));
    ASSERT_TRUE (session.selectGroup (3));
    const auto previousFolder = session.getSessionDirectory();
    const auto counters = SessionCounters::of (session);
    listener.calls.clear();

    auto replacement = qo::domain::makeNewProjectWithEightGroups();
    // The replacement asks for the song as its playback target, yet the session must end up on the
    // default target: a new project does not bring its own.
    replacement.setActivePlaybackTarget (qo::domain::PlaybackTarget::song());
    const auto outcome = session.newProject (std::move (replacement), engine.get());

    EXPECT_TRUE (outcome.succeeded);
    EXPECT_EQ (outcome.operation, "new");
    EXPECT_EQ (outcome.message, "New project created.");
    EXPECT_TRUE (outcome.errorCode.empty());
    EXPECT_EQ (listener.calls, concat ({operationState, adoptCallbacks, operationState}));
    EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
    EXPECT_EQ (session.getSampleGeneration(), counters.sampleGeneration + 1);
    EXPECT_FALSE (session.hasUnsavedChanges());
    EXPECT_EQ (session.getSendReturnMix (0), level (-3.0));
    EXPECT_EQ (session.getSendReturnMix (1), level (-3.0));
    EXPECT_EQ (session.getSelectedGroupIndex(), 1);
    EXPECT_EQ (session.getActivePlaybackTarget(), qo::domain::PlaybackTarget::defaultTarget());
    // The engine was passed in, so the new project stores the engine's serialized state. With a
    // null engine, as in the next test, the text stays empty.
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
    EXPECT_FALSE (session.hasProjectLocation());
    // A new project gets a working folder of its own, so it does not share files with the project
    // it replaced.
    EXPECT_NE (session.getSessionDirectory(), previousFolder);
    EXPECT_FALSE (session.isProjectOperationInProgress());
}

TEST_F (SessionOperationsTest, NewProjectWithoutEngineStoresNoSequencerState)
{
    session.newProject (qo::domain::makeNewProjectWithFourGroups(), nullptr);
    EXPECT_TRUE (session.getProject().sequencerStateJson().empty());
}

TEST_F (SessionOperationsTest, SavingANeverSavedProjectCreatesItsPackageInTheLibrary)
{
    // An unsaved edit makes the later check on unsaved changes meaningful, and the generation is
    // read after it because saving must not raise it.
    ASSERT_TRUE (session.setGroupMix (1, level (-6.0)));
    const auto generation = session.getModelGeneration();
    listener.calls.clear();

    const auto outcome = session.saveProject (engine.get());

    ASSERT_TRUE (outcome.succeeded) << outcome.message;
    EXPECT_EQ (outcome.operation, "save");
    // The package takes the project's name as its folder name, directly below the library folder.
    const auto expected = qo::project::projectLibraryDirectory().getChildFile (
        juce::String::fromUTF8 (session.getProjectName().c_str()) + ".qostudio");
    EXPECT_EQ (session.getProjectLocation(), expected);
    EXPECT_TRUE (expected.getChildFile ("project.json").existsAsFile());
    EXPECT_TRUE (session.hasProjectLocation());
    EXPECT_FALSE (session.hasUnsavedChanges());
    EXPECT_EQ (session.getModelGeneration(), generation);
    // The first save sends projectChanged between the two operation callbacks, because the project
    // gains a location. A save in place does not.
    EXPECT_EQ (listener.calls, concat ({operationState, {"projectChanged"}, operationState}));
}

TEST_F (SessionOperationsTest, SavingAgainWritesInPlaceWithoutModelCallbacks)
{
    const auto package = saveOnce();
    ASSERT_TRUE (session.setMasterMix (level (-1.0)));
    listener.calls.clear();
    const auto generation = session.getModelGeneration();

    const auto outcome = session.saveProject (engine.get());

    EXPECT_TRUE (outcome.succeeded);
    EXPECT_EQ (session.getProjectLocation(), package);
    EXPECT_FALSE (session.hasUnsavedChanges());
    EXPECT_EQ (session.getModelGeneration(), generation);
    // Nothing comes between the start and the end of the operation: the location and the name stay
    // as they were, so listeners have no model change to take up.
    EXPECT_EQ (listener.calls, concat ({operationState, operationState}));
}

TEST_F (SessionOperationsTest, SavingAfterThePackageWasDeletedSavesAsAgain)
{
    const auto package = saveOnce();
    ASSERT_TRUE (package.deleteRecursively());
    // The location depends on the package being there: once the folder is deleted, the session
    // reports none, and the next save takes the route of a first save, with its projectChanged
    // callback.
    EXPECT_FALSE (session.hasProjectLocation());

    const auto outcome = session.saveProject (engine.get());

    EXPECT_TRUE (outcome.succeeded);
    EXPECT_TRUE (session.hasProjectLocation());
    EXPECT_EQ (listener.calls, concat ({operationState, {"projectChanged"}, operationState}));
}

TEST_F (SessionOperationsTest, SaveAsTakesTheSanitisedNameAndNumbersATakenOne)
{
    const auto name = juce::String::fromUTF8 (session.getProjectName().c_str());
    const auto first = saveOnce();

    // A colon is replaced by a dash, and the project itself takes the cleaned name, not only the
    // folder.
    const auto outcome = session.saveProjectAs (name + ":", engine.get());

    ASSERT_TRUE (outcome.succeeded) << outcome.message;
    EXPECT_EQ (session.getProjectName(), (name + "-").toStdString());
    EXPECT_NE (session.getProjectLocation(), first);

    // The session now lives in the package with the dash, but the first package still exists under
    // the plain name. Saving under that name must not overwrite it, so the new one gets " (2)".
    const auto again = session.saveProjectAs (name, engine.get());
    ASSERT_TRUE (again.succeeded);
    EXPECT_EQ (session.getProjectLocation().getFileName(), name + " (2).qostudio");
}

// Views keep pointers into the session's document (a pad cell paints its pad's name through
// one) and an in-place save tells them nothing: every save keeps the document where it is and
// takes into it the sequencer state and the name it wrote.
TEST_F (SessionOperationsTest, SavingKeepsTheDocumentViewsPointIntoAndTakesWhatItWrote)
{
    saveOnce();
    const auto name = session.getProjectName();

    struct Save
    {
        const char* what;
        std::function<qo::project::ProjectOperationOutcome()> save;
        std::string expectedName;
    };

    // The second row must come last, since it renames the project and the first expects the old
    // name.
    const std::vector<Save> saves{
        {"in place", [&] { return session.saveProject (engine.get()); }, name},
        {"as", [&] { return session.saveProjectAs (juce::String (name) + " COPY", engine.get()); }, name + " COPY"},
    };

    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.what);
        // A new pattern makes the engine's state differ from the text the project holds, so a save
        // that failed to store the new text would be caught below.
        ASSERT_NE (engine->getPatternEngine().createPattern (0, save.what), 0u);
        const auto* group = session.findSelectedGroup();
        ASSERT_NE (group, nullptr);
        // Raw addresses are kept on purpose: the test is about the objects staying in place, not
        // about equal content.
        const auto* pads = group->padTracks().data();
        const auto padName = pads->name();

        const auto outcome = save.save();

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        // These two checks are ASSERTs because the next line reads through the old pointer, which
        // would dangle if the save had moved the document.
        ASSERT_EQ (session.findSelectedGroup(), group);
        ASSERT_EQ (session.findSelectedGroup()->padTracks().data(), pads);
        EXPECT_EQ (pads->name(), padName);
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        EXPECT_EQ (session.getProjectName(), save.expectedName);
        EXPECT_FALSE (session.hasUnsavedChanges());
    }
}

// There is no package on disk to archive. The export is refused without saving first, so the edit
// stays unsaved, no file appears and only the two operation callbacks are sent.
TEST_F (SessionOperationsTest, ExportingANeverSavedProjectFailsAndChangesNothing)
{
    ASSERT_TRUE (session.setGroupMix (1, level (-6.0)));
    const auto counters = SessionCounters::of (session);
    listener.calls.clear();
    const auto destination = qo::project::exportsDirectory().getChildFile ("never-saved.qostudio");

    const auto outcome = session.exportProject (destination);

    EXPECT_FALSE (outcome.succeeded);
    EXPECT_EQ (outcome.operation, "export");
    EXPECT_FALSE (destination.exists());
    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_FALSE (session.hasProjectLocation());
    EXPECT_EQ (listener.calls, concat ({operationState, operationState}));
}

TEST_F (SessionOperationsTest, ExportArchivesTheSavedPackage)
{
    saveOnce();
    const auto destination = qo::project::exportsDirectory().getChildFile (juce::Uuid().toString() + ".qostudio");

    const auto outcome = session.exportProject (destination);

    EXPECT_TRUE (outcome.succeeded) << outcome.message;
    EXPECT_EQ (outcome.message, "Project exported.");
    // An export is a single file, whereas a saved project is a folder, although both end in the
    // same extension.
    EXPECT_TRUE (destination.existsAsFile());
    EXPECT_FALSE (session.hasUnsavedChanges());
}

TEST_F (SessionOperationsTest, LoadingAPackageAdoptsItAndHandsTheSequencerStateToTheEngine)
{
    // A tempo other than the engine's default is saved, so finding 97 in the second engine shows
    // that it came from the package.
    ASSERT_TRUE (session.setTempo (*engine, 97.0));
    const auto package = saveOnce();
    const auto savedName = session.getProjectName();

    auto otherEngine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession other (qo::domain::makeNewProjectWithFourGroups());
    RecordingListener otherListener;
    other.addListener (&otherListener);

    const auto outcome = other.loadProject (package, otherEngine.get());

    ASSERT_TRUE (outcome.succeeded) << outcome.message;
    EXPECT_EQ (outcome.operation, "load");
    // The sequencer and target callbacks come twice: first as part of replacing the project, then
    // again once the loaded state has been handed to the engine. A listener that reads the engine
    // can rely on the second pair.
    EXPECT_EQ (
        otherListener.calls,
        concat ({operationState, adoptCallbacks, {"sequencerStateChanged", "playbackTargetChanged"}, operationState}));
    EXPECT_EQ (other.getProjectName(), savedName);
    EXPECT_EQ (other.getProjectLocation(), package);
    EXPECT_FALSE (other.hasUnsavedChanges());
    // The second session is new, so both counters go from 0 to 1: a load counts as one change of
    // the model and one of the samples.
    EXPECT_EQ (other.getModelGeneration(), 1);
    EXPECT_EQ (other.getSampleGeneration(), 1);
    EXPECT_DOUBLE_EQ (otherEngine->getTempoBpm(), 97.0);
    EXPECT_EQ (other.getProject().sequencerStateJson(), otherEngine->serializeSequencerState());
    other.removeListener (&otherListener);
}

TEST_F (SessionOperationsTest, ALoadKeepsTheTextItReadAndAListenerKeepingTheEnginesTextTakesIt)
{
    ASSERT_TRUE (session.setTempo (*engine, 97.0));
    const auto package = saveOnce();

    // As the desktop's edit transactions keep the engine's text: a new project's text is never
    // the engine's, a text stored before a sequencer change is.
    struct EngineTextKeeper final : ProjectSession::Listener
    {
        explicit EngineTextKeeper (const qo::audio::PadAuditionEngine& e)
            : engine (e)
        {
        }
        void projectChanged (ProjectSession& s) override
        {
            text.projectReplaced (s.getProject().sharedSequencerStateJson());
        }
        void sequencerStateChanged (ProjectSession& s) override
        {
            text.sequencerStateAnnounced (s.getProject().sharedSequencerStateJson(), engine);
        }

        const qo::audio::PadAuditionEngine& engine;
        qo::runtime::SequencerStateText text;
    };

    auto otherEngine = std::make_unique<qo::audio::PadAuditionEngine>();
    // The second engine starts at 150, unlike the saved 97, so its own text cannot match the
    // loaded one by chance.
    otherEngine->setTempoBpm (150.0);
    ProjectSession other (qo::domain::makeNewProjectWithFourGroups());
    EngineTextKeeper keeper (*otherEngine);
    other.addListener (&keeper);

    ASSERT_TRUE (other.loadProject (package, otherEngine.get()).succeeded);
    const auto& text = other.getProject().sharedSequencerStateJson();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (*text, otherEngine->serializeSequencerState());
    // Compares the shared handles and not the strings, so an equal text that had been serialized
    // again would fail.
    EXPECT_EQ (keeper.text.of (*otherEngine), text) << "taken as the engine's, not written again";
    other.removeListener (&keeper);
}

TEST_F (SessionOperationsTest, FailedLoadChangesNothingButTheOutcome)
{
    // Selection and group mix are moved off their defaults first, so that a load which reset the
    // session before finding the package missing would be noticed.
    ASSERT_TRUE (session.selectGroup (4));
    ASSERT_TRUE (session.setGroupMix (1, level (-6.0)));
    const auto counters = SessionCounters::of (session);
    const auto folder = session.getSessionDirectory();
    listener.calls.clear();

    const auto outcome = session.loadProject (juce::File ("/nonexistent/nothing.qostudio"), engine.get());

    EXPECT_FALSE (outcome.succeeded);
    EXPECT_EQ (outcome.errorCode, "missing-project");
    // The failure is returned and also kept as the session's last outcome, so code that only
    // listens for the operation callbacks can read it there.
    EXPECT_EQ (session.getLastOperationOutcome().errorCode, "missing-project");
    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_EQ (session.getSelectedGroupIndex(), 4);
    EXPECT_EQ (session.getSessionDirectory(), folder);
    EXPECT_FALSE (session.hasProjectLocation());
    EXPECT_EQ (listener.calls, concat ({operationState, operationState}));
}

TEST_F (SessionOperationsTest, OperationStartedFromACallbackIsRefusedAndTheRunningOneCompletes)
{
    const auto package = saveOnce();
    qo::project::ProjectOperationOutcome refused;
    bool inProgressDuringCallback = false;
    // Starts a save from inside the load. It waits for projectChanged, which arrives while the
    // load is still running, and ignores the other callbacks.
    listener.onCall = [&] (const std::string& name, ProjectSession& s)
    {
        if (name != "projectChanged")
            return;

        inProgressDuringCallback = s.isProjectOperationInProgress();
        refused = s.saveProject (engine.get());
    };

    const auto outcome = session.loadProject (package, engine.get());
    // The handler refers to local variables of this test, so it is cleared before they go out of
    // scope.
    listener.onCall = nullptr;

    EXPECT_TRUE (outcome.succeeded);
    EXPECT_TRUE (inProgressDuringCallback);
    EXPECT_FALSE (refused.succeeded);
    EXPECT_EQ (refused.operation, "save");
    EXPECT_EQ (refused.errorCode, "operation-in-progress");
    EXPECT_EQ (refused.message, "A project operation is already in progress.");
    // The refused save must not be left as the last outcome; that belongs to the load, which ran
    // to its end.
    EXPECT_EQ (session.getLastOperationOutcome().operation, "load");
    EXPECT_FALSE (session.isProjectOperationInProgress());
}

TEST_F (SessionOperationsTest, SnapshotTheEngineRefusesChangesNothing)
{
    ASSERT_TRUE (session.selectGroup (2));
    const auto counters = SessionCounters::of (session);
    const auto name = session.getProjectName();
    const auto engineState = engine->serializeSequencerState();
    listener.calls.clear();

    // Two kinds of bad text: valid JSON with a version the engine does not take, and text that is
    // no JSON at all. The project's name and the engine's state both stay, so a refusal must not
    // leave one replaced without the other.
    EXPECT_FALSE (session.restoreProjectSnapshot (namedProject ("SNAPSHOT"), "{\"version\": 99}", *engine));
    EXPECT_FALSE (session.restoreProjectSnapshot (namedProject ("SNAPSHOT"), "not json", *engine));

    EXPECT_EQ (session.getProjectName(), name);
    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_EQ (session.getSelectedGroupIndex(), 2);
    EXPECT_EQ (engine->serializeSequencerState(), engineState);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (SessionOperationsTest, SnapshotRestoreKeepsLocationAndReturnsAndMarksDirty)
{
    const auto package = saveOnce();
    // Set after the save, so the returns differ from the -3 dB that a new project would give them.
    // A snapshot restore keeps them at 2 dB.
    ASSERT_TRUE (session.setSendReturnMix (1, level (2.0)));
    ASSERT_TRUE (session.setTempo (*engine, 140.0));
    const auto savedState = engine->serializeSequencerState();
    const auto folder = session.getSessionDirectory();
    const auto counters = SessionCounters::of (session);
    listener.calls.clear();

    EXPECT_TRUE (session.restoreProjectSnapshot (namedProject ("SNAPSHOT"), savedState, *engine));

    EXPECT_EQ (session.getProjectName(), "SNAPSHOT");
    // A restore is not a project operation, so the callbacks of a replaced project come without
    // the operation callbacks around them.
    EXPECT_EQ (listener.calls, adoptCallbacks);
    EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
    EXPECT_EQ (session.getSampleGeneration(), counters.sampleGeneration + 1);
    // The package on disk still holds the earlier project, so the restored one counts as unsaved
    // even though its location is kept.
    EXPECT_TRUE (session.hasUnsavedChanges());
    EXPECT_EQ (session.getProjectLocation(), package);
    EXPECT_EQ (session.getSessionDirectory(), folder);
    EXPECT_EQ (session.getSendReturnMix (1), level (2.0));
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());

    // A snapshot without sequencer text is accepted: the project stores no text and the engine
    // goes back from 140 to its default of 120.
    EXPECT_TRUE (session.restoreProjectSnapshot (namedProject ("EMPTY STATE"), {}, *engine));
    EXPECT_TRUE (session.getProject().sequencerStateJson().empty());
    EXPECT_DOUBLE_EQ (engine->getTempoBpm(), 120.0);
}

TEST_F (SessionOperationsTest, LoadWhoseSequencerStateTheEngineRefusesOpensWithAnEmptyState)
{
    auto document = namedProject ("REFUSED STATE " + juce::Uuid().toString().substring (0, 8).toStdString());
    document.setSequencerStateJson ("{\"version\": 99}");
    ProjectSession writer (std::move (document));
    // No engine is passed, so the refused text goes into the package as it is. With an engine, the
    // save would have written that engine's valid state in its place.
    const auto saved = writer.saveProject (nullptr);
    ASSERT_TRUE (saved.succeeded) << saved.errorCode << " " << saved.message;
    // A signature other than the default shows that the engine is reset: after the load the
    // numerator is 4, not the 7 left over from before.
    ASSERT_TRUE (engine->setTimeSignature (7, 8));

    const auto outcome = session.loadProject (writer.getProjectLocation(), engine.get());

    EXPECT_TRUE (outcome.succeeded) << outcome.message;
    EXPECT_TRUE (session.getProject().sequencerStateJson().empty());
    EXPECT_EQ (engine->getSignatureNumerator(), 4);
    EXPECT_FALSE (session.hasUnsavedChanges());
}

// The root is worked out from what is on disk at the time of the call: the working folder before
// the first save, the package once it exists, and the working folder again after the package is
// deleted. A caller should not hold on to an old result.
TEST_F (SessionOperationsTest, AssetsResolveAgainstTheWorkingFolderUntilThePackageExists)
{
    EXPECT_EQ (session.getAssetRootDirectory(), session.getSessionDirectory());

    const auto package = saveOnce();
    EXPECT_EQ (session.getAssetRootDirectory(), package);

    ASSERT_TRUE (package.deleteRecursively());
    EXPECT_EQ (session.getAssetRootDirectory(), session.getSessionDirectory());
}

TEST_F (SessionOperationsTest, SavingWritesTheEnginesStateHoweverItChanged)
{
    // Changes made on the engine behind the session's back: a save that took the text the
    // project last stored would lose each of them.
    saveOnce();
    std::uint64_t pattern = 0;

    // A separate engine provides the state for the last change, and it is serialized here at once
    // because that engine ends with the lambda.
    const auto otherState = []
    {
        qo::audio::PadAuditionEngine other;
        other.getPatternEngine().createPattern (3, "READ AFRESH");
        return other.serializeSequencerState();
    }();

    struct Change
    {
        const char* what;
        std::function<void()> make;
    };

    // The order matters: the first change sets the pattern id that the event, the clip and the
    // playback pattern use. The full restore comes last because it replaces what the earlier ones
    // built up.
    const std::vector<Change> changes{
        {"a pattern", [&] { pattern = engine->getPatternEngine().createPattern (0, "BEAT"); }},
        {"an event", [&] { engine->getPatternEngine().addEvent (pattern, 0, 96, {}); }},
        {"a sequence", [&] { engine->getSequenceEngine().renameSequence (1, "VERSE"); }},
        {"a clip", [&] { engine->addPatternToArrangement (pattern, 384, 384); }},
        {"the tempo", [&] { engine->setTempoBpm (91.0); }},
        {"the signature", [&] { engine->setTimeSignature (5, 4); }},
        {"the playhead", [&] { engine->locateToTick (1920); }},
        {"the loop", [&] { engine->setSongLoopRange (384, 768); }},
        {"the playback pattern", [&] { engine->setActivePlaybackPatternId (pattern); }},
        {"a state read afresh", [&] { ASSERT_TRUE (engine->restoreSequencerState (otherState)); }},
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.make();

        const auto outcome = session.saveProject (engine.get());
        ASSERT_TRUE (outcome.succeeded) << outcome.message;

        const auto written = qo::project::loadProjectPackage (session.getProjectLocation(), "load");
        ASSERT_TRUE (written.succeeded) << written.message;
        // The written text is passed through a fresh engine, so the comparison shows that the
        // package can really be read back into the same state, not only that the session holds the
        // right text.
        qo::audio::PadAuditionEngine reader;
        ASSERT_TRUE (reader.restoreSequencerState (written.project.sequencerStateJson()));
        EXPECT_EQ (reader.serializeSequencerState(), engine->serializeSequencerState());
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
    }
}

TEST_F (SessionOperationsTest, SavingAnUnchangedSequencerWritesTheTextTheProjectHolds)
{
    saveOnce();
    ASSERT_TRUE (session.setTempo (*engine, 97.0));
    // Keeps the handle itself, so the check after the save can tell whether the project still
    // holds the same text object.
    const auto stored = session.getProject().sharedSequencerStateJson();
    ASSERT_EQ (*stored, engine->serializeSequencerState());
    // Gives the project something to save without touching the sequencer, so the stored text is
    // still current.
    ASSERT_TRUE (session.setGroupMix (1, level (-6.0)));

    const auto outcome = session.saveProject (engine.get());

    ASSERT_TRUE (outcome.succeeded) << outcome.message;
    // Equal handles mean the save reused the text. The previous test sets the other limit: as soon
    // as the engine has changed, the text must be written anew.
    EXPECT_EQ (session.getProject().sharedSequencerStateJson(), stored) << "no second serialization of the song";
    const auto written = qo::project::loadProjectPackage (session.getProjectLocation(), "load");
    ASSERT_TRUE (written.succeeded) << written.message;
    qo::audio::PadAuditionEngine reader;
    ASSERT_TRUE (reader.restoreSequencerState (written.project.sequencerStateJson()));
    EXPECT_EQ (reader.serializeSequencerState(), *stored);
}
