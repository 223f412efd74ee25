/*
 * Tests how a project session turns an audio clip on the timeline into an instrument track with
 * MIDI notes. Preparation copies the clip, its file and the model generation into a source;
 * analysis works from that source and an optional cancel flag, without the session, and returns
 * notes or a message; application compares the source with the session as it is now before it adds
 * a track, a MIDI clip and the notes. An accepted edit between preparation and application
 * therefore makes the result stale. The fixture supplies one stereo track with a short melody
 * clip, and session counters, listener calls and the number of temporary files show what a step
 * left behind.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "audio/sample/TemporarySampleFile.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "runtime/extraction/TimelineAudioMidiAnalysis.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"
#include "tests/runtime/extraction/ExtractionTestSignals.h"
#include "tests/sequencer/SequencerArrangementTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

using qo::runtime::DetectedMidiNote;
using qo::runtime::ProjectSession;
using qo::runtime::TimelineAudioMidiExtractionAnalysisResult;
using qo::runtime::TimelineAudioMidiExtractionMode;
using qo::runtime::TimelineAudioMidiExtractionSource;
using qo::runtime::test::frequencyOfKey;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::TestSignal;
using qo::runtime::test::writeTestWav;

namespace project_session_midi_extraction_test
{
constexpr double rate = 44100.0;
constexpr auto melody = TimelineAudioMidiExtractionMode::melody;

/** A3, C4, E4, G4 for half a second each at 0.5: 2 s, which the song holds as 384 ticks. */
TestSignal melodySignal()
{
    // The phase restarts with each note, so every key begins at a zero crossing. Frame 22050 gives
    // t = 0.5, index 1 and local 0, the first sample of C4. The min keeps the index in the table
    // for longer files: from 2 s on, G4 simply goes on sounding, which the tests with longer clips
    // rely on.
    return [] (int, int frame)
    {
        const double keys[] = {57.0, 60.0, 64.0, 67.0};
        const double t = frame / rate;
        const auto index = std::min (3, static_cast<int> (t / 0.5));
        const double local = t - 0.5 * index;
        return static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * frequencyOfKey (keys[index]) * local));
    };
}

/** The files in the folder where cut regions are written. */
int temporaryFileCount()
{
    // The search does not go into subfolders. Tests compare this count with one taken just before
    // the analysis rather than with zero, so files already in the folder do not matter.
    return static_cast<int> (
        qo::audio::TemporarySampleFile::getPrivateFolder().findChildFiles (juce::File::findFiles, false, "*").size());
}

// Holds an engine and a session whose only audio clip at the start is the melody at tick 96. Tests
// that add further clips put them at tick 1000 or later, clear of the melody, which ends at 96 +
// 384 = 480.
class SessionMidiExtractionTest : public ::testing::Test
{
public:
    // The listener is added last, so the calls made while the track and the clip are set up are
    // not recorded and each test starts with an empty list. EXPECT is used because googletest's
    // ASSERT macros return from the function, which a constructor does not allow.
    SessionMidiExtractionTest()
    {
        EXPECT_TRUE (session.appendAudioTrack (*engine, audioTrackId, qo::domain::AudioTrackChannelMode::stereo));
        clipId = addClip ("melody.wav", melodySignal(), 2 * 44100, 96);
        session.addListener (&listener);
    }

    // Runs before any member is destroyed, so the session and the listener both still exist here.
    // The listener is declared after the session and would otherwise be gone first, leaving the
    // session with a dangling pointer.
    ~SessionMidiExtractionTest() override { session.removeListener (&listener); }

    // Writes a mono file at 44.1 kHz and places it on the fixture's track. One second takes 192
    // ticks, so 44100 frames at tick 1000 end at 1192. Once the fixture is built the listener
    // hears this edit, so a test that checks the calls clears them afterwards.
    std::uint64_t addClip (const juce::String& name, const TestSignal& signal, int frames, std::int64_t startTick)
    {
        const auto imported = session.addAudioClipFromFile (*engine, writeTestWav (name, 1, frames, rate, signal),
                                                            startTick, 0, audioTrackId, "Lead");
        EXPECT_TRUE (imported.ok) << imported.message;
        return imported.audioClipId;
    }

    qo::sequencer::SequencerArrangement& arrangement() { return engine->getArrangement(); }
    // Returns a copy, so a later edit of the arrangement does not change a value a test has kept.
    // The clip must exist, because the pointer found is dereferenced directly.
    qo::sequencer::AudioClip clip() { return *arrangement().findAudioClip (clipId); }

    // Follows the clip to its asset and resolves the asset's relative path against the session's
    // asset folder. The id must belong to a clip in the arrangement.
    juce::File assetFileOf (std::uint64_t audioClipId)
    {
        qo::sequencer::ArrangementAudioAsset asset;
        EXPECT_TRUE (arrangement().getAudioAsset (arrangement().findAudioClip (audioClipId)->audioAssetId, asset));
        return session.getAssetRootDirectory().getChildFile (asset.asset.packageRelativeAssetPath);
    }

    // An id of 0 stands for the fixture's melody clip. A test that wants to pass a real 0 to the
    // session has to call the session itself.
    TimelineAudioMidiExtractionSource prepare (std::uint64_t id = 0)
    {
        return session.prepareTimelineAudioMidiExtraction (*engine, id == 0 ? clipId : id, melody);
    }

    /** The MIDI clip of the track, or null. */
    const qo::sequencer::MidiClip* midiClipOf (std::uint64_t wantedTrackId)
    {
        for (const auto& midiClip : arrangement().midiClips())
            if (midiClip.audioTrackId == wantedTrackId)
                return &midiClip;

        return nullptr;
    }

    /** A successful result holding these notes. */
    static TimelineAudioMidiExtractionAnalysisResult resultWith (const TimelineAudioMidiExtractionSource& source,
                                                                 std::vector<DetectedMidiNote> notes)
    {
        // Skips the analysis, so a test can hand the application notes that a detector might not
        // produce, such as negative starts or key 128. The clip id and the mode are taken over
        // from the source so that the two belong together.
        TimelineAudioMidiExtractionAnalysisResult result;
        result.success = true;
        result.audioClipId = source.audioClipId;
        result.mode = source.mode;
        result.notes = std::move (notes);
        return result;
    }

    // The counters must be taken, and the listener cleared, after the last edit a test makes on
    // purpose; otherwise that edit shows up here as something the refused application did.
    void expectNothingMade (const SessionCounters& before, std::size_t trackCount)
    {
        EXPECT_EQ (SessionCounters::of (session), before);
        EXPECT_EQ (session.getProject().audioTracks().size(), trackCount);
        EXPECT_TRUE (arrangement().midiClips().empty());
        EXPECT_TRUE (listener.calls.empty());
    }

    std::unique_ptr<qo::audio::PadAuditionEngine> engine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
    std::uint64_t audioTrackId = 0;
    std::uint64_t clipId = 0;
};
} // namespace project_session_midi_extraction_test

using namespace project_session_midi_extraction_test;

//==============================================================================
TEST_F (SessionMidiExtractionTest, PreparationCopiesTheClipItsFileAndTheGeneration)
{
    // Preparation only reads: the counters taken here must be the same at the end, and the
    // listener must stay silent. The generation and the clip copy are what the application later
    // compares with the session.
    const auto before = SessionCounters::of (session);
    const auto source = prepare();

    ASSERT_TRUE (source.valid) << source.errorMessage;
    EXPECT_FALSE (source.cancelled);
    EXPECT_TRUE (source.errorMessage.isEmpty());
    EXPECT_EQ (source.audioClipId, clipId);
    EXPECT_EQ (source.mode, melody);
    EXPECT_EQ (source.modelGeneration, session.getModelGeneration());
    EXPECT_EQ (source.clip, clip());
    EXPECT_EQ (source.sourceFile, assetFileOf (clipId));
    EXPECT_TRUE (source.sourceFile.existsAsFile());
    EXPECT_EQ (source.displayName, "Lead");
    EXPECT_EQ (SessionCounters::of (session), before);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (SessionMidiExtractionTest, PreparationRefusesWhatCannotBeAnalysed)
{
    // Both clips start out valid and are damaged below in different ways, one in its stored region
    // and one in its file, so each reaches a different refusal.
    const auto pastTheAsset = addClip ("past.wav", melodySignal(), 44100, 1000);
    const auto missingFile = addClip ("missing.wav", melodySignal(), 44100, 2000);
    // A damaged document can hold a region that the arrangement itself never accepts.
    for (auto& stored : qo::sequencer::SequencerArrangementTestAccess::audioClipsOf (arrangement()))
        if (stored.audioClipId == pastTheAsset)
            stored.sourceStartSample = 100;
    // Deleted after the import, so the clip and its asset entry are still in the arrangement and
    // only the file on disk is gone.
    ASSERT_TRUE (assetFileOf (missingFile).deleteFile());

    struct Case
    {
        const char* what;
        std::uint64_t id;
        const char* message;
    };

    const Case cases[] = {
        {"clip 0", 0, "Selected audio clip is not available."},
        {"an unknown clip", 9999, "Selected audio clip is not available."},
        {"a region past the asset", pastTheAsset, "Selected audio clip has invalid source data."},
        {"a deleted file", missingFile, "Selected audio clip source file is not available."},
    };

    for (const auto& c : cases)
    {
        // Called directly instead of through prepare(), which would replace the 0 of the first
        // case with the melody clip.
        const auto source = session.prepareTimelineAudioMidiExtraction (*engine, c.id, melody);
        EXPECT_FALSE (source.valid) << c.what;
        EXPECT_EQ (source.errorMessage, c.message) << c.what;
        // A refused source still names the clip that was asked for and the generation, so the
        // caller can tell which request failed.
        EXPECT_EQ (source.audioClipId, c.id) << c.what;
        EXPECT_EQ (source.modelGeneration, session.getModelGeneration()) << c.what;
    }
}

//==============================================================================
TEST_F (SessionMidiExtractionTest, AnalysisReportsEveryFailureAndLeavesNoTemporaryFile)
{
    const auto silent = addClip ("silent.wav", qo::runtime::test::silentSignal(), 44100, 1000);
    const auto notAudio = addClip ("broken.wav", melodySignal(), 44100, 2000);
    const auto good = prepare();
    const auto silentSource = prepare (silent);
    // Prepared while the file is still good audio. The text is written over it only afterwards, so
    // the failure has to come from the analysis reading the file and not from the preparation.
    const auto brokenSource = prepare (notAudio);
    ASSERT_TRUE (good.valid && silentSource.valid && brokenSource.valid);
    brokenSource.sourceFile.replaceWithText ("not audio at all");

    // With the message cleared, the analysis must supply its own text for an invalid source; with
    // a message present, as in the next copy, it must pass that one on unchanged.
    auto invalid = good;
    invalid.valid = false;
    invalid.errorMessage = {};
    auto invalidWithText = invalid;
    invalidWithText.errorMessage = "Selected audio clip has invalid source data.";
    auto cancelledSource = good;
    cancelledSource.cancelled = true;
    // Only the path in the copy is changed, to a name that does not exist. The real file stays,
    // because the last run of this test still needs it.
    auto fileGone = good;
    fileGone.sourceFile = fileGone.sourceFile.getSiblingFile ("deleted-after-preparation.wav");
    // Set before the analysis starts, so the otherwise good source must come back cancelled. A
    // null flag in the other cases means that the run cannot be cancelled from outside.
    std::atomic<bool> cancelFlag{true};

    struct Case
    {
        const char* what;
        // Held by reference, so the sources above must outlive the table.
        const TimelineAudioMidiExtractionSource& source;
        const std::atomic<bool>* flag;
        bool cancelled;
        juce::String message;
    };

    const Case cases[] = {
        {"a cancel flag", good, &cancelFlag, true, "Audio MIDI extraction was cancelled."},
        {"a cancelled source", cancelledSource, nullptr, true, "Audio MIDI extraction was cancelled."},
        {"an invalid source", invalid, nullptr, false, "Selected audio clip is not available."},
        {"an invalid source with its text", invalidWithText, nullptr, false,
         "Selected audio clip has invalid source data."},
        {"a file deleted after preparation", fileGone, nullptr, false,
         "Selected audio clip source file is not available."},
        {"a file that is no audio", brokenSource, nullptr, false, "Source sample could not be read."},
        {"a silent clip", silentSource, nullptr, false,
         "No extractable melody notes were detected in the selected audio clip."},
    };

    // Taken after all clips and preparations, so a difference in the loop can only come from a
    // region file that an analysis wrote and did not delete.
    const auto temporaryFilesBefore = temporaryFileCount();

    for (const auto& c : cases)
    {
        const auto result = qo::runtime::analyzeTimelineAudioMidiExtraction (c.source, c.flag);
        EXPECT_FALSE (result.success) << c.what;
        EXPECT_EQ (result.cancelled, c.cancelled) << c.what;
        EXPECT_EQ (result.message, c.message) << c.what;
        // The clip id and the mode must be filled in on failure too, so a result can be matched to
        // its request whatever happened.
        EXPECT_EQ (result.audioClipId, c.source.audioClipId) << c.what;
        EXPECT_EQ (result.mode, melody) << c.what;
        EXPECT_TRUE (result.notes.empty()) << c.what;
        EXPECT_EQ (temporaryFileCount(), temporaryFilesBefore) << c.what;
    }

    // The same source that was cancelled in the first case now succeeds, which shows that a
    // cancelled run leaves neither the source nor the file changed. Four notes are the four keys
    // of the melody.
    const auto result = qo::runtime::analyzeTimelineAudioMidiExtraction (good, nullptr);
    EXPECT_TRUE (result.success) << result.message;
    EXPECT_TRUE (result.message.isEmpty());
    EXPECT_EQ (result.notes.size(), 4u);
    EXPECT_EQ (temporaryFileCount(), temporaryFilesBefore);
}

TEST_F (SessionMidiExtractionTest, ACancelDuringTheAnalysisGivesACancelledResultAndNoTemporaryFile)
{
    // A minute of melody: the flag is set as soon as the cut region appears, with the whole
    // reading and detection of it still ahead.
    const auto longClip = addClip ("long.wav", melodySignal(), 60 * 44100, 1000);
    const auto source = prepare (longClip);
    ASSERT_TRUE (source.valid);
    const auto temporaryFilesBefore = temporaryFileCount();
    // Atomic because the test thread writes it while the worker reads it.
    std::atomic<bool> cancelFlag{false};
    std::atomic<bool> finished{false};
    TimelineAudioMidiExtractionAnalysisResult result;

    std::thread worker (
        [&]
        {
            // Only the worker writes the result, and the test reads it after join(). That order is
            // what makes the plain, non-atomic variable usable from both threads.
            result = qo::runtime::analyzeTimelineAudioMidiExtraction (source, &cancelFlag);
            finished = true;
        });

    // Waits for the region file to appear. The finished flag ends the wait if the analysis returns
    // before a file was ever seen; without it the test would hang instead of failing.
    while (! finished && temporaryFileCount() == temporaryFilesBefore)
        std::this_thread::yield();

    cancelFlag = true;
    worker.join();

    EXPECT_TRUE (result.cancelled);
    EXPECT_FALSE (result.success);
    EXPECT_TRUE (result.notes.empty());
    // Which of the two texts arrives depends on the stage that first sees the flag, and the timing
    // of the threads decides that. Both are valid for a cancelled run.
    EXPECT_TRUE (result.message == "Audio MIDI extraction was cancelled." ||
                 result.message == "Audio analysis was cancelled.")
        << result.message;
    EXPECT_EQ (temporaryFileCount(), temporaryFilesBefore);
}

//==============================================================================
TEST_F (SessionMidiExtractionTest, AppliedMelodyBecomesAnInstrumentTrackUnderTheClip)
{
    const auto source = prepare();
    const auto result = qo::runtime::analyzeTimelineAudioMidiExtraction (source, nullptr);
    ASSERT_TRUE (result.success) << result.message;
    // Taken after the analysis and directly before the application, so the three generations
    // counted below belong to the application alone.
    const auto before = SessionCounters::of (session);

    const auto outcome = session.applyTimelineAudioMidiExtraction (*engine, source, result);

    ASSERT_TRUE (outcome.success) << outcome.message;
    EXPECT_TRUE (outcome.message.isEmpty());
    EXPECT_EQ (outcome.audioClipId, clipId);
    EXPECT_EQ (outcome.noteCount, 4);

    const auto* track = session.findAudioTrack (outcome.audioTrackId);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->name(), "EXTRACTED MIDI MELODY");
    EXPECT_TRUE (track->isInstrument());

    const auto* midiClip = arrangement().findMidiClip (outcome.midiClipId);
    ASSERT_NE (midiClip, nullptr);
    EXPECT_EQ (midiClip->audioTrackId, outcome.audioTrackId);
    // The MIDI clip covers the same ticks as the audio clip: it starts at 96 and is 384 long. The
    // notes inside count from the clip's start and not from the song's, so their ticks can be
    // compared with the result without adding 96.
    EXPECT_EQ (midiClip->timelineStartTick, 96);
    EXPECT_EQ (midiClip->timelineLengthTicks, clip().timelineLengthTicks);
    ASSERT_EQ (midiClip->notes.size(), 4u);

    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ ((int)midiClip->notes[i].key, result.notes[i].key);
        EXPECT_EQ (midiClip->notes[i].startTick, result.notes[i].startTick);
        EXPECT_EQ ((int)midiClip->notes[i].velocity, result.notes[i].velocity);
    }

    // Added, renamed, then the notes committed: three accepted edits.
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"projectChanged", "mixerChanged", "projectChanged",
                                                         "mixerChanged", "sequencerStateChanged"}));
    EXPECT_EQ (session.getModelGeneration(), before.modelGeneration + 3);
    EXPECT_TRUE (session.hasUnsavedChanges());
    // The project's stored sequencer state must match the engine's, so the new clip and its notes
    // are not left in the engine alone.
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
}

// Feeds in notes that reach over either end of the clip or have no usable length. Notes that start
// at or after the end are dropped; the others are moved or shortened to fit and get at least one
// tick.
TEST_F (SessionMidiExtractionTest, NotesAreClampedIntoTheClip)
{
    const auto source = prepare();
    const auto length = clip().timelineLengthTicks; // 384

    const auto outcome =
        session.applyTimelineAudioMidiExtraction (*engine, source,
                                                  resultWith (source, {
                                                                          {-20, 50, 60, 100, 1.0},
                                                                          {100, 0, 61, 90, 1.0},
                                                                          {300, 500, 62, 80, 1.0},
                                                                          {length, 10, 63, 70, 1.0},
                                                                          {length + 5, 10, 64, 60, 1.0},
                                                                          {383, -7, 65, 50, 1.0},
                                                                      }));

    ASSERT_TRUE (outcome.success) << outcome.message;
    EXPECT_EQ (outcome.noteCount, 4);
    const auto* midiClip = arrangement().findMidiClip (outcome.midiClipId);
    ASSERT_NE (midiClip, nullptr);

    struct Expected
    {
        std::int64_t start, length;
        int key;
    };

    // Start -20 moves to 0 and keeps its length of 50. Length 0 becomes 1. The note at 300 is cut
    // from 500 to 384 - 300 = 84. Starts 384 and 389 lie outside and are gone. At 383 there is
    // room for exactly one tick, which also replaces the length of -7. Keys 60 to 65 show which
    // notes remain.
    const Expected expected[] = {{0, 50, 60}, {100, 1, 61}, {300, 84, 62}, {383, 1, 65}};
    ASSERT_EQ (midiClip->notes.size(), 4u);

    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (midiClip->notes[i].startTick, expected[i].start) << i;
        EXPECT_EQ (midiClip->notes[i].lengthTicks, expected[i].length) << i;
        EXPECT_EQ ((int)midiClip->notes[i].key, expected[i].key) << i;
    }

    EXPECT_EQ (midiClip->timelineStartTick, 96);
    EXPECT_EQ (midiClip->timelineLengthTicks, length);
}

TEST_F (SessionMidiExtractionTest, ApplicationRefusesAStaleCancelledOrFailedResultAndMakesNothing)
{
    const auto source = prepare();
    const auto good = resultWith (source, {{0, 96, 60, 100, 1.0}});

    // Each copy below differs from a pair that could be applied in one respect, so each case
    // reaches its own check. The cancelled result still has success set and holds a note;
    // cancellation must win over both.
    auto cancelledResult = good;
    cancelledResult.cancelled = true;
    auto cancelledSource = source;
    cancelledSource.cancelled = true;
    auto invalidSource = source;
    invalidSource.valid = false;
    invalidSource.errorMessage = {};
    auto failed = good;
    failed.success = false;
    failed.message = "Sample is empty.";
    // When a failed result brings no text, the application has to supply a general one instead of
    // reporting an empty message.
    auto failedWithoutText = failed;
    failedWithoutText.message = {};
    auto noNotes = good;
    noNotes.notes.clear();
    auto olderSource = source;
    olderSource.modelGeneration -= 1;
    // The generation is left current here, so the generation check passes and only the comparison
    // of the copied clip with the one in the arrangement can refuse. The reversed copy does the
    // same for a change that moves nothing.
    auto otherClip = source;
    otherClip.clip.timelineStartTick += 48;
    auto reversedClip = source;
    reversedClip.clip.reverse = true;

    struct Case
    {
        const char* what;
        const TimelineAudioMidiExtractionSource& source;
        const TimelineAudioMidiExtractionAnalysisResult& result;
        const char* message;
    };

    const Case cases[] = {
        {"a cancelled result", source, cancelledResult, "Audio MIDI extraction was cancelled."},
        {"a cancelled source", cancelledSource, good, "Audio MIDI extraction was cancelled."},
        {"an invalid source", invalidSource, good, "Selected audio clip is not available."},
        {"a failed result", source, failed, "Sample is empty."},
        {"a failed result without text", source, failedWithoutText, "Could not extract MIDI from the audio clip."},
        {"an older generation", olderSource, good, "Project changed while audio MIDI extraction was running."},
        {"a moved clip", otherClip, good, "Selected audio clip changed while extraction was running."},
        {"a reversed clip", reversedClip, good, "Selected audio clip changed while extraction was running."},
        {"no notes", source, noNotes, "No extractable melody notes were detected in the selected audio clip."},
    };

    // Taken once for all cases: as no refusal may change the session, the same values must hold
    // after every round.
    const auto before = SessionCounters::of (session);
    const auto tracks = session.getProject().audioTracks().size();

    for (const auto& c : cases)
    {
        const auto outcome = session.applyTimelineAudioMidiExtraction (*engine, c.source, c.result);
        EXPECT_FALSE (outcome.success) << c.what;
        EXPECT_EQ (outcome.message, c.message) << c.what;
        EXPECT_EQ (outcome.audioClipId, clipId) << c.what;
        // An id of 0 means that no track or MIDI clip was made.
        EXPECT_EQ (outcome.audioTrackId, 0u) << c.what;
        EXPECT_EQ (outcome.midiClipId, 0u) << c.what;
        EXPECT_EQ (outcome.noteCount, 0) << c.what;
        expectNothingMade (before, tracks);
    }
}

TEST_F (SessionMidiExtractionTest, AnEditDuringTheAnalysisMakesTheResultStale)
{
    const auto source = prepare();
    const auto result = qo::runtime::analyzeTimelineAudioMidiExtraction (source, nullptr);
    ASSERT_TRUE (result.success);
    // Any accepted edit, even one that leaves the clip alone.
    ASSERT_TRUE (session.renameAudioTrack (audioTrackId, "GUITAR"));
    // The rename is a real edit with its own calls. They are cleared, and the counters taken after
    // it, so that what is checked below is the refused application alone.
    listener.calls.clear();
    const auto before = SessionCounters::of (session);

    const auto outcome = session.applyTimelineAudioMidiExtraction (*engine, source, result);

    EXPECT_FALSE (outcome.success);
    EXPECT_EQ (outcome.message, "Project changed while audio MIDI extraction was running.");
    expectNothingMade (before, session.getProject().audioTracks().size());
}

// Covers the two failures that come after the track has been added: the notes cannot be written,
// or the clip itself cannot be created. Unlike the refusals made beforehand, these do raise
// listener calls, and the track has to be taken away again.
TEST_F (SessionMidiExtractionTest, ATrackWithoutClipOrNotesIsRemovedAgain)
{
    const auto source = prepare();
    const auto tracks = session.getProject().audioTracks().size();

    // Every note refused by the arrangement (keys outside 0..127).
    auto outcome =
        session.applyTimelineAudioMidiExtraction (*engine, source, resultWith (source, {{0, 96, 128, 100, 1.0}}));
    // Key 128 is one above the MIDI range while the note's ticks are valid, so it passes the
    // clamping to the clip and is refused only on writing. By then the track and the clip exist,
    // and both must be gone again.
    EXPECT_FALSE (outcome.success);
    EXPECT_EQ (outcome.message, "Detected notes could not be written to the MIDI clip.");
    EXPECT_EQ (session.getProject().audioTracks().size(), tracks);
    EXPECT_TRUE (arrangement().midiClips().empty());
    EXPECT_EQ (listener.calls,
               (std::vector<std::string>{"projectChanged", "mixerChanged", "projectChanged", "mixerChanged",
                                         "sequencerStateChanged", "projectChanged", "mixerChanged"}));
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());

    // The MIDI clip counter is one id short of running out: the extraction's clip gets none.
    auto section = arrangement().writeJson();
    // juce::var holds signed 64-bit integers, so -1 carries the bits of the highest unsigned
    // 64-bit value. The clip added below takes that last id, and removing it again does not give
    // the id back, which leaves the arrangement empty and the counter used up.
    section["IdCounters"].getDynamicObject()->setProperty ("nextMidiClipId", juce::var (juce::int64{-1}));
    ASSERT_TRUE (arrangement().readJson (section));
    ASSERT_NE (arrangement().addMidiClip (999, 0, 96), 0u);
    ASSERT_TRUE (arrangement().removeMidiClipsForAudioTrack (999));
    // A new source is needed because the failed attempt above added and renamed a track; those
    // edits raised the generation, and the first source would now be refused as stale.
    const auto fresh = prepare();
    listener.calls.clear();

    outcome = session.applyTimelineAudioMidiExtraction (*engine, fresh, resultWith (fresh, {{0, 96, 60, 100, 1.0}}));
    EXPECT_FALSE (outcome.success);
    EXPECT_EQ (outcome.message, "Could not create a MIDI clip for extracted notes.");
    EXPECT_EQ (session.getProject().audioTracks().size(), tracks);
    EXPECT_EQ (listener.calls,
               (std::vector<std::string>{"projectChanged", "mixerChanged", "projectChanged", "mixerChanged",
                                         "sequencerStateChanged", "projectChanged", "mixerChanged"}));
}

TEST_F (SessionMidiExtractionTest, AReversedClipIsAnalysedInPlayedOrder)
{
    // Set before the extraction, so the clip copied by the preparation is already reversed. The
    // file still holds 57, 60, 64, 67; the notes must follow what is heard, so the keys come out
    // in the opposite order.
    ASSERT_TRUE (arrangement().setAudioClipReverse (clipId, true));
    const auto outcome = session.extractMidiFromTimelineAudioClip (*engine, clipId, melody);

    ASSERT_TRUE (outcome.success) << outcome.message;
    const auto* midiClip = arrangement().findMidiClip (outcome.midiClipId);
    ASSERT_NE (midiClip, nullptr);
    std::vector<int> keys;

    for (const auto& note : midiClip->notes)
        keys.push_back (note.key);

    EXPECT_EQ (keys, (std::vector<int>{67, 64, 60, 57}));
}

TEST_F (SessionMidiExtractionTest, OneCallExtractionReportsThePreparationAndAnalysisTexts)
{
    // Adding the clip is itself an edit that the listener hears, hence the clear below. The check
    // for no calls then covers both failed extractions.
    const auto silent = addClip ("silent.wav", qo::runtime::test::silentSignal(), 44100, 1000);
    listener.calls.clear();

    auto outcome = session.extractMidiFromTimelineAudioClip (*engine, 4242, melody);
    EXPECT_FALSE (outcome.success);
    EXPECT_EQ (outcome.message, "Selected audio clip is not available.");
    EXPECT_EQ (outcome.audioClipId, 4242u);

    // The mode's name becomes part of the message: drums here, where a melody run says melody. A
    // failure in the preparation or the analysis ends the call before anything is applied, so no
    // edit is recorded.
    outcome = session.extractMidiFromTimelineAudioClip (*engine, silent, TimelineAudioMidiExtractionMode::drums);
    EXPECT_FALSE (outcome.success);
    EXPECT_EQ (outcome.message, "No extractable drums notes were detected in the selected audio clip.");
    EXPECT_TRUE (listener.calls.empty());

    // Runs in the same session after two failures, which must not get in the way of a good
    // extraction.
    outcome = session.extractMidiFromTimelineAudioClip (*engine, clipId, melody);
    ASSERT_TRUE (outcome.success) << outcome.message;
    EXPECT_EQ (outcome.noteCount, 4);
    EXPECT_EQ (session.findAudioTrack (outcome.audioTrackId)->name(), "EXTRACTED MIDI MELODY");
}

TEST_F (SessionMidiExtractionTest, OnlyTheFirst900SecondsAreAnalysedButNotesKeepTheirPlaceInTheWholeClip)
{
    // 901 s at 8 kHz (the slowest rate a file may have): kicks at 10 s, 890 s and 900.5 s.
    constexpr double slowRate = 8000.0;
    const auto kickAt = [] (double seconds)
    {
        return [seconds] (double t)
        {
            const double local = t - seconds;
            // A 60 Hz tone that dies away and stops after 0.3 s, exactly 18 periods, so it ends at
            // a zero crossing without a click that might be detected as a second hit.
            return local >= 0.0 && local < 0.3
                       ? 0.8 * std::exp (-local / 0.08) * std::sin (2.0 * std::numbers::pi * 60.0 * local)
                       : 0.0;
        };
    };
    // Each kick is zero outside its own 0.3 s, so adding them never overlaps two. The last one
    // ends at 900.8 s, still inside the file but past the analysed part.
    const auto kicks = [k1 = kickAt (10.0), k2 = kickAt (890.0), k3 = kickAt (900.5)] (int, int frame)
    {
        const double t = frame / slowRate;
        return static_cast<float> (k1 (t) + k2 (t) + k3 (t));
    };
    // Imported directly because addClip() always writes at 44.1 kHz.
    const auto imported = session.addAudioClipFromFile (
        *engine, writeTestWav ("long.wav", 1, 901 * 8000, slowRate, kicks), 0, 0, audioTrackId, "Long");
    ASSERT_TRUE (imported.ok) << imported.message;
    const auto length = arrangement().findAudioClip (imported.audioClipId)->timelineLengthTicks;
    const auto temporaryFilesBefore = temporaryFileCount();

    const auto result = qo::runtime::analyzeTimelineAudioMidiExtraction (
        session.prepareTimelineAudioMidiExtraction (*engine, imported.audioClipId,
                                                    TimelineAudioMidiExtractionMode::drums),
        nullptr);

    ASSERT_TRUE (result.success) << result.message;
    EXPECT_EQ (temporaryFileCount(), temporaryFilesBefore);
    // The kick past 900 s is not read; the others sit where they play in all 901 s (the loudest
    // sample a quarter period, 33 samples, after the kick's start).
    ASSERT_EQ (result.notes.size(), 2u);

    for (std::size_t i = 0; i < 2; ++i)
    {
        // The scale must be the whole clip's 901 s. At 192 ticks a second the second kick belongs
        // near tick 170881; spreading the 900 analysed seconds over the full length would put it
        // about 190 ticks later, far beyond the tolerance of one tick.
        const double at = (i == 0 ? 10.0 : 890.0) + 33.0 / slowRate;
        EXPECT_NEAR (static_cast<double> (result.notes[i].startTick), static_cast<double> (length) * at / 901.0, 1.0)
            << i;
        EXPECT_EQ (result.notes[i].key, 60) << i;
    }
}
