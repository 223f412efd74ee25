/*
 * Checks what a project session does to a pad, its sample files, its counters and its listeners
 * when audio is loaded, normalised, restored or discarded. A pad names its sample by asset id and
 * package-relative path while the file itself lies under the session's asset root, so a test that
 * needs the shared file builds the project, hands it to the session and then writes the file.
 * Normalising gives the pad a new file and keeps the old sample for one restore, and that kept
 * sample has a say in whether a file may be deleted. The closing tests work without a session and
 * cover the functions that compare assets, resolve a pad for rendering and cut a chopped sample
 * into slices.
 */
#include "domain/InsertEffectState.h"
#include "domain/ProjectFactory.h"
#include "runtime/PadAssetUsage.h"
#include "runtime/PadSampleRenderResolution.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using qo::domain::AudioAssetReference;
using qo::domain::AudioSampleSource;
using qo::domain::PadTrackId;
using qo::runtime::PadNormalizeCompletion;
using qo::runtime::ProjectSession;
using qo::runtime::test::CompletionCatcher;
using qo::runtime::test::padOf;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::sineAt;
using qo::runtime::test::writeTestWav;
using qo::runtime::test::writeTestWavTo;

namespace
{

// The first two lie in group 1 and pad3 in group 2. The load test expects a selectionChanged call
// for pad3, so pad3 must not be the pad a new session has selected.
const PadTrackId pad1 = PadTrackId::fromGroupAndPad (1, 1);
const PadTrackId pad2 = PadTrackId::fromGroupAndPad (1, 2);
const PadTrackId pad3 = PadTrackId::fromGroupAndPad (2, 3);

/** A sample source naming "assets/<name>" with a 4410-sample length. */
AudioSampleSource sampleNamed (const std::string& name)
{
    // Everything that varies is derived from the name, so two calls with the same name give equal
    // assets. The restore test relies on this when it compares the pad's asset with a freshly
    // built one.
    AudioSampleSource source;
    source.asset.assetId = "asset-" + name;
    source.asset.packageRelativeAssetPath = "assets/" + name;
    source.asset.displayName = name;
    source.asset.fileExtension = "wav";
    // A made-up text, not a hash of the file's bytes, so it says nothing about the WAV written
    // later under the same name.
    source.asset.contentHash = "hash-" + name;
    source.metadata.sampleRate = 44100.0;
    source.metadata.numChannels = 1;
    source.metadata.lengthInSamples = 4410;
    // Must agree with the two values above: 4410 samples / 44100 Hz = 0.1 s.
    source.metadata.durationSeconds = 0.1;
    return source;
}

/** What a refused operation must leave alone on a pad. */
struct PadState
{
    // Values are copied out of the pad, so a snapshot stays as it was when the session edits the
    // pad afterwards.
    std::string name;
    qo::domain::PadTrackSource source;
    qo::domain::PadTrackMixState mix;
    qo::domain::InsertChain insertChain;

    // The pad pointer is used unchecked, so the id must name a pad of the session. The
    // refused-load test therefore takes its snapshot of pad1 even in the row whose target pad does
    // not exist.
    static PadState of (const ProjectSession& session, const PadTrackId& id)
    {
        const auto* pad = session.findPadTrack (id);
        return {pad->name(), pad->source(), pad->mix(), pad->insertChain()};
    }

    // Compares member by member, so a field added to this struct joins the check without further
    // work, provided its type can be compared.
    bool operator== (const PadState&) const = default;
};

/** A project whose listed pads all play "assets/shared.wav". */
qo::domain::Project projectSharing (const std::vector<PadTrackId>& pads)
{
    // Only the references are set up here. No file exists until writeSharedSample runs, and
    // normalising or file checks need it.
    auto project = qo::domain::makeNewProjectWithEightGroups();

    for (const auto& id : pads)
        padOf (project, id).setAudioSampleSource (sampleNamed ("shared.wav"));

    return project;
}

/** Writes the shared sample where the session resolves its assets. */
juce::File writeSharedSample (const ProjectSession& session)
{
    // The path, length and rate repeat what sampleNamed ("shared.wav") declares; change them
    // together. The root is asked of the session, so tests that adopt a project do that first and
    // write the file afterwards.
    return writeTestWavTo (session.getAssetRootDirectory().getChildFile ("assets/shared.wav"), 1, 4410, 44100.0,
                           sineAt (0.25f));
}

/** Normalises the pad and waits for the completion; the pad then keeps its old sample. */
void normalizeAndWait (ProjectSession& session, const PadTrackId& id)
{
    // A failing ASSERT leaves this helper but not the test that called it, so the test runs on and
    // may report follow-up failures. Look at the first failure in the log.
    CompletionCatcher<PadNormalizeCompletion> done;
    ASSERT_EQ (session.requestPadSampleNormalize (id, nullptr, done.callback()).status,
               qo::runtime::PadNormalizeOutcome::started);
    // The request above only reports that the job has started. The completion may be read, and the
    // pad's new file looked up, only once this wait has succeeded.
    ASSERT_TRUE (done.wait());
    ASSERT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied) << done.completion().message;
}

} // namespace

//==============================================================================
TEST (ProjectSessionPadAudio, RefusedLoadsChangeNothing)
{
    const auto wav = writeTestWav ("good.wav", 1, 4410, 44100.0, sineAt (0.5f));
    const auto notAudio = qo::runtime::test::writeNotAudio ("noise.wav");
    // Lies in the folder of a file that was written but is never created itself, so only the file
    // is absent, not its folder.
    const auto missing = wav.getSiblingFile ("missing.wav");

    struct Case
    {
        const char* name;
        PadTrackId pad;
        juce::File file;
        juce::String message;
    };

    // The first row is wrong twice over: group 9 does not exist in a project of eight groups, and
    // the file is missing too. Its message therefore shows which check comes first. The folder row
    // exists on disk, so a bare existence test would let it through.
    const Case cases[] = {
        {"missing pad is checked before the file", PadTrackId::fromGroupAndPad (9, 1), missing,
         "Selected pad is not available."},
        {"missing file", pad1, missing, "Dropped file is not available."},
        {"folder instead of a file", pad1, wav.getParentDirectory(), "Dropped file is not available."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new session for each row lets the counters be compared with a default SessionCounters
        // instead of a remembered value.
        ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
        RecordingListener listener;
        session.addListener (&listener);
        const auto before = PadState::of (session, pad1);

        const auto result = session.loadAudioFileIntoPad (c.pad, c.file, nullptr, "NAME", false);

        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.message, c.message);
        EXPECT_TRUE (PadState::of (session, pad1) == before);
        EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
        EXPECT_TRUE (listener.calls.empty());
        // The listener is declared after the session and so is destroyed before it. Without this
        // call the session would be left holding a pointer to a dead listener.
        session.removeListener (&listener);
    }

    // An undecodable file leaves the pad, its mix and its kept sample as they were.
    ProjectSession session (projectSharing ({pad1}));
    writeSharedSample (session);
    // Gives the pad a kept sample, without which the later hasPadSampleUndo check would have
    // nothing to lose.
    normalizeAndWait (session, pad1);
    // Moves the mix away from its defaults, since a successful load resets it and a half-done one
    // would show here.
    ASSERT_TRUE (session.setPadTrackMix (pad1, qo::domain::PadTrackMixState{-6.0, 0.5}));
    const auto padBefore = PadState::of (session, pad1);
    const auto countersBefore = SessionCounters::of (session);
    RecordingListener listener;
    // Added after the set-up, so the calls caused by the normalise and the mix change are not
    // recorded.
    session.addListener (&listener);

    const auto result = session.loadAudioFileIntoPad (pad1, notAudio, nullptr, {}, false);

    EXPECT_FALSE (result.ok);
    // Only the presence of a message is required; its wording is not pinned down as it is for the
    // missing pad and missing file.
    EXPECT_TRUE (result.message.isNotEmpty());
    EXPECT_TRUE (PadState::of (session, pad1) == padBefore);
    EXPECT_EQ (SessionCounters::of (session), countersBefore);
    EXPECT_TRUE (session.hasPadSampleUndo (pad1));
    EXPECT_TRUE (listener.calls.empty());
    session.removeListener (&listener);
}

// Loads a file into a pad that already has a mix and an insert, and follows the result through
// pad, file, counters and listener.
TEST (ProjectSessionPadAudio, LoadResetsMixAndChainAndSelectsThePad)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    auto& pad = padOf (project, pad3);
    ASSERT_TRUE (pad.setMix (qo::domain::PadTrackMixState{-12.0, -0.5, 0.3, 0.2, true}));
    ASSERT_TRUE (
        pad.setInsertChain ({qo::domain::makeInternalInsertEffect (qo::domain::InsertEffectType::filterLowPass)}));
    // The reference taken above belongs to the project being moved from, so from here on the pad
    // is looked up through the session.
    ProjectSession session (std::move (project));
    RecordingListener listener;
    session.addListener (&listener);
    // Uses another rate and channel count than the shared sample. The 2205 samples at 22050 Hz
    // last 0.1 s, so a load that resampled to 44100 Hz would give 4410 and fail the length check
    // below.
    const auto wav = writeTestWav ("kick.wav", 2, 2205, 22050.0, sineAt (0.5f));

    const auto result = session.loadAudioFileIntoPad (pad3, wav, nullptr, "  BIG KICK  ", true);

    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (result.message.isEmpty());
    const auto* loaded = session.findPadTrack (pad3);
    EXPECT_EQ (loaded->mix(), qo::domain::PadTrackMixState{});
    EXPECT_TRUE (loaded->insertChain().empty());
    // The blanks around the given name are trimmed, the one inside it stays.
    EXPECT_EQ (loaded->name(), "BIG KICK");
    ASSERT_TRUE (loaded->source().audioSample.has_value());
    EXPECT_EQ (loaded->source().audioSample->metadata.lengthInSamples, 2205);
    EXPECT_TRUE (qo::runtime::test::sampleFileOf (session, pad3).existsAsFile());
    EXPECT_EQ (session.getSelectedPadTrackId(), pad3);
    // Source, name, mix and inserts all changed, yet the model and sample generations each move by
    // one: the load counts as a single edit.
    EXPECT_EQ (SessionCounters::of (session), (SessionCounters{1, 1, true}));
    EXPECT_EQ (session.getPadSampleEditSerial(), 1);
    // The order matters: listeners hear of the changed pad before they hear that it is selected.
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged", "selectionChanged"}));
    session.removeListener (&listener);
}

// The first row is the base case, in which the file goes. Each later row changes one condition and
// expects the file to stay, so a failing row points at the reason that was overlooked.
TEST (ProjectSessionPadAudio, ReplacedSampleFileIsDeletedOnlyWhenNothingNeedsIt)
{
    struct Case
    {
        const char* name;
        std::vector<PadTrackId> sharing;
        bool keepReplacedAssetFile;
        bool savedPackage;
        bool songUsesIt;
        bool undoHistoryNamesIt;
        bool fileRemains;
    };

    const Case cases[] = {
        {"unused after the load", {pad1}, false, false, false, false, false},
        {"caller keeps it", {pad1}, true, false, false, false, true},
        {"another pad still plays it", {pad1, pad2}, false, false, false, false, true},
        {"the saved package may name it", {pad1}, false, true, false, false, true},
        {"a song clip plays it", {pad1}, false, false, true, false, true},
        {"an undo step could put it back", {pad1}, false, false, false, true, true},
    };

    const auto wav = writeTestWav ("new.wav", 1, 4410, 44100.0, sineAt (0.5f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts from a plain project because the one under test has to come in through
        // adoptProject, which also takes the package folder.
        ProjectSession session (qo::domain::makeNewProjectWithEightGroups());

        auto project = projectSharing (c.sharing);

        if (c.songUsesIt)
            project.setSequencerStateJson (
                R"({"audioAssets":[{"audioAssetId":1,"packageRelativeAssetPath":"assets/shared.wav"}]})");

        // An empty juce::File stands for a project with no saved package. In the package row a
        // real folder is passed, and that alone keeps the replaced file.
        session.adoptProject (std::move (project),
                              c.savedPackage ? qo::runtime::test::makeTestFolder ("package") : juce::File(), false);

        const auto shared = writeSharedSample (session);
        // Copied before the load puts another asset on the pad. The query below captures the copy
        // by value, so it can be called at any later time.
        const auto sharedAsset = session.findPadTrack (pad1)->source().audioSample->asset;

        // The query answers for undo steps held outside the session: true means that the asset is
        // still needed. The other rows set no query.
        if (c.undoHistoryNamesIt)
            session.setAssetStillNeededQuery ([sharedAsset] (const qo::domain::AudioAssetReference& asset)
                                              { return asset.assetId == sharedAsset.assetId; });

        ASSERT_TRUE (session.loadAudioFileIntoPad (pad1, wav, nullptr, {}, c.keepReplacedAssetFile).ok);

        EXPECT_EQ (shared.existsAsFile(), c.fileRemains);
    }
}

// Restoring swaps the kept sample back in, deletes the normalised file it replaces and uses up the
// kept sample, so a second restore has nothing left to do.
TEST (ProjectSessionPadAudio, RestoreBringsTheKeptSampleBackOnce)
{
    ProjectSession session (projectSharing ({pad1}));
    const auto original = writeSharedSample (session);
    normalizeAndWait (session, pad1);
    // Noted before the restore, because sampleFileOf follows the pad's current sample and would
    // give the original file afterwards.
    const auto normalized = qo::runtime::test::sampleFileOf (session, pad1);
    ASSERT_TRUE (normalized.existsAsFile());
    const auto countersBefore = SessionCounters::of (session);
    const auto serialBefore = session.getPadSampleEditSerial();
    RecordingListener listener;
    session.addListener (&listener);

    EXPECT_TRUE (session.restorePadSampleUndo (pad1, nullptr));
    // Returns false since the first call consumed the kept sample. The checks below also cover
    // this call: a single step of the counters and a single listener call mean that it left no
    // trace.
    EXPECT_FALSE (session.restorePadSampleUndo (pad1, nullptr));

    EXPECT_EQ (qo::runtime::test::sampleOf (session, pad1)->asset, sampleNamed ("shared.wav").asset);
    EXPECT_TRUE (original.existsAsFile());
    EXPECT_FALSE (normalized.existsAsFile());
    EXPECT_FALSE (session.hasPadSampleUndo (pad1));
    EXPECT_EQ (SessionCounters::of (session),
               (SessionCounters{countersBefore.modelGeneration + 1, countersBefore.sampleGeneration + 1, true}));
    EXPECT_EQ (session.getPadSampleEditSerial(), serialBefore + 1);
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged"}));
    session.removeListener (&listener);
}

TEST (ProjectSessionPadAudio, KeptSampleFileSurvivesWhileAnyPadOrUndoNeedsIt)
{
    const auto wav = writeTestWav ("other.wav", 1, 4410, 44100.0, sineAt (0.5f));

    // Pad 1's kept sample is also what pad 2 plays: dropping it keeps the file.
    {
        // After the normalise pad1 plays a new file, while shared.wav is held twice: by pad1's
        // kept sample and by pad2.
        ProjectSession session (projectSharing ({pad1, pad2}));
        const auto shared = writeSharedSample (session);
        normalizeAndWait (session, pad1);

        session.discardPadSampleUndo (pad1);

        EXPECT_FALSE (session.hasPadSampleUndo (pad1));
        EXPECT_TRUE (shared.existsAsFile());
    }

    // Pad 2 drops the shared sample while pad 1's undo still keeps it: the file stays and the
    // undo still works.
    {
        ProjectSession session (projectSharing ({pad1, pad2}));
        const auto shared = writeSharedSample (session);
        normalizeAndWait (session, pad1);

        // Keeping the replaced file is not asked for here (last argument false), and no pad plays
        // it any more. Only pad1's kept sample holds it.
        ASSERT_TRUE (session.loadAudioFileIntoPad (pad2, wav, nullptr, {}, false).ok);

        EXPECT_TRUE (shared.existsAsFile());
        ASSERT_TRUE (session.restorePadSampleUndo (pad1, nullptr));
        EXPECT_TRUE (qo::runtime::test::sampleFileOf (session, pad1).existsAsFile());
    }

    // Nothing else needs it: dropping the kept sample deletes its file.
    {
        // The counterpart of the two blocks above, showing that discarding does delete the file,
        // so their files did not survive by accident.
        ProjectSession session (projectSharing ({pad1}));
        const auto shared = writeSharedSample (session);
        normalizeAndWait (session, pad1);

        session.discardPadSampleUndo (pad1);

        EXPECT_FALSE (shared.existsAsFile());
    }
}

// Runs both ways of dropping a file, restore and discard, in a project with a saved package.
// Without a package each of them deletes its file, as the tests above show.
TEST (ProjectSessionPadAudio, UndoFilesInsideTheSavedPackageAreKept)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    session.adoptProject (projectSharing ({pad1}), qo::runtime::test::makeTestFolder ("package"), false);
    const auto original = writeSharedSample (session);
    normalizeAndWait (session, pad1);
    const auto normalized = qo::runtime::test::sampleFileOf (session, pad1);

    // Drops the normalised file from the pad. Normalising again then makes the original the kept
    // sample once more, and the discard drops that one, so both files have been let go by the end.
    ASSERT_TRUE (session.restorePadSampleUndo (pad1, nullptr));
    normalizeAndWait (session, pad1);
    session.discardPadSampleUndo (pad1);

    EXPECT_TRUE (normalized.existsAsFile());
    EXPECT_TRUE (original.existsAsFile());
}

//==============================================================================
TEST (PadAssetUsage, SameAssetNeedsIdAndPath)
{
    // The asset sits on pad2 and not on the first pad, so the search has to go past pad 1 to find
    // it.
    const auto project = projectSharing ({pad2});
    auto reference = sampleNamed ("shared.wav").asset;

    EXPECT_TRUE (qo::runtime::isAssetReferencedByPads (project, reference));

    // Display name and content hash take no part in the comparison, so changing both still gives a
    // match.
    auto otherName = reference;
    otherName.displayName = "ELSE";
    otherName.contentHash = "else";
    EXPECT_TRUE (qo::runtime::isAssetReferencedByPads (project, otherName));

    auto otherId = reference;
    otherId.assetId = "asset-other";
    EXPECT_FALSE (qo::runtime::isAssetReferencedByPads (project, otherId));

    // The id still matches here, which shows that an id without a path is not enough.
    auto emptyPath = reference;
    emptyPath.packageRelativeAssetPath.clear();
    EXPECT_FALSE (qo::runtime::isAssetReferencedByPads (project, emptyPath));
}

//==============================================================================
namespace
{

/** A pad of group 1 built with the given sample and mix. */
qo::domain::PadTrack padWith (const std::optional<AudioSampleSource>& sample, qo::domain::PadTrackMixState mix = {})
{
    // No sample gives a default source, which the resolver reports as emptySource.
    auto source =
        sample.has_value() ? qo::domain::PadTrackSource::fromAudioSample (*sample) : qo::domain::PadTrackSource{};
    // Values go straight into the constructor instead of through setMix, which can refuse them.
    // This is how the test gets a pad whose level is not a number.
    return qo::domain::PadTrack (pad1, 1, "PAD", qo::domain::PadTrackNameMode::automatic, std::move (source), mix, {},
                                 {});
}

// Four cues split the sample into quarters, while the region 0.1 to 0.9 matches none of the cue
// positions. That difference shows whether a result came from the region or from the cues.
AudioSampleSource choppedSample()
{
    auto sample = sampleNamed ("chop.wav");
    sample.playback.pitchSemitones = 3;
    sample.playback.reverse = true;
    sample.playback.region = {0.1, 0.9};
    sample.chop.cueCount = 4;
    sample.chop.cuePositionsNormalized[0] = 0.0;
    sample.chop.cuePositionsNormalized[1] = 0.25;
    sample.chop.cuePositionsNormalized[2] = 0.5;
    sample.chop.cuePositionsNormalized[3] = 0.75;
    return sample;
}

} // namespace

// Damages one thing per row and checks the status it leads to. Only the two wrong paths lack a
// file; the rows with a bad envelope or mix use the file written here, so a missing file cannot
// explain their status.
TEST (PadSampleRenderResolution, StatusFollowsSourceSettingsAndFile)
{
    const auto root = qo::runtime::test::makeTestFolder ("render-root");
    writeTestWavTo (root.getChildFile ("assets/chop.wav"), 1, 4410, 44100.0, sineAt (0.5f));
    auto unsafe = choppedSample();
    // No file exists at this path either, yet the expected status is notRenderable and not
    // sampleFileMissing: the path is judged before the disk is asked.
    unsafe.asset.packageRelativeAssetPath = "assets/../chop.wav";
    auto missing = choppedSample();
    missing.asset.packageRelativeAssetPath = "assets/gone.wav";
    auto badEnvelope = choppedSample();
    badEnvelope.playback.adsr.attackFraction = 2.0;
    qo::domain::PadTrackMixState badMix;
    // NaN compares false with everything, so a check written as "below minimum or above maximum"
    // would accept it.
    badMix.levelDecibels = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        qo::domain::PadTrack pad;
        qo::runtime::PadSampleRenderDescription::Status status;
    };

    const Case cases[] = {
        {"empty source", padWith (std::nullopt), qo::runtime::PadSampleRenderDescription::emptySource},
        {"file removed from the package", padWith (missing),
         qo::runtime::PadSampleRenderDescription::sampleFileMissing},
        {"unsafe path", padWith (unsafe), qo::runtime::PadSampleRenderDescription::notRenderable},
        {"invalid envelope", padWith (badEnvelope), qo::runtime::PadSampleRenderDescription::notRenderable},
        {"invalid mix", padWith (choppedSample(), badMix), qo::runtime::PadSampleRenderDescription::notRenderable},
        {"ready", padWith (choppedSample()), qo::runtime::PadSampleRenderDescription::ready},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qo::runtime::resolvePadSampleForRender (root, c.pad).status, c.status);
    }

    const auto ready = qo::runtime::resolvePadSampleForRender (root, padWith (choppedSample()));
    EXPECT_EQ (ready.asset.file, root.getChildFile ("assets/chop.wav"));
    // The whole pad plays its own region. The slice test below uses the same sample and gets the
    // cue positions instead.
    EXPECT_EQ (ready.region, (qo::domain::SampleRegion{0.1, 0.9}));
    EXPECT_EQ (ready.chop.cueCount, 4);
    EXPECT_EQ (ready.pitchSemitones, 3);
    EXPECT_TRUE (ready.reverse);

    qo::audio::PadRenderContext context;
    // Carries the resolved description over into the context's source; pad id, file and region
    // must arrive unchanged.
    qo::runtime::assignPadTrack (context, ready);
    EXPECT_EQ (context.source.padTrackId, pad1);
    EXPECT_EQ (context.source.sampleFile, ready.asset.file);
    EXPECT_EQ (context.source.region, ready.region);
}

// Slices are numbered from 1: slice n starts at cue n - 1 and ends at cue n. Slice 3 thus runs
// from cue 2 (0.5) to cue 3 (0.75), and slice 4, having no next cue, from 0.75 to 1.0.
TEST (PadSampleRenderResolution, ChopSlicesPlayFromCueToCue)
{
    const auto root = qo::runtime::test::makeTestFolder ("slice-root");
    writeTestWavTo (root.getChildFile ("assets/chop.wav"), 1, 4410, 44100.0, sineAt (0.5f));
    const auto pad = padWith (choppedSample());
    auto missing = choppedSample();
    missing.asset.packageRelativeAssetPath = "assets/gone.wav";

    struct Case
    {
        const char* name;
        qo::domain::PadTrack pad;
        std::int32_t slice;
        qo::runtime::ChopSlicePlayback::Status status;
        double start;
        double end;
    };

    // With four cues, 0 and 5 lie just outside the valid numbers. The last slice ends at 1.0
    // although the pad's region ends at 0.9, so the region does not limit slices. Start and end
    // are fillers in rows that are not ready.
    const Case cases[] = {
        {"slice 0", pad, 0, qo::runtime::ChopSlicePlayback::noSuchSlice, 0, 0},
        {"beyond the cues", pad, 5, qo::runtime::ChopSlicePlayback::noSuchSlice, 0, 0},
        {"empty source", padWith (std::nullopt), 1, qo::runtime::ChopSlicePlayback::emptySource, 0, 0},
        {"missing file", padWith (missing), 1, qo::runtime::ChopSlicePlayback::sampleFileMissing, 0, 0},
        {"first slice", pad, 1, qo::runtime::ChopSlicePlayback::ready, 0.0, 0.25},
        {"middle slice", pad, 3, qo::runtime::ChopSlicePlayback::ready, 0.5, 0.75},
        {"last slice ends at the sample end", pad, 4, qo::runtime::ChopSlicePlayback::ready, 0.75, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto playback = qo::runtime::prepareChopSlicePlayback (root, c.pad, c.slice);
        ASSERT_EQ (playback.status, c.status);

        if (c.status != qo::runtime::ChopSlicePlayback::ready)
            continue;

        EXPECT_EQ (playback.source.region, (qo::domain::SampleRegion{c.start, c.end}));
        // The slice number doubles as the trigger key.
        EXPECT_EQ (playback.source.triggerKey, c.slice);
        EXPECT_TRUE (playback.source.sliceAudition);
        EXPECT_EQ (playback.source.pitchSemitones, 3);
        EXPECT_TRUE (playback.source.reverse);
        // One voice and no loop, while pitch and reverse are taken over from the pad's sample.
        EXPECT_EQ (playback.source.voice.allocationMode, qo::domain::VoiceAllocationMode::monophonic);
        EXPECT_EQ (playback.source.voice.maxVoices, 1);
        EXPECT_FALSE (playback.source.loop.loopActive);
        EXPECT_EQ (playback.source.adsr, qo::domain::AdsrEnvelope{});
    }
}
