/*
 * Places, shows and dismisses a small card that carries a value stepper. showForCell fills the
 * stepper, converts the cell to the popup's coordinates, places the card and makes the popup
 * visible; visibilityChanged then attaches the desktop mouse listener, and detaches it when the
 * popup hides. The closing paths here all end in setVisible (false), so that one hook keeps the
 * listener in step. Steps and gestures pass from the stepper to the owner's callbacks.
 */
#include "desktop/sequencer/DesktopStepValueEditorPopup.h"

#include "desktop/sequencer/UiClockGestureTimer.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    constexpr int gapBelowCell = 6;
    constexpr int offsetAboveCell = 64;
    constexpr int stepperInsetX = 8;
    constexpr int stepperInsetY = 7;
    constexpr int stepperWidth = 156;
    constexpr int stepperHeight = 44;
    constexpr float cornerRadius = 6.0f;
    constexpr float shadowOffset = 2.0f;
    constexpr float shadowAlpha = 0.35f;

    // Within lowest..highest; the lowest wins when the range is empty.
    int keepWithin (int value, int lowest, int highest)
    {
        return std::max (lowest, std::min (value, highest));
    }
} // namespace

// A cell at (100, 200) sized 40 by 30 has its centre at x 120, so the card starts at x 34 and y
// 236. In bounds 600 high, the same cell at y 560 would put the card's end at 654, so it flips to
// y 496 and ends at 554, again 6 px from the cell.
juce::Rectangle<int> placeStepValuePanel (juce::Rectangle<int> cell, juce::Rectangle<int> popupBounds)
{
    auto x = cell.getCentreX() - stepValuePanelWidth / 2;
    auto y = cell.getBottom() + gapBelowCell;

    if (y + stepValuePanelHeight > popupBounds.getBottom())
        y = cell.getY() - offsetAboveCell;

    x = keepWithin (x, popupBounds.getX(), popupBounds.getRight() - stepValuePanelWidth);
    y = keepWithin (y, popupBounds.getY(), popupBounds.getBottom() - stepValuePanelHeight);
    return {x, y, stepValuePanelWidth, stepValuePanelHeight};
}

std::unique_ptr<DesktopStepValueEditorPopup> DesktopStepValueEditorPopup::create (ui::ThemeSettings& theme)
{
    return create (theme, {});
}

std::unique_ptr<DesktopStepValueEditorPopup> DesktopStepValueEditorPopup::create (ui::ThemeSettings& theme,
                                                                                  const ui::UiClockFactory& clocks)
{
    return std::unique_ptr<DesktopStepValueEditorPopup> (new DesktopStepValueEditorPopup (theme, clocks));
}

DesktopStepValueEditorPopup::DesktopStepValueEditorPopup (ui::ThemeSettings& themeToUse,
                                                          const ui::UiClockFactory& clocks)
    : theme (themeToUse)
    , stepper (std::make_unique<ui::ValueStepperComponent> (
          themeToUse, std::make_unique<UiClockGestureTimer> (ui::makeUiClock (clocks))))
{
    setOpaque (false);
    setVisible (false);
    setWantsKeyboardFocus (true);
    theme.addListener (this);

    // Each callback is copied before the call, so the owner may replace or clear the member while
    // it runs.
    stepper->onStep = [this] (int delta)
    {
        if (auto call = onStep)
            call (delta);
    };
    stepper->onStepGestureStarted = [this]
    {
        if (auto call = onStepGestureBegin)
            call();
    };
    stepper->onStepGestureEnded = [this]
    {
        if (auto call = onStepGestureEnd)
            call();
    };
    addAndMakeVisible (*stepper);
}

DesktopStepValueEditorPopup::~DesktopStepValueEditorPopup()
{
    // The desktop keeps only a pointer to the listener, which is a member here, so it has to be
    // removed before the popup goes.
    if (listeningForOutsidePresses)
        juce::Desktop::getInstance().removeGlobalMouseListener (&outsidePresses);

    theme.removeListener (this);
}

void DesktopStepValueEditorPopup::showForCell (juce::Rectangle<int> cell, const juce::String& caption,
                                               const juce::String& valueText, bool downEnabled, bool upEnabled)
{
    stepper->setCaption (caption);
    updateValue (valueText, downEnabled, upEnabled);

    // The cell comes in the parent's coordinates; subtracting the popup's position brings it into
    // the space the card is placed and drawn in.
    panel = placeStepValuePanel (cell - getPosition(), getLocalBounds());
    stepper->setBounds (panel.getX() + stepperInsetX, panel.getY() + stepperInsetY, stepperWidth, stepperHeight);

    // Taken before setVisible, which attaches the outside listener: that listener compares press
    // times with it.
    shownAt = juce::Time::getCurrentTime();
    setVisible (true);
    toFront (false);

    // JUCE expects a component to be on screen when it takes the focus, and the popup can be made
    // visible inside a hidden parent.
    if (isShowing())
        grabKeyboardFocus();

    repaint();
}

void DesktopStepValueEditorPopup::updateValue (const juce::String& valueText, bool downEnabled, bool upEnabled)
{
    stepper->setValueText (valueText);
    stepper->setDecrementEnabled (downEnabled);
    stepper->setIncrementEnabled (upEnabled);
}

void DesktopStepValueEditorPopup::mouseDown (const juce::MouseEvent& event)
{
    // The page under the shade never sees this press: beside the card it only closes the popup.
    if (! panel.contains (event.getPosition()))
        setVisible (false);
}

bool DesktopStepValueEditorPopup::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (key != juce::KeyPress::escapeKey)
        return false;

    setVisible (false);
    return true;
}

void DesktopStepValueEditorPopup::visibilityChanged()
{
    // Presses on the popup itself come to `mouseDown`; the desktop listener only watches the
    // rest of the window (the header, the other pane, the footer) while the card is up.
    const auto listen = isVisible();

    // Keeps one add matched by one remove, however often the same state is reported.
    if (listen == listeningForOutsidePresses)
        return;

    listeningForOutsidePresses = listen;

    if (listen)
        juce::Desktop::getInstance().addGlobalMouseListener (&outsidePresses);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (&outsidePresses);
}

void DesktopStepValueEditorPopup::OutsidePressListener::mouseDown (const juce::MouseEvent& event)
{
    // The stepper is a child of the popup, so the parent check lets presses on it through without
    // closing.
    auto* pressed = event.originalComponent;

    // The press that opened the popup (a cell's) may still be passing through the listeners.
    if (pressed == &popup || popup.isParentOf (pressed) || event.mouseDownTime < popup.shownAt)
        return;

    popup.setVisible (false);
}

void DesktopStepValueEditorPopup::paint (juce::Graphics& g)
{
    if (panel.isEmpty())
        return;

    const auto card = panel.toFloat();

    g.setColour (juce::Colours::black.withAlpha (shadowAlpha));
    g.fillRoundedRectangle (card.translated (0.0f, shadowOffset), cornerRadius);

    g.setColour (theme.getColour (ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle (card, cornerRadius);

    g.setColour (theme.getColour (ui::ThemeColourRole::modalBorder));
    // Half a pixel inwards keeps the whole one-pixel outline within the card's edge.
    g.drawRoundedRectangle (card.reduced (0.5f), cornerRadius, 1.0f);
}

} // namespace qo::desktop
