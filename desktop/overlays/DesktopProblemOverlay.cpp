/*
 * Shows one reported problem at a time: showProblem stores the texts and brings the overlay up
 * through showOverlayInFront, and OK, Escape or Return only hide it, so the texts stay readable
 * until the next problem replaces them. paint and resized both take their rectangles from
 * computeProblemOverlayLayout, which keeps the drawn texts and the button in one geometry. The
 * theme holds this object as a listener from the constructor to the destructor.
 */
#include "desktop/overlays/DesktopProblemOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "desktop/overlays/ProblemOverlayLayout.h"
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
    // The fallback is stored, so getMessage returns it too; an empty title or heading stays empty
    // in its member and is replaced only when read through getShownTitle or getShownHeading.
    message = newMessage.isNotEmpty() ? newMessage : juce::String (emptyMessageText);
    showOverlayInFront (*this);
}

void DesktopProblemOverlay::resized()
{
    okButton.setBounds (computeProblemOverlayLayout (getLocalBounds()).okButton);
}

bool DesktopProblemOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey && key != juce::KeyPress::returnKey)
        return false;

    dismiss();
    return true;
}

void DesktopProblemOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = computeProblemOverlayLayout (getLocalBounds());
    paintTitledOverlay (g, theme, getLocalBounds(), layout.panel, 0.82f, getShownHeading(), layout.heading);

    g.setColour (theme.getColour (Role::accent));
    ui::drawSpacedTextLeft (g, getShownTitle(), layout.title, ui::makeUiFont (11.0f, juce::Font::bold),
                            overlayTextTracking);
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawWrappedText (g, message, layout.message, ui::makeUiFont (12.4f, juce::Font::bold), 1.0f, 1.18f);
}

} // namespace qo::desktop
