/*
 * Turns drags, wheel moves and double clicks into an integer value and draws it as an arc with a
 * needle. User gestures all end in change, which clamps, stores, repaints and then tells onChange;
 * setValue does the same without the callback, so an owner can set the knob without hearing its
 * own change back.
 */
#include "desktop/browser/DesktopBrowserVolumeKnob.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

DesktopBrowserVolumeKnob::DesktopBrowserVolumeKnob (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

DesktopBrowserVolumeKnob::~DesktopBrowserVolumeKnob()
{
    theme.removeListener (this);
}

void DesktopBrowserVolumeKnob::setValue (int newValue)
{
    newValue = std::clamp (newValue, 0, 100);

    if (newValue != value)
    {
        value = newValue;
        repaint();
    }
}

void DesktopBrowserVolumeKnob::change (int newValue)
{
    newValue = std::clamp (newValue, 0, 100);

    if (newValue == value)
        return;

    value = newValue;
    repaint();

    // The value is stored before the call, so getValue inside the callback gives the new one.
    if (onChange != nullptr)
        onChange (value);
}

void DesktopBrowserVolumeKnob::mouseDown (const juce::MouseEvent& event)
{
    dragStartY = juce::roundToInt (event.position.y);
    dragStartValue = value;
}

void DesktopBrowserVolumeKnob::mouseDrag (const juce::MouseEvent& event)
{
    // Measured from the press, not from the last event, so rounding errors do not add up: from 80,
    // 14 px up gives 90, and 42 px gives 110, clamped to 100.
    change (dragStartValue + juce::roundToInt ((static_cast<float> (dragStartY) - event.position.y) / 1.4f));
}

void DesktopBrowserVolumeKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    change (defaultValue);
}

void DesktopBrowserVolumeKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The sign of the movement counts, not its size.
    if (wheel.deltaY != 0.0f)
        change (value + (wheel.deltaY > 0.0f ? 1 : -1));
}

void DesktopBrowserVolumeKnob::paint (juce::Graphics& g)
{
    // The smaller side less its margins sets the circle, kept from going negative: 40 by 30 gives
    // size 24, a 22 px circle and r 11.
    const auto size = std::min (std::max (getWidth() - 6, 0), std::max (getHeight() - 6, 0));
    const auto boxSize = static_cast<float> (std::max (size - 2, 0));
    const auto box =
        getLocalBounds().reduced (3).toFloat().withSizeKeepingCentre (boxSize, boxSize).translated (1.0f, 1.0f);
    const auto r = boxSize / 2.0f;
    const auto cx = box.getCentreX();
    const auto cy = box.getCentreY();
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    g.setColour (theme.getColour (ui::ThemeColourRole::elevatedPanelBackground));
    g.fillEllipse (box);
    g.setColour (theme.getColour (ui::ThemeColourRole::border).interpolatedWith (accent, 0.22f));
    g.drawEllipse (box, 1.2f);

    // Radians clockwise from twelve o'clock: 0 gives -2.261947, 50 points straight up, 80 gives
    // about 1.357. That convention is why the needle below uses sin for x and minus cos for y.
    const auto angle = static_cast<float> (value) / 100.0f * 4.523894f - 2.261947f;
    juce::Path arc;
    arc.addCentredArc (cx, cy, 0.85f * r, 0.85f * r, 0.0f, -2.261947f, angle, true);
    g.setColour (accent);
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawLine (cx, cy, cx + std::sin (angle) * 0.58f * r, cy - std::cos (angle) * 0.58f * r,
                std::max (0.07f * r, 1.6f));

    const auto dot = 0.18f * r;
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBorder));
    g.fillEllipse (cx - dot / 2.0f, cy - dot / 2.0f, dot, dot);
}

} // namespace qo::desktop
