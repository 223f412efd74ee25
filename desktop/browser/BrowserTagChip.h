#pragma once

#include "desktop/browser/DesktopBrowserWorkspace.h"

namespace qo::desktop
{

/**
    One filter chip of the tag bar: a click turns its tag's filter on or off,
    a release in its remove zone (the right 20 px, 1 px in from the right and
    2 px from top and bottom) removes the tag instead, on the next turn of the
    message loop. It holds no state of its own: it paints what the page's
    filters say. Message thread only.
*/
class DesktopBrowserWorkspace::TagChip final : public juce::Button, private ui::ThemeListener
{
public:
    TagChip (DesktopBrowserWorkspace& page, ui::ThemeSettings& theme, const juce::String& tag);
    ~TagChip() override;

    /** Where a release removes the tag, in the chip's coordinates. */
    static juce::Rectangle<int> removeZone (juce::Rectangle<int> bounds);

    /** The chip's colour: `selectedControlBackground` at 0.82 when its filter is on, else 0.34,
        mixed toward `accent` while hovered (0.10) or pressed (0.18). */
    static juce::Colour chipColour (const ui::ThemeSettings& theme, bool active, bool over, bool down);

    bool isFilterActive() const;

    void mouseUp (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool over, bool down) override;

private:
    void themeChanged() override { repaint(); }

    DesktopBrowserWorkspace& page;
    ui::ThemeSettings& theme;
};

} // namespace qo::desktop
