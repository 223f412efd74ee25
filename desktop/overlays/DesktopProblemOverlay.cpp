#include "desktop/overlays/DesktopProblemOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "desktop/overlays/ProjectOverlayLayout.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopProblemOverlay::DesktopProblemOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , closeButton (themeToUse, "CLOSE")
{
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { dismiss(); };
    setWantsKeyboardFocus (true);
    setVisible (false);
    theme.addListener (this);
}

DesktopProblemOverlay::~DesktopProblemOverlay()
{
    theme.removeListener (this);
}

void DesktopProblemOverlay::showProblem (const juce::String& newTitle, const juce::String& newMessage)
{
    title = newTitle;
    message = newMessage;
    setVisible (true);
    toFront (true);
    resized();
    repaint();
}

juce::Rectangle<int> DesktopProblemOverlay::panelBounds() const noexcept
{
    return centredOverlayPanel (getLocalBounds(), 460, 210);
}

void DesktopProblemOverlay::resized()
{
    const auto panel = panelBounds();
    const auto width = std::min (std::max (panel.getWidth() - 56, 0), 124);
    closeButton.setBounds (panel.getRight() - 28 - width, panel.getY() + 150, width, 40);
}

bool DesktopProblemOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

void DesktopProblemOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto panel = panelBounds();
    const auto contentWidth = std::max (panel.getWidth() - 56, 0);
    paintOverlayBackdrop (g, theme, getLocalBounds(), panel, 0.82f);

    g.setColour (theme.getColour (Role::primaryText));
    ui::drawSpacedTextLeft (g, title, {panel.getX() + 28, panel.getY() + 22, contentWidth, 34},
                            ui::makeUiFont (18.0f, juce::Font::bold), overlayTextTracking);
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawWrappedText (g, message, {panel.getX() + 28, panel.getY() + 66, contentWidth, 76},
                         ui::makeUiFont (13.0f, juce::Font::bold), 1.0f, 1.18f);
}

} // namespace qo::desktop
