/*
 * Checks the MIDI monitor by its text area, its stored text and the pixels it paints. The area
 * function is tried on bare rectangles first; the component is then painted into an image to see
 * that the same limits decide whether it draws. Text and visibility are separate states: switching
 * the signal off keeps the text, and an empty text reads back as NO SIGNAL.
 */
#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "tests/support/RepaintRecorder.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopMidiFooterMonitor;
using Rect = juce::Rectangle<int>;

namespace
{
/** Whether painting the monitor at its size leaves any pixel drawn (it has no background). */
bool drawsAnything (DesktopMidiFooterMonitor& monitor)
{
    // The image starts fully transparent, so a pixel with alpha above zero was drawn by the
    // monitor. std::max keeps the image at least 1 by 1 for a monitor without a size.
    juce::Image image (juce::Image::ARGB, std::max (monitor.getWidth(), 1), std::max (monitor.getHeight(), 1), true);
    {
        // The inner scope ends the graphics context before the pixels are read, so that all
        // drawing has reached the image.
        juce::Graphics g (image);
        monitor.paintEntireComponent (g, true);
    }

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}
} // namespace

TEST (MidiFooterMonitorTextArea, SixPixelsInAndNothingBelow72By18)
{
    struct Case
    {
        Rect bounds;
        std::optional<Rect> area;
    };

    // Only top and bottom lose 6 px: a height of 51 leaves 39, and 30 leaves 18, the least
    // accepted. A height of 29 would leave 17 and gives no area. The last case has an origin of
    // its own, so its y is 20 + 6 = 26.
    for (const auto& c : std::vector<Case>{{{0, 0, 213, 51}, Rect (0, 6, 213, 39)},
                                           {{0, 0, 72, 30}, Rect (0, 6, 72, 18)},
                                           {{0, 0, 71, 30}, std::nullopt},
                                           {{0, 0, 72, 29}, std::nullopt},
                                           {{0, 0, 200, 12}, std::nullopt},
                                           {{10, 20, 100, 40}, Rect (10, 26, 100, 28)}})
        EXPECT_EQ (qo::desktop::midiFooterMonitorTextArea (c.bounds), c.area) << c.bounds.toString();
}

TEST (MidiFooterMonitor, ReadsNoSignalUntilAMessageAndDrawsOnlyWhenShownAndLargeEnough)
{
    qo::ui::ThemeSettings theme;
    DesktopMidiFooterMonitor monitor (theme);
    monitor.setBounds (0, 0, 213, 51);

    EXPECT_EQ (monitor.getMessageText(), "NO SIGNAL");
    EXPECT_FALSE (monitor.isSignalShown());
    EXPECT_FALSE (drawsAnything (monitor)) << "blank until switched on";
    // Both start as true, so a false afterwards was written by the call.
    bool clicksItself = true, clicksChildren = true;
    monitor.getInterceptsMouseClicks (clicksItself, clicksChildren);
    EXPECT_FALSE (clicksItself || clicksChildren) << "clicks pass to the mode bar below";

    monitor.setSignalShown (true);
    EXPECT_TRUE (drawsAnything (monitor));

    monitor.setSize (71, 51);
    EXPECT_FALSE (drawsAnything (monitor)) << "71 px wide draws nothing";
    monitor.setSize (72, 29);
    EXPECT_FALSE (drawsAnything (monitor)) << "29 px high draws nothing";
    monitor.setSize (72, 30);
    EXPECT_TRUE (drawsAnything (monitor));
}

TEST (MidiFooterMonitor, KeepsItsTextWhileHiddenAndRepaintsOnlyOnChange)
{
    qo::ui::ThemeSettings theme;
    DesktopMidiFooterMonitor monitor (theme);
    monitor.setBounds (0, 0, 213, 51);
    // JUCE ignores repaint calls on a component that is not visible, so without this the recorder
    // would count nothing.
    monitor.setVisible (true);
    auto& repaints = qo::test::RepaintRecorder::installOn (monitor);

    monitor.setMessageText ("Note on C3 Velocity 100 Channel 1 | 90 3C 64");
    monitor.setMessageText ("Note on C3 Velocity 100 Channel 1 | 90 3C 64");
    EXPECT_EQ (repaints.areas.size(), 1u) << "the same text twice repaints once";

    monitor.setSignalShown (true);
    monitor.setSignalShown (false);
    EXPECT_EQ (monitor.getMessageText(), "Note on C3 Velocity 100 Channel 1 | 90 3C 64")
        << "switching off leaves the text";
    monitor.setSignalShown (true);
    EXPECT_EQ (monitor.getMessageText(), "Note on C3 Velocity 100 Channel 1 | 90 3C 64");

    monitor.setMessageText ({});
    EXPECT_EQ (monitor.getMessageText(), "NO SIGNAL");
}
