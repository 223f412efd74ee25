/*
 * Shows one header value through two children of which one is visible at a time: a painted button
 * while collapsed and a stepper while open. Once hover expansion is switched on, mouse events from
 * either child arrive here as listener calls and open or close the box. Edits travel from the
 * stepper to the owner's callbacks, and after a step or a text commit `refresh` reads the value
 * back, so what appears is what the owner holds rather than what was typed. The owner must also
 * call `refresh` when the value changes by another route.
 */
#include "desktop/chrome/DesktopHeaderInlineValueStepper.h"

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    // Both faces take their text through here, so the button and the stepper agree on the same
    // fallback when no getter was given.
    juce::String valueOrDefault (const std::function<juce::String()>& getter)
    {
        if (getter == nullptr)
            return "120";

        return getter();
    }

    /** Text centred in the area, widened by 1.06 and clipped rather than shortened. */
    void drawWidenedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          const juce::Font& font)
    {
        if (area.isEmpty())
            return;

        // The saved state undoes the clip below on return. Without it the clip set for the value
        // would still hold when the caption is drawn underneath, and the caption would be cut
        // away.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.toNearestInt());
        g.setFont (font.withHorizontalScale (1.06f));
        ui::drawTextLine (g, text, area, juce::Justification::centred, false);
    }
} // namespace

DesktopHeaderTempoButton::DesktopHeaderTempoButton (ui::ThemeSettings& themeToUse, const juce::String& labelToUse,
                                                    std::function<juce::String()> getter)
    : juce::Button (labelToUse)
    , theme (themeToUse)
    , label (labelToUse)
    , textGetter (std::move (getter))
{
    theme.addListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

DesktopHeaderTempoButton::~DesktopHeaderTempoButton()
{
    theme.removeListener (this);
}

juce::String DesktopHeaderTempoButton::currentText() const
{
    return valueOrDefault (textGetter);
}

void DesktopHeaderTempoButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    if (isMouseOver || isButtonDown)
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground)
                         .interpolatedWith (accent, isButtonDown ? 0.2f : 0.1f));
        g.fillRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f),
                                std::max (bounds.getHeight() - 1.0f, 0.0f), 5.0f);
    }

    // The value gets up to 20 px and the caption whatever height remains. A 36 px high button has
    // 32 px inside, so 20 go to the value and 12 to the caption; at 20 px high the value takes all
    // 16 and the empty caption area is skipped by `drawWidenedText`.
    const auto innerHeight = std::max (bounds.getHeight() - 4.0f, 0.0f);
    const juce::Rectangle<float> value (bounds.getX() + 2.0f, bounds.getY() + 2.0f,
                                        std::max (bounds.getWidth() - 4.0f, 0.0f), std::min (innerHeight, 20.0f));
    const juce::Rectangle<float> caption (value.getX(), value.getBottom(), value.getWidth(),
                                          innerHeight - value.getHeight());

    g.setColour (accent);
    drawWidenedText (g, currentText(), value, ui::makeUiFont (13.5f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::headerSecondaryText));
    drawWidenedText (g, label, caption, ui::makeUiFont (8.5f, juce::Font::bold));
}

//==============================================================================
DesktopHeaderInlineValueStepper::DesktopHeaderInlineValueStepper (
    ui::ThemeSettings& theme, const juce::String& labelToUse, DesktopHeaderValueCallbacks callbacksToUse,
    std::unique_ptr<ui::ValueStepperComponent::GestureTimer> gestureTimer)
    : label (labelToUse)
    , callbacks (std::move (callbacksToUse))
    , valueButton (theme, label, callbacks.getText)
    , stepper (theme, std::move (gestureTimer))
{
    // Key presses go to the focused component, so Escape can reach `keyPressed` only if this one
    // accepts focus.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (valueButton);
    // Added without being made visible, to match `expanded` starting as false.
    addChildComponent (stepper);

    // Pointer entry and exit over the button or anywhere in the stepper reach this component.
    valueButton.addMouseListener (this, false);
    // The true flag includes the stepper's nested children; without it, crossing from one of them
    // to the outside could go unnoticed and leave the box open.
    stepper.addMouseListener (this, true);

    stepper.setCaption (label);
    stepper.setCaptionVisible (true);
    stepper.setEditable (callbacks.commitText != nullptr);
    // This is only the starting set: a value written with other characters needs
    // `setAllowedCharacters` before it can be typed.
    stepper.setAllowedCharacters ("0123456789.");

    // The text is read back even when no step callback exists, because the owner may clamp or
    // ignore the delta, and the arrows may have to change state at a limit.
    stepper.onStep = [this] (int delta)
    {
        if (callbacks.step != nullptr)
            callbacks.step (delta);

        refresh();
    };
    stepper.onTextCommitted = [this] (const juce::String& text)
    {
        if (callbacks.commitText != nullptr)
            callbacks.commitText (text);

        refresh();
    };
    stepper.onStepGestureStarted = [this]
    {
        if (callbacks.beginGesture != nullptr)
            callbacks.beginGesture();
    };
    stepper.onStepGestureEnded = [this]
    {
        if (callbacks.endGesture != nullptr)
            callbacks.endGesture();
    };

    // The value opens on hover; a click on it does nothing more.
    valueButton.onClick = [] {};
    refresh();
}

DesktopHeaderInlineValueStepper::~DesktopHeaderInlineValueStepper()
{
    // The children are members and are destroyed after this body, so they must stop reporting to
    // this object first.
    valueButton.removeMouseListener (this);
    stepper.removeMouseListener (this);
}

void DesktopHeaderInlineValueStepper::refresh()
{
    // The stepper keeps the text it is handed, so it must be pushed again here; the button calls
    // its own copy of the getter while painting and needs only a repaint.
    stepper.setValueText (valueOrDefault (callbacks.getText));
    stepper.setDecrementEnabled (callbacks.canStep == nullptr || callbacks.canStep (-1));
    stepper.setIncrementEnabled (callbacks.canStep == nullptr || callbacks.canStep (1));
    valueButton.repaint();
}

void DesktopHeaderInlineValueStepper::setButtonAlignment (int alignment)
{
    // The exchange stores the new alignment and yields the old one, so the layout runs again only
    // on a real change.
    if (std::exchange (buttonAlignment, alignment) != alignment)
        resized();
}

void DesktopHeaderInlineValueStepper::setExpandOnHover (bool shouldExpand)
{
    if (std::exchange (expandOnHover, shouldExpand) != shouldExpand)
        resized();
}

void DesktopHeaderInlineValueStepper::setExpanded (bool shouldBeExpanded)
{
    // The early return keeps repeated calls from laying out again. Past it, the two visibilities
    // are set as opposites, which must stay so since both children share the same box.
    if (expanded == shouldBeExpanded)
        return;

    expanded = shouldBeExpanded;
    valueButton.setVisible (! expanded);
    stepper.setVisible (expanded);
    resized();
    repaint();
}

void DesktopHeaderInlineValueStepper::resized()
{
    stepper.setBounds (getLocalBounds());
    valueButton.setBounds (inlineStepperButtonBounds (getLocalBounds(), buttonAlignment, expandOnHover));
}

void DesktopHeaderInlineValueStepper::mouseEnter (const juce::MouseEvent&)
{
    if (expandOnHover && ! expanded)
        setExpanded (true);
}

// The event may come from a child and carry that child's coordinates, so its position is converted
// to this component's before it is tested against the box.
void DesktopHeaderInlineValueStepper::mouseExit (const juce::MouseEvent& event)
{
    // Moving between the children inside the box keeps it open.
    if (expanded && ! getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        setExpanded (false);
}

bool DesktopHeaderInlineValueStepper::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unhandled so that they can travel on to the parent; Escape is
    // consumed even if the box is already closed.
    if (key != juce::KeyPress::escapeKey)
        return false;

    setExpanded (false);
    return true;
}

} // namespace qo::desktop
