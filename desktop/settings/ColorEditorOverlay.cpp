/*
 * Shows a colour picker over a dimmed backdrop and passes its changes on to one theme role.
 * Opening chooses the role, loads its colour and sets the open flag; from then on each change
 * message writes the theme, runs the callback and repaints, until closing clears the flag.
 * Resizing and painting compute the same layout, so the child components stay aligned with the
 * painted panel and title.
 */
#include "desktop/settings/ColorEditorOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

// For 600 x 700 the panel is 520 x 560 at (40, 70) and its inner area starts at (54, 84). DONE
// then sits at (454, 84) with 92 x 40, and the selector at (54, 128) with 492 x 484. Areas under
// 32 px in a direction give the panel no size there instead of a negative one.
ColourEditorLayout computeColourEditorLayout (int width, int height)
{
    const auto w = std::max (0, width);
    const auto h = std::max (0, height);
    ColourEditorLayout layout;
    layout.panel = juce::Rectangle<int> (w, h).withSizeKeepingCentre (std::max (0, std::min (w - 32, 520)),
                                                                      std::max (0, std::min (h - 32, 560)));
    const auto panel = layout.panel;
    layout.title = {panel.getX() + 16, panel.getY(), std::max (0, panel.getWidth() - 32),
                    std::min (panel.getHeight(), 42)};

    const auto inner = panel.reduced (14);
    const auto doneWidth = std::min (92, inner.getWidth());
    const auto doneHeight = std::min (40, inner.getHeight());
    layout.done = {inner.getRight() - doneWidth, inner.getY(), doneWidth, doneHeight};
    layout.selector = {inner.getX(), inner.getY() + 44, inner.getWidth(), std::max (0, inner.getHeight() - 48)};
    return layout;
}

//==============================================================================
ColorEditorOverlay::ColorEditorOverlay (ui::ThemeSettings& themeToUse, std::function<void()> colourChanged)
    : theme (themeToUse)
    , onColourChanged (std::move (colourChanged))
    , selector (juce::ColourSelector::showColourspace | juce::ColourSelector::showSliders |
                juce::ColourSelector::showColourAtTop | juce::ColourSelector::showAlphaChannel)
    , doneButton (themeToUse, "DONE")
{
    applySelectorColours();
    selector.addChangeListener (this);
    addAndMakeVisible (selector);

    doneButton.setActive (true);
    doneButton.setTracking (1.0f);
    doneButton.onClick = [this] { closePanel(); };
    addAndMakeVisible (doneButton);
    setVisible (false);
}

ColorEditorOverlay::~ColorEditorOverlay()
{
    selector.removeChangeListener (this);
}

// The picker keeps its own copies of these colours, so they are set again at each opening to catch
// theme changes made since the last one.
void ColorEditorOverlay::applySelectorColours()
{
    selector.setColour (juce::ColourSelector::backgroundColourId,
                        theme.getColour (ui::ThemeColourRole::elevatedPanelBackground));
    selector.setColour (juce::ColourSelector::labelTextColourId, theme.getColour (ui::ThemeColourRole::primaryText));
}

void ColorEditorOverlay::openForRole (ui::ThemeColourRole roleToEdit)
{
    // The role comes first because the load below reads the theme through it, and later changes
    // are written to it.
    role = roleToEdit;
    // While this is set the change callback returns early, so loading the picker cannot write back
    // to the theme.
    updating = true;
    open = true;
    applySelectorColours();
    selector.setCurrentColour (theme.getColour (role), juce::dontSendNotification);
    updating = false;

    setVisible (true);
    toFront (false);
    repaint();
}

void ColorEditorOverlay::closePanel()
{
    // Hiding alone would not stop a queued change message; the cleared flag does.
    open = false;
    setVisible (false);
}

void ColorEditorOverlay::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The picker tells asynchronously: a change queued before DONE arrives after it.
    if (updating || ! open)
        return;

    // The theme is written before the callback runs, so the callback already finds the new colour
    // there.
    theme.setColour (role, selector.getCurrentColour());

    if (onColourChanged != nullptr)
        onColourChanged();

    // The backdrop and title are painted from the theme, so they may need the colour just written.
    repaint();
}

void ColorEditorOverlay::resized()
{
    const auto layout = computeColourEditorLayout (getWidth(), getHeight());
    doneButton.setBounds (layout.done);
    selector.setBounds (layout.selector);
}

void ColorEditorOverlay::paint (juce::Graphics& g)
{
    const auto layout = computeColourEditorLayout (getWidth(), getHeight());
    paintOverlayBackdrop (g, theme, getLocalBounds(), layout.panel, 0.86f);
    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    drawSettingsTextLeft (g, ui::themeColourRoleDisplayName (role), layout.title,
                          ui::makeUiFont (14.0f, juce::Font::bold));
}

} // namespace qo::desktop
