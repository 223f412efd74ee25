#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/pads/PadCellComponent.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/pads/details/PadDetailsLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <csignal>

// Controls that show what they do, in the real application on a display of its own, driven
// with real input events: LEVELS shows its top-left cell as "VEL 102" (not cut to "VEL 10"),
// the area a closed "Choose audio file" dialog covered shows the window again, a pad with a
// sample offers SEPARATE STEMS (a stem service stands behind it), and File > Save As... clicked with the mouse takes a
// typed name at once, without a click in the name field.

using namespace qo::test;

namespace real_application_controls_test
{
class RealApplicationControls : public RealApplicationTest
{
protected:
    void prepareHome (const juce::File& home) override
    {
        sample = home.getChildFile ("tone.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (sample.createOutputStream().release());
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> tone (1, 24000);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.4f * std::sin (static_cast<float> (i) * 0.05f));

        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }

    /** Pixels of `area` (window coordinates) where the screenshot and the image painted at the
        area's size disagree on whether there is text: a pixel is text when it differs from the
        area's top-left pixel (the fill above the text). Both may differ in the cell's fill
        (hover, selection); a missing or extra glyph shows as dozens of pixels. */
    static int differingTextPixels (const Screenshot& shot, const WindowPlaces& places, juce::Rectangle<int> area,
                                    const juce::Image& image)
    {
        const auto origin = places.onScreen (area.getPosition());
        const auto shotFill = shot.at (origin.x, origin.y);
        const auto imageFill = image.getPixelAt (0, 0);
        int differing = 0;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = places.onScreen (area.getPosition() + juce::Point<int> (x, y));
                const auto shotText = ! nearColour (shot.at (p.x, p.y), shotFill);
                const auto imageText = ! nearColour (image.getPixelAt (x, y), imageFill);
                differing += shotText != imageText ? 1 : 0;
            }

        return differing;
    }

    /** A screenshot of the window once it has stopped changing (two looks in a row alike). */
    static std::optional<Screenshot> settledWindow (const WindowPlaces& places)
    {
        auto previous = takeScreenshot (places.window);

        for (int attempt = 0; attempt < 100 && previous.has_value(); ++attempt)
        {
            juce::Thread::sleep (100);
            auto next = takeScreenshot (places.window);

            if (next.has_value() && next->sameAs (*previous))
                return next;

            previous = std::move (next);
        }

        return std::nullopt;
    }

    juce::File sample;
};
} // namespace real_application_controls_test

using namespace real_application_controls_test;

TEST_F (RealApplicationControls, LevelsValuesTheChooserStemsAndSaveAsShowWhatTheyDo)
{
    std::optional<Screenshot> shown;
    const auto places = waitForLaidOutWindow (windowId, &shown, &lastSeen);
    ASSERT_TRUE (shown.has_value()) << "the window never showed its pads page: " << lastSeen;

    // LEVELS: the top-left cell reads VEL 102, as the cell paints it in this program.
    const auto levels = places.modeButton (3).getCentre();
    ASSERT_TRUE (clickAt (windowId, levels));
    const auto cell = places.padCell (0);
    qo::ui::PadCellComponent painted (theme);
    painted.setBounds (cell.withZeroOrigin());
    painted.setSizeClass (qo::ui::padCellSizeClassForWidth (cell.getWidth()));
    painted.setUnavailable (true); // the fresh project's selected pad has no sample
    painted.setLabel ("VEL 102");
    const auto expected = painted.createComponentSnapshot (painted.getLocalBounds(), true, 1.0f);
    const auto numberLine = painted.getShownTexts().numberArea;
    ASSERT_EQ (painted.getShownTexts().number.text, "VEL 102");

    const auto readsVel102 =
        waitForScreen (places.window,
                       [&] (const Screenshot& shot)
                       {
                           return differingTextPixels (shot, places, numberLine + cell.getPosition(),
                                                       expected.getClippedImage (numberLine)) <= 8;
                       });
    EXPECT_TRUE (readsVel102.has_value()) << "the LEVELS cell does not show VEL 102 whole";

    // Back to PADS, BROWSE on the empty pad: the dialog opens over the window and is cancelled;
    // what it covered shows the window again.
    ASSERT_TRUE (clickAt (windowId, places.modeButton (0).getCentre()));
    const auto beforeDialog = waitForScreen (
        places.window,
        [&] (const Screenshot& shot)
        {
            const auto p = places.onScreen (places.modeButton (0).getBottomLeft() + juce::Point<int> (3, -1));
            return shot.at (p.x, p.y) == themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);
        });
    ASSERT_TRUE (beforeDialog.has_value());
    ASSERT_TRUE (clickAt (windowId, places.padDetailsBrowseButton().getCentre()));
    auto dialog = waitForWindowNamed ("^Choose audio file$");
    ASSERT_TRUE (dialog.has_value()) << "BROWSE opened no file dialog";
    const auto upperPane = places.inWindow (places.playerLayout().upperPaneArea) + places.window.getPosition();
    const auto dialogArea = windowGeometry (*dialog).getIntersection (upperPane);
    ASSERT_FALSE (dialogArea.isEmpty()) << "the dialog does not cover the upper pane";
    ASSERT_TRUE (runTool (commandLine ("xdotool", "key", "--window", *dialog, "Escape")).has_value());
    ASSERT_TRUE (waitFor (
        [] {
            return ! runTool ({"xdotool", "search", "--name", "^Choose audio file$"}).has_value();
        },
        std::chrono::seconds (20)))
        << "Escape did not close the dialog";
    // Repainted with the exposed area as its clip, an anti-aliased edge may round one level
    // apart (a few pixels on the area's border); a kept dialog picture differs everywhere.
    const auto stalePixels = [&] (const Screenshot& shot)
    {
        int stale = 0;

        for (int y = dialogArea.getY(); y < dialogArea.getBottom(); ++y)
            for (int x = dialogArea.getX(); x < dialogArea.getRight(); ++x)
                stale += nearColour (shot.at (x, y), beforeDialog->at (x, y)) ? 0 : 1;

        return stale;
    };
    const auto afterDialog =
        waitForScreen (places.window, [&] (const Screenshot& shot) { return stalePixels (shot) == 0; });
    EXPECT_TRUE (afterDialog.has_value()) << "the window kept the picture of the closed dialog";

    // BROWSE again, the sample typed into the dialog: the wide details show the action column,
    // ten buttons with SEPARATE STEMS among them.
    ASSERT_TRUE (clickAt (windowId, places.padDetailsBrowseButton().getCentre()));
    dialog = waitForWindowNamed ("^Choose audio file$");
    ASSERT_TRUE (dialog.has_value());
    const auto geometry = windowGeometry (*dialog);
    ASSERT_TRUE (
        runTool (commandLine ("xdotool", "mousemove", geometry.getCentreX(), geometry.getBottom() - 64, "click", "1"))
            .has_value());
    ASSERT_TRUE (runTool (commandLine ("xdotool", "type", "--delay", "5", sample.getFullPathName())).has_value());
    ASSERT_TRUE (runTool (commandLine ("xdotool", "key", "Return", "sleep", "0.5", "key", "Return")).has_value());

    const auto details = places.padsPage().middleColumn;
    const auto actionArea =
        qo::ui::computePadDetailsLayout (details.withZeroOrigin(), true, qo::ui::PadDetailsPadKind::sample)
            .actionButtonArea +
        details.getPosition();
    const auto nine = qo::ui::computePadActionButtonRows (actionArea, 9);
    const auto ten = qo::ui::computePadActionButtonRows (actionArea, 10);
    ASSERT_EQ (ten.size(), 10u);
    const auto buttonFill = themeColour (qo::ui::ThemeColourRole::groupSelectorBackground);
    const auto buttonAt = [&] (const Screenshot& shot, int y)
    {
        const auto p = places.onScreen ({actionArea.getX() + 4, y});
        return nearColour (shot.at (p.x, p.y), buttonFill);
    };

    // Nine and ten buttons share the column's height: a line well inside a button of one
    // layout that lies in a gap (or below the end) of the other tells which one is drawn.
    const auto lineOnlyIn = [&] (const std::vector<juce::Rectangle<int>>& drawn,
                                 const std::vector<juce::Rectangle<int>>& other) -> std::optional<int>
    {
        for (const auto& row : drawn)
            for (int y = row.getY() + 3; y < row.getBottom() - 3; ++y)
                if (std::none_of (other.begin(), other.end(),
                                  [y] (const auto& r) { return r.getY() - 1 <= y && y <= r.getBottom(); }))
                    return y;

        return std::nullopt;
    };
    const auto nineOnly = lineOnlyIn (nine, ten);
    const auto tenOnly = lineOnlyIn (ten, nine);
    ASSERT_TRUE (nineOnly.has_value() && tenOnly.has_value()) << "nine and ten buttons would look alike";
    // The empty pad's details may show the button colour where the first row will be: the wait
    // is for a line only ten buttons cover.
    const auto column =
        waitForScreen (places.window, [&] (const Screenshot& shot)
                       { return buttonAt (shot, ten.front().getY() + 4) && buttonAt (shot, *tenOnly); });
    ASSERT_TRUE (column.has_value()) << "the column never showed ten buttons: no SEPARATE STEMS";
    EXPECT_FALSE (buttonAt (*column, *nineOnly)) << "the column shows nine buttons";

    // File > Save As... with the mouse: the item under the keyboard's highlight is found by
    // what changes when the highlight moves onto it, then clicked. The name is typed at once.
    // New, Load..., Import From App, then Save.
    ASSERT_TRUE (clickAt (windowId, {10, places.menuBarHeight / 2}));
    ASSERT_TRUE (pressKeys ({"Down", "Down", "Down", "Down"}));
    const auto onSave = settledWindow (places);
    ASSERT_TRUE (onSave.has_value());
    ASSERT_TRUE (pressKeys ({"Down"}));
    const auto onSaveAs = settledWindow (places);
    ASSERT_TRUE (onSaveAs.has_value());

    // The lowest pixel that changed is the bottom of the highlighted Save As... item.
    std::optional<juce::Point<int>> lowestChange;
    const auto shotArea = places.window;

    for (int y = shotArea.getBottom() - 1; y >= shotArea.getY() && ! lowestChange.has_value(); --y)
        for (int x = shotArea.getX(); x < shotArea.getRight(); ++x)
            if (onSaveAs->at (x, y) != onSave->at (x, y))
            {
                lowestChange = juce::Point<int> (x, y);
                break;
            }

    ASSERT_TRUE (lowestChange.has_value()) << "the File menu's highlight did not move";
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", lowestChange->x + 4, lowestChange->y - 6, "click", "1"))
                     .has_value());
    const auto nameOpen =
        waitForScreen (places.window,
                       [&] (const Screenshot& shot)
                       {
                           const auto name = places.inWindow (
                               qo::desktop::computeNameOverlayLayout (places.player().withZeroOrigin()).panel);
                           const auto p = places.onScreen (name.getPosition() + juce::Point<int> (12, 12));
                           return shot.at (p.x, p.y) == themeColour (qo::ui::ThemeColourRole::modalBackground);
                       });
    ASSERT_TRUE (nameOpen.has_value()) << "the name overlay did not open";
    ASSERT_TRUE (pressKeys ({"ctrl+a"}));
    ASSERT_TRUE (runTool (commandLine ("xdotool", "type", "Typed Name")).has_value());
    ASSERT_TRUE (pressKeys ({"Return"}));

    const auto package = application->home.getChildFile ("Documents/QO Studio Projects/Typed Name.qostudio");
    EXPECT_TRUE (application->waitForFileContaining (package.getChildFile ("project.json"), "Typed Name"))
        << "the typed name did not reach the field: no package at " << package.getFullPathName();

    // Saved, nothing is left unsaved: a termination request quits at once, as the window's
    // close would, through the clean shutdown.
    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    EXPECT_EQ (application->waitForExit(), std::optional<int> (0));
}
