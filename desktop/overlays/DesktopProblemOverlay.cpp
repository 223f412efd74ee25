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
    , okButton (themeToUse, "OK")
{
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { dismiss(); };
    setWantsKeyboardFocus (true);
    setVisible (false);
    theme.addListener (this);
}

DesktopProblemOverlay::~DesktopProblemOverlay()
{
    theme.removeListener (this);
}

void DesktopProblemOverlay::showProblem (const juce::String& newTitle, const juce::String& newHeading,
                                         const juce::String& newMessage)
{
    title = newTitle;
    heading = newHeading;
    message = newMessage.isNotEmpty() ? newMessage : juce::String ("The operation could not be completed.");
    showOverlayInFront (*this);
}

juce::Rectangle<int> DesktopProblemOverlay::panelBounds() const noexcept
{
    return centredOverlayPanel (getLocalBounds(), 460, 230);
}

void DesktopProblemOverlay::resized()
{
    const auto panel = panelBounds();
    const auto width = std::min (std::max (panel.getWidth() - 56, 0), 124);
    okButton.setBounds (panel.getRight() - 28 - width, panel.getY() + 170, width, 40);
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
    paintTitledOverlay (g, theme, getLocalBounds(), panel, 0.82f, heading,
                        {panel.getX() + 28, panel.getY() + 40, contentWidth, 34});

    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, title, {panel.getX() + 28, panel.getY() + 18, contentWidth, 20},
                            ui::makeUiFont (11.0f, juce::Font::bold), overlayTextTracking);
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawWrappedText (g, message, {panel.getX() + 28, panel.getY() + 86, contentWidth, 76},
                         ui::makeUiFont (13.0f, juce::Font::bold), 1.0f, 1.18f);
}

} // namespace qo::desktop
