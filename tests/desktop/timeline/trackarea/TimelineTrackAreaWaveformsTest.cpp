#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileLayout.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/MessageLoop.h"

// The track area's waveform tiles: requested for what a paint misses, stored when delivered
// and drawn from the cache; shared between clips of one file, kept over a colour change, not
// asked for while the song plays with its switch on, dropped when the project goes; a tile
// too tall for an image drawn directly.

namespace timeline_track_area_waveforms_test
{
struct TimelineTrackAreaWaveforms : qo::test::TimelineTrackAreaFixture
{
    /** An audio track with a 2-s clip at bar 1 (1 bar = 2 s at 120 bpm, 88 px). */
    void addClip()
    {
        trackId = addAudioTrack();
        lane = area.getRows()[0].audioLaneId;
        const auto file = qo::test::writeSineBurstWav ("timeline-waveform-take.wav", 96000, 48000.0);
        const auto added = session.addAudioClipFromFile (engine, file, 0, lane, 0, "TAKE");
        ASSERT_TRUE (added.ok) << added.message;
        clipId = area.getArrangementIndex().audioClipsOfLane (lane).front()->audioClipId;
    }

    /** Paints, serves the model request once the view rests and waits until the model is
        ready. */
    void loadModel()
    {
        paint();
        nowMs += 1000.0;
        area.upkeepTick (nowMs);
        const auto* clip = area.getArrangementIndex().findAudioClip (clipId);
        ASSERT_NE (clip, nullptr);
        const auto* entry = resolved();
        ASSERT_NE (entry, nullptr);
        auto* model = area.getWaveformModels().findModel (*entry);
        ASSERT_NE (model, nullptr);
        ASSERT_TRUE (qo::test::runMessagesUntil (
            [model] { return model->getStatus() == qo::audio::WaveformPreviewModel::Status::Ready; }));
    }

    const qo::desktop::ResolvedTimelineAudioAssetEntry* resolved()
    {
        const auto* clip = area.getArrangementIndex().findAudioClip (clipId);
        return area.getWaveformModels().resolve (*clip, area.getArrangementIndex(), engine.getArrangement().revision(),
                                                 {session.getSessionDirectory(), session.getProjectLocation()});
    }

    void paint()
    {
        image = juce::Image (juce::Image::RGB, 1000, 400, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        area.paint (g);
    }

    /** Paints until every tile asked for has come and is cached. */
    void paintUntilTilesArrive()
    {
        paint();
        ASSERT_GT (area.getPendingWaveformTileCount(), 0u);
        ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return area.getPendingWaveformTileCount() == 0; }));
        paint();
    }

    /** Pixels of the clip's lane within reach of the colour: the waveform's ink. */
    int inkOf (juce::Colour colour)
    {
        const auto bounds = area.getItemBounds (qo::desktop::SelectedTimelineItem::makeAudioClip (0, clipId));
        return bounds ? qo::test::inkPixels (image, bounds->reduced (4, 6), colour, 40) : 0;
    }

    std::uint64_t trackId = 0;
    std::uint64_t lane = 0;
    std::uint64_t clipId = 0;
    juce::Image image;
};
} // namespace timeline_track_area_waveforms_test

using namespace timeline_track_area_waveforms_test;

TEST_F (TimelineTrackAreaWaveforms, MissingTilesAreRequestedStoredWhenTheyComeAndThenDrawnFromTheCache)
{
    addClip();
    loadModel();
    area.setWaveformLodSwitches ({false, false, false});
    const auto colour = area.getAudioTrackColour (trackId);

    paintUntilTilesArrive();
    const auto stats = area.getWaveformTileCache().getStats();
    EXPECT_GE (stats.entries, 1u);
    EXPECT_GT (inkOf (colour), 200) << "the waveform in the clip's colour";

    // Drawn from the cache: nothing more is asked for.
    paint();
    EXPECT_EQ (area.getPendingWaveformTileCount(), 0u);
    EXPECT_EQ (area.getWaveformTileService().queuedCount(), 0u);
    EXPECT_EQ (area.getWaveformTileCache().getStats().entries, stats.entries);
}

TEST_F (TimelineTrackAreaWaveforms, TwoClipsOfOneFileShareTheirTilesAndAColourChangeRendersNothing)
{
    addClip();
    ASSERT_NE (engine.getArrangement().duplicateAudioClip (clipId, lane, 2 * 384), 0u);
    commit();
    loadModel();
    area.setWaveformLodSwitches ({false, false, false});

    paintUntilTilesArrive();
    const auto entries = area.getWaveformTileCache().getStats().entries;
    const auto* entry = resolved();
    ASSERT_NE (entry, nullptr);
    // One clip's strip at 88 px per bar: its tiles, and no second set for the copy.
    const auto columns = qo::desktop::waveformStripColumns (
        area.getItemBounds (qo::desktop::SelectedTimelineItem::makeAudioClip (0, clipId))->getWidth() - 6, 88.0, 0);
    EXPECT_EQ (entries, static_cast<std::uint64_t> ((columns + 511) / 512));

    const auto* row = &area.getRows()[0];
    const auto target = qo::desktop::rowModelTarget (session, *row);
    ASSERT_TRUE (target.has_value());
    area.previewRowColour (*target, juce::Colours::orange);
    paint();
    EXPECT_EQ (area.getPendingWaveformTileCount(), 0u);
    EXPECT_EQ (area.getWaveformTileService().queuedCount(), 0u);
    EXPECT_EQ (area.getWaveformTileCache().getStats().entries, entries);
    EXPECT_GT (inkOf (area.getAudioTrackColour (trackId)), 200) << "the same tiles in the new colour";
}

TEST_F (TimelineTrackAreaWaveforms, WhilePlayingWithTheOnPlaySwitchDetailIsCoarseNothingIsAskedForAndCachedTilesShow)
{
    addClip();
    loadModel();
    area.setWaveformLodSwitches ({false, false, false});
    paintUntilTilesArrive();
    const auto colour = area.getAudioTrackColour (trackId);

    area.setWaveformLodSwitches ({false, false, true});
    prepareSong();
    playFrom (0);
    const auto state = area.computeWaveformPaintState (nowMs);
    EXPECT_EQ (state.detailLevel, 0);
    EXPECT_FALSE (state.requestTiles);
    EXPECT_EQ (state.fullQuality, 0);

    // Tiles of the finer step stay usable; the view moved on, so a coarser step is wanted.
    area.notifyTimelineViewChanged();
    nowMs += 1000.0;
    paint();
    EXPECT_EQ (area.getPendingWaveformTileCount(), 0u);
    EXPECT_EQ (area.getWaveformTileService().queuedCount(), 0u);
    EXPECT_GT (inkOf (colour), 200);

    // With the switch off, playing asks again once the view rests.
    area.setWaveformLodSwitches ({false, false, false});
    nowMs += 1000.0;
    EXPECT_TRUE (area.computeWaveformPaintState (nowMs).requestTiles);
}

TEST_F (TimelineTrackAreaWaveforms, ZoomingKeepsThePreviousBucketAndMovesTheTicketOn)
{
    const auto ticket = area.getWaveformTileService().getMinimumTicket();
    EXPECT_EQ (area.getWaveformZoomStep(), 0);

    view.pixelsPerBar = 176;
    area.notifyTimelineViewChanged();
    EXPECT_EQ (area.getWaveformZoomStep(), 8);
    EXPECT_EQ (area.getPreviousWaveformZoomStep(), 0);
    EXPECT_EQ (area.getWaveformTileService().getMinimumTicket(), ticket + 1);

    view.scrollX = 40;
    area.notifyTimelineViewChanged();
    EXPECT_EQ (area.getPreviousWaveformZoomStep(), 0) << "a scroll keeps the bucket";

    view.pixelsPerBar = 44;
    area.notifyTimelineViewChanged();
    EXPECT_EQ (area.getWaveformZoomStep(), -8);
    EXPECT_EQ (area.getPreviousWaveformZoomStep(), 8);
}

TEST_F (TimelineTrackAreaWaveforms, AfterTheProjectGoesTilesInFlightAreDroppedAndTheCacheEmptied)
{
    addClip();
    loadModel();
    area.setWaveformLodSwitches ({false, false, false});
    paintUntilTilesArrive();
    ASSERT_GT (area.getWaveformTileCache().getStats().entries, 0u);

    // A tile rendered for the project before: it comes back with the old epoch.
    qo::desktop::TimelineWaveformCompletedTile late;
    late.key.sourceKey = resolved()->waveformKey;
    late.key.tileIndex = 7;
    late.version = {1, 1};
    late.image = juce::Image (juce::Image::ARGB, 8, 8, true, juce::SoftwareImageType());
    late.byteSize = 256;
    late.epoch = area.getWaveformTileEpoch();

    area.setAuditionEngine (&engine);
    EXPECT_EQ (area.getWaveformTileCache().getStats().entries, 0u);
    EXPECT_EQ (area.getWaveformTileService().getEpoch(), area.getWaveformTileEpoch());
    EXPECT_EQ (area.getWaveformTileEpoch(), late.epoch + 1);

    area.handleCompletedWaveformTiles ({late});
    EXPECT_EQ (area.getWaveformTileCache().getStats().entries, 0u);
    late.epoch = area.getWaveformTileEpoch();
    area.handleCompletedWaveformTiles ({late});
    EXPECT_EQ (area.getWaveformTileCache().getStats().entries, 1u);
}

TEST_F (TimelineTrackAreaWaveforms, ATileTooTallForAnImageIsDrawnDirectlyAndNeverRequested)
{
    addClip();
    loadModel();
    area.setWaveformLodSwitches ({false, false, false});
    const auto* entry = resolved();
    ASSERT_NE (entry, nullptr);
    const auto* clip = area.getArrangementIndex().findAudioClip (clipId);
    auto* model = area.getWaveformModels().findModel (*entry);

    juce::Image tall (juce::Image::ARGB, 600, 4200, true, juce::SoftwareImageType());
    juce::Graphics g (tall);
    const juce::Rectangle<int> layout (10, 10, 512, 4097);
    area.drawClipWaveform (g, *entry, qo::desktop::AudioClipDisplaySpan::ofClip (*clip), layout, layout, *model, *clip,
                           juce::Colours::white, area.computeWaveformPaintState (nowMs));

    EXPECT_EQ (area.getPendingWaveformTileCount(), 0u);
    EXPECT_EQ (area.getWaveformTileService().queuedCount(), 0u);
    auto inked = 0;

    for (int y = 10; y < 4107; y += 16)
        inked += tall.getPixelAt (200, y).getAlpha() > 100 ? 1 : 0;

    // The burst's peaks straight in the paint: 2 x 0.46 of the height at its amplitude.
    EXPECT_NEAR (inked, 4097.0 * 0.46 * 2.0 * qo::test::sineBurstAmplitude / 16.0, 4.0);
}
