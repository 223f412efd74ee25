#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::desktop
{

/**
    Where the crash recovery prompt draws its parts, from the overlay's size
    alone: a panel of at most 820 x 336 centred with 18 and 16 pixels of room
    around it, a content column inset 34 at the sides and 24 at the top and
    bottom, and from the top the rows title 36, message 44, report box 96,
    gap 10, status strip 24, gap 10 (the separator at its bottom), gap 14,
    button row 34, each taking at most what is left, so a low window loses the
    button row first. Pure arithmetic.
*/
struct CrashRecoveryOverlayLayout
{
    juce::Rectangle<int> panel;
    juce::Rectangle<int> title;
    juce::Rectangle<int> message;
    juce::Rectangle<int> reportBox;
    juce::Rectangle<int> statusStrip;
    /** The separator's y: the bottom of the gap after the status strip. */
    int separatorY = 0;
    juce::Rectangle<int> buttonRow;
};

CrashRecoveryOverlayLayout computeCrashRecoveryOverlayLayout (juce::Rectangle<int> overlay);

/** The five buttons in a row: a budget of min(row width, 736); the four nominal widths 188,
    104, 142 and 150 scaled by (budget - 40) / 696 when the budget is below 736, each button
    followed by a gap of 10 while the budget lasts, CONTINUE taking the rest. */
std::array<juce::Rectangle<int>, 5> layoutCrashRecoveryButtons (juce::Rectangle<int> row);

/** The texts inside the report box: the "REPORT ID" label 16, the id 21, a gap of 3, the
    "SESSION MARKER" label 14 (each at most what is left) and the marker text in the rest. */
struct CrashRecoveryReportRows
{
    juce::Rectangle<int> reportLabel, reportId, markerLabel, markerText;
};

CrashRecoveryReportRows computeCrashRecoveryReportRows (juce::Rectangle<int> reportBox);

} // namespace qo::desktop
