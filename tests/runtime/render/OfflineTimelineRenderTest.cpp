/*
 * Checks the small rules an offline render rests on: how many frames a tick range takes, which
 * items touch a range, and how its output file is named. The first two are pure arithmetic tried
 * on tables of edge values, while the last works on a real folder.
 */
#include "runtime/render/OfflineTimelineRender.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <limits>

TEST (OfflineTimelineRender, RangeFramesFollowTheTempoAndStayWithinOneFrameAndTenMinutes)
{
    struct Case
    {
        const char* what;
        double rate;
        double tempo;
        std::int64_t start;
        std::int64_t end;
        std::int64_t frames;
    };

    // A beat is 96 ticks, so 120 BPM gives 192 ticks a second. One tick at 8000 Hz is 41.67
    // frames, rounded to 42; at 10 Hz it is 0.05, raised to 1. The 126720 ticks last 660 s and are
    // cut to 600 s, or 4800000 frames.
    const Case cases[] = {
        {"one bar at 120 BPM", 48000.0, 120.0, 0, 384, 96000},
        {"the same bar later in the song", 48000.0, 120.0, 768, 1152, 96000},
        {"no tempo plays at 120 BPM", 48000.0, 0.0, 0, 384, 96000},
        {"a negative tempo too", 44100.0, -5.0, 0, 96, 22050},
        {"rounded to the nearest frame", 8000.0, 120.0, 0, 1, 42},
        {"less than a frame is one frame", 10.0, 120.0, 0, 1, 1},
        {"eleven minutes are cut at ten", 8000.0, 120.0, 0, 126720, 4800000},
        {"exactly ten minutes stay", 8000.0, 120.0, 0, 115200, 4800000},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::runtime::rangeFrameCount (c.rate, c.tempo, c.start, c.end), c.frames) << c.what;

    EXPECT_EQ (qo::runtime::renderFrameLimit (44100.0), 26460000);
}

TEST (OfflineTimelineRender, AnItemOverlapsARangeOnlyWithSomeOfItsLengthInside)
{
    struct Case
    {
        std::int64_t start;
        std::int64_t length;
        bool overlaps;
    };

    // The range [192, 384).
    const Case cases[] = {
        {0, 192, false}, {0, 193, true},    {383, 1, true},   {384, 10, false},
        {200, 0, false}, {200, -20, false}, {100, 500, true}, {191, 1, false},
    };

    // Both item and range leave out their end. 0 + 192 stops just before the range and 0 + 193
    // puts one tick inside, while an item at 384 starts too late. A zero or negative length never
    // overlaps, even from a start inside the range.
    for (const auto& c : cases)
        EXPECT_EQ (qo::runtime::timelineItemOverlaps (c.start, c.length, 192, 384), c.overlaps)
            << c.start << " + " << c.length;
}

TEST (OfflineTimelineRender, RenderFilesTakeTheFirstFreeNameAndAreOnlyTheOwnersToRead)
{
    // An unused folder keeps files of earlier runs from shifting the numbers expected below.
    const auto folder = juce::File (juce::String (qo::test::temporaryHome().string()))
                            .getChildFile ("render-files")
                            .getNonexistentSibling();
    ASSERT_TRUE (folder.createDirectory());

    // Each call creates its file as well as choosing the name, which is why the same request gets
    // a new number the next time.
    const auto first = qo::runtime::createFreshRenderFile (folder, "timeline-bounce", ".wav");
    const auto second = qo::runtime::createFreshRenderFile (folder, "timeline-bounce", ".wav");
    const auto third = qo::runtime::createFreshRenderFile (folder, "timeline-bounce", ".wav");

    EXPECT_EQ (first.getFileName(), "timeline-bounce.wav");
    EXPECT_EQ (second.getFileName(), "timeline-bounce(2).wav");
    EXPECT_EQ (third.getFileName(), "timeline-bounce(3).wav");
    EXPECT_EQ (qo::test::permissionBits (first), 0600);

    // A missing folder isn't created; the caller gets an empty juce::File and has to check for it.
    EXPECT_EQ (qo::runtime::createFreshRenderFile (folder.getChildFile ("missing"), "x", ".wav"), juce::File());
}
