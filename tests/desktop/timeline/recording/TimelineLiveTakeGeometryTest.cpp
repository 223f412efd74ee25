#include "desktop/timeline/recording/TimelineLiveTakeGeometry.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    // Its public fields let a case set just the values it is about. There are no live peaks, since
    // the range depends on the frame count, the rate and the tempo alone.
    struct FixedTakes final : TimelineLiveTakes
    {
        bool isRecording() const noexcept override { return recording; }
        std::uint64_t getRecordingStartTick() const noexcept override { return start; }
        std::int64_t getRecordedFrames() const noexcept override { return frames; }
        double getRecordingSampleRate() const noexcept override { return rate; }
        const std::vector<TimelineLivePeak>* findLivePeaks (std::uint64_t) const noexcept override { return nullptr; }

        bool recording = true;
        std::uint64_t start = 384;
        std::int64_t frames = 48000;
        double rate = 48000.0;
    };

    TEST (TimelineLiveTakeGeometry, TheRecordedRangeIsTheFramesAsTicksTruncated)
    {
        // One second at 120 beats a minute is 2 beats and 192 ticks, so a tick lasts 250 frames at
        // 48 kHz. 499 frames give 1.996 ticks, cut to 1, and 249 give less than one, which counts
        // as no range. A rate or tempo of zero gives none either.
        const struct
        {
            bool recording;
            std::int64_t frames;
            double rate;
            double tempo;
            std::optional<sequencer::Tick> length;
        } cases[] = {
            {true, 48000, 48000.0, 120.0, 192}, {true, 44100, 44100.0, 90.0, 144},  {true, 499, 48000.0, 120.0, 1},
            {true, 249, 48000.0, 120.0, {}},    {false, 48000, 48000.0, 120.0, {}}, {true, 48000, 0.0, 120.0, {}},
            {true, 48000, 48000.0, 0.0, {}},
        };

        for (const auto& c : cases)
        {
            FixedTakes takes;
            takes.recording = c.recording;
            takes.frames = c.frames;
            takes.rate = c.rate;
            const auto range = timelineRecordingRange (takes, c.tempo);
            ASSERT_EQ (range.has_value(), c.length.has_value()) << c.frames << " " << c.tempo;

            if (range.has_value())
            {
                EXPECT_EQ (range->startTick, 384);
                EXPECT_EQ (range->lengthTicks, *c.length);
            }
        }
    }

    TEST (TimelineLiveTakeGeometry, ATakesBoxSitsInItsRowAtLeastTwoPixelsWideAndInsideTheLanes)
    {
        const juce::Rectangle<int> lanes (200, 0, 600, 500);
        // The box starts 2 pixels below the row's top and is 5 lower than the row, 40 - 5 = 35,
        // but never under 4: a row of 8 would leave 3. A start left of the lanes is cut at their
        // edge, so 100 to 250 becomes 200 to 250.
        EXPECT_EQ (liveTakeBox (300, 400, {200, 50, 600, 40}, lanes), juce::Rectangle<int> (300, 52, 100, 35));
        EXPECT_EQ (liveTakeBox (300, 300, {200, 50, 600, 40}, lanes), juce::Rectangle<int> (300, 52, 2, 35));
        EXPECT_EQ (liveTakeBox (300, 310, {200, 50, 600, 8}, lanes), juce::Rectangle<int> (300, 52, 10, 4));
        EXPECT_EQ (liveTakeBox (100, 250, {200, 50, 600, 40}, lanes), juce::Rectangle<int> (200, 52, 50, 35));
    }

    TEST (TimelineLiveTakeGeometry, AColumnTakesTheExtremesOfThePairsItCovers)
    {
        const std::vector<TimelineLivePeak> peaks{{-0.1f, 0.2f}, {-0.5f, 0.1f}, {-0.2f, 0.7f}, {0.0f, 0.3f}};

        // Each pair stands for 1,024 frames. Two columns over 4,096 frames take 2,048 each, so
        // column 0 merges pairs 0 and 1 into -0.5 and 0.2.
        const auto wide = liveTakeColumnPeak (peaks, 4096, 2, 0);
        ASSERT_TRUE (wide.has_value());
        EXPECT_EQ (wide->min, -0.5f);
        EXPECT_EQ (wide->max, 0.2f);

        // 512 frames a column: two columns share a pair.
        const auto narrow = liveTakeColumnPeak (peaks, 4096, 8, 1);
        ASSERT_TRUE (narrow.has_value());
        EXPECT_EQ (narrow->min, -0.1f);
        EXPECT_EQ (narrow->max, 0.2f);

        // 5,000 frames over 10 columns: the last covers only the unfinished pair.
        EXPECT_TRUE (liveTakeColumnPeak (peaks, 5000, 10, 7).has_value());
        // Column 9 covers frames 4,500 to 5,000, past the 4,096 that the four pairs describe.
        // Missing peaks and a width of zero columns give no value as well.
        EXPECT_FALSE (liveTakeColumnPeak (peaks, 5000, 10, 9).has_value());
        EXPECT_FALSE (liveTakeColumnPeak ({}, 5000, 10, 0).has_value());
        EXPECT_FALSE (liveTakeColumnPeak (peaks, 4096, 0, 0).has_value());
    }

    TEST (TimelineLiveTakeGeometry, APeakLineSpansItsValuesLimitedAndAtLeastOnePixel)
    {
        const juce::Rectangle<int> inner (0, 10, 10, 100);
        // The middle of the box is at 60 and full scale reaches 46 pixels from it, so 0.5 lies 23
        // away, at 37 and 83. The x of 4.5 is the centre of column 4.
        const auto line = liveTakePeakLine ({-0.5f, 0.5f}, inner, 4);
        EXPECT_FLOAT_EQ (line.getStartY(), 37.0f);
        EXPECT_FLOAT_EQ (line.getEndY(), 83.0f);
        EXPECT_FLOAT_EQ (line.getStartX(), 4.5f);

        const auto limited = liveTakePeakLine ({-3.0f, 2.0f}, inner, 4);
        EXPECT_FLOAT_EQ (limited.getStartY(), 14.0f);
        EXPECT_FLOAT_EQ (limited.getEndY(), 106.0f);

        // Equal extremes would make a line of no length, so it is widened to one pixel and stays
        // visible.
        const auto flat = liveTakePeakLine ({0.25f, 0.25f}, inner, 4);
        EXPECT_FLOAT_EQ (flat.getEndY() - flat.getStartY(), 1.0f);
    }
} // namespace
} // namespace qo::desktop
