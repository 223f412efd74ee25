/*
 * Shows the state of an extraction run as a modal panel with one button. The owner calls
 * showProgress() first and showResult() at the end; the busy flag set by these decides what the
 * button, an outside press and the bar do. The timer only requests repaints while busy, and
 * paint() derives the bar's position from the clock. Painting, button placement and hit testing
 * all use the same layout function, so they agree at any size.
 */
#include "desktop/timeline/extraction/TimelineMidiExtractionOverlay.h"

#include "desktop/timeline/extraction/TimelineMidiExtractionOverlayLayout.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

TimelineMidiExtractionOverlay::TimelineMidiExtractionOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , button (themeToUse, "CANCEL")
{
    setInterceptsMouseClicks (true, true);
    addAndMakeVisible (button);
    button.onClick = [this] { buttonClicked(); };
    setVisible (false);
    theme.addListener (this);
}

// Undoes the registration made in the constructor, so the theme does not call a destroyed
// listener.
TimelineMidiExtractionOverlay::~TimelineMidiExtractionOverlay()
{
    stopTimer();
    theme.removeListener (this);
}

// Starts each clip from a fresh state. This is the one place that clears cancelRequested, so
// isCancelRequested() still answers for the last run after showResult() or close().
void TimelineMidiExtractionOverlay::showProgress (const juce::String& modeName, const juce::String& label)
{
    title = "EXTRACT " + modeName;
    message = label.isNotEmpty() ? "Analysing " + label + "..." : juce::String ("Analysing audio...");
    busy = true;
    cancelRequested = false;
    error = false;
    button.setButtonText ("CANCEL");
    button.setEnabled (true);
    setVisible (true);
    startTimerHz (30);
    resized();
    toFront (false);
    repaint();
}

// Does not make the overlay visible, so it relies on an earlier showProgress().
void TimelineMidiExtractionOverlay::showResult (const juce::String& resultMessage, bool isError)
{
    message = resultMessage;
    busy = false;
    error = isError;
    button.setButtonText ("CLOSE");
    button.setEnabled (true);
    stopTimer();
    repaint();
}

void TimelineMidiExtractionOverlay::close()
{
    setVisible (false);
    busy = false;
    error = false;
    stopTimer();
}

// The one button cancels while busy and closes otherwise. A cancel request leaves the overlay busy
// until showResult() or close() is called.
void TimelineMidiExtractionOverlay::buttonClicked()
{
    if (! busy)
    {
        close();
        return;
    }

    // Disabling the button keeps a second click from repeating the request. The state is set
    // before onCancel, so a handler that calls showResult() at once does not have its text and
    // CLOSE button overwritten.
    button.setEnabled (false);
    message = "Cancelling extraction...";
    cancelRequested = true;
    repaint();

    if (onCancel != nullptr)
        onCancel();
}

void TimelineMidiExtractionOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (busy)
        return;

    if (! computeTimelineMidiExtractionOverlayLayout (getLocalBounds()).panel.contains (event.getPosition()))
        close();
}

void TimelineMidiExtractionOverlay::resized()
{
    button.setBounds (computeTimelineMidiExtractionOverlayLayout (getLocalBounds()).button);
}

void TimelineMidiExtractionOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = computeTimelineMidiExtractionOverlayLayout (getLocalBounds());
    const auto panel = layout.panel.toFloat();

    g.fillAll (juce::Colours::black.withAlpha (0.26f));
    g.setColour (theme.getColour (Role::modalBackground));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (theme.getColour (error ? Role::accent : Role::modalBorder));
    g.drawRoundedRectangle (panel, 8.0f, 1.0f);

    g.setColour (theme.getColour (Role::primaryText));
    g.setFont (ui::makeUiFont (14.0f, juce::Font::bold).withHorizontalScale (1.06f));
    ui::drawTextLine (g, title, layout.title, juce::Justification::centredLeft, true);

    g.setColour (theme.getColour (error ? Role::accent : Role::secondaryText));
    g.setFont (ui::makeUiFont (11.0f).withHorizontalScale (1.06f));
    ui::drawTextLine (g, message, layout.message, juce::Justification::centredLeft, true);

    const auto bar = layout.progressBar.toFloat();
    g.setColour (theme.getColour (Role::inactiveControlBackground));
    g.fillRoundedRectangle (bar, 4.0f);

    // Inset by 1 px on each side so the track shows as a rim; the max keeps a tiny bar from
    // getting a negative size. When not busy, the fill stays at this full width.
    auto fill =
        bar.withSizeKeepingCentre (std::max (bar.getWidth() - 2.0f, 0.0f), std::max (bar.getHeight() - 2.0f, 0.0f));

    if (busy)
    {
        // The segment sweeps the bar once every 1.1 s of the high-resolution clock.
        double whole = 0.0;
        // Only the fraction is used, so phase runs from 0 up to just below 1 and then jumps back.
        // For a fill 482 wide the segment is about 164, and phase 0.5 moves it about 159 to the
        // right, so it stays inside the bar.
        const auto phase = std::modf (juce::Time::getMillisecondCounterHiRes() / 1100.0, &whole);
        const auto segment = fill.getWidth() * 0.34f;
        fill = fill.withX (fill.getX() + (fill.getWidth() - segment) * static_cast<float> (phase)).withWidth (segment);
    }

    g.setColour (theme.getColour (error ? Role::accent : Role::groupSelectorSelectedText));
    g.fillRoundedRectangle (fill, 3.0f);

    if (cancelRequested)
    {
        g.setColour (theme.getColour (Role::secondaryText));
        g.setFont (ui::makeUiFont (10.0f, juce::Font::bold).withHorizontalScale (1.06f));
        ui::drawTextLine (g, "CANCEL REQUESTED", layout.cancelNote, juce::Justification::centredLeft, true);
    }
}

} // namespace qo::desktop
