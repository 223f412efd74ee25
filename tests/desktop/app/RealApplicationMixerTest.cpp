#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/mixer/MixerPageLayout.h"
#include "tests/desktop/app/ApplicationOnJack.h"

#include <gtest/gtest.h>

// The MIXER page in the real application, heard through a private JACK server: after a first
// press on A1, MIXER shows GROUP A's strip where the page's layout puts it; a Shift drag of
// 60 px down on its fader (0.1 dB a pixel) sets -6.0 dB, and the next press on A1 sounds 6 dB
// lower; one Ctrl+Z and the press after it is back at the first level.

using namespace qo::test;

namespace
{
constexpr int realApplicationMixerRate = ApplicationOnJack::sampleRate;
constexpr int realApplicationMixerBurstFrames = realApplicationMixerRate / 4;

/** Pad 02 takes the selection (so the press on A1 shows), jack_capture records, A1 is pressed
    and recorded for a second more; the burst on the left output, or the problem. */
Burst recordAnotherPressOnA1 (ApplicationOnJack& app, juce::String& problem)
{
    if (! app.pressPadCell (1))
    {
        problem = "the press on pad 02 was not taken";
        return {};
    }

    JackCapture capture (app.folder.file, ApplicationOnJack::outputPorts);
    double recordedRate = 0.0;

    if (! capture.waitUntilRecording())
        problem = "jack_capture did not record";
    else if (! app.pressPadCell (0))
        problem = "the press on A1 was not taken";
    else if (! capture.waitForMoreThan (capture.bytesWritten(), 1.0, 2, realApplicationMixerRate) || ! capture.stop())
        problem = "jack_capture ended early";

    if (problem.isNotEmpty())
        return {};

    const auto recorded = capture.read (recordedRate);
    return findBurst (recorded.getReadPointer (0), recorded.getNumSamples(), realApplicationMixerRate);
}

/** A mode bar page button (0 PADS .. 5 MIXER) in the window. */
juce::Rectangle<int> pageButton (const WindowPlaces& places, int page)
{
    return places.inWindow (places.playerLayout().footerButtonAreas[static_cast<std::size_t> (page)]);
}
} // namespace

TEST (RealApplicationMixer, AShiftDragOnGroupAsFaderLowersA1BySixDecibelsAndOneUndoTakesItBack)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack app (realApplicationMixerBurstFrames);
    ASSERT_EQ (app.start(), "");

    juce::String problem;
    const auto first = app.recordPressOnA1 (1.0, problem);
    ASSERT_EQ (problem, "");
    const auto before = findBurst (first.getReadPointer (0), first.getNumSamples(), realApplicationMixerRate);
    ASSERT_GT (before.length(), 0) << "A1 did not sound";

    // MIXER: the page fills the lower pane; GROUP A is the row's first strip, 6 px inside.
    const auto& places = app.places;
    const auto pane = places.inWindow (places.playerLayout().lowerPaneArea);
    const auto paneOnScreen = pane + places.window.getPosition();
    const auto padsShown = takeScreenshot (paneOnScreen);
    ASSERT_TRUE (padsShown.has_value());
    ASSERT_TRUE (clickAt (app.windowId, pageButton (places, 5).getCentre()));

    // The pane changes, then settles: two screenshots alike.
    std::optional<Screenshot> previous;
    const auto shown = waitForScreen (paneOnScreen,
                                      [&] (const Screenshot& shot)
                                      {
                                          const auto settled = ! shot.sameAs (*padsShown) && previous.has_value() &&
                                                               shot.sameAs (*previous);
                                          previous = shot;
                                          return settled;
                                      });
    ASSERT_TRUE (shown.has_value()) << "the mixer page did not show";

    const auto page = qo::desktop::layoutMixerPage (pane.withZeroOrigin(), 1);
    const auto stripArea = page.strip (0) + page.viewport.getPosition() + pane.getPosition();
    // The add button in the insert header moves nothing the test uses.
    const auto strip =
        qo::desktop::layoutChannelStrip (stripArea.withZeroOrigin(), qo::desktop::ChannelStripKind::group, false);
    const auto fader = strip.fader + stripArea.getPosition();
    const auto valueArea = strip.valueBox + stripArea.getPosition() + places.window.getPosition();
    const auto valueBefore = takeScreenshot (valueArea);
    ASSERT_TRUE (valueBefore.has_value());

    const auto start = fader.getCentre();
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", app.windowId, start.x, start.y)));
    ASSERT_TRUE (runTool (commandLine ("xdotool", "keydown", "shift", "mousedown", "1")));

    for (int dy = 10; dy <= 60; dy += 10)
        ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", app.windowId, start.x, start.y + dy)));

    ASSERT_TRUE (runTool (commandLine ("xdotool", "mouseup", "1", "keyup", "shift")));
    ASSERT_TRUE (
        waitForScreen (valueArea, [&] (const Screenshot& shot) { return ! shot.sameAs (*valueBefore); }).has_value())
        << "the value box did not change";

    ASSERT_TRUE (clickAt (app.windowId, pageButton (places, 0).getCentre()));
    const auto lowered = recordAnotherPressOnA1 (app, problem);
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (juce::Decibels::gainToDecibels (lowered.peak / before.peak), -6.0f, 0.2f);

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    const auto restored = recordAnotherPressOnA1 (app, problem);
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (juce::Decibels::gainToDecibels (restored.peak / before.peak), 0.0f, 0.2f);
    // The project changed, so a termination signal would ask the quit question (the project
    // flows' tests answer it); the running application is ended with the test.
}
