/*
 * Turns vertical drags into a value from 0 to 1 and paints it as a dial with an arc, a pointer and
 * an optional value text. Both ways in end at setValue, which stores in silence; setValueFromUser
 * then reports what was really stored. The first reported change opens a gesture, and
 * gestureActive stays set until mouseUp or resetToDefault closes it, so the owner hears a start,
 * the values and an end in that order. A popup click opens the automation menu instead and leaves
 * the drag state alone.
 */
#include "desktop/effects/InsertEffectHardwareKnob.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/AutomationMenu.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop::effects
{

namespace
{
    constexpr float changeThreshold = 1.0e-4f;
    // Radians clockwise from straight up. The sweep is twice the start angle's size, so 0 lies at
    // about -130 degrees, 0.5 points straight up and 1 lies at about +130.
    constexpr float startAngle = -2.261947f;
    constexpr float sweep = 4.523894f;

    juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle)
    {
        return {centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)};
    }
} // namespace

InsertEffectHardwareKnob::InsertEffectHardwareKnob (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
}

void InsertEffectHardwareKnob::setValue (float newValue)
{
    newValue = std::clamp (newValue, 0.0f, 1.0f);

    // Measured against the stored value, so a slow series of tiny moves is not lost: it shows once
    // it is more than the threshold away.
    if (std::abs (newValue - value) > changeThreshold)
    {
        value = newValue;
        repaint();
    }
}

// Compares the stored value before and after, so a drag past an end of the range, clamped to the
// value already held, reports nothing. Without onValueChanged no gesture starts either, though the
// knob still moves.
void InsertEffectHardwareKnob::setValueFromUser (float newValue)
{
    const auto before = value;
    setValue (newValue);

    if (std::abs (value - before) <= changeThreshold || onValueChanged == nullptr)
        return;

    if (! gestureActive)
    {
        gestureActive = true;

        if (onEditGestureStarted != nullptr)
            onEditGestureStarted();
    }

    onValueChanged (value);
}

void InsertEffectHardwareKnob::setDefaultValue (float newDefault)
{
    defaultValue = std::clamp (newDefault, 0.0f, 1.0f);
}

void InsertEffectHardwareKnob::setAutomationLabel (const juce::String& label)
{
    automationLabel = label;
    setComponentID (label);
}

void InsertEffectHardwareKnob::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        showAutomationMenu (event.getPosition());
        return;
    }

    dragStartValue = value;
    dragStartY = event.getPosition().y;
}

void InsertEffectHardwareKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;

    // Measured from the press, not from the last event, so rounding does not pile up: from 0.5, 30
    // pixels up give 0.5 + 30 / 120 = 0.75. 90 pixels up give 1.25, held at 1, and the knob turns
    // down again only once the pointer is back within 60.
    setValueFromUser (dragStartValue + static_cast<float> (dragStartY - event.getPosition().y) / dragPixelsPerRange);
}

void InsertEffectHardwareKnob::mouseUp (const juce::MouseEvent&)
{
    if (! gestureActive)
        return;

    gestureActive = false;

    if (onEditGestureEnded != nullptr)
        onEditGestureEnded();
}

void InsertEffectHardwareKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    resetToDefault();
}

// A RESET from the menu has no mouse-up to close its gesture, so it is closed here. Outside a
// gesture, a knob already at its default opens none and calls nothing back.
void InsertEffectHardwareKnob::resetToDefault()
{
    setValueFromUser (defaultValue);

    if (! gestureActive)
        return;

    gestureActive = false;

    if (onEditGestureEnded != nullptr)
        onEditGestureEnded();
}

void InsertEffectHardwareKnob::showAutomationMenu (juce::Point<int> position)
{
    if (automationLabel.isEmpty() || dropdownOverlay == nullptr)
        return;

    const auto automated = isParameterAutomated != nullptr && isParameterAutomated();
    // A choice may arrive after the knob is gone, so the callback holds a pointer that turns null
    // with it.
    juce::Component::SafePointer<InsertEffectHardwareKnob> safeThis (this);
    // The overlay's default placement, as the channel strip's automation menu.
    dropdownOverlay->showMenuAt (
        *this, position,
        ui::makeAutomationMenuItems (automated, isMidiMappingAvailable != nullptr && isMidiMappingAvailable()),
        [safeThis] (int itemId)
        {
            if (safeThis == nullptr)
                return;

            auto& knob = *safeThis;

            switch (static_cast<ui::AutomationMenuChoice> (itemId))
            {
            case ui::AutomationMenuChoice::editAutomation:
                if (knob.onEditAutomation != nullptr)
                    knob.onEditAutomation();
                break;
            case ui::AutomationMenuChoice::removeAutomation:
                if (knob.onRemoveAutomation != nullptr)
                    knob.onRemoveAutomation();
                break;
            case ui::AutomationMenuChoice::mapMidi:
                if (knob.onMapMidi != nullptr)
                    knob.onMapMidi();
                break;
            case ui::AutomationMenuChoice::reset:
                knob.resetToDefault();
                break;
            default:
                break;
            }
        });
}

void InsertEffectHardwareKnob::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();

    if (valueFormatter != nullptr)
    {
        const auto textHeight = std::min (area.getHeight(), 11);
        g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
        ui::drawSpacedText (g, valueFormatter (value), area.removeFromTop (textHeight),
                            ui::makeUiFont (8.5f, juce::Font::bold), 1.0f);
    }

    // Five pixels stay free on each side and the smaller measure sets the diameter: 60 x 49 leaves
    // 50 x 39, so a dial 39 wide.
    const auto innerWidth = static_cast<float> (std::max (0, area.getWidth() - 10));
    const auto innerHeight = static_cast<float> (std::max (0, area.getHeight() - 10));
    const auto diameter = std::min (innerWidth, innerHeight);
    const juce::Point<float> centre (static_cast<float> (area.getX()) + 5.0f + innerWidth / 2.0f,
                                     static_cast<float> (area.getY()) + 5.0f + innerHeight / 2.0f);

    const auto dial = juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBackground)
                     .interpolatedWith (theme.getColour (ui::ThemeColourRole::modalBackground), 0.4f));
    g.fillEllipse (dial);
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBorder).withAlpha (0.96f));
    g.drawEllipse (dial, std::max (2.0f, 0.045f * diameter));

    const auto angle = sweep * value + startAngle;
    const auto arcRadius = diameter / 2.0f - 0.115f * diameter;
    // About 14 straight segments per radian: the full sweep takes 63, half of it 32, and a short
    // arc at least 8.
    const auto steps = std::max (8, static_cast<int> (std::lround (14.0f * std::abs (angle - startAngle))));
    juce::Path arc;
    arc.startNewSubPath (pointAt (centre, arcRadius, startAngle));

    for (int step = 1; step <= steps; ++step)
        arc.lineTo (
            pointAt (centre, arcRadius,
                     startAngle + (angle - startAngle) * static_cast<float> (step) / static_cast<float> (steps)));

    const auto accent = theme.getColour (ui::ThemeColourRole::accent);
    g.setColour (accent);
    g.strokePath (arc, juce::PathStrokeType (std::max (4.0f, 0.055f * diameter), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    // The pointer starts 0.42 of the hub's width from the centre, inside the hub's radius of 0.5,
    // so the hub painted last covers its inner end.
    const auto dot = std::max (7.0f, 0.085f * diameter);
    g.drawLine (juce::Line<float> (pointAt (centre, 0.42f * dot, angle), pointAt (centre, 0.3f * diameter, angle)),
                std::max (3.0f, 0.04f * diameter));

    g.setColour (theme.getColour (ui::ThemeColourRole::panelBorder).withAlpha (0.92f));
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (centre));
}

} // namespace qo::desktop::effects
