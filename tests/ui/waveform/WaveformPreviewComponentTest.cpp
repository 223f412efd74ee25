/*
 * Drives the waveform preview with hand-made mouse, wheel and touch events and a clock the tests
 * move themselves, then checks its window, markers, callbacks and pixels. The fixture's callbacks
 * append short texts to one shared log, so a single comparison proves which reports came and in
 * what order. A typical test loads the sample, switches on an editing mode, sets markers, presses,
 * drags and releases, then compares the log and the markers. The second fixture puts the same view
 * into a window with a menu overlay, to test the automation menu opened by a right click.
 */
#include "ui/waveform/WaveformPreviewComponent.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include "tests/audio/support/WaveformTestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "tests/ui/support/ManualUiClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qo::ui;
using namespace qo::test;
using qo::domain::AdsrEnvelope;
using qo::domain::SampleRegion;
using Handle = WaveformPreviewComponent::Handle;
using OperationState = WaveformPreviewComponent::OperationState;
using Status = qo::audio::WaveformPreviewModel::Status;
using Log = std::vector<std::string>;

namespace waveform_preview_component_test
{

// One second of a mono signal alternating between +0.8 and -0.8: every peak spans -0.8..0.8.
const juce::File& alternatingSample()
{
    // The static is initialised on the first call only, so the file is written once per run and
    // later tests read the same one.
    static const auto file = writeMonoFloatWav (makeScratchFolder ("waveform-view").getChildFile ("alternating.wav"),
                                                48000, [] (int i) { return i % 2 == 0 ? 0.8f : -0.8f; });
    return file;
}

// Compares red, green and blue with a tolerance of 2 per channel, which absorbs the rounding of
// blended colours. Alpha is not compared.
void expectColourNear (juce::Colour actual, juce::Colour expected, const std::string& what)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= 2; };
    EXPECT_TRUE (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) &&
                 near (actual.getBlue(), expected.getBlue()))
        << what << ": " << actual.toDisplayString (false) << " instead of " << expected.toDisplayString (false);
}

// Calls the view's mouse handlers directly, so no window or real input is needed and each event's
// position and modifiers are exact. The theme and the time are declared before the view, so they
// are destroyed after it.
class WaveformPreviewTest : public ::testing::Test
{
protected:
    WaveformPreviewTest()
    {
        WaveformLogCapture::get(); // keeps the model's log lines out of the test output
        // The view gets a clock tied to this fixture's time, so delays pass only when a test calls
        // advanceTo.
        view = std::make_unique<WaveformPreviewComponent> (theme, std::make_unique<ManualClock> (time));
        // This size leaves a content of 200 x 100 px with a margin of 8 px. In the full window a
        // position p therefore lies at x = 8 + 200 * p: 0.2 at 48, 0.6 at 128. The mouse positions
        // in the tests rest on this.
        view->setBounds (0, 0, 216, 116);
        view->setVisible (true);

        // Four decimals keep the logged text free of floating-point noise, so it can be compared
        // exactly.
        view->onRegionChanged = [this] (SampleRegion region)
        {
            log.push_back ("region " + juce::String (region.startNormalized, 4).toStdString() + " " +
                           juce::String (region.endNormalized, 4).toStdString());
        };
        view->onEnvelopeChanged = [this] (AdsrEnvelope) { log.push_back ("envelope"); };
        view->onLoopRangeChanged = [this] (double, double) { log.push_back ("loop range"); };
        // The index here counts from 0, while the number given to onChopCueSelected counts from 1:
        // pressing the second cue logs "selected 2" and moving it logs "cue 1 ...".
        view->onChopCueMoved = [this] (int index, double position)
        { log.push_back ("cue " + std::to_string (index) + " " + juce::String (position, 4).toStdString()); };
        view->onChopCueSelected = [this] (int number) { log.push_back ("selected " + std::to_string (number)); };
        view->onLoopActiveChanged = [this] (bool active) { log.push_back (active ? "active on" : "active off"); };
        view->onEditBegin = [this] { log.push_back ("begin"); };
        view->onEditEnd = [this] { log.push_back ("end"); };
    }

    // Loading is asynchronous, so messages are run until the model reports Ready. A failed ASSERT
    // leaves only this helper; the calling test still goes on.
    void loadSample()
    {
        qo::audio::WaveformPreviewModel::LoadOptions options;
        options.useCache = false;
        view->getPreviewModel().loadFromFileAsync (alternatingSample(), options);
        ASSERT_TRUE (runMessagesUntil ([this] { return view->getPreviewModel().getStatus() == Status::Ready; }));
    }

    // The scale of 1 makes image pixels equal view coordinates, so tests can read a colour at the
    // position where they would click.
    juce::Image render() { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    juce::Colour colour (ThemeColourRole role) const { return theme.getColour (role); }

    // Keeps the position for the dragTo and release calls that follow, since their events also
    // carry the place of the press. Call it before either of them.
    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = at;
        view->mouseDown (makeMouseEvent (*view, at, mods));
    }

    void dragTo (juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        view->mouseDrag (makeMouseEvent (*view, to, mods, downAt));
    }

    void release (juce::Point<float> at) { view->mouseUp (makeMouseEvent (*view, at, {}, downAt)); }

    ThemeSettings theme;
    ManualTime time;
    std::unique_ptr<WaveformPreviewComponent> view;
    Log log;
    // The last press position, passed on as the mouse-down position of later drag and release
    // events.
    juce::Point<float> downAt;
};

} // namespace waveform_preview_component_test

using namespace waveform_preview_component_test;

//==============================================================================
TEST_F (WaveformPreviewTest, LoadingShowsItsTitleCentred)
{
    // No messages are run between this call and the rendering, so the image shows the title of the
    // loading state.
    view->getPreviewModel().loadFromFileAsync (alternatingSample());
    ASSERT_EQ (view->getPreviewModel().getStatus(), Status::Loading);

    const auto image = render();
    const auto background = colour (ThemeColourRole::timelineBackground);
    const auto titleWidth = spacedTextWidth (makeUiFont (11.0f, juce::Font::bold), "LOADING WAVEFORM", 1.0f);
    // The bounds start inverted. If no pixel differs from the background they stay so, and the
    // ASSERT_GE below reports that no title was drawn.
    auto left = image.getWidth();
    auto right = -1;

    // The two outermost columns on each side are skipped, so that a frame is not measured as text.
    for (int y = 30; y < 86; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            if (image.getPixelAt (x, y) != background)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }

    ASSERT_GE (right, left) << "no title drawn";
    // The right bound is the last drawn column, hence the + 1. Text in columns 50 to 165 would
    // give (50 + 166) / 2 = 108, the middle of the 216 px width.
    EXPECT_NEAR ((left + right + 1) / 2.0, 108.0, 2.0);
    EXPECT_NEAR (right + 1 - left, titleWidth, 3.0);
}

TEST_F (WaveformPreviewTest, AMissingAssetShowsItsMessageBelowTheTitleOnlyWithRoom)
{
    view->getPreviewModel().markAssetMissing();
    ASSERT_EQ (view->getPreviewModel().getStatusMessage(), "asset file missing");

    const auto background = colour (ThemeColourRole::timelineBackground);
    // Resizes the view and returns the rows that hold at least one pixel unlike the background.
    // Each row is added once and in ascending order, so front() and back() are the top and bottom
    // of the drawn text.
    const auto textRows = [&] (int height)
    {
        view->setSize (216, height);
        const auto image = render();
        std::vector<int> rows;

        for (int y = 2; y < height - 2; ++y)
            for (int x = 12; x < 204; ++x)
                if (image.getPixelAt (x, y) != background)
                {
                    rows.push_back (y);
                    break;
                }

        return rows;
    };

    // The two heights lie on either side of the limit: 44 px is the smallest height with room for
    // the message.
    const auto twoLines = textRows (44);
    const auto oneLine = textRows (43);
    ASSERT_FALSE (twoLines.empty());
    ASSERT_FALSE (oneLine.empty());

    // At 44 px the message's line lies in the lower half, below the title; at 43 px only the
    // centred title remains.
    EXPECT_GE (twoLines.back(), 30);
    EXPECT_LT (twoLines.front(), 16);
    EXPECT_LT (oneLine.back(), 30);
    EXPECT_GT (oneLine.front(), 14);
}

TEST_F (WaveformPreviewTest, PeaksOutsideTheRegionAreDimmedOnlyWhileTheRegionIsEdited)
{
    // 2048 peaks on a 2048 px content: peak i alone in column 9 + i, so no line is drawn over another.
    loadSample();
    view->setSize (2064, 116);
    // Of the 2048 peaks, those from about 410 to 1228 lie inside this region. Peak 204 is thus
    // clearly outside and peak 819 clearly inside, away from the handles.
    view->setRegion ({0.2, 0.6}, 0.0001);

    const auto background = colour (ThemeColourRole::timelineBackground);
    const auto accent = colour (ThemeColourRole::accent);
    // The expected dimmed colour is the accent at 34 % of its opacity, laid over the background.
    const auto dimmed = background.overlaidWith (accent.withMultipliedAlpha (0.34f));

    struct Case
    {
        const char* name;
        bool editing, chop;
        juce::Colour outside;
    };

    // The chop case shows that enabled editing alone does not dim: with chop cues being edited,
    // the region is not what the user is changing.
    const Case cases[]{{"editing the region", true, false, dimmed},
                       {"editing chop cues", true, true, accent},
                       {"not editing", false, false, accent}};

    for (const auto& c : cases)
    {
        view->setEditingEnabled (c.editing);
        view->setChopEditing (c.chop);
        const auto image = render();

        // Peak 204 lies at position 0.1, peak 819 at 0.4; y 58 is the middle of the content.
        expectColourNear (image.getPixelAt (9 + 204, 58), c.outside, std::string (c.name) + ", outside");
        expectColourNear (image.getPixelAt (9 + 819, 58), accent, std::string (c.name) + ", inside");
    }
}

TEST_F (WaveformPreviewTest, TheDropHighlightFramesTheViewInAccent)
{
    view->setDropHighlight (true);
    auto image = render();
    expectColourNear (image.getPixelAt (108, 0), colour (ThemeColourRole::accent), "outer frame");
    expectColourNear (image.getPixelAt (108, 2), colour (ThemeColourRole::accent), "inner frame");

    // Only the inner row is checked after switching off; the outermost row is left open here.
    view->setDropHighlight (false);
    image = render();
    expectColourNear (image.getPixelAt (108, 2), colour (ThemeColourRole::timelineBackground), "no inner frame");
}

//==============================================================================
TEST_F (WaveformPreviewTest, AnEnvelopeDragReportsAtMostEvery45Milliseconds)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setEnvelopeEditing (true);
    view->setEnvelope ({0.0, 1.0, 0.0, 1.0, 0.0}); // attack handle at (8, 24)

    std::vector<double> reportTimes;
    // Replaces the fixture's callback, so "envelope" does not appear in the log and the comparison
    // below sees only the begin and the end.
    view->onEnvelopeChanged = [&] (AdsrEnvelope) { reportTimes.push_back (time.nowMs); };

    time.advanceTo (0.0);
    press ({8.0f, 24.0f});
    ASSERT_EQ (view->getActiveHandle(), Handle::attack);

    // Moves 2 px every 10 ms. After the first report at 10 ms the next is due from 55 ms on, and
    // the first move past that comes at 60; 110 and 160 follow in the same way.
    for (int step = 1; step <= 20; ++step)
    {
        time.advanceTo (10.0 * step);
        dragTo ({8.0f + 2.0f * static_cast<float> (step), 24.0f});
    }

    time.advanceTo (205.0);
    release ({48.0f, 24.0f});

    // The release adds the report at 205 ms, so the listener also gets the final value.
    EXPECT_EQ (reportTimes, (std::vector<double>{10.0, 60.0, 110.0, 160.0, 205.0}));
    EXPECT_EQ (log, (Log{"begin", "end"}));
    // The handle went from x 8 to x 48, which is 40 of 200 px, or 0.2.
    EXPECT_NEAR (view->getMarkers().envelope.attackFraction, 0.2, 1e-9);
}

TEST_F (WaveformPreviewTest, ARegionDragReportsOnceOnRelease)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setRegion ({0.2, 0.6}, 0.0001); // end handle at x 128

    press ({128.0f, 50.0f});
    // The moves are 100 ms apart, longer than the envelope's limit of 45 ms. The single report is
    // therefore not due to a time limit: a region drag holds its value back until the release.
    for (int step = 1; step <= 10; ++step)
    {
        time.advanceTo (100.0 * step);
        dragTo ({128.0f + 4.0f * static_cast<float> (step), 50.0f});
    }
    release ({168.0f, 50.0f});

    // The end handle stops at x 168, and (168 - 8) / 200 = 0.8.
    EXPECT_EQ (log, (Log{"begin", "region 0.2000 0.8000", "end"}));
}

TEST_F (WaveformPreviewTest, SettingTheRegionDuringARegionDragKeepsTheDraggedValues)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setRegion ({0.2, 0.6}, 0.0001);

    press ({48.0f, 50.0f});
    dragTo ({28.0f, 50.0f});
    // Stands for an owner that sends its own values while the user is dragging. The region is
    // ignored, or the handle would jump away from the pointer.
    view->setRegion ({0.3, 0.7}, 0.01);

    EXPECT_DOUBLE_EQ (view->getMarkers().region.startNormalized, 0.1);
    EXPECT_DOUBLE_EQ (view->getMarkers().minimumRegionGap, 0.01) << "the gap is taken all the same";

    release ({28.0f, 50.0f});
    EXPECT_EQ (log, (Log{"begin", "region 0.1000 0.6000", "end"}));

    // Once the handle is released the same call takes effect, so only a running drag holds values
    // back.
    view->setRegion ({0.3, 0.7}, 0.01);
    EXPECT_DOUBLE_EQ (view->getMarkers().region.startNormalized, 0.3);
}

TEST_F (WaveformPreviewTest, InterruptionsEndADragWithoutAFinalReportOrEnd)
{
    loadSample();

    struct Case
    {
        const char* name;
        bool chop;
        std::function<void (WaveformPreviewComponent&)> interrupt;
    };

    // Each entry is one way of ending a drag from outside. The list covers the mode switches, the
    // view reset, the operation overlay and the choice of another cue.
    const Case cases[]{
        {"editing disabled", false, [] (WaveformPreviewComponent& v) { v.setEditingEnabled (false); }},
        {"envelope mode on", false, [] (WaveformPreviewComponent& v) { v.setEnvelopeEditing (true); }},
        {"chop mode on", false, [] (WaveformPreviewComponent& v) { v.setChopEditing (true); }},
        {"view reset", false, [] (WaveformPreviewComponent& v) { v.resetView(); }},
        {"operation begun", false,
         [] (WaveformPreviewComponent& v)
         {
             // Cancelled at once, so the overlay no longer blocks the mouse when the later drag
             // arrives. That drag must fail because the handle was dropped.
             v.beginOperationOverlay (OperationState::normalizing);
             v.cancelOperationOverlay();
         }},
        {"another cue selected", true, [] (WaveformPreviewComponent& v) { v.setSelectedChopCue (2); }},
    };

    for (const auto& c : cases)
    {
        // Cleared before the setup, so the log comparison also proves that the setters below call
        // no callback.
        log.clear();
        // The interruptions of earlier cases leave modes and editing changed; these calls bring
        // each case to the same starting state.
        view->resetView();
        view->setEditingEnabled (true);
        view->setEnvelopeEditing (false);
        view->setChopEditing (c.chop);
        view->setRegion ({0.2, 0.6}, 0.0001);
        view->setChopCues ({0.0, 0.25, 0.5}, 0.01);
        view->setSelectedChopCue (1);

        // The region end (x 128) or chop cue 2 (x 58).
        const juce::Point<float> handle =
            c.chop ? juce::Point<float> (58.0f, 50.0f) : juce::Point<float> (128.0f, 50.0f);
        press (handle);
        dragTo (handle + juce::Point<float> (10.0f, 0.0f));
        // Taken after the drag and before the interruption. The values moved so far, such as a
        // region end of (138 - 8) / 200 = 0.65, are kept and not rolled back.
        const auto markersBefore = view->getMarkers();

        c.interrupt (*view);
        EXPECT_EQ (view->getActiveHandle(), Handle::none) << c.name;

        dragTo (handle + juce::Point<float> (30.0f, 0.0f));
        release (handle + juce::Point<float> (30.0f, 0.0f));

        EXPECT_EQ (view->getMarkers().region, markersBefore.region) << c.name;
        EXPECT_EQ (view->getMarkers().chopCues, markersBefore.chopCues) << c.name;

        // The cue was reported during its drag: x 68 gives 60 / 200 = 0.3. The region would only
        // have been reported on release, so its log holds the begin alone.
        if (c.chop)
            EXPECT_EQ (log, (Log{"selected 2", "begin", "cue 1 0.3000"})) << c.name;
        else
            EXPECT_EQ (log, (Log{"begin"})) << c.name;
    }
}

TEST_F (WaveformPreviewTest, TheFirstChopCueIsSelectedByAPressButNeverMoves)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setChopEditing (true);
    view->setChopCues ({0.0, 0.25, 0.5}, 0.01); // x 8, 58, 108

    // The press selects the cue but opens no edit: the log has neither a begin nor an end, and the
    // drag leaves the position at 0.
    press ({8.0f, 50.0f});
    dragTo ({40.0f, 50.0f});
    release ({40.0f, 50.0f});

    EXPECT_EQ (view->getMarkers().selectedChopCue, 0);
    EXPECT_EQ (view->getMarkers().chopCues[0], 0.0);
    EXPECT_EQ (log, (Log{"selected 1"}));

    log.clear();
    // Pulls the second cue beyond the left end. It stops at its neighbour's 0.0 plus the gap of
    // 0.01, logged once by the drag and once by the release.
    press ({58.0f, 50.0f});
    dragTo ({0.0f, 50.0f});
    release ({0.0f, 50.0f});

    EXPECT_EQ (log, (Log{"selected 2", "begin", "cue 1 0.0100", "cue 1 0.0100", "end"}))
        << "pushed at its neighbour it stops one cue gap after it";
}

TEST_F (WaveformPreviewTest, DraggingNearTheEdgeWhileZoomedScrollsTheWindowToTheStart)
{
    loadSample();
    view->setEditingEnabled (true);
    // Shows a quarter of the sample around its middle, 0.375 to 0.625. In this window 0.4 lies at
    // 8 + 200 * 0.025 / 0.25 = 28.
    view->zoomAround (108.0f, 4.0);
    ASSERT_NEAR (view->getWindow().start, 0.375, 1e-12);
    view->setRegion ({0.4, 0.6}, 0.0001); // start handle at x 28

    press ({28.0f, 50.0f});
    ASSERT_EQ (view->getActiveHandle(), Handle::regionStart);

    // Each drag event this close to the edge scrolls by 3.5 % of the visible span, here 0.25 *
    // 0.035 = 0.00875.
    dragTo ({10.0f, 50.0f});
    EXPECT_NEAR (view->getWindow().start, 0.375 - 0.25 * 0.035, 1e-12);

    // The way to the start takes 0.375 / 0.00875, so 43 events. The remaining ones check that the
    // window stops at 0 and keeps its width.
    for (int step = 0; step < 50; ++step)
        dragTo ({10.0f, 50.0f});

    EXPECT_EQ (view->getWindow().start, 0.0);
    EXPECT_NEAR (view->getWindow().end, 0.25, 1e-12);
    release ({10.0f, 50.0f});
    // With the window at 0 to 0.25, x 10 is the position 2 / 200 * 0.25 = 0.0025.
    EXPECT_EQ (log, (Log{"begin", "region 0.0025 0.6000", "end"}));
}

TEST_F (WaveformPreviewTest, WheelStepsZoomToAThirtySecondAroundThePointer)
{
    wheelAt (*view, {58.0f, 50.0f}, 1.0f);
    EXPECT_EQ (view->getWindow(), WaveformWindow{}) << "nothing to zoom before the sample is ready";

    loadSample();

    // Each step divides the span by 1.18. After 20 steps the zoom is about 27.4, still short of
    // 32; the 21st would give about 32.3 and is cut to exactly 32.
    for (int step = 1; step <= 20; ++step)
        wheelAt (*view, {58.0f, 50.0f}, 1.0f);

    EXPECT_GT (view->getGeometry().getSpan(), 1.0 / 32.0);
    wheelAt (*view, {58.0f, 50.0f}, 1.0f);
    EXPECT_DOUBLE_EQ (view->getWindow().end - view->getWindow().start, 1.0 / 32.0);
    // The position under the pointer, (58 - 8) / 200 = 0.25, stays in place through all the steps.
    EXPECT_NEAR (view->positionAt (58.0f), 0.25, 1e-9);

    const auto deepest = view->getWindow();
    wheelAt (*view, {58.0f, 50.0f}, 1.0f);
    EXPECT_EQ (view->getWindow(), deepest) << "the 22nd step";

    // A larger horizontal delta counts instead of the vertical one: here it zooms out.
    wheelAt (*view, {58.0f, 50.0f}, 0.1f, -0.5f);
    // Only the sign of the delta counts, not its size: -0.5 still makes one whole step of 1.18.
    EXPECT_NEAR (view->getGeometry().getSpan(), 1.18 / 32.0, 1e-9);
}

TEST_F (WaveformPreviewTest, TheScrollBarMovesTheWindow)
{
    loadSample();
    view->setEditingEnabled (true);
    view->zoomAround (108.0f, 4.0); // window 0.375..0.625, thumb 86..130 on the track 20..196 at y 99

    // The thumb is 176 * 0.25 = 44 px wide and starts at 20 + 176 * 0.375 = 86, so x 108 is its
    // middle.
    press ({108.0f, 101.0f});
    EXPECT_TRUE (view->isScrollBarDragged());
    EXPECT_NEAR (view->getWindow().start, 0.375, 1e-9) << "a press on the thumb keeps its grip";

    // A move of 66 px on the 176 px track shifts the window by 0.375 to 0.75, the furthest start
    // for a span of 0.25.
    dragTo ({174.0f, 101.0f});
    EXPECT_NEAR (view->getWindow().start, 0.75, 1e-9);
    release ({174.0f, 101.0f});
    EXPECT_FALSE (view->isScrollBarDragged());

    // Centred on x 30 the thumb would begin at 8, left of the track, so it is held at 20 and the
    // window starts at 0. The press lies 4 px above the track and still counts.
    press ({30.0f, 95.0f});
    EXPECT_NEAR (view->getWindow().start, 0.0, 1e-9) << "a press beside the thumb centres it there";
    release ({30.0f, 95.0f});
    // Scrolling changes the view and not the sample's settings, so nothing is reported although
    // editing is on.
    EXPECT_TRUE (log.empty());
}

TEST_F (WaveformPreviewTest, TheActiveBadgeTogglesTheLoop)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setLoopEditing (true);

    // A press on the badge toggles at once and opens no drag, hence no begin or end in the log.
    press ({108.0f, 84.0f});
    release ({108.0f, 84.0f});
    press ({80.0f, 72.0f}); // the badge widened by 6 px
    release ({80.0f, 72.0f});

    EXPECT_EQ (log, (Log{"active on", "active off"}));
    EXPECT_FALSE (view->getMarkers().loopActive);
}

TEST_F (WaveformPreviewTest, AShiftDragOfSevenPixelsStartsTheDragOut)
{
    int dragOuts = 0;
    view->onDragOut = [&] (const juce::MouseEvent&) { ++dragOuts; };
    view->setEditingEnabled (true);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    press ({100.0f, 50.0f}, shift);
    dragTo ({110.0f, 50.0f}, shift);
    EXPECT_FALSE (view->isDragOutArmed()) << "not before the sample is ready";
    release ({110.0f, 50.0f});

    loadSample();
    press ({100.0f, 50.0f}, shift);
    EXPECT_TRUE (view->isDragOutArmed());
    // Six pixels from the press are too few and the seventh calls the callback. The further move
    // to 120 must not call it a second time.
    dragTo ({106.0f, 50.0f}, shift);
    EXPECT_EQ (dragOuts, 0);
    dragTo ({107.0f, 50.0f}, shift);
    dragTo ({120.0f, 50.0f}, shift);
    EXPECT_EQ (dragOuts, 1);
    release ({120.0f, 50.0f});

    view->onDragOut = nullptr;
    press ({100.0f, 50.0f}, shift);
    dragTo ({120.0f, 50.0f}, shift);
    EXPECT_TRUE (view->isDragOutArmed()) << "stays armed without a callback";
    release ({120.0f, 50.0f});

    EXPECT_TRUE (log.empty()) << "a Shift press never moves a marker";
}

TEST_F (WaveformPreviewTest, PinchTouchesAndMagnifyGesturesZoom)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setRegion ({0.2, 0.6}, 0.0001);

    press ({128.0f, 50.0f});
    ASSERT_EQ (view->getActiveHandle(), Handle::regionEnd);

    // The fingers are 100 px apart with their middle at x 108. This distance is what the next call
    // is measured against.
    EXPECT_TRUE (view->handlePinchTouches ({{58.0f, 50.0f}, {158.0f, 50.0f}}));
    EXPECT_EQ (view->getActiveHandle(), Handle::none) << "two fingers drop the handle";
    EXPECT_TRUE (view->isPinchActive());
    EXPECT_EQ (view->getWindow(), WaveformWindow{}) << "the first distance only sets the reference";

    // Now 120 px apart, a ratio of 1.2. The middle is still x 108, so the position 0.5 stays under
    // it.
    EXPECT_TRUE (view->handlePinchTouches ({{48.0f, 50.0f}, {168.0f, 50.0f}}));
    EXPECT_NEAR (view->getGeometry().getSpan(), 1.0 / 1.18, 1e-9) << "a factor of 1.2 is limited to 1.18";
    EXPECT_NEAR (view->positionAt (108.0f), 0.5, 1e-9);

    // The result tells whether the touches were taken as a pinch: a single finger is not, while
    // two fingers very close together are, even though they end the zooming.
    EXPECT_FALSE (view->handlePinchTouches ({{108.0f, 50.0f}}));
    EXPECT_FALSE (view->isPinchActive());
    EXPECT_TRUE (view->handlePinchTouches ({{108.0f, 50.0f}, {109.0f, 50.0f}}));
    EXPECT_FALSE (view->isPinchActive()) << "touches 2 px apart or closer end the pinch";

    view->resetView();
    // The factor of a magnify gesture is applied in full; the limit of 1.18 does not hold for it.
    view->mouseMagnify (makeMouseEvent (*view, {108.0f, 50.0f}), 2.0f);
    EXPECT_NEAR (view->getGeometry().getSpan(), 0.5, 1e-9);
    // The begin comes from the press at the top. Dropping the handle for the pinch sends no end,
    // as with the other interruptions.
    EXPECT_EQ (log, (Log{"begin"}));
}

TEST_F (WaveformPreviewTest, MovingThePlayheadRepaintsOnlyNarrowStripsOfTheOverlay)
{
    auto* viewRecorder = &RepaintRecorder::installOn (*view);
    auto* overlayRecorder = &RepaintRecorder::installOn (view->getPlaybackOverlay());

    auto& overlay = view->getPlaybackOverlay();
    ASSERT_EQ (overlay.getBounds(), juce::Rectangle<int> (8, 8, 200, 100));

    view->setPlayhead (0.5, true);
    view->setPlayhead (0.6, true);

    // The view itself is not repainted, so a moving playhead does not cause the waveform to be
    // drawn again.
    EXPECT_TRUE (viewRecorder->areas.empty());
    // The first call repaints the strip where the line appears; the second repaints the strip it
    // leaves and the one it enters.
    ASSERT_EQ (overlayRecorder->areas.size(), 3u);

    for (const auto& area : overlayRecorder->areas)
        EXPECT_LE (area.getWidth(), 13) << area.toString();

    EXPECT_TRUE (overlayRecorder->areas.back().contains (juce::Point<int> (120, 50)));
    ASSERT_TRUE (overlay.getPlayheadX().has_value());
    // Overlay coordinates start at the content's left edge, so 0.6 lies at 120 without the 8 px
    // margin.
    EXPECT_FLOAT_EQ (*overlay.getPlayheadX(), 120.0f);

    view->setPlayhead (0.6, true);
    EXPECT_EQ (overlayRecorder->areas.size(), 3u) << "an unchanged playhead repaints nothing";

    view->zoomAround (108.0f, 4.0); // window 0.375..0.625: the line follows the window
    // (0.6 - 0.375) / 0.25 = 0.9 of the overlay's width.
    EXPECT_FLOAT_EQ (*overlay.getPlayheadX(), 0.9f * 200.0f);

    view->hidePlayhead();
    EXPECT_FALSE (overlay.getPlayheadX().has_value());
}

//==============================================================================
TEST_F (WaveformPreviewTest, AFinishedOperationShowsItsTextForOneSecond)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setRegion ({0.2, 0.6}, 0.0001);
    auto& overlay = view->getPlaybackOverlay();

    const auto token = view->beginOperationOverlay (OperationState::analyzing);
    EXPECT_EQ (view->getOperationState(), OperationState::analyzing);
    EXPECT_FALSE (overlay.isVisible());

    // The token names the operation a result belongs to. One that does not match the current
    // operation changes neither the state nor the text.
    view->finishOperationOverlay (token + 1, OperationState::failed, "STALE");
    EXPECT_EQ (view->getOperationState(), OperationState::analyzing) << "a stale finish is ignored";

    time.advanceTo (100.0);
    view->finishOperationOverlay (token, OperationState::failed, "ANALYZE FAILED");
    EXPECT_EQ (view->getOperationState(), OperationState::failed);
    EXPECT_EQ (view->getOperationText(), "ANALYZE FAILED");

    // Without the overlay this press would take the region's end handle and the wheel would zoom.
    press ({128.0f, 50.0f});
    wheelAt (*view, {108.0f, 50.0f}, 1.0f);
    EXPECT_EQ (view->getActiveHandle(), Handle::none) << "the mouse is ignored meanwhile";
    EXPECT_EQ (view->getWindow(), WaveformWindow{});

    // The second counts from the finish at 100 ms, not from the begin, so the text goes at 1100 ms
    // and is still there at 1099.
    time.advanceTo (1099.0);
    EXPECT_EQ (view->getOperationState(), OperationState::failed);
    time.advanceTo (1100.0);
    EXPECT_EQ (view->getOperationState(), OperationState::idle);
    EXPECT_TRUE (view->getOperationText().isEmpty());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (log.empty());
}

TEST_F (WaveformPreviewTest, ABeginWithinThatSecondSurvivesTheOldTimeout)
{
    const auto first = view->beginOperationOverlay (OperationState::normalizing);
    view->finishOperationOverlay (first, OperationState::succeeded, "SAMPLE NORMALIZED");

    // The first result would time out at 1000 ms. The new operation begins halfway, and moving on
    // to 2000 ms passes that moment.
    time.advanceTo (500.0);
    const auto second = view->beginOperationOverlay (OperationState::removing);
    EXPECT_GT (second, first);

    time.advanceTo (2000.0);
    EXPECT_EQ (view->getOperationState(), OperationState::removing);
    EXPECT_EQ (WaveformPreviewComponent::operationOverlayText (view->getOperationState(), view->getOperationText()),
               "REMOVING...");

    // Cancelling returns to idle without showing a result and also raises the token, so a late
    // finish with the second token no longer matches.
    view->cancelOperationOverlay();
    EXPECT_EQ (view->getOperationState(), OperationState::idle);
    EXPECT_GT (view->getOperationToken(), second);
}

TEST_F (WaveformPreviewTest, TheOperationPillShowsTheTextOverAVeil)
{
    const auto token = view->beginOperationOverlay (OperationState::normalizing);
    view->finishOperationOverlay (token, OperationState::succeeded, "DONE");
    const auto image = render();

    const auto background = colour (ThemeColourRole::timelineBackground);
    const auto pillFill = background.interpolatedWith (colour (ThemeColourRole::primaryText), 0.08f);
    // Two layers lie over the background: a veil in the background colour at 88 %, then the pill's
    // fill at 92 %.
    const auto expected = background.overlaidWith (background.withMultipliedAlpha (0.88f))
                              .overlaidWith (pillFill.withMultipliedAlpha (0.92f));
    const auto textWidth = spacedTextWidth (makeUiFont (11.0f, juce::Font::bold), "DONE", 1.0f);
    ASSERT_LT (textWidth, 120.0f) << "the text leaves the pill's left end clear";

    // The pill spans x 40..176 and y 47..69 in a 216 x 116 view.
    expectColourNear (image.getPixelAt (43, 58), expected, "pill");

    bool textDrawn = false;
    // Scans the middle row of the pill for a pixel unlike its clear left end at x 43.
    for (int x = 60; x < 156; ++x)
        textDrawn = textDrawn || image.getPixelAt (x, 58) != image.getPixelAt (43, 58);
    EXPECT_TRUE (textDrawn);
}

//==============================================================================
namespace waveform_preview_component_test
{

// Hosts the view at (100, 200) in a window and covers that window with the menu overlay. The
// offset makes view and overlay coordinates differ, so a menu placed without converting them would
// be noticed.
class WaveformAutomationMenuTest : public WaveformPreviewTest
{
protected:
    WaveformAutomationMenuTest()
    {
        window.setBounds (0, 0, 800, 600);
        window.addAndMakeVisible (*view);
        view->setTopLeftPosition (100, 200);
        // Added after the view, so it lies in front of it, and left hidden until a menu is shown.
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);

        view->setDropdownMenuOverlay (&overlay);
        view->setAutomationOwnerLabel ("GROUP A PAD 1");
        view->onEditAutomation = [this] (const juce::String& p) { log.push_back ("edit " + p.toStdString()); };
        view->onRemoveAutomation = [this] (const juce::String& p) { log.push_back ("remove " + p.toStdString()); };
        view->onMapMidi = [this] (const juce::String& p) { log.push_back ("map " + p.toStdString()); };
        view->onResetParameter = [this] (const juce::String& p) { log.push_back ("reset " + p.toStdString()); };
    }

    // Closes the menu and takes the window off the desktop while all components still exist; the
    // overlay, the window and then the view are destroyed after this.
    ~WaveformAutomationMenuTest() override
    {
        overlay.dismiss();
        window.removeFromDesktop();
    }

    Log menuItems() { return dropdownMenuItemTexts (overlay); }

    // Sends only the press, which is enough to open the menu. The kept press position is not
    // changed.
    void rightClick (juce::Point<float> at)
    {
        view->mouseDown (makeMouseEvent (*view, at, juce::ModifierKeys::rightButtonModifier));
    }

    juce::Component window;
    DropdownMenuOverlay overlay{theme};
};

} // namespace waveform_preview_component_test

using namespace waveform_preview_component_test;

TEST_F (WaveformAutomationMenuTest, RightClickOnTheLoopEndOffersItsAutomation)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setLoopEditing (true);
    view->setLoopRange (0.3, 0.6); // loop end handle at (128, 21)
    EXPECT_EQ (view->getComponentID(), "GROUP A PAD 1");

    rightClick ({128.0f, 21.0f});

    ASSERT_TRUE (overlay.isShowingMenu());
    // The click at (128, 21) is (228, 221) in the window; the menu opens one pixel below it.
    EXPECT_EQ (overlay.getMainList().getPosition(), juce::Point<int> (228, 222));
    EXPECT_EQ (menuItems(), (Log{"1 EDIT AUTOMATION", "2 REMOVE AUTOMATION (disabled)", "3 MAP MIDI", "4 RESET"}));
    EXPECT_TRUE (log.empty()) << "a right press starts no drag";

    view->hasAutomation = [] (const juce::String& p) { return p == "LOOP END"; };

    // The menu is opened anew for each item, and each callback must get the name of the parameter
    // that was clicked.
    for (int index = 0; index < 4; ++index)
    {
        rightClick ({128.0f, 21.0f});
        click (*overlay.getMainList().getItemButton (index));
    }

    EXPECT_EQ (log, (Log{"edit LOOP END", "remove LOOP END", "map LOOP END", "reset LOOP END"}));

    // The two queries differ when unset: without hasAutomation the remove item is disabled,
    // without canMapMidi the mapping item is enabled.
    view->canMapMidi = [] (const juce::String&) { return false; };
    rightClick ({128.0f, 21.0f});
    EXPECT_EQ (menuItems(), (Log{"1 EDIT AUTOMATION", "2 REMOVE AUTOMATION", "3 MAP MIDI (disabled)", "4 RESET"}));
}

TEST_F (WaveformAutomationMenuTest, NamesTheParameterUnderTheClick)
{
    loadSample();
    view->setEditingEnabled (true);
    view->setLoopEditing (true);

    Log asked;
    // Building a menu asks this query for the clicked parameter, so the recorded names show what
    // each click hit.
    view->hasAutomation = [&] (const juce::String& p)
    {
        asked.push_back (p.toStdString());
        return false;
    };

    rightClick ({108.0f, 84.0f}); // the ACTIVE badge
    view->setLoopEditing (false);
    view->setChopEditing (true);
    view->setChopCues ({0.0, 0.25, 0.5}, 0.01);
    rightClick ({60.0f, 50.0f}); // chop cue 2
    view->setChopEditing (false);
    view->setEnvelopeEditing (true);
    view->setEnvelope ({0.2, 1.0, 0.2, 0.5, 0.2});
    rightClick ({90.0f, 58.0f}); // the decay and sustain point
    view->setEnvelopeEditing (false);
    rightClick ({8.0f, 50.0f});   // the region start
    rightClick ({108.0f, 50.0f}); // nothing there

    // Five clicks give four names: the last one hits no handle, so no menu is built and nothing is
    // asked.
    EXPECT_EQ (asked, (Log{"LOOP ACTIVE", "CHOP CUE 2", "DECAY SUSTAIN", "START"}));
}

TEST_F (WaveformAutomationMenuTest, NoMenuWithoutOwnerLabelEditingOrASample)
{
    // Owner label, overlay and editing are in place here, so the sample is the only thing lacking.
    // The following steps load it and then take away the label and editing in turn.
    view->setEditingEnabled (true);
    rightClick ({8.0f, 50.0f});
    EXPECT_FALSE (overlay.isShowingMenu()) << "sample not ready";

    loadSample();
    view->setAutomationOwnerLabel ({});
    rightClick ({8.0f, 50.0f});
    EXPECT_FALSE (overlay.isShowingMenu()) << "no owner label";

    view->setAutomationOwnerLabel ("GROUP A PAD 1");
    view->setEditingEnabled (false);
    rightClick ({8.0f, 50.0f});
    EXPECT_FALSE (overlay.isShowingMenu()) << "editing off";

    // Calls the menu directly, without a click; a name made only of spaces counts as no parameter.
    view->showAutomationMenu ("  ", {10, 10});
    EXPECT_FALSE (overlay.isShowingMenu()) << "no parameter";

    view->setDropdownMenuOverlay (nullptr);
    view->showAutomationMenu ("pitch", {10, 10});
    EXPECT_FALSE (overlay.isShowingMenu()) << "no overlay";
}
