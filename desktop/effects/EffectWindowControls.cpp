/*
 * Draws the switch and the close cross of the effect windows, and wraps each in a `juce::Button`.
 * The paint functions take everything they need as arguments, so they can also be called without a
 * button. The button classes listen to the theme from construction to destruction and keep a
 * reference to it, so the theme must outlive them.
 */
#include "desktop/effects/EffectWindowControls.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::desktop::effects
{

namespace
{
    // Pressed is tested before hovered because a button under a held mouse is usually both, and
    // the press has to show.
    juce::Colour mixedTowardAccent (const ui::ThemeSettings& theme, juce::Colour colour, bool hovered, bool pressed,
                                    float hoverAmount, float pressAmount)
    {
        const auto accent = theme.getColour (ui::ThemeColourRole::accent);

        if (pressed)
            return colour.interpolatedWith (accent, pressAmount);

        if (hovered)
            return colour.interpolatedWith (accent, hoverAmount);

        return colour;
    }
} // namespace

void paintEffectWindowSwitch (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<float> bounds,
                              const juce::String& label, bool on, bool hovered, bool pressed)
{
    using Role = ui::ThemeColourRole;
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, inside the
    // bounds.
    const auto body = bounds.reduced (0.5f);
    const auto base = theme.getColour (on ? Role::selectedControlBackground : Role::inactiveControlBackground);
    g.setColour (mixedTowardAccent (theme, base, hovered, pressed, 0.1f, 0.18f));
    g.fillRoundedRectangle (body, 5.0f);
    g.setColour (theme.getColour (on ? Role::accent : Role::panelBorder).withAlpha (0.92f));
    g.drawRoundedRectangle (body, 5.0f, 1.0f);

    // The strip is the width without 8 pixels at each side. For a width of 120 it is 104: the
    // track's space takes the right 34, and the 30-pixel track centred in it starts at 80 and ends
    // at 110.
    const auto strip = std::max (0.0f, bounds.getWidth() - 16.0f);
    const auto trackSpace = std::min (strip, 34.0f);
    const auto trackX = bounds.getX() + 8.0f + (strip - trackSpace) + (trackSpace - 30.0f) / 2.0f;
    const juce::Rectangle<float> track (trackX, bounds.getCentreY() - 8.0f, 30.0f, 16.0f);
    g.setColour (theme.getColour (Role::panelBackground).withAlpha (on ? 0.48f : 0.72f));
    g.fillRoundedRectangle (track, 8.0f);

    // The 12-pixel dot keeps a 2-pixel gap to the 16-pixel-high track, so switching moves it 14
    // pixels, from 2 to 16 after the track's left edge.
    const auto dotX = on ? track.getRight() - 2.0f - 12.0f : track.getX() + 2.0f;
    g.setColour (theme.getColour (on ? Role::accent : Role::secondaryText));
    g.fillEllipse (dotX, track.getY() + 2.0f, 12.0f, 12.0f);

    // What remains left of the track, less a gap of up to 4 pixels: 104 - 34 - 4 = 66 for a width
    // of 120. Limiting the gap to the remaining space keeps the width from going negative; at a
    // width of 40 it is 0.
    const auto labelWidth = strip - trackSpace - std::min (strip - trackSpace, 4.0f);
    const juce::Rectangle<float> labelArea (bounds.getX() + 8.0f, bounds.getY(), labelWidth, bounds.getHeight());
    g.setColour (theme.getColour (on ? Role::selectedControlText : Role::primaryText));
    ui::drawSpacedTextRight (g, label.toUpperCase(), labelArea.toNearestInt(), ui::makeUiFont (9.4f, juce::Font::bold),
                             1.0f);
}

void paintEffectWindowCloseGlyph (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<float> bounds,
                                  bool hovered, bool pressed)
{
    g.setColour (
        mixedTowardAccent (theme, theme.getColour (ui::ThemeColourRole::primaryText), hovered, pressed, 0.18f, 0.28f));
    // The cross keeps its 11-pixel size whatever the bounds; they only set its centre.
    const auto cross = juce::Rectangle<float> (11.0f, 11.0f).withCentre (bounds.getCentre());
    g.drawLine ({cross.getTopLeft(), cross.getBottomRight()}, 1.55f);
    g.drawLine ({cross.getBottomLeft(), cross.getTopRight()}, 1.55f);
}

//==============================================================================
EffectWindowCloseButton::EffectWindowCloseButton (ui::ThemeSettings& themeToUse)
    : juce::Button ("Close")
    , theme (themeToUse)
{
    setTooltip ("Close");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

EffectWindowCloseButton::~EffectWindowCloseButton()
{
    // Without this the theme would keep a pointer to a destroyed button and call it at its next
    // change.
    theme.removeListener (this);
}

void EffectWindowCloseButton::paintButton (juce::Graphics& g, bool hovered, bool pressed)
{
    paintEffectWindowCloseGlyph (g, theme, getLocalBounds().toFloat(), hovered, pressed);
}

EffectWindowToggle::EffectWindowToggle (ui::ThemeSettings& themeToUse, const juce::String& labelText,
                                        const juce::String& tooltip)
    : juce::Button (labelText)
    , theme (themeToUse)
    , label (labelText)
{
    setTooltip (tooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

EffectWindowToggle::~EffectWindowToggle()
{
    theme.removeListener (this);
}

// Changes the drawn state only: `juce::Button`'s own toggle state stays as it is and no click is
// sent, so an owner can mirror its model here without setting off an action. An unchanged state
// costs no repaint.
void EffectWindowToggle::setOn (bool shouldBeOn)
{
    if (on == shouldBeOn)
        return;

    on = shouldBeOn;
    repaint();
}

void EffectWindowToggle::paintButton (juce::Graphics& g, bool hovered, bool pressed)
{
    // The switch shows the `on` member, not the button's toggle state, so a click alters the
    // picture only once `setOn` is called.
    paintEffectWindowSwitch (g, theme, getLocalBounds().toFloat(), label, on, hovered, pressed);
}

} // namespace qo::desktop::effects
