/*
 * Turns pointer presses on one pad into X/Y and on/off callbacks, and paints the pad's state. A
 * press outside the gear records its mouse source; drags and releases count only if they come from
 * the recorded source. The setters change what is shown without calling back, so values pushed in
 * by the owner do not echo. Pointer positions become values through livePadPositionAt(), and
 * paint() applies the reverse mapping to place the handle.
 */
#include "desktop/live/LivePad.h"

#include "desktop/live/GearIcon.h"
#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

using ui::ThemeColourRole;

DesktopLiveWorkspace::LivePad::LivePad (int index, ui::ThemeSettings& themeToUse)
    : padIndex (index)
    , theme (themeToUse)
{
    setName ("Live pad " + juce::String (index + 1));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DesktopLiveWorkspace::LivePad::setTexts (const juce::String& name, const juce::String& x, const juce::String& y)
{
    effectName = name;
    xLabel = x;
    yLabel = y;
    repaint();
}

// Does not call onParametersChanged. During a press, the next drag overwrites what is set here.
void DesktopLiveWorkspace::LivePad::setValues (float x, float y)
{
    xValue = std::clamp (x, 0.0f, 1.0f);
    yValue = std::clamp (y, 0.0f, 1.0f);
    repaint();
}

void DesktopLiveWorkspace::LivePad::setEffectEnabled (bool shouldBeOn)
{
    effectEnabled = shouldBeOn;
    repaint();
}

// Changes only what the next release does: clearing the latch on an unpressed pad leaves its
// effect on until setEffectEnabled() is called.
void DesktopLiveWorkspace::LivePad::setLatched (bool shouldLatch)
{
    latched = shouldLatch;
    repaint();
}

juce::Rectangle<int> DesktopLiveWorkspace::LivePad::xyArea() const
{
    return computeLivePadLayout (getLocalBounds()).xyArea;
}

// False when nothing holds the pad, so a drag or release without a recorded press is ignored.
bool DesktopLiveWorkspace::LivePad::isPressedBy (const juce::MouseInputSource& source) const
{
    return pressingSource.has_value() && *pressingSource == source;
}

// Stores and reports the new values but leaves repainting to the caller. It reports on each call,
// even if the values are unchanged.
void DesktopLiveWorkspace::LivePad::setPositionFromMouse (juce::Point<float> position)
{
    const auto values = livePadPositionAt (xyArea(), position);
    xValue = values.x;
    yValue = values.y;

    if (onParametersChanged)
        onParametersChanged (padIndex, xValue, yValue);
}

void DesktopLiveWorkspace::LivePad::mouseDown (const juce::MouseEvent& event)
{
    // Tested first, and it returns before a source is recorded, so a press on the gear starts no
    // steering.
    if (computeLivePadLayout (getLocalBounds()).gearZone.toFloat().contains (event.position))
    {
        if (onEffectButtonClicked)
            onEffectButtonClicked (padIndex);

        return;
    }

    pressingSource = event.source;
    // The position is reported before the effect is switched on, so the listener already has the
    // pressed X and Y when the enabling call arrives.
    setPositionFromMouse (event.position);

    // A pad that is already on, such as a latched one, is not reported as switched on again.
    if (! effectEnabled)
    {
        effectEnabled = true;

        if (onEnabledChanged)
            onEnabledChanged (padIndex, true);
    }

    repaint();
}

void DesktopLiveWorkspace::LivePad::mouseDrag (const juce::MouseEvent& event)
{
    if (! isPressedBy (event.source))
        return;

    setPositionFromMouse (event.position);
    repaint();
}

void DesktopLiveWorkspace::LivePad::mouseUp (const juce::MouseEvent& event)
{
    if (! isPressedBy (event.source))
        return;

    // A latched pad keeps both its last position and its on state after the release.
    if (! latched)
    {
        xValue = 0.5f;
        yValue = 0.5f;
        repaint();

        // The centre goes out while effectEnabled is still true; the switch-off follows as a
        // separate call.
        if (onParametersChanged)
            onParametersChanged (padIndex, xValue, yValue);

        effectEnabled = false;

        if (onEnabledChanged)
            onEnabledChanged (padIndex, false);
    }

    // Cleared last, so isPressed() still returns true inside both callbacks above.
    pressingSource.reset();
    repaint();
}

void DesktopLiveWorkspace::LivePad::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto layout = computeLivePadLayout (bounds);
    const auto active = effectEnabled || isPressed();
    const auto pressed = isPressed();
    const auto accent = theme.getColour (ThemeColourRole::accent);

    // Inset by half a pixel so that a 1 px outline falls on whole pixels.
    const auto frame = juce::Rectangle<float> (0.5f, 0.5f, static_cast<float> (std::max (0, getWidth() - 1)),
                                               static_cast<float> (std::max (0, getHeight() - 1)));
    g.setColour (theme.getColour (ThemeColourRole::elevatedPanelBackground));
    g.fillRoundedRectangle (frame, 7.0f);
    g.setColour (active ? accent : theme.getColour (ThemeColourRole::border).interpolatedWith (accent, 0.18f));
    g.drawRoundedRectangle (frame, 7.0f, active ? 1.8f : 1.0f);

    if (g.clipRegionIntersects (layout.header))
    {
        g.setColour (active ? accent : theme.getColour (ThemeColourRole::primaryText));
        // The number counts from 1 and is padded to two digits, so index 0 reads "01".
        ui::drawFittedTextLeft (g, juce::String (padIndex + 1).paddedLeft ('0', 2) + "  " + effectName, layout.header,
                                ui::makeUiFont (11.0f, juce::Font::bold), 0.76f);
    }

    if (g.clipRegionIntersects (layout.gearIcon))
    {
        g.setColour (active ? accent : theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText));
        drawGearIcon (g, layout.gearIcon.toFloat());
    }

    const auto area = layout.xyArea.toFloat();

    if (g.clipRegionIntersects (layout.xyArea))
    {
        g.setColour (theme.getColour (ThemeColourRole::appBackground)
                         .interpolatedWith (theme.getColour (ThemeColourRole::elevatedPanelBackground), 0.35f));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (active ? accent : theme.getColour (ThemeColourRole::panelBorder));
        g.drawRoundedRectangle (area, 5.0f, active ? 1.6f : 1.0f);

        // The faint cross marks 0.5 on both axes, the position an unlatched pad returns to.
        g.setColour (theme.getColour (ThemeColourRole::border).withAlpha (0.55f));
        g.drawLine (area.getX(), area.getCentreY(), area.getRight(), area.getCentreY(), 1.0f);
        g.drawLine (area.getCentreX(), area.getY(), area.getCentreX(), area.getBottom(), 1.0f);

        const auto lineX = area.getX() + area.getWidth() * xValue;
        // Y grows upwards, so it is taken off the bottom edge: in a field from 40 to 240, a value
        // of 0.75 lies at 240 - 150 = 90.
        const auto lineY = area.getBottom() - area.getHeight() * yValue;
        const auto thickness = pressed ? 1.8f : 1.2f;
        g.setColour (accent.withAlpha (pressed ? 0.94f : 0.7f));
        g.drawLine (area.getX(), lineY, area.getRight(), lineY, thickness);
        g.drawLine (lineX, area.getY(), lineX, area.getBottom(), thickness);

        // At 0 or 1 half the handle hangs over the field's edge, 8 px while pressed, which the 10
        // px side margin takes up.
        const auto handle = pressed ? 16.0f : 12.0f;
        g.fillEllipse (juce::Rectangle<float> (handle, handle).withCentre ({lineX, lineY}));
    }

    if (g.clipRegionIntersects (layout.footer))
    {
        g.setColour (theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText));
        ui::drawFittedTextCentred (g, xLabel + "  /  " + yLabel, layout.footer, ui::makeUiFont (9.5f, juce::Font::bold),
                                   0.76f);
    }
}

} // namespace qo::desktop
