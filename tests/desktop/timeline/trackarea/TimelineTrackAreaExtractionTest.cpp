/*
 * Checks how the track area turns audio clips into MIDI clips, by starting runs and comparing the
 * overlay text, the queue, the undo steps and the arrangement's clips. A start queues clips and
 * hands the current one to an analysis on the pool thread; its result comes back through the
 * message loop, where it is applied before the next clip begins. Tests therefore have to pump
 * messages to see progress, and they freeze a run at a chosen clip by holding its job. The state
 * shared with a job is atomic or written before the start, and owned by shared pointers. Later
 * tests swap the scripted analysis for one that waits for the cancel flag, or for the real one.
 */
#include "runtime/extraction/TimelineAudioMidiAnalysis.h"
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaClipMenuFixture.h"
#include "tests/runtime/extraction/ExtractionTestSignals.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <thread>

// Extraction runs of the SONG page's track area on the real session: the clip menu's fixture
// (project steps into a real undo history) with an analysis of the test's own on the pool
// thread, so every run's notes and timing are the test's; one test runs the real analysis of
// the melody the session's tests use. These tests also run under ThreadSanitizer
// (scripts/test-sanitized.sh): the job, the cancel flag and the late results cross threads.

using namespace qo::test;
using qo::runtime::TimelineAudioMidiExtractionAnalysisResult;
using qo::runtime::TimelineAudioMidiExtractionMode;
using qo::runtime::TimelineAudioMidiExtractionSource;

namespace timeline_track_area_extraction_test
{
// Most tests use one mode, because the step names and track names they expect contain it.
constexpr auto melody = TimelineAudioMidiExtractionMode::melody;

/** Waits on the pool thread, at most ten seconds, until `done` holds. */
template <typename Condition> void waitOnPoolThread (const Condition& done)
{
    // Giving up is silent: the caller gets no sign of it and goes on as if released. The bound
    // keeps a test that never releases its job from hanging, so whoever depends on the condition
    // has to read it again afterwards.
    for (int round = 0; round < 10000 && ! done(); ++round)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/**
    The analysis the tests hand the area: a fixed number of notes per clip, held back while the
    clip is the held one (until released or cancelled). Shared with the job by pointer, so it
    outlives any job still running.
*/
struct ScriptedAnalysis
{
    /** Set before a run starts; read on the pool thread. */
    std::map<std::uint64_t, int> noteCounts;
    // Written by the test while a job polls it. Storing 0 releases the job, since the wait
    // compares it with the id of the clip being analysed.
    std::atomic<std::uint64_t> heldClip{0};
    // Counts the calls to analyse, so a test can show that a refused clip or a refused start never
    // reached the pool thread.
    std::atomic<int> entered{0};
    /** Whether a job returned after seeing its flag set. */
    std::atomic<bool> sawCancel{false};

    // Runs on the pool thread. The clip id and mode are copied into the result on both ways out,
    // so a cancelled result still names its clip.
    TimelineAudioMidiExtractionAnalysisResult analyse (const TimelineAudioMidiExtractionSource& source,
                                                       const std::atomic<bool>* cancelFlag)
    {
        // Counted before the wait, so a held job already shows as entered.
        ++entered;
        // A null flag means the job can't be cancelled; the wait then ends by release or by
        // running out of rounds.
        const auto cancelled = [cancelFlag] { return cancelFlag != nullptr && cancelFlag->load(); };
        waitOnPoolThread ([&] { return heldClip.load() != source.audioClipId || cancelled(); });

        TimelineAudioMidiExtractionAnalysisResult result;
        result.audioClipId = source.audioClipId;
        result.mode = source.mode;

        // Read again after the wait, because release and cancel end it alike. If both have
        // happened, cancel wins and no notes are returned.
        if (cancelled())
        {
            sawCancel = true;
            result.cancelled = true;
            return result;
        }

        // Looked up with find, not operator[], which would insert missing ids and so write to the
        // map on the pool thread. A clip without an entry counts as zero notes.
        const auto found = noteCounts.find (source.audioClipId);
        const auto count = found != noteCounts.end() ? found->second : 0;

        // Makes notes that all differ: a count of 3 gives first values 0, 40 and 80 and third
        // values 60, 61 and 62.
        for (int i = 0; i < count; ++i)
            result.notes.push_back ({i * 40, 30, 60 + i, 100, 1.0});

        // Zero notes is a failure without being a cancel, which is how a test reaches the error
        // message.
        result.success = count > 0;
        return result;
    }
};

// Adds the scripted analysis and one audio track to the clip menu's fixture. Its destructor ends a
// run still going before the base class's area and session are torn down.
struct TimelineExtraction : TimelineTrackAreaClipMenuFixture
{
    TimelineExtraction()
    {
        // The lambda holds its own shared pointer to the script instead of `this`, so a job never
        // touches the fixture object.
        area.extractionAnalysis = [script = script] (const auto& source, const auto* flag)
        { return script->analyse (source, flag); };
        lane = addTrackLane();
    }

    // A failed ASSERT leaves the test body early, perhaps with a job held. Release comes first,
    // since otherwise the message loop would be waiting for a job that is itself waiting.
    ~TimelineExtraction() override
    {
        script->heldClip = 0;
        EXPECT_TRUE (runMessagesUntil ([this] { return ! area.getMidiExtractionOverlay().isBusy(); }));
    }

    // Asks the session for the name, so the expected progress text follows its naming instead of
    // repeating it here.
    juce::String labelOf (std::uint64_t clipId)
    {
        return session.prepareTimelineAudioMidiExtraction (engine, clipId, melody).displayName;
    }

    // Pumps messages, because a finished job's result is applied on the message thread; sleeping
    // here would never end the run. False means the run was still busy when the pumping gave up.
    bool runEnds()
    {
        return runMessagesUntil ([this] { return ! area.getMidiExtractionOverlay().isBusy(); });
    }

    juce::String overlayMessage() { return area.getMidiExtractionOverlay().getMessage(); }

    std::vector<juce::String> trackNames()
    {
        std::vector<juce::String> names;

        for (const auto& track : session.getProject().audioTracks())
            names.push_back (juce::String (track.name()));

        return names;
    }

    // Initialised with the member, before the constructor body copies it into the analysis lambda.
    std::shared_ptr<ScriptedAnalysis> script = std::make_shared<ScriptedAnalysis>();
    std::uint64_t lane = 0;
};

// The undo step name expected for a melody run: clip 7 gives "Extract MELODY from AUDIO CLIP 7".
// Tests in another mode can't use it.
juce::String stepOf (std::uint64_t clipId)
{
    return "Extract MELODY from AUDIO CLIP " + juce::String (clipId);
}
} // namespace timeline_track_area_extraction_test

using namespace timeline_track_area_extraction_test;

TEST_F (TimelineExtraction, AStretchingClipBesideAPlainOneLeavesOnlyThePlainOneWithoutACount)
{
    const auto stretching = addClip (lane, 0);
    const auto plain = addClip (lane, 384);
    // Its stretch job is pending as the area knows it (a real job's end would change the
    // project under the run).
    area.setAudioClipJobPending (stretching, true);
    // Both clips would yield notes, so a final count of 3 instead of 5 shows that the stretching
    // one was left out.
    script->noteCounts = {{stretching, 2}, {plain, 3}};
    // Holding the clip keeps the run busy while the queue, the text and the refused second start
    // are checked.
    script->heldClip = plain;

    EXPECT_FALSE (area.canExtractMidiFromAudioClip (stretching));
    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({stretching, plain}, melody));
    // The queue holds just the clips that can be extracted, and its size decides the suffix: one
    // clip left of two gives no "(1/1)".
    EXPECT_EQ (area.getMidiExtractionQueue().audioClipIds, std::vector<std::uint64_t>{plain});
    EXPECT_EQ (overlayMessage(), "Analysing " + labelOf (plain) + "...") << "no count suffix";
    EXPECT_FALSE (area.canExtractMidiFromAudioClip (plain)) << "no second run while one is busy";
    EXPECT_FALSE (area.startAudioClipToMidiExtraction ({plain}, melody));

    script->heldClip = 0;
    ASSERT_TRUE (runEnds());
    EXPECT_EQ (overlayMessage(), "Extracted 3 notes.");
    EXPECT_EQ (steps(), std::vector<juce::String>{stepOf (plain)});
    // One entry in total: neither the stretching clip nor the refused second start launched a job.
    EXPECT_EQ (script->entered.load(), 1);
}

TEST_F (TimelineExtraction, TwoClipsAreCountedAppliedAsOneStepEachAndSelectedWithTheSecondPrimary)
{
    const auto first = addClip (lane, 0);
    const auto second = addClip (lane, 768);
    script->noteCounts = {{first, 4}, {second, 5}};
    // The first clip's job runs freely while the second one's waits, which stops the run at a
    // point where exactly one step exists.
    script->heldClip = second;
    const auto tracksBefore = session.getProject().audioTracks().size();

    // The ids are handed over in reverse, yet the run is expected to take the clip at tick 0
    // before the one at tick 768.
    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({second, first}, melody));
    EXPECT_EQ (area.getMidiExtractionOverlay().getTitle(), "EXTRACT MELODY");
    // Copied before any message is pumped, as the text moves on to the second clip once the first
    // result is applied.
    const auto firstProgress = overlayMessage();

    // The first clip is applied while the second one's job holds.
    ASSERT_TRUE (runMessagesUntil ([this] { return steps().size() == 1; }));
    EXPECT_EQ (firstProgress, "Analysing " + labelOf (first) + " (1/2)...");
    EXPECT_EQ (overlayMessage(), "Analysing " + labelOf (second) + " (2/2)...");
    EXPECT_TRUE (area.getMidiExtractionOverlay().isBusy());

    script->heldClip = 0;
    ASSERT_TRUE (runEnds());
    // The counts are summed over the run: 4 + 5 = 9.
    EXPECT_EQ (overlayMessage(), "Extracted 9 notes from 2 clips.");
    EXPECT_FALSE (area.getMidiExtractionOverlay().isError());
    EXPECT_EQ (steps(), (std::vector<juce::String>{stepOf (first), stepOf (second)}));
    EXPECT_FALSE (area.isMidiExtractionRunActive());
    EXPECT_TRUE (area.getMidiExtractionQueue().isEmpty());

    // Two tracks, each holding a MIDI clip exactly under its audio clip; both selected.
    ASSERT_EQ (session.getProject().audioTracks().size(), tracksBefore + 2);
    EXPECT_EQ (trackNames().back(), "EXTRACTED MIDI MELODY");
    const auto& arrangement = engine.getArrangement();
    ASSERT_EQ (arrangement.midiClipCount(), 2);
    // Filled in the order first, second, so made[1] is the clip expected to be primary.
    std::vector<Item> made;

    for (const auto audioClipId : {first, second})
    {
        const auto* audio = arrangement.findAudioClip (audioClipId);
        // Matched by start tick, which is unambiguous because the two audio clips start at 0 and
        // 768.
        const qo::sequencer::MidiClip* found = nullptr;

        for (const auto& midi : arrangement.midiClips())
            if (midi.timelineStartTick == audio->timelineStartTick)
                found = &midi;

        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->timelineLengthTicks, audio->timelineLengthTicks);
        EXPECT_EQ (found->notes.size(), audioClipId == first ? 4u : 5u);
        made.push_back (Item::makeMidiClip (found->timelineStartTick, found->midiClipId));
    }

    EXPECT_EQ (area.getSelection().getItems().size(), 2u);
    EXPECT_TRUE (area.getSelection().contains (made[0]));
    EXPECT_TRUE (area.getSelection().contains (made[1]));
    EXPECT_EQ (area.getSelection().getPrimary().kind, Item::midiClip);
    EXPECT_EQ (area.getSelection().getPrimary().midiClipId, made[1].midiClipId);
}

TEST_F (TimelineExtraction, OneNoteIsCountedInTheSingular)
{
    const auto clip = addClip (lane, 0);
    script->noteCounts = {{clip, 1}};

    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, melody));
    ASSERT_TRUE (runEnds());
    EXPECT_EQ (overlayMessage(), "Extracted 1 note.");
    EXPECT_EQ (steps(), std::vector<juce::String>{stepOf (clip)});
}

TEST_F (TimelineExtraction, CancelDuringTheAnalysisEndsTheRunWithoutAStep)
{
    const auto clip = addClip (lane, 0);
    script->noteCounts = {{clip, 4}};
    // Without the hold the job could finish before the click, and there would be nothing left to
    // cancel.
    script->heldClip = clip;
    const auto tracksBefore = session.getProject().audioTracks().size();

    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, melody));
    auto& extractionOverlay = area.getMidiExtractionOverlay();
    // The same button cancels while the run is busy and reads CLOSE once it has ended.
    click (extractionOverlay.getButton());
    // The click only requests the cancel. The run stays busy until the job has noticed the flag
    // and its result has come back.
    EXPECT_EQ (overlayMessage(), "Cancelling extraction...");
    EXPECT_TRUE (extractionOverlay.isCancelRequested()) << "CANCEL REQUESTED shows";

    ASSERT_TRUE (runEnds());
    EXPECT_TRUE (script->sawCancel.load()) << "the job saw the run's flag";
    EXPECT_EQ (overlayMessage(), "Extraction cancelled.");
    EXPECT_FALSE (extractionOverlay.isError());
    EXPECT_EQ (extractionOverlay.getButton().getButtonText(), "CLOSE");
    EXPECT_TRUE (steps().empty());
    EXPECT_EQ (session.getProject().audioTracks().size(), tracksBefore);
    EXPECT_EQ (engine.getArrangement().midiClipCount(), 0);
    EXPECT_FALSE (area.isMidiExtractionRunActive());
}

TEST_F (TimelineExtraction, TheCancelReachesTheDetectorOnThePoolThread)
{
    const auto clip = addClip (lane, 0);
    // Thirty seconds of a C major triad: the chord detector finds notes in it unless it stops.
    auto samples = qo::runtime::test::silenceOf (30.0, 11025.0);

    for (const auto key : {60.0, 64.0, 67.0})
        qo::runtime::test::addSine (samples, 11025.0, qo::runtime::test::frequencyOfKey (key), 0.0, 30.0, 0.2);

    // Built on the test's thread and shared as const, so the job only reads it and its copy of the
    // pointer keeps it alive.
    const auto signal =
        std::make_shared<const qo::audio::AnalysisSignal> (qo::runtime::test::signalOf (std::move (samples), 11025.0));
    const auto detectorStoppedEmpty = std::make_shared<std::atomic<bool>> (false);
    const auto entered = std::make_shared<std::atomic<bool>> (false);
    area.extractionAnalysis = [signal, detectorStoppedEmpty, entered] (const auto& source, const auto* flag)
    {
        *entered = true;
        // Waits for the cancel before calling the detector, so the flag is already set when
        // detection begins. An empty result then shows that the detector itself read the flag.
        waitOnPoolThread ([flag] { return flag->load(); });
        // The clip length matches the signal: 30 seconds at 192 ticks a second is 5760 ticks.
        const auto notes = qo::runtime::detectExtractionNotes (TimelineAudioMidiExtractionMode::chords, *signal,
                                                               qo::runtime::test::clipOfTicks (30 * 192), flag);
        *detectorStoppedEmpty = notes.empty();
        TimelineAudioMidiExtractionAnalysisResult result;
        result.audioClipId = source.audioClipId;
        result.cancelled = flag->load();
        return result;
    };

    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, TimelineAudioMidiExtractionMode::chords));
    // The click has to wait until the job is running; a cancel before that might never get as far
    // as the detector.
    ASSERT_TRUE (runMessagesUntil ([entered] { return entered->load(); }));
    click (area.getMidiExtractionOverlay().getButton());

    ASSERT_TRUE (runEnds());
    EXPECT_TRUE (detectorStoppedEmpty->load());
    EXPECT_EQ (overlayMessage(), "Extraction cancelled.");
    EXPECT_TRUE (steps().empty());
}

TEST_F (TimelineExtraction, AnOldSerialsResultChangesNothing)
{
    const auto clip = addClip (lane, 0);
    script->noteCounts = {{clip, 2}};
    script->heldClip = clip;

    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, melody));
    // The serial of the running job; one less stands for a job that came before it.
    const auto serial = area.getMidiExtractionSerial();
    const auto progress = overlayMessage();

    // A finished analysis of the same clip, arriving under the serial of an earlier job.
    const auto source = session.prepareTimelineAudioMidiExtraction (engine, clip, melody);
    ASSERT_TRUE (source.valid);
    // Successful, with a note and the right clip and mode, so the serial is the only reason left
    // to reject it.
    TimelineAudioMidiExtractionAnalysisResult late;
    late.success = true;
    late.audioClipId = clip;
    late.mode = melody;
    late.notes = {{0, 48, 60, 100, 1.0}};
    area.finishAudioClipToMidiExtraction (serial - 1, source, late);

    EXPECT_TRUE (steps().empty());
    EXPECT_EQ (engine.getArrangement().midiClipCount(), 0);
    EXPECT_EQ (overlayMessage(), progress);
    EXPECT_TRUE (area.getMidiExtractionOverlay().isBusy());
    // The clip is still queued: the late result neither finished it nor moved the run on.
    EXPECT_EQ (area.getMidiExtractionQueue().audioClipIds, std::vector<std::uint64_t>{clip});

    script->heldClip = 0;
    ASSERT_TRUE (runEnds());
    // The count is the script's 2, with nothing added from the late result's single note.
    EXPECT_EQ (overlayMessage(), "Extracted 2 notes.");
}

TEST_F (TimelineExtraction, TheSuccessResultHidesAfter850MillisecondsUnlessARunIsBusyAgain)
{
    const auto clip = addClip (lane, 0);
    script->noteCounts = {{clip, 2}};
    auto& extractionOverlay = area.getMidiExtractionOverlay();

    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, melody));
    ASSERT_TRUE (runEnds());
    ASSERT_TRUE (extractionOverlay.isVisible());

    // Time is the fixture's nowMs, so both sides of the limit are tried without waiting: 849 ms
    // still shows the result, 849 + 1 = 850 hides it.
    nowMs += 849.0;
    area.upkeepTick (nowMs);
    EXPECT_TRUE (extractionOverlay.isVisible());
    nowMs += 1.0;
    area.upkeepTick (nowMs);
    EXPECT_FALSE (extractionOverlay.isVisible());

    // A second run that ends, then a third that starts before its result would hide.
    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, melody));
    ASSERT_TRUE (runEnds());
    // Held so that the third run is still busy when the tick comes.
    script->heldClip = clip;
    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, melody));
    // 900 ms is past the second result's 850, so an expiry left over from it would hide the
    // overlay under the running job.
    nowMs += 900.0;
    area.upkeepTick (nowMs);
    EXPECT_TRUE (extractionOverlay.isVisible());
    EXPECT_TRUE (extractionOverlay.isBusy());

    script->heldClip = 0;
    ASSERT_TRUE (runEnds());
}

TEST_F (TimelineExtraction, AnErrorResultStaysAndAFileGoneBeforeTheStartIsReported)
{
    const auto clip = addClip (lane, 0);
    // Zero notes makes the scripted result unsuccessful, which ends the run as an error.
    script->noteCounts = {{clip, 0}};

    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({clip}, melody));
    ASSERT_TRUE (runEnds());
    EXPECT_EQ (overlayMessage(), "Could not extract MIDI from the audio clip.");
    EXPECT_TRUE (area.getMidiExtractionOverlay().isError());
    nowMs += 5000.0;
    area.upkeepTick (nowMs);
    EXPECT_TRUE (area.getMidiExtractionOverlay().isVisible()) << "only a success hides itself";

    qo::sequencer::ArrangementAudioAsset asset;
    ASSERT_TRUE (
        engine.getArrangement().getAudioAsset (engine.getArrangement().findAudioClip (clip)->audioAssetId, asset));
    // The clip stays in the arrangement and only its file goes, so the start itself has to notice
    // and return false.
    ASSERT_TRUE (session.getAssetRootDirectory().getChildFile (asset.asset.packageRelativeAssetPath).deleteFile());

    EXPECT_FALSE (area.startAudioClipToMidiExtraction ({clip}, melody));
    EXPECT_EQ (overlayMessage(), "Selected audio clip source file is not available.");
    EXPECT_TRUE (area.getMidiExtractionOverlay().isError());
    // The list holds this one message: the earlier failed analysis was reported in the overlay
    // alone.
    EXPECT_EQ (messages, juce::StringArray ("Selected audio clip source file is not available."));
    EXPECT_FALSE (area.isMidiExtractionRunActive());
    EXPECT_TRUE (steps().empty());
}

TEST_F (TimelineExtraction, DestroyingTheAreaMidJobDropsItsLateResult)
{
    const auto clip = addClip (lane, 0);
    const auto flagSeen = std::make_shared<std::atomic<bool>> (false);
    const auto entered = std::make_shared<std::atomic<bool>> (false);
    // Declared outside the block because the area's callback refers to it, so it has to outlive
    // the area.
    std::vector<juce::String> openedSteps;

    {
        qo::desktop::TimelineViewState doomedView;
        // Declared after its view state, so it is destroyed before it. The fixture's own area
        // stays alive and isn't part of this run.
        qo::desktop::TimelineTrackArea doomed{theme, session, doomedView};
        doomed.setAuditionEngine (&engine);
        doomed.onBeginProjectEdit = [&openedSteps] (const juce::String& name) { openedSteps.push_back (name); };
        // A result that would be applied if it reached anyone: success, whatever the flag says.
        doomed.extractionAnalysis = [flagSeen, entered] (const auto& source, const auto* flag)
        {
            *entered = true;
            waitOnPoolThread ([flag] { return flag->load(); });
            *flagSeen = flag->load();
            TimelineAudioMidiExtractionAnalysisResult result;
            result.success = true;
            result.audioClipId = source.audioClipId;
            result.mode = source.mode;
            result.notes = {{0, 48, 60, 100, 1.0}};
            return result;
        };
        ASSERT_TRUE (doomed.startAudioClipToMidiExtraction ({clip}, melody));
        // Makes sure the destructor at the end of the block meets a job that is already running,
        // not one still waiting for a thread.
        ASSERT_TRUE (runMessagesUntil ([entered] { return entered->load(); }));
    }

    EXPECT_TRUE (flagSeen->load()) << "the destructor set the run's flag and waited for the job";
    // A result posted before the area went would be delivered here, so the checks below come after
    // the drain.
    EXPECT_TRUE (drainPostedMessages());
    EXPECT_TRUE (openedSteps.empty());
    EXPECT_EQ (engine.getArrangement().midiClipCount(), 0);
    EXPECT_TRUE (steps().empty());
}

TEST_F (TimelineExtraction, TheRealAnalysisOfTheMelodyMakesItsFourNotesUnderTheClip)
{
    // With no function set, the area uses the real analysis.
    area.extractionAnalysis = nullptr;
    // A3, C4, E4, G4 for half a second each at 0.5 (2 s at 44.1 kHz: 384 ticks).
    const auto file = writePadSampleWav (
        "melody.wav", 2, 88200, 44100.0,
        [] (int, int frame)
        {
            const double keys[] = {57.0, 60.0, 64.0, 67.0};
            const double t = frame / 44100.0;
            // Picks the note from the time: frame 30000 is at 0.68 s, 0.68 / 0.5 = 1.36, so index
            // 1 and key 60. The cap at 3 keeps the index inside the array.
            const auto index = std::min (3, static_cast<int> (t / 0.5));
            // Time is counted from the start of each note, so every tone begins at phase zero.
            return static_cast<float> (0.5 *
                                       std::sin (2.0 * std::numbers::pi *
                                                 qo::runtime::test::frequencyOfKey (keys[index]) * (t - 0.5 * index)));
        });
    const auto added = session.addAudioClipFromFile (engine, file, 384, lane, 0, "TAKE");
    ASSERT_TRUE (added.ok) << added.message;
    // The clip was added through the session and not by the area, whose rows have to be rebuilt
    // before it can be extracted.
    area.rebuildRows();

    ASSERT_TRUE (area.startAudioClipToMidiExtraction ({added.audioClipId}, melody));
    ASSERT_TRUE (runEnds());
    EXPECT_EQ (overlayMessage(), "Extracted 4 notes.");
    ASSERT_EQ (engine.getArrangement().midiClipCount(), 1);
    const auto& midi = engine.getArrangement().midiClips().front();
    EXPECT_EQ (midi.timelineStartTick, 384);
    EXPECT_EQ (midi.timelineLengthTicks,
               engine.getArrangement().findAudioClip (added.audioClipId)->timelineLengthTicks);
    // Collected in stored order, so the comparison checks the order of the melody as well as its
    // pitches.
    std::vector<int> keys;

    for (const auto& note : midi.notes)
        keys.push_back (note.key);

    EXPECT_EQ (keys, (std::vector<int>{57, 60, 64, 67}));
    EXPECT_EQ (area.getSelection().getPrimary().midiClipId, midi.midiClipId);
}
