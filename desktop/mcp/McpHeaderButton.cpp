/*
 * Draws the header button's icon from fractions of a centred square, so it scales with the button.
 * `paintButton` takes its main colour from `iconColour`, which reads the theme at every paint; a
 * theme change therefore needs only a repaint, which the listener registration provides.
 */
#include "desktop/mcp/McpHeaderButton.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

McpHeaderButton::McpHeaderButton (ui::ThemeSettings& themeToUse)
    : juce::Button (buttonName)
    , theme (themeToUse)
{
    setTooltip (buttonName);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

McpHeaderButton::~McpHeaderButton()
{
    // The theme outlives the button, so it must not keep a pointer to a destroyed listener.
    theme.removeListener (this);
}

juce::Colour McpHeaderButton::iconColour (bool isMouseOver, bool isButtonDown) const
{
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    // Pressed is tested first because the mouse is normally over the button as well while it is
    // held down.
    if (isButtonDown)
        return accent;

    const auto idle = theme.getColour (ui::ThemeColourRole::navigationInactiveIcon);
    return isMouseOver ? idle.interpolatedWith (accent, 0.5f) : idle;
}

void McpHeaderButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto area = getLocalBounds().toFloat().reduced (static_cast<float> (iconInset));
    // The shorter side sets the size: a 60 by 36 button leaves 42 by 18 after the inset, so `s` is
    // 18. With a side of 18 or less nothing remains and nothing is drawn.
    const auto s = std::min (area.getWidth(), area.getHeight());

    if (s <= 0.0f)
        return;

    const auto square = juce::Rectangle<float> (s, s).withCentre (area.getCentre());
    // Maps fractions of the square, (0, 0) at top left and (1, 1) at bottom right, to component
    // coordinates.
    const auto at = [&square, s] (float x, float y) { return square.getTopLeft() + juce::Point<float> (x, y) * s; };
    const auto colour = iconColour (isMouseOver, isButtonDown);

    const auto hub = at (0.5f, 0.56f);
    const juce::Point<float> nodes[] = {at (0.5f, 0.14f), at (0.18f, 0.64f), at (0.82f, 0.64f)};
    constexpr auto strokeWidth = 1.35f;

    // The lines come first so that the nodes and the hub, painted later, cover their ends.
    g.setColour (colour.withMultipliedAlpha (0.86f));
    for (const auto node : nodes)
        g.drawLine ({hub, node}, strokeWidth);

    g.setColour (colour);
    const auto nodeDiameter = 0.23f * s;
    for (const auto node : nodes)
        g.fillEllipse (juce::Rectangle<float> (nodeDiameter, nodeDiameter).withCentre (node));

    const auto frameTopLeft = at (0.18f, 0.36f);
    g.drawRoundedRectangle ({frameTopLeft.x, frameTopLeft.y, 0.64f * s, 0.46f * s}, 0.14f * s, strokeWidth);

    const auto hubDiameter = 0.115f * s * 2.35f;
    g.fillEllipse (juce::Rectangle<float> (hubDiameter, hubDiameter).withCentre (hub));

    // The plus stands out on the hub whatever the palette: dark on a light icon, light on a dark one.
    const auto plus = colour.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white;
    // Shorter than the hub's radius of about 0.135 * s, so the plus stays inside the disc.
    const auto reach = 0.11f * s;
    g.setColour (plus.withAlpha (0.74f));
    g.drawLine (hub.x - reach, hub.y, hub.x + reach, hub.y, 1.0f);
    g.drawLine (hub.x, hub.y - reach, hub.x, hub.y + reach, 1.0f);
}

} // namespace qo::desktop
