/*
 * Time here is a number the test sets, so settling and timer work are checked without waiting. A
 * view change starts a movement, a later upkeepTick ends it with one full repaint, and painting
 * only queues the waveform models that further ticks make. A playing song holds back both the
 * repaint and the models until it stops. The counts of view changes, repaints and models run on
 * through a test, so its steps depend on their order.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "audio/waveform/WaveformPreviewModel.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/support/LogCapture.h"

// The view's upkeep on the test's clock: zoom and its notice, the one full repaint once the
// view rests, the waveform detail level while moving and playing, and the waveform models the
// timer makes two at a time.

using TimelineTrackAreaUpkeep = qo::test::TimelineTrackAreaFixture;

TEST_F (TimelineTrackAreaUpkeep, ZoomNoticesOnlyARealChangeAndKeepsTheAnchorsTick)
{
    view.scrollX = 300;
    const auto tickUnder = [this] (int x) { return area.tickAtPoint ({x, 100}, true); };
    const auto before = tickUnder (220 + 400);

    // 88 px times 1.32 is 116.16, hence 116. The point 620 is the anchor 400 plus the 220 px track
    // list. Scrolling goes by whole pixels and a pixel is now 384 / 116 = 3.3 ticks, so a
    // tolerance of 4 ticks allows about one pixel of drift.
    area.zoomAt (1.32f, 400);
    EXPECT_EQ (view.pixelsPerBar, 116);
    EXPECT_EQ (viewChanges, 1);
    EXPECT_NEAR (static_cast<double> (tickUnder (220 + 400)), static_cast<double> (before), 4.0);

    // Writing the field directly tells nobody, so the count stays at 1. 24 x 0.78 is held at the
    // lower limit 24 and 32768 x 1.5 at the upper limit, which leaves both sizes as they were.
    view.pixelsPerBar = 24;
    area.zoomAt (0.78f, 400);
    view.pixelsPerBar = 32768;
    area.zoomAroundCentre (1.5f);
    EXPECT_EQ (viewChanges, 1) << "nothing changed, nobody told";

    // 30 x 0.5 = 15 is held at 24, but 24 still differs from 30, so this counts as a change.
    view.pixelsPerBar = 30;
    area.zoomAroundCentre (0.5f);
    EXPECT_EQ (view.pixelsPerBar, 24);
    EXPECT_EQ (viewChanges, 2);
}

TEST_F (TimelineTrackAreaUpkeep, OneFullRepaintFollows240MillisecondsAfterTheLastScrollStep)
{
    auto& recorder = qo::test::RepaintRecorder::installOn (area);

    for (const auto step : {0.0, 50.0, 100.0})
    {
        nowMs = 1000.0 + step;
        view.scrollX += 20;
        area.notifyTimelineViewChanged();
        area.upkeepTick (nowMs + 10.0);
    }

    recorder.areas.clear();
    // 1339 is already more than 240 ms after the steps at 1000 and 1050. A wait measured from any
    // step but the last would have repainted by now.
    area.upkeepTick (1100.0 + 239.0);
    EXPECT_EQ (fullRepaints (recorder), 0) << "still moving";
    EXPECT_TRUE (area.isTimelineViewMoving (1100.0 + 239.0));

    area.upkeepTick (1100.0 + 240.0);
    EXPECT_EQ (fullRepaints (recorder), 1);

    area.upkeepTick (1100.0 + 300.0);
    area.upkeepTick (1100.0 + 5000.0);
    EXPECT_EQ (fullRepaints (recorder), 1) << "exactly one per burst";
}

TEST_F (TimelineTrackAreaUpkeep, WhileTheSongPlaysTheLevelStaysAndNoSettleRepaintComes)
{
    auto& recorder = qo::test::RepaintRecorder::installOn (area);
    ASSERT_TRUE (area.getWaveformLodSwitches().onMovement);
    ASSERT_FALSE (area.getWaveformLodSwitches().onPlay);
    const auto atRest = area.currentWaveformDetailLevel (nowMs);

    area.notifyTimelineViewChanged();
    EXPECT_GT (area.currentWaveformDetailLevel (nowMs), atRest) << "moving: coarser";

    prepareSong();
    playFrom (0);
    // The clock has not advanced since the view change, so the view still counts as moving;
    // playing overrides the coarser level that movement brought.
    EXPECT_EQ (area.currentWaveformDetailLevel (nowMs), atRest) << "playing with on-play off: unchanged";

    recorder.areas.clear();
    area.upkeepTick (nowMs + 1000.0);
    EXPECT_EQ (fullRepaints (recorder), 0);

    stopPlaying();
    // The repaint held back during play is still owed, and the first tick after the stop delivers
    // it.
    area.upkeepTick (nowMs + 1100.0);
    EXPECT_EQ (fullRepaints (recorder), 1) << "the view settles once the song stops";
}

TEST_F (TimelineTrackAreaUpkeep, TheDetailLevelFollowsTheBarsInView)
{
    // All switches off and a few audio rows: level 3 with 20 bars or more in the 766 px lanes,
    // else 1.
    area.setWaveformLodSwitches ({false, false, false});
    addAudioTrack();
    addAudioTrack();

    // 766 / 38 is 20.2 bars and 766 / 39 is 19.6, so these two sizes sit on either side of the 20
    // bar limit.
    for (const auto& [pixelsPerBar, level] :
         {std::pair (38, 3), std::pair (39, 1), std::pair (88, 1), std::pair (24, 3)})
    {
        view.pixelsPerBar = pixelsPerBar;
        EXPECT_EQ (area.currentWaveformDetailLevel (nowMs), level) << pixelsPerBar;
    }
}

TEST_F (TimelineTrackAreaUpkeep, WaveformModelsAreMadeTwoATickAndNeverWhileTheSongPlays)
{
    addAudioTrack();
    ASSERT_EQ (area.getRows().size(), 1u);
    const auto lane = area.getRows()[0].audioLaneId;

    for (int i = 0; i < 3; ++i)
    {
        // Three file names give three separate waveforms. They last 0.5, 1 and 1.5 s, at most 288
        // ticks at 120 bpm, so clips placed 400 ticks apart do not overlap.
        const auto file =
            qo::test::writeSineBurstWav ("timeline-take-" + juce::String (i) + ".wav", 24000 * (i + 1), 48000.0);
        const auto added = session.addAudioClipFromFile (engine, file, i * 400, lane, 0, "TAKE " + juce::String (i));
        ASSERT_TRUE (added.ok) << added.message;
    }

    const qo::test::LogCapture log ("QO Studio waveform: timeline resolved");
    juce::Image image (juce::Image::RGB, 1000, 400, true, juce::SoftwareImageType());
    const auto paint = [&]
    {
        juce::Graphics g (image);
        area.paint (g);
    };

    paint();
    auto& models = area.getWaveformModels();
    EXPECT_EQ (models.queuedRequestCount(), 3u) << "painting only asks";
    EXPECT_EQ (models.modelCount(), 0u);
    EXPECT_EQ (log.lines().size(), 3) << "each asset resolved once";

    paint();
    EXPECT_EQ (models.queuedRequestCount(), 3u) << "one request per waveform";
    EXPECT_EQ (log.lines().size(), 3);
    EXPECT_TRUE (log.lines()[0].contains (" exists=yes"));

    prepareSong();
    playFrom (0);
    area.upkeepTick (nowMs + 1000.0);
    EXPECT_EQ (models.modelCount(), 0u) << "not while the song plays";

    stopPlaying();
    area.upkeepTick (nowMs + 1100.0);
    // Three requests at two a tick take two ticks: 2 models, then 3, with the queue empty.
    EXPECT_EQ (models.modelCount(), 2u);
    area.upkeepTick (nowMs + 1200.0);
    EXPECT_EQ (models.modelCount(), 3u);
    EXPECT_EQ (models.queuedRequestCount(), 0u);

    area.notifyTimelineViewChanged();
    paint();
    EXPECT_EQ (models.queuedRequestCount(), 0u) << "a clip with a model asks for none";
}
