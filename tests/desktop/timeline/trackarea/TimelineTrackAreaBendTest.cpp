/*
 * Drives press, drag and release on a real track area and follows each bend or stretch from the
 * gesture through the session's job to the undo step. The fixture turns ticks into mouse
 * positions, and the tests read the outcome from the area's state, the session's job flag, the
 * recorded step names and messages, and the history. Job completions arrive only while messages
 * are dispatched, so whatever a test checks before it pumps the message loop is checked with the
 * job still pending.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaClipMenuFixture.h"

#include "tests/support/MessageLoop.h"

// The BEND tool and the SHIFT edge stretch on audio clips with the session's real jobs: the
// release opens one step and starts a job, the clip is busy until the completion closes the
// step. The step is owned, so a gesture made meanwhile cannot close it before the job's change
// lands; an area destroyed first gives it back.
//
// Geometry: 384 px a bar (one tick a pixel), scrolled 256 px, lanes from x 220 to 986: tick t
// at x 220 + t - 256. The clip lies on the first audio track's row at ticks [384, 768); the
// song grid is 1/16 (24 ticks).

using Item = qo::desktop::SelectedTimelineItem;
using juce::ModifierKeys;
using qo::sequencer::Tick;

namespace timeline_track_area_bend_test
{
const auto left = ModifierKeys::leftButtonModifier;
const auto withShift = ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier);

struct TimelineBend : qo::test::TimelineTrackAreaClipMenuFixture
{
    // The view's scale and scroll are set before the clip's centre is asked for, since the item's
    // bounds depend on them. The tool is a plain field in the shared view state, so the area has
    // to be told of a change through handleEditToolChanged.
    TimelineBend()
    {
        view.pixelsPerBar = 384;
        view.scrollX = 256;
        clip = addClip (addTrackLane(), 384);
        view.editTool = qo::desktop::TimelineEditTool::bend;
        area.handleEditToolChanged();
        rowY = centreOf (audioItem (clip)).y;
    }

    // Gives the middle of the clip's row at a tick: tick 480 lies at x 220 + 480 - 256 = 444.
    juce::Point<float> atTick (Tick tick) const { return {static_cast<float> (220 + tick - 256), rowY}; }

    void press (Tick tick, ModifierKeys mods = left)
    {
        area.mouseDown (qo::test::makeMouseEvent (area, atTick (tick), mods));
    }

    void dragTo (Tick tick, ModifierKeys mods = left)
    {
        area.mouseDrag (qo::test::makeMouseEvent (area, atTick (tick), mods));
    }

    void release (Tick tick, ModifierKeys mods = left)
    {
        area.mouseUp (qo::test::makeMouseEvent (area, atTick (tick), mods));
    }

    // Runs a whole gesture with the release where the drag ended. It returns with the job possibly
    // still running, so a test that needs the result calls jobDone next.
    void bend (Tick from, Tick to)
    {
        press (from);
        dragTo (to);
        release (to);
    }

    // Dispatches messages until the area no longer calls the clip busy; false means that it stayed
    // busy. The area also counts jobs started directly on the session, so this serves for those
    // too.
    bool jobDone()
    {
        return qo::test::runMessagesUntil ([this] { return ! area.isAudioClipBusy (clip); });
    }

    std::uint64_t clip = 0;
    // Taken once in the constructor, so it holds only while the clip's row stays where it is.
    // Tracks added later by these tests go below it.
    float rowY = 0.0f;
};
} // namespace timeline_track_area_bend_test

using namespace timeline_track_area_bend_test;

TEST_F (TimelineBend, ABendBackOntoItsAnchorOpensNoStep)
{
    press (480);
    ASSERT_TRUE (area.getBendState().active);
    dragTo (600);
    // The part before the anchor is stretched to the pointer and the part after it keeps its
    // length: 216 + 288 = 504 ticks.
    EXPECT_EQ (area.bendPreviewLengthTicks(), (600 - 384) + (768 - 480));
    // The release's own position decides, not the last drag: 480 is the anchor again, so nothing
    // is requested although the preview had changed.
    release (480);

    EXPECT_TRUE (opened.empty());
    EXPECT_FALSE (area.isAudioClipBusy (clip));
    EXPECT_FALSE (area.getBendState().active);
    EXPECT_FALSE (session.isTimelineAudioClipJobRunning (clip));
}

TEST_F (TimelineBend, HandingTheAreaItsOwnEngineEndsABendAndAMidiDrawInProgress)
{
    press (480);
    dragTo (600);
    ASSERT_TRUE (area.getBendState().active);
    // This is the engine the area already has; handing it over again must still drop the gesture
    // and its preview.
    area.setAuditionEngine (&engine);
    EXPECT_FALSE (area.getBendState().active);
    EXPECT_EQ (area.bendPreviewLengthTicks(), 0);
    release (600);
    EXPECT_TRUE (opened.empty()) << "a release after the hand-over bends nothing";
    EXPECT_FALSE (session.isTimelineAudioClipJobRunning (clip));

    // The DRAW tool's clip on an instrument track, held at the hand-over.
    const auto instrument = addInstrumentTrack();
    commit();
    // Walks down the rows from the scrolled top of the lanes, adding heights until the
    // instrument's row, which gives that row's top edge. The press goes 10 px below it, inside the
    // row.
    auto instrumentY = static_cast<float> (area.getLanesViewport().getY() - view.scrollY);

    for (const auto& row : area.getRows())
    {
        if (row.trackId == instrument)
            break;

        instrumentY += static_cast<float> (row.height);
    }

    view.editTool = qo::desktop::TimelineEditTool::draw;
    area.handleEditToolChanged();
    const auto drawAt = [&] (Tick tick) { return juce::Point<float> (atTick (tick).x, instrumentY + 10.0f); };
    area.mouseDown (qo::test::makeMouseEvent (area, drawAt (480), left));
    area.mouseDrag (qo::test::makeMouseEvent (area, drawAt (700), left));
    ASSERT_TRUE (area.getMidiDrawState().active);
    area.setAuditionEngine (&engine);
    EXPECT_FALSE (area.getMidiDrawState().active);
    area.mouseUp (qo::test::makeMouseEvent (area, drawAt (700), left));
    EXPECT_TRUE (engine.getArrangement().midiClips().empty()) << "a release after the hand-over draws no clip";
}

TEST_F (TimelineBend, TheStepStaysOpenUntilTheJobCompletesWhateverIsCommittedMeanwhile)
{
    const auto assetBefore = engine.getArrangement().findAudioClip (clip)->audioAssetId;
    // The second clip has a track of its own, so the later press on its centre cannot hit the bent
    // clip.
    const auto other = addClip (addTrackLane(), 640);
    bend (480, 576);

    const auto name = qo::desktop::bendStepName (clip, 480, 576);
    EXPECT_EQ (opened, std::vector<juce::String>{name});
    ASSERT_TRUE (area.isAudioClipBusy (clip));
    const auto job = area.getPendingAudioJob (clip);
    ASSERT_TRUE (job.has_value());
    // The pending job carries the announced range: 192 ticks up to the new position plus 288 after
    // the anchor make 480, so the clip shows as [384, 864) before the engine's clip has changed.
    EXPECT_EQ (job->startTick, 384);
    EXPECT_EQ (job->lengthTicks, (576 - 384) + (768 - 480));
    EXPECT_EQ (area.getItemTickRange (audioItem (clip)), (std::pair<Tick, Tick> (384, 864))) << "shown as announced";

    // Another gesture opens and commits its own step while the job runs (a move released in
    // place): the bend's step stays open.
    view.editTool = qo::desktop::TimelineEditTool::select;
    area.handleEditToolChanged();
    const auto otherCentre = centreOf (audioItem (other));
    area.mouseDown (qo::test::makeMouseEvent (area, otherCentre, left));
    area.mouseUp (qo::test::makeMouseEvent (area, otherCentre, left));
    EXPECT_EQ (opened.back(), "Move timeline clip");
    // Still open after the move's own commit, because only the owner that opened the bend's step
    // can close it. The history stays empty until then.
    EXPECT_TRUE (transactions.isSequencerEditOpen());
    EXPECT_TRUE (steps().empty());

    ASSERT_TRUE (jobDone());
    EXPECT_FALSE (transactions.isSequencerEditOpen());
    EXPECT_EQ (steps(), std::vector<juce::String>{name});
    EXPECT_NE (engine.getArrangement().findAudioClip (clip)->audioAssetId, assetBefore) << "the bent audio plays";
    EXPECT_EQ (engine.getArrangement().findAudioClip (clip)->timelineLengthTicks, 480);

    // A single undo must bring back the old asset. If the step had closed before the job landed,
    // the new audio would lie outside it.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (engine.getArrangement().findAudioClip (clip)->audioAssetId, assetBefore)
        << "the job's change lies inside the step";
}

TEST_F (TimelineBend, RefusedRequestsSayWhyAndCloseTheirStepEmpty)
{
    struct Case
    {
        const char* what;
        // Runs between the drag and the release, so the press still finds a free clip and the
        // refusal comes from the request made at the release. The lambdas capture nothing, as a
        // plain function pointer requires, and get the fixture as their argument.
        void (*between) (TimelineBend&);
        const char* message;
    };

    const Case cases[] = {
        {"a job started meanwhile", [] (TimelineBend& t) { t.startSessionStretch (t.clip); },
         "TIMESTRETCH IS ALREADY RUNNING FOR THIS CLIP."},
        {"the clip went meanwhile",
         [] (TimelineBend& t) { EXPECT_TRUE (t.engine.getArrangement().removeAudioClip (t.clip)); },
         "THIS AUDIO CLIP CANNOT BE BENT."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A gtest fixture is abstract until TestBody is defined. Building one by hand for each
        // case starts the messages and the opened and closed counts from zero, and its destructor
        // waits for a job the case left running.
        struct Fresh : TimelineBend
        {
            void TestBody() override {}
        };
        Fresh t;
        t.press (480);
        t.dragTo (576);
        c.between (t);
        t.release (576);

        EXPECT_EQ (t.messages, juce::StringArray (c.message));
        // The step is opened before the request is made, so a refusal has to close it again; being
        // empty, it leaves nothing in the history.
        EXPECT_EQ (t.opened.size(), 1u);
        EXPECT_EQ (t.closed, 1);
        EXPECT_FALSE (t.transactions.isSequencerEditOpen());
        EXPECT_TRUE (t.steps().empty());
        EXPECT_FALSE (t.area.getPendingAudioJob (t.clip).has_value());
    }
}

TEST_F (TimelineBend, ABusyClipCannotBeBent)
{
    // The job is started past the area, which must still find the clip busy at the press. Here the
    // press itself is refused, so no bend begins.
    startSessionStretch (clip);
    press (480);

    EXPECT_FALSE (area.getBendState().active);
    EXPECT_EQ (messages, juce::StringArray ("TIMESTRETCH IS STILL RUNNING FOR THIS CLIP."));
    ASSERT_TRUE (jobDone());
}

TEST_F (TimelineBend, AFailedJobReportsItsMessageOrTheToolsOwnAndClosesTheStep)
{
    struct Case
    {
        bool bend;
        const char* message;
        const char* shown;
    };

    const Case cases[] = {
        {true, "", "BEND FAILED"},
        {false, "", "TIMESTRETCH FAILED"},
        {true, "Source sample is too short for high-quality stretch.",
         "Source sample is too short for high-quality stretch."},
    };

    for (const auto& c : cases)
    {
        messages.clear();
        const auto closedBefore = closed;
        // The completion is handed in directly, without a job, so only the reporting and the
        // closing are tested. An empty message falls back to the text of the tool named by the
        // flag; any other is shown unchanged.
        area.completeAudioClipJob (clip, c.bend, {qo::runtime::JobCompletionStatus::failed, c.message});
        EXPECT_EQ (messages, juce::StringArray (c.shown));
        EXPECT_EQ (closed, closedBefore + 1);
    }
}

TEST_F (TimelineBend, AStretchReleasedAtItsStartSendsNothingAndAMovedOneRunsAJob)
{
    view.editTool = qo::desktop::TimelineEditTool::select;
    area.handleEditToolChanged();
    area.selectItems ({audioItem (clip)});

    // The right edge pressed with SHIFT and released where it was.
    press (767, withShift);
    // Tick 767 is the clip's last, as its end at 768 is exclusive, so the press takes the right
    // edge. SHIFT makes the resize a stretch.
    ASSERT_TRUE (area.getResizeState().stretch);
    release (767, withShift);
    EXPECT_FALSE (session.isTimelineAudioClipJobRunning (clip));
    // Unlike a bend released on its anchor, an unmoved stretch does open its step, then closes it
    // empty.
    EXPECT_EQ (opened, std::vector<juce::String>{"Stretch timeline audio clip"});
    EXPECT_FALSE (transactions.isSequencerEditOpen());
    EXPECT_TRUE (steps().empty());

    press (767, withShift);
    dragTo (864, withShift);
    // 864 is on the 24-tick grid (36 x 24), so the end lands there exactly and the length becomes
    // 864 - 384 = 480.
    release (864, withShift);
    ASSERT_TRUE (session.isTimelineAudioClipJobRunning (clip));
    EXPECT_EQ (area.getItemTickRange (audioItem (clip)), (std::pair<Tick, Tick> (384, 864)));
    EXPECT_TRUE (transactions.isSequencerEditOpen()) << "the step waits for the job";

    ASSERT_TRUE (jobDone());
    EXPECT_EQ (steps(), std::vector<juce::String>{"Stretch timeline audio clip"});
    EXPECT_EQ (engine.getArrangement().findAudioClip (clip)->timelineLengthTicks, 480);
}

TEST_F (TimelineBend, AnAreaDestroyedWhileItsJobRunsGivesItsStepBack)
{
    auto doomed = std::make_unique<qo::desktop::TimelineTrackArea> (theme, session, view);
    // The same bounds and the shared view put the clip at the same place in both areas, so atTick
    // serves for this one too.
    doomed->setBounds (area.getBounds());
    doomed->setAuditionEngine (&engine);
    doomed->onBeginOwnedSequencerEdit = [this] (const juce::String& name)
    { return transactions.beginOwnedSequencerEdit (name); };
    doomed->onCommitOwnedSequencerEdit = [this] (std::uint64_t owner)
    { transactions.commitOwnedSequencerEdit (owner); };
    doomed->rebuildRows();

    doomed->mouseDown (qo::test::makeMouseEvent (*doomed, atTick (480), left));
    doomed->mouseDrag (qo::test::makeMouseEvent (*doomed, atTick (576), left));
    doomed->mouseUp (qo::test::makeMouseEvent (*doomed, atTick (576), left));
    ASSERT_TRUE (session.isTimelineAudioClipJobRunning (clip));
    ASSERT_TRUE (transactions.isSequencerEditOpen());

    // No messages are dispatched between the release and this line, so the completion cannot have
    // closed the step first; the destructor has to do it.
    doomed.reset();
    EXPECT_FALSE (transactions.isSequencerEditOpen()) << "no step is held by an area that is gone";

    // The completion finds no area and does nothing; the session still applies the result.
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! session.isTimelineAudioClipJobRunning (clip); }));
    EXPECT_EQ (engine.getArrangement().findAudioClip (clip)->timelineLengthTicks, 480);
}
