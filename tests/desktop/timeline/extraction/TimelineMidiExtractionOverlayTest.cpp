/*
 * Takes the extraction overlay through its states: hidden, busy, cancelling, result and hidden
 * again. showProgress opens it as busy, and a click on its one button then only asks through
 * onCancel; showResult ends the busy state and makes the same button a CLOSE. The fixture counts
 * the onCancel calls, so each test can tell a cancel from a mere closing.
 */
#include "desktop/timeline/extraction/TimelineMidiExtractionOverlay.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The overlay alone, 800 x 600 (panel at 140, 212, 520 x 176), driven by hand-made presses.

using qo::desktop::TimelineMidiExtractionOverlay;

namespace timeline_midi_extraction_overlay_test
{
struct ExtractionOverlay : ::testing::Test
{
    ExtractionOverlay()
    {
        overlay.setBounds (0, 0, 800, 600);
        overlay.onCancel = [this] { ++cancels; };
    }

    // Declared before the overlay, which is constructed with it; members are destroyed in reverse
    // order, so the theme outlives the overlay.
    qo::ui::ThemeSettings theme;
    TimelineMidiExtractionOverlay overlay{theme};
    int cancels = 0;
};

// The panel spans x 140..660 and y 212..388. The inside point lies near its top left, well away
// from the button at (524, 340), so pressing it cannot trigger CANCEL or CLOSE.
const juce::Point<float> outsideThePanel{60.0f, 60.0f};
const juce::Point<float> insideThePanel{200.0f, 240.0f};
} // namespace timeline_midi_extraction_overlay_test

using namespace timeline_midi_extraction_overlay_test;

TEST_F (ExtractionOverlay, ProgressShowsTheModeAndTheClipAndCancelAsksOnce)
{
    EXPECT_FALSE (overlay.isVisible()) << "hidden until a run";

    overlay.showProgress ("MELODY", "TAKE (1/2)");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isBusy());
    EXPECT_EQ (overlay.getTitle(), "EXTRACT MELODY");
    EXPECT_EQ (overlay.getMessage(), "Analysing TAKE (1/2)...");
    EXPECT_EQ (overlay.getButton().getButtonText(), "CANCEL");
    EXPECT_EQ (overlay.getButton().getBounds(), juce::Rectangle<int> (524, 340, 118, 34));

    // A second call without a result in between replaces the texts; an empty clip label falls back
    // to the word "audio".
    overlay.showProgress ("CHORDS", {});
    EXPECT_EQ (overlay.getMessage(), "Analysing audio...");

    qo::test::click (overlay.getButton());
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (overlay.isCancelRequested());
    EXPECT_TRUE (overlay.isBusy()) << "busy until the job's answer";
    EXPECT_EQ (overlay.getMessage(), "Cancelling extraction...");
    EXPECT_FALSE (overlay.getButton().isEnabled());

    qo::test::click (overlay.getButton());
    EXPECT_EQ (cancels, 1) << "a disabled CANCEL asks no second time";
}

TEST_F (ExtractionOverlay, APressOutsideThePanelDoesNothingWhileBusyAndClosesTheResult)
{
    overlay.showProgress ("MELODY", "TAKE");
    qo::test::pressAt (overlay, outsideThePanel);
    EXPECT_TRUE (overlay.isVisible()) << "ignored while busy";
    EXPECT_EQ (cancels, 0);

    // Only this call ends the busy state, and from here on the same outside press that was ignored
    // above closes the overlay.
    overlay.showResult ("Extracted 4 notes.", false);
    EXPECT_FALSE (overlay.isBusy());
    EXPECT_EQ (overlay.getTitle(), "EXTRACT MELODY") << "the title stays";
    EXPECT_EQ (overlay.getButton().getButtonText(), "CLOSE");

    qo::test::pressAt (overlay, insideThePanel);
    EXPECT_TRUE (overlay.isVisible()) << "a press inside the panel does nothing";

    qo::test::pressAt (overlay, outsideThePanel);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (cancels, 0);
}

TEST_F (ExtractionOverlay, CloseHidesAnErrorResult)
{
    overlay.showProgress ("CHORDS", "TAKE");
    overlay.showResult ("Selected audio clip source file is not available.", true);
    EXPECT_TRUE (overlay.isError());
    EXPECT_EQ (overlay.getMessage(), "Selected audio clip source file is not available.");

    qo::test::click (overlay.getButton());
    EXPECT_FALSE (overlay.isVisible());
    // Closing also drops the error state, so it does not linger on the hidden overlay.
    EXPECT_FALSE (overlay.isError());
    EXPECT_EQ (cancels, 0) << "CLOSE is no cancel";
}
