#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "tests/desktop/timeline/support/TimelineImageProbes.h"

// The takes of a running recording on the song's lanes: drawn from the recorder's live peaks
// over the span recorded so far on the recorded track's row only, with that row's clips left
// out under it, and nothing at all while no recording runs.

using qo::ui::ThemeColourRole;

namespace timeline_track_area_recording_test
{
/** A recording the test describes: one take on `trackId`. */
struct FakeLiveTakes final : qo::desktop::TimelineLiveTakes
{
    bool isRecording() const noexcept override { return recording; }
    std::uint64_t getRecordingStartTick() const noexcept override { return 0; }
    std::int64_t getRecordedFrames() const noexcept override { return frames; }
    double getRecordingSampleRate() const noexcept override { return recording ? 48000.0 : 0.0; }

    const std::vector<qo::desktop::TimelineLivePeak>* findLivePeaks (std::uint64_t id) const noexcept override
    {
        return recording && id == trackId ? &peaks : nullptr;
    }

    bool recording = true;
    std::uint64_t trackId = 0;
    std::int64_t frames = 96000; // 2 s: 384 ticks at 120 BPM
    std::vector<qo::desktop::TimelineLivePeak> peaks = std::vector<qo::desktop::TimelineLivePeak> (93, {-0.5f, 0.5f});
};

struct TimelineTrackAreaRecording : qo::test::TimelineTrackAreaFixture
{
    /** Two audio tracks, each with a clip over 0..768; the first one records. */
    TimelineTrackAreaRecording()
    {
        recorded = addAudioTrack();
        other = addAudioTrack();
        auto& arrangement = engine.getArrangement();

        qo::sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 192000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.assetId = "recording-paint";
        asset.asset.packageRelativeAssetPath = "assets/recording-paint.wav";
        EXPECT_TRUE (arrangement.addAudioAsset (asset));

        for (const auto& row : area.getRows())
        {
            if (row.audioLaneId != 0)
            {
                EXPECT_NE (arrangement.addAudioClip (row.audioLaneId, 1, 0, 768, 0, 192000), 0u);
            }
        }

        commit();
        takes.trackId = recorded;
    }

    juce::Image paintAll()
    {
        auto image = qo::test::filledImage (1000, 400, juce::Colours::magenta);
        juce::Graphics g (image);
        area.paint (g);
        return image;
    }

    juce::Rectangle<int> rowArea (std::uint64_t trackId)
    {
        const auto lanes = area.getLanesViewport();
        auto top = lanes.getY() - view.scrollY;

        for (const auto& row : area.getRows())
        {
            if (row.trackId == trackId)
                return {lanes.getX(), top, lanes.getWidth(), row.height};

            top += row.height;
        }

        ADD_FAILURE() << "no row for track " << trackId;
        return {};
    }

    std::uint64_t recorded = 0;
    std::uint64_t other = 0;
    FakeLiveTakes takes;
};
} // namespace timeline_track_area_recording_test

using namespace timeline_track_area_recording_test;

TEST_F (TimelineTrackAreaRecording, TheTakeReplacesItsRowsClipsOverTheRecordedSpanOnly)
{
    const auto before = paintAll();
    area.setLiveTakes (&takes);

    const auto range = area.getRecordingRange();
    ASSERT_TRUE (range.has_value());
    EXPECT_EQ (range->startTick, 0);
    EXPECT_EQ (range->lengthTicks, 384);
    EXPECT_TRUE (area.isRecordingTrack (recorded));
    EXPECT_FALSE (area.isRecordingTrack (other));

    const auto during = paintAll();
    const auto lanes = area.getLanesViewport();
    const auto startX = area.tickToX (lanes, 0);
    const auto endX = area.tickToX (lanes, 384);
    const auto take = qo::desktop::liveTakeBox (startX, endX, rowArea (recorded), lanes);
    ASSERT_FALSE (take.isEmpty());

    // The take's peaks in the record colour inside its box; not there before.
    const auto peakInk = theme.getColour (ThemeColourRole::transportRecordArmedText);
    EXPECT_GT (qo::test::inkPixels (during, take.reduced (2), peakInk, 40), take.getHeight() / 3);
    EXPECT_EQ (qo::test::inkPixels (before, take.reduced (2), peakInk, 40), 0);

    // Past the span the recorded row's clip is as it was; the other row is untouched.
    const auto pastTake = juce::Rectangle<int>::leftTopRightBottom (endX + 2, take.getY(),
                                                                    area.tickToX (lanes, 768) - 2, take.getBottom())
                              .getIntersection (lanes);
    ASSERT_FALSE (pastTake.isEmpty());
    EXPECT_FALSE (qo::test::imagesDiffer (during.getClippedImage (pastTake).createCopy(),
                                          before.getClippedImage (pastTake).createCopy()));
    const auto otherRow = rowArea (other).getIntersection (lanes);
    EXPECT_FALSE (qo::test::imagesDiffer (during.getClippedImage (otherRow).createCopy(),
                                          before.getClippedImage (otherRow).createCopy()));

    // Nothing once the recording stops.
    takes.recording = false;
    EXPECT_FALSE (area.getRecordingRange().has_value());
    EXPECT_FALSE (qo::test::imagesDiffer (paintAll(), before));
}

TEST_F (TimelineTrackAreaRecording, ARecordingTooShortForATickDrawsNothing)
{
    const auto before = paintAll();
    takes.frames = 249; // under one tick at 120 BPM and 48 kHz
    area.setLiveTakes (&takes);

    EXPECT_FALSE (area.getRecordingRange().has_value());
    EXPECT_FALSE (qo::test::imagesDiffer (paintAll(), before));

    area.setLiveTakes (nullptr);
    EXPECT_FALSE (area.isRecordingTrack (recorded));
}

TEST_F (TimelineTrackAreaRecording, ATakeThatBeganLeftOfTheViewIsDrawnFromTheLanesEdgeNotUnderTheHeaders)
{
    // Scrolled half a bar: the take's start (tick 0) lies under the track headers, its end
    // (one bar) on the lanes.
    view.scrollX = view.pixelsPerBar / 2;
    const auto before = paintAll();
    area.setLiveTakes (&takes);
    const auto during = paintAll();
    const auto lanes = area.getLanesViewport();
    ASSERT_LT (area.tickToX (lanes, 0), lanes.getX());
    ASSERT_GT (area.tickToX (lanes, 384), lanes.getX() + 8);

    const auto headers = juce::Rectangle<int>::leftTopRightBottom (0, 0, lanes.getX(), during.getHeight());
    EXPECT_FALSE (qo::test::imagesDiffer (during.getClippedImage (headers).createCopy(),
                                          before.getClippedImage (headers).createCopy()));

    // The rest of the take shows from the lanes' left edge.
    const auto take =
        qo::desktop::liveTakeBox (area.tickToX (lanes, 0), area.tickToX (lanes, 384), rowArea (recorded), lanes);
    ASSERT_EQ (take.getX(), lanes.getX());
    const auto peakInk = theme.getColour (ThemeColourRole::transportRecordArmedText);
    EXPECT_GT (qo::test::inkPixels (during, take.withWidth (8).reduced (0, 4), peakInk, 40), 0);
}
