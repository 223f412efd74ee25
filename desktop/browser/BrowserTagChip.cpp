/*
 * Paints a tag's chip and turns mouse releases into calls on the page. A release outside the
 * remove zone goes through the base button, whose click toggles the filter; a left-button release
 * inside it bypasses the base and queues the tag's removal. Each paint asks the page whether the
 * filter is on. Page and theme are held by reference and must outlive the chip.
 */
#include "desktop/browser/BrowserTagChip.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

DesktopBrowserWorkspace::TagChip::TagChip (DesktopBrowserWorkspace& owner, ui::ThemeSettings& themeToUse,
                                           const juce::String& tag)
    : juce::Button (tag)
    , page (owner)
    , theme (themeToUse)
{
    setButtonText (tag);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { page.toggleTagFilter (getButtonText()); };
    theme.addListener (this);
}

DesktopBrowserWorkspace::TagChip::~TagChip()
{
    // Without this the theme would go on notifying a destroyed chip.
    theme.removeListener (this);
}

juce::Rectangle<int> DesktopBrowserWorkspace::TagChip::removeZone (juce::Rectangle<int> bounds)
{
    const auto m = std::min (bounds.getWidth(), 20);
    // A 100 x 24 chip gives x 81 to 99 and y 2 to 22. A chip under 3 px wide gets an empty zone,
    // which contains no point.
    return {bounds.getX() + bounds.getWidth() - m + 1, bounds.getY() + 2, std::max (m - 2, 0),
            std::max (bounds.getHeight() - 4, 0)};
}

juce::Colour DesktopBrowserWorkspace::TagChip::chipColour (const ui::ThemeSettings& theme, bool active, bool over,
                                                           bool down)
{
    auto colour = theme.getColour (ui::ThemeColourRole::selectedControlBackground).withAlpha (active ? 0.82f : 0.34f);
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    if (over)
        colour = colour.interpolatedWith (accent, down ? 0.18f : 0.10f);
    else if (down)
        colour = colour.interpolatedWith (accent, 0.18f);

    return colour;
}

bool DesktopBrowserWorkspace::TagChip::isFilterActive() const
{
    return containsTagIgnoringCase (page.getActiveTagFilters(), normaliseBrowserTag (getButtonText()));
}

void DesktopBrowserWorkspace::TagChip::mouseUp (const juce::MouseEvent& event)
{
    // The place of the release decides, not where the press began. A right-button release goes to
    // the base even inside the zone.
    if (event.mods.isRightButtonDown() || ! removeZone (getLocalBounds()).contains (event.getPosition()))
    {
        juce::Button::mouseUp (event);
        return;
    }

    // The chips are made again when the tag goes: the removal runs once this release is over.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<DesktopBrowserWorkspace> (&page), tag = getButtonText()]
        {
            // The page may be gone by the time this runs. The tag's text was copied because the
            // chip may be gone too.
            if (safe != nullptr)
                safe->removeBrowserTag (tag);
        });

    // The base class did not see this release, so the pressed look is reset by hand.
    setState (juce::Button::buttonNormal);
    repaint();
}

void DesktopBrowserWorkspace::TagChip::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto active = isFilterActive();
    const auto colour = chipColour (theme, active, over, down);
    // Half a pixel in on every side, so the 1 px outline falls on whole pixels: 100 x 24 gives 0.5
    // to 99.5 across and 0.5 to 23.5 down.
    const auto chip =
        getLocalBounds().toFloat().translated (0.5f, 0.5f).withTrimmedRight (1.0f).withTrimmedBottom (1.0f);

    if (active)
    {
        g.setColour (colour.withAlpha (0.16f));
        g.fillRoundedRectangle (chip, 5.0f);
    }

    g.setColour (colour);
    g.drawRoundedRectangle (chip, 5.0f, 1.0f);

    auto textWidth = std::max (getWidth() - 20, 0);

    // Hovering makes room for the cross: in a 100 px chip the text shrinks from 80 to 64 px and
    // ends at 74, before the zone at 81.
    if (over)
        textWidth -= std::min (textWidth, 16);

    ui::drawSpacedText (g, getButtonText(), {10, 0, textWidth, getHeight()}, ui::makeUiFont (11.0f, juce::Font::bold),
                        1.0f);

    if (over)
    {
        const auto zone = removeZone (getLocalBounds()).toFloat();
        juce::Path cross;
        cross.startNewSubPath (zone.getX() + 5.0f, zone.getY() + 6.0f);
        cross.lineTo (zone.getRight() - 5.0f, zone.getBottom() - 6.0f);
        cross.startNewSubPath (zone.getRight() - 5.0f, zone.getY() + 6.0f);
        cross.lineTo (zone.getX() + 5.0f, zone.getBottom() - 6.0f);
        g.setColour (colour.withAlpha (active ? 0.95f : 0.7f));
        g.strokePath (cross, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

} // namespace qo::desktop
