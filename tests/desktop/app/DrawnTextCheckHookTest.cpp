/*
 * Draws text into an image while the hook is alive and compares the complete log with the expected
 * lines, then draws once more after the hook is gone.
 */
#include "desktop/app/DrawnTextCheckHook.h"
#include "tests/support/LogCapture.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The test hook that checks every line the real application draws against its box: each cut
// line is logged once with its widths.

TEST (DrawnTextCheckHook, ACutLineIsLoggedOnceWithItsWidthsAndFittingOnesOnlyCount)
{
    ::setenv (qo::desktop::DrawnTextCheckHook::environmentVariable, "1", 1);
    qo::test::LogCapture log ("Test hook: ");

    {
        // The variable has to be set only while the hook is constructed; it is removed at once so
        // that it does not reach later tests.
        qo::desktop::DrawnTextCheckHook hook;
        ::unsetenv (qo::desktop::DrawnTextCheckHook::environmentVariable);
        ASSERT_TRUE (hook.isInstalled());

        juce::Image image (juce::Image::ARGB, 300, 40, true);
        juce::Graphics g (image);
        const auto font = qo::ui::makeUiFont (11.0f, juce::Font::bold);
        g.setFont (font);
        // Measured with the font that draws, so the expected line holds no fixed width that would
        // depend on the installed fonts.
        const auto width = font.getStringWidthFloat ("ADD STEREO TRACK");
        const juce::Rectangle<int> box (0, 0, 60, 14);

        for (int i = 0; i < 3; ++i)
            qo::ui::drawTextLine (g, "ADD STEREO TRACK", box, juce::Justification::centredLeft);

        qo::ui::drawTextLine (g, "ADD", box, juce::Justification::centredLeft);
        // The same text in the same box adds no second line but is counted: 3 + 1 + 1 gives the 5
        // texts below.
        qo::ui::drawTextLine (g, "ADD STEREO TRACK", box, juce::Justification::centredLeft, true);
        hook.flush();

        const juce::StringArray expected{"Test hook: every text drawn is checked against its box",
                                         "Test hook: text wider than its box: \"ADD STEREO TRACK\" " +
                                             juce::String (width, 1) + " px in 60.0 px",
                                         "Test hook: 5 texts checked"};
        EXPECT_EQ (log.lines(), expected);
    }

    juce::Image image (juce::Image::ARGB, 300, 40, true);
    juce::Graphics g (image);
    // Far wider than its 10 px box, so a live hook would have something to report.
    qo::ui::drawTextLine (g, "ADD STEREO TRACK", juce::Rectangle<int> (0, 0, 10, 14), juce::Justification::centredLeft);
    EXPECT_EQ (log.lines().size(), 3) << "the hook gone, nothing is observed";
}
