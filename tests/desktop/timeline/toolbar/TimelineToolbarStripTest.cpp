#include "desktop/timeline/toolbar/TimelineToolbarStrip.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

// The SONG page's toolbar strip: its layout, the zoom factor it shows, the tool buttons (the
// current one calls nothing; a change repaints exactly the two buttons that change), and the
// grid buttons, which look disabled and do nothing where the grid cannot step.

using namespace qo::desktop;

TEST (TimelineToolbarLayout, ToolsFromTheLeftAndTheGridAndZoomFromTheRight)
{
    const auto layout = computeTimelineToolbarLayout ({0, 0, 1200, 42});
    EXPECT_EQ (layout.tools[0], juce::Rectangle<int> (12, 6, 70, 30));
    EXPECT_EQ (layout.tools[1], juce::Rectangle<int> (88, 6, 48, 30));
    EXPECT_EQ (layout.tools[5], juce::Rectangle<int> (12 + 70 + 48 + 64 + 70 + 58 + 5 * 6, 6, 58, 30));
    EXPECT_EQ (layout.zoomIn, juce::Rectangle<int> (1150, 6, 38, 30));
    EXPECT_EQ (layout.zoomOut, juce::Rectangle<int> (1112, 6, 38, 30));
    EXPECT_EQ (layout.zoomLabel, juce::Rectangle<int> (1060, 6, 52, 30));
    EXPECT_EQ (layout.gridUp, juce::Rectangle<int> (1010, 6, 38, 30));
    EXPECT_EQ (layout.gridDown, juce::Rectangle<int> (972, 6, 38, 30));
    EXPECT_EQ (layout.gridLabel, juce::Rectangle<int> (908, 6, 64, 30));

    // A narrow strip cuts the tools from the right; the right-hand controls get what is left,
    // zoom "+" first.
    const auto narrow = computeTimelineToolbarLayout ({0, 0, 250, 42});
    EXPECT_EQ (narrow.tools[3].getWidth(), 226 - 70 - 48 - 64 - 3 * 6);
    EXPECT_TRUE (narrow.tools[4].isEmpty());
    EXPECT_TRUE (narrow.zoomIn.isEmpty());
}

TEST (TimelineToolbarLayout, TheZoomFactorFollowsThePixelsPerBar)
{
    const std::pair<int, const char*> cases[] = {{24, "0.5"},   {60, "0.9"},   {88, "1"},   {176, "3.2"},
                                                 {1000, "8.8"}, {32768, "20"}, {10, "0.5"}, {99999, "20"}};

    for (const auto& [pixels, text] : cases)
        EXPECT_EQ (timelineZoomFactorText (pixels), text) << pixels;
}

struct TimelineToolbarStripTest : ::testing::Test
{
    TimelineToolbarStripTest()
    {
        strip.setBounds (0, 0, 1200, 42);
        strip.onEditToolChanged = [this] (TimelineEditTool tool) { changes.push_back (tool); };
    }

    qo::ui::ThemeSettings theme;
    TimelineViewState view;
    TimelineToolbarStrip strip{theme, view};
    std::vector<TimelineEditTool> changes;
};

TEST_F (TimelineToolbarStripTest, TheCurrentToolsButtonCallsNothingAndAChangeRepaintsTwoButtons)
{
    // What a click on a button runs.
    strip.getToolButton (0).onClick();
    EXPECT_TRUE (changes.empty());
    EXPECT_TRUE (strip.getToolButton (0).isActive());

    std::vector<qo::test::RepaintRecorder*> recorders;

    for (int i = 0; i < 6; ++i)
        recorders.push_back (&qo::test::RepaintRecorder::installOn (strip.getToolButton (i)));

    strip.getToolButton (5).onClick();
    EXPECT_EQ (view.editTool, TimelineEditTool::draw);
    EXPECT_EQ (changes, std::vector<TimelineEditTool>{TimelineEditTool::draw});
    EXPECT_TRUE (strip.getToolButton (5).isActive());
    EXPECT_FALSE (strip.getToolButton (0).isActive());

    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE (recorders[static_cast<std::size_t> (i)]->areas.empty()) << i;

    EXPECT_FALSE (recorders[0]->areas.empty());
    EXPECT_FALSE (recorders[5]->areas.empty());
}

TEST_F (TimelineToolbarStripTest, GridButtonsThatCannotStepLookDisabledAndDoNothing)
{
    int grid = 6;
    std::vector<int> shifts;
    strip.getSongGridLabel = [] { return juce::String ("1/32"); };
    strip.onShiftSongGrid = [&shifts] (int delta) { shifts.push_back (delta); };
    strip.canShiftSongGrid = [&grid] (int delta) { return (delta < 0 && grid > 0) || (delta > 0 && grid <= 5); };

    EXPECT_FLOAT_EQ (strip.gridButtonTextAlpha (1), 0.34f);
    EXPECT_FLOAT_EQ (strip.gridButtonTextAlpha (-1), 1.0f);
    qo::test::clickAt (strip, strip.getLayout().gridUp.getCentre().toFloat());
    EXPECT_TRUE (shifts.empty());
    qo::test::clickAt (strip, strip.getLayout().gridDown.getCentre().toFloat());
    EXPECT_EQ (shifts, std::vector<int>{-1});

    // Before the controller installs them: both look enabled and a click does nothing.
    TimelineToolbarStrip bare (theme, view);
    bare.setBounds (0, 0, 1200, 42);
    EXPECT_FLOAT_EQ (bare.gridButtonTextAlpha (1), 1.0f);
    qo::test::clickAt (bare, bare.getLayout().gridUp.getCentre().toFloat());

    int zooms = 0;
    strip.onZoomIn = [&zooms] { ++zooms; };
    qo::test::clickAt (strip, strip.getLayout().zoomIn.getCentre().toFloat());
    EXPECT_EQ (zooms, 1);
}
