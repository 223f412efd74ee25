/*
 * Asks for confirmation with two texts and the buttons CANCEL and RESET, both of which end by
 * hiding the overlay. Only RESET runs the given action. Painting and resizing use the same layout
 * function, so the texts and buttons share one panel.
 */
#include "desktop/settings/ConfirmOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

ConfirmOverlayLayout computeConfirmOverlayLayout (int width, int height)
{
    const auto w = std::max (0, width);
    const auto h = std::max (0, height);
    ConfirmOverlayLayout layout;
    // Only the width adapts to the area; the height stays 164 because the rows below sit at fixed
    // offsets, the buttons ending 16 px above the bottom edge.
    layout.panel = juce::Rectangle<int> (w, h).withSizeKeepingCentre (std::max (0, std::min (w - 36, 380)), 164);
    const auto panel = layout.panel;
    layout.question = {panel.getX() + 16, panel.getY(), std::max (0, panel.getWidth() - 32), 58};
    layout.explanation = {panel.getX() + 18, panel.getY() + 52, std::max (0, panel.getWidth() - 36), 56};

    const auto innerWidth = std::max (0, panel.getWidth() - 32);
    // A 380 px panel has 348 px inside: CANCEL gets 169, then a 10 px gap, and RESET the other
    // 169. With an odd remainder RESET is 1 px wider, and below 10 px inside both are empty.
    const auto cancelWidth = std::max (0, std::min (innerWidth, (innerWidth - 10) / 2));
    const auto row = juce::Rectangle<int> (panel.getX() + 16, panel.getY() + 110, innerWidth, 38);
    layout.cancel = row.withWidth (cancelWidth);
    layout.reset = row.withTrimmedLeft (std::min (innerWidth, cancelWidth + 10));
    return layout;
}

//==============================================================================
ConfirmOverlay::ConfirmOverlay (ui::ThemeSettings& themeToUse, std::function<void()> confirmAction)
    : theme (themeToUse)
    , cancelButton (themeToUse, "CANCEL")
    , resetButton (themeToUse, "RESET")
    , onConfirm (std::move (confirmAction))
{
    cancelButton.setTracking (1.0f);
    resetButton.setTracking (1.0f);
    resetButton.setActive (true);
    cancelButton.onClick = [this] { setVisible (false); };
    resetButton.onClick = [this]
    {
        // The action runs while the overlay is still visible, and it must not destroy the overlay,
        // which is used again right after. Without an action RESET just hides it.
        if (onConfirm != nullptr)
            onConfirm();

        setVisible (false);
    };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (resetButton);
    theme.addListener (this);
    setVisible (false);
}

ConfirmOverlay::~ConfirmOverlay()
{
    // Pairs with the registration in the constructor, so the theme keeps no pointer to a destroyed
    // overlay.
    theme.removeListener (this);
}

void ConfirmOverlay::resized()
{
    const auto layout = computeConfirmOverlayLayout (getWidth(), getHeight());
    cancelButton.setBounds (layout.cancel);
    resetButton.setBounds (layout.reset);
}

void ConfirmOverlay::paint (juce::Graphics& g)
{
    const auto layout = computeConfirmOverlayLayout (getWidth(), getHeight());
    paintOverlayBackdrop (g, theme, getLocalBounds(), layout.panel, 0.86f);
    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    ui::drawSpacedText (g, question, layout.question, ui::makeUiFont (14.0f, juce::Font::bold), 1.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    ui::drawSpacedText (g, explanation, layout.explanation, ui::makeUiFont (11.0f), 1.0f);
}

} // namespace qo::desktop
