/*
 * Checks the progress card in two layers. The free functions that turn numbers into texts and
 * rectangles are run against tables of inputs. The component is then taken through start, reports,
 * closing and a second start on a single instance, so each expectation there depends on the state
 * the calls before it left behind.
 */
#include "desktop/render/RenderProgressOverlay.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The render progress card: its durations, fraction, texts and places, and what it shows as a
// render reports, read against a clock of the test's own.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

TEST (RenderProgressOverlay, DurationsAreRoundedMinutesAndSeconds)
{
    // Rounding comes before the split into minutes: 59.5 becomes 60 and so 01:00, while 3599.4
    // stays at 3599. Minutes do not roll over into hours, and a negative time reads as zero.
    const std::pair<double, const char*> cases[] = {{7.4, "00:07"},  {59.5, "01:00"}, {6000.0, "100:00"},
                                                    {-3.0, "00:00"}, {0.0, "00:00"},  {3599.4, "59:59"}};

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (formatRenderDuration (seconds), text) << seconds;
}

TEST (RenderProgressOverlay, TheTimesShowTheEstimateOnlyOnceThePaceIsKnown)
{
    struct Case
    {
        int done, total;
        double elapsed;
        const char* percent;
        const char* times;
    };

    // The estimate is the elapsed time scaled by what remains: 10 s at 0.25 gives 10 * 0.75 / 0.25
    // = 30 s. It is left out near both ends, and 49/50 = 0.98 already counts as the end.
    const Case cases[] = {
        {1, 4, 10.0, "25%", "ELAPSED 00:10   ETA 00:30"},
        {0, 1, 10.0, "0%", "ELAPSED 00:10"},
        {4, 4, 10.0, "100%", "ELAPSED 00:10"},
        {0, 0, 3.0, "0%", "ELAPSED 00:03"},
        {5, 3, 1.0, "100%", "ELAPSED 00:01"},
        {1, 60, 30.0, "2%", "ELAPSED 00:30"}, // 0.0167 is not above 0.02
        {49, 50, 30.0, "98%", "ELAPSED 00:30"},
    };

    for (const auto& c : cases)
    {
        const auto fraction = renderProgressFraction (c.done, c.total);
        EXPECT_EQ (renderProgressPercentText (fraction), c.percent) << c.done << "/" << c.total;
        EXPECT_EQ (renderProgressTimesText (c.elapsed, fraction), c.times) << c.done << "/" << c.total;
    }
}

TEST (RenderProgressOverlay, TheCardCentresOnThePanelWithItsBarAndTexts)
{
    // The card is centred, (760 - 430) / 2 = 165, with 22 px margins inside. The fill sits 2 px
    // inside the track, so half of 386 - 4 = 382 is 191.
    const auto panel = computeRenderProgressCardLayout ({0, 0, 760, 684}, 0.5);
    EXPECT_EQ (panel.card, Rect (165, 248, 430, 188));
    EXPECT_EQ (panel.title, Rect (187, 266, 386, 28));
    EXPECT_EQ (panel.status, Rect (187, 294, 386, 22));
    EXPECT_EQ (panel.barTrack, Rect (187, 330, 386, 16));
    EXPECT_EQ (panel.barFill, Rect (189, 332, 191, 12));
    EXPECT_EQ (panel.percentage, Rect (503, 358, 70, 22));
    EXPECT_EQ (panel.times, Rect (187, 358, 316, 22));

    EXPECT_EQ (computeRenderProgressCardLayout ({0, 0, 760, 684}, 0.0).barFill.getWidth(), 0) << "empty bar";

    // The card keeps 36 px of the panel free: 70 - 36 = 34, less than its own two 22 px margins,
    // so the title is cut to 0 instead of going negative.
    const auto narrow = computeRenderProgressCardLayout ({10, 0, 70, 300}, 1.0);
    EXPECT_EQ (narrow.card.getWidth(), 34);
    EXPECT_EQ (narrow.title.getWidth(), 0) << "under 80 px wide no text has room";
}

TEST (RenderProgressOverlay, ShowsTheStepsAsTheRenderReportsThem)
{
    qo::ui::ThemeSettings theme;
    // The injected clock counts milliseconds, so adding 10000 below reads as ten seconds without
    // any waiting.
    double now = 1000.0;
    RenderProgressOverlay card (theme, [&now] { return now; });
    card.setBounds (0, 0, 760, 684);
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (card.getStatusText(), "Preparing render");

    card.start (4);
    EXPECT_TRUE (card.isVisible());
    EXPECT_EQ (card.getDoneCount(), 0);
    EXPECT_EQ (card.getTotalCount(), 4);

    card.setProgress (1, 4, "Rendering kick");
    now += 10000.0;
    EXPECT_EQ (card.getStatusText(), "Rendering kick");
    EXPECT_EQ (card.getTimesText(), "ELAPSED 00:10   ETA 00:30");

    card.setProgress (5, 3, {});
    EXPECT_EQ (card.getDoneCount(), 3) << "done beyond the total shows the total";
    EXPECT_EQ (card.getStatusText(), "Rendering kick") << "an empty text keeps the last";

    card.setProgress (0, 0, "x");
    EXPECT_EQ (card.getTotalCount(), 1) << "a total below 1 counts as 1";

    juce::Image image (juce::Image::ARGB, 760, 684, true);
    juce::Graphics g (image);
    card.paintEntireComponent (g, false); // paints without a device, file or server

    card.closePanel();
    EXPECT_FALSE (card.isVisible());

    // The last report left "x" and a total of 1 behind, so this shows that start clears them.
    card.start (2);
    EXPECT_EQ (card.getStatusText(), "Preparing render") << "the next render starts afresh";
    EXPECT_EQ (card.getDoneCount(), 0);
}
