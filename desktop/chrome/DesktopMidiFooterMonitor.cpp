/*
 * Draws one line of text in the footer from two pieces of state, the message and whether it is
 * shown, each set separately. A message set while hidden is kept and appears once the line is
 * shown.
 */
#include "desktop/chrome/DesktopMidiFooterMonitor.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

std::optional<juce::Rectangle<int>> midiFooterMonitorTextArea (juce::Rectangle<int> bounds) noexcept
{
    // A height of 30 leaves 18, the least that passes the test below; at 29 the line is dropped
    // altogether.
    const auto height = bounds.getHeight() < 13 ? 0 : bounds.getHeight() - 12;
    const juce::Rectangle<int> area{bounds.getX(), bounds.getY() + 6, std::max (bounds.getWidth(), 0), height};

    if (area.getWidth() < 72 || area.getHeight() < 18)
        return std::nullopt;

    return area;
}

DesktopMidiFooterMonitor::DesktopMidiFooterMonitor (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
    theme.addListener (this);
}

DesktopMidiFooterMonitor::~DesktopMidiFooterMonitor()
{
    theme.removeListener (this);
}

void DesktopMidiFooterMonitor::setMessageText (const juce::String& text)
{
    // The placeholder is put in before the comparison, so a second empty text equals the stored
    // one and causes no repaint.
    const auto shown = text.isEmpty() ? juce::String (noSignalText) : text;

    if (shown == messageText)
        return;

    messageText = shown;
    repaint();
}

void DesktopMidiFooterMonitor::setSignalShown (bool shown)
{
    if (shown == signalShown)
        return;

    signalShown = shown;
    repaint();
}

void DesktopMidiFooterMonitor::paint (juce::Graphics& g)
{
    if (! signalShown)
        return;

    const auto area = midiFooterMonitorTextArea (getLocalBounds());

    if (! area.has_value())
        return;

    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    ui::drawSpacedTextLeft (g, messageText, *area, ui::makeUiFont (10.5f, juce::Font::bold), 1.0f);
}

} // namespace qo::desktop
