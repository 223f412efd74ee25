/*
 * Turns clicks, wheel movement, vertical drags and typed text into calls to the owner, and paints
 * the text the owner sets in return. The stepping inputs meet in stepBy, which refuses a disabled
 * direction, opens a gesture if none is running and then calls onStep. Typed text goes from
 * mouseDoubleClick to finishEditing, which uses the same gesture bracket. A gesture ends through
 * the one-shot timer or on mouse up. The flags dragging, editing and stepGestureActive decide
 * which of these paths may act, so the order in which the handlers change them matters.
 */
#include "ui/widgets/ValueStepperComponent.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/AutomationMenu.h"

namespace qo::ui
{
namespace
{
    constexpr int captionHeight = 16;
    constexpr int maxValueAreaWidth = 102;
    constexpr int arrowButtonWidth = 24;
    constexpr float valueFontHeight = 13.5f;
    constexpr float captionFontHeight = 9.5f;
    constexpr float captionTracking = 1.0f;

    // The stepper's default gesture timer: a one-shot juce::Timer on the
    // message thread.
    class JuceGestureTimer final : public ValueStepperComponent::GestureTimer, private juce::Timer
    {
    public:
        ~JuceGestureTimer() override { stopTimer(); }

        void start (int milliseconds) override { startTimer (milliseconds); }
        void stop() override { stopTimer(); }

    private:
        // A juce::Timer repeats until stopped, so it is stopped here to fire just once. Doing that
        // before onFire lets the callback start the timer again without that start being
        // cancelled.
        void timerCallback() override
        {
            stopTimer();

            if (onFire)
                onFire();
        }
    };
} // namespace

//==============================================================================
ValueStepperComponent::ArrowButton::ArrowButton (ThemeSettings& themeToUse, bool next)
    : juce::Button (next ? "Next" : "Previous")
    , theme (themeToUse)
    , pointsToNext (next)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

ValueStepperComponent::ArrowButton::~ArrowButton()
{
    theme.removeListener (this);
}

void ValueStepperComponent::ArrowButton::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        if (onRightClick)
        {
            // showAutomationMenu expects stepper coordinates, while the event arrives in the
            // arrow's own.
            auto* parent = getParentComponent();
            onRightClick (parent != nullptr ? event.getEventRelativeTo (parent).getPosition() : event.getPosition());
        }

        return;
    }

    juce::Button::mouseDown (event);
}

void ValueStepperComponent::ArrowButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto bounds = getLocalBounds().toFloat();
    // The triangle grows a little on hover and shrinks when pressed. In a 24 x 40 arrow its side
    // is 24 * 0.58 = 13.92, or 14.88 hovered and 13.44 pressed.
    const auto factor = isButtonDown ? 0.56f : (isMouseOver ? 0.62f : 0.58f);
    const auto size = juce::jmin (bounds.getWidth(), bounds.getHeight()) * factor;
    const auto left = bounds.getX() + (bounds.getWidth() - size) / 2.0f;
    const auto top = bounds.getY() + (bounds.getHeight() - size) / 2.0f;
    const auto right = left + size;
    const auto bottom = top + size;
    const auto middle = top + size / 2.0f;

    juce::Path triangle;

    if (pointsToNext)
        triangle.addTriangle (left, top, right, middle, left, bottom);
    else
        triangle.addTriangle (right, top, left, middle, right, bottom);

    g.setColour (isEnabled() ? theme.getColour (ThemeColourRole::accent)
                             : theme.getColour (ThemeColourRole::secondaryText).withMultipliedAlpha (0.45f));
    g.fillPath (triangle);
}

void ValueStepperComponent::ArrowButton::themeChanged()
{
    repaint();
}

//==============================================================================
ValueStepperComponent::ValueStepperComponent (ThemeSettings& themeToUse, std::unique_ptr<GestureTimer> timer)
    : theme (themeToUse)
    , gestureTimer (timer != nullptr ? std::move (timer) : std::make_unique<JuceGestureTimer>())
    , previousArrow (themeToUse, false)
    , nextArrow (themeToUse, true)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // The check is needed because endStepGesture itself does not test whether a gesture is
    // running.
    gestureTimer->onFire = [this]
    {
        if (stepGestureActive)
            endStepGesture();
    };

    // Matches the initial false of previousEnabled and nextEnabled: nothing steps until the owner
    // enables a direction.
    previousArrow.setEnabled (false);
    nextArrow.setEnabled (false);
    previousArrow.onClick = [this] { stepBy (-1); };
    nextArrow.onClick = [this] { stepBy (1); };
    previousArrow.onRightClick = [this] (juce::Point<int> position) { showAutomationMenu (position); };
    nextArrow.onRightClick = [this] (juce::Point<int> position) { showAutomationMenu (position); };
    addAndMakeVisible (previousArrow);
    addAndMakeVisible (nextArrow);

    editor.addListener (this);
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setScrollbarsShown (false);
    editor.setSelectAllWhenFocused (true);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (makeUiFont (valueFontHeight, juce::Font::bold));
    applyEditorColours();
    // Added hidden; mouseDoubleClick shows it for the length of an edit.
    addChildComponent (editor);

    theme.addListener (this);
}

ValueStepperComponent::~ValueStepperComponent()
{
    gestureTimer->stop();
    editor.removeListener (this);
    theme.removeListener (this);
}

void ValueStepperComponent::setValueText (const juce::String& text)
{
    if (text == valueText)
        return;

    valueText = text;

    // An open edit keeps what the user has typed. The new value is still stored, so cancelling the
    // edit restores this one and not the value from when it began.
    if (! editing)
        editor.setText (valueText, juce::dontSendNotification);

    repaint();
}

void ValueStepperComponent::setCaption (const juce::String& text)
{
    if (text == caption)
        return;

    caption = text;
    updateComponentId();
    repaint();
}

void ValueStepperComponent::setContextName (const juce::String& text)
{
    if (text == contextName)
        return;

    contextName = text;
    updateComponentId();
}

// Joins both names, so "GROUP A PAD 3" and "Pitch" give "GROUP A PAD 3 - PITCH". With either one
// missing the ID is cleared, which also keeps showAutomationMenu from opening.
void ValueStepperComponent::updateComponentId()
{
    if (contextName.isNotEmpty() && caption.isNotEmpty())
        setComponentID (contextName + " - " + caption.toUpperCase());
    else
        setComponentID ({});
}

void ValueStepperComponent::setCaptionVisible (bool shouldBeVisible)
{
    if (shouldBeVisible == captionVisible)
        return;

    captionVisible = shouldBeVisible;
    // The component's own bounds stay the same, so JUCE would not lay out the children by itself,
    // yet the value area gains or loses the caption's 16 pixels.
    resized();
    repaint();
}

void ValueStepperComponent::setDecrementEnabled (bool shouldBeEnabled)
{
    // stepBy and the drag loop read this flag; the button's own enabled state only covers clicks
    // and its colour.
    previousEnabled = shouldBeEnabled;
    previousArrow.setEnabled (shouldBeEnabled);
}

void ValueStepperComponent::setIncrementEnabled (bool shouldBeEnabled)
{
    nextEnabled = shouldBeEnabled;
    nextArrow.setEnabled (shouldBeEnabled);
}

void ValueStepperComponent::setEditable (bool shouldBeEditable)
{
    if (shouldBeEditable == editable)
        return;

    editable = shouldBeEditable;

    if (! editable && editing)
        finishEditing (false);
}

void ValueStepperComponent::setAllowedCharacters (const juce::String& characters)
{
    allowedCharacters = characters;
    editor.setInputRestrictions (0, allowedCharacters);
}

// Only the sign of delta counts: 5 and 1 both make one step.
void ValueStepperComponent::stepBy (int delta)
{
    if (delta == 0)
        return;

    // Tested before the gesture opens, so a refused step does not leave the owner with an empty
    // gesture.
    if ((delta < 0 && ! previousEnabled) || (delta > 0 && ! nextEnabled))
        return;

    beginStepGesture();

    if (onStep)
        onStep (delta < 0 ? -1 : 1);

    // A drag's gesture ends on mouse up, not after a pause.
    if (! dragging && stepGestureActive)
        gestureTimer->start (gestureEndDelayMs);
}

// Later steps find the gesture running and return early; stepBy then restarts the timer. Clicks at
// 0, 300 and 600 ms thus share one gesture, which ends at 950 ms.
void ValueStepperComponent::beginStepGesture()
{
    if (stepGestureActive)
        return;

    stepGestureActive = true;
    gestureTimer->stop();

    if (onStepGestureStarted)
        onStepGestureStarted();
}

// Callers check stepGestureActive first. The flag is cleared before the callback runs, so a step
// made from inside onStepGestureEnded opens a new gesture.
void ValueStepperComponent::endStepGesture()
{
    gestureTimer->stop();
    stepGestureActive = false;

    if (onStepGestureEnded)
        onStepGestureEnded();
}

void ValueStepperComponent::finishEditing (bool commit)
{
    if (! editing)
        return;

    const auto text = editor.getText().trim();
    // Cleared before the editor gives up focus, because the focus loss comes back as finishEditing
    // (true). Without this order, Escape could still commit the text.
    editing = false;
    editor.giveAwayKeyboardFocus();
    editor.setVisible (false);

    // The text is passed on even when it is empty or unchanged. The painted value stays the old
    // one until the owner calls setValueText.
    if (commit && onTextCommitted)
    {
        beginStepGesture();
        onTextCommitted (text);

        if (stepGestureActive)
            gestureTimer->start (gestureEndDelayMs);
    }
    else
    {
        // Also reached by a commit when no onTextCommitted is set.
        editor.setText (valueText, juce::dontSendNotification);
    }

    repaint();
}

void ValueStepperComponent::showAutomationMenu (juce::Point<int> position)
{
    if (getComponentID().isEmpty() || menuOverlay == nullptr)
        return;

    // Taken now and captured by value, so a caption changed while the menu is open does not alter
    // which parameter the choice applies to.
    const auto name = caption.toUpperCase();
    const auto automated = hasAutomation ? hasAutomation (name) : false;
    const auto mappable = canMapMidi ? canMapMidi (name) : true;

    // The menu is anchored to the overlay's own point anchor, so it stays open
    // if this stepper goes away meanwhile; a choice then reaches nobody.
    juce::Component::SafePointer<ValueStepperComponent> safeThis (this);

    showAutomationMenuAt (*menuOverlay, *this, position, automated, mappable,
                          [safeThis, name] (AutomationMenuChoice choice)
                          {
                              auto* stepper = safeThis.getComponent();

                              if (stepper == nullptr)
                                  return;

                              const auto call = [&name] (const std::function<void (const juce::String&)>& callback)
                              {
                                  // The copy keeps the function alive if the owner replaces it, or
                                  // deletes the stepper, during the call.
                                  if (auto copy = callback)
                                      copy (name);
                              };

                              switch (choice)
                              {
                              case AutomationMenuChoice::editAutomation:
                                  call (stepper->onEditAutomation);
                                  break;
                              case AutomationMenuChoice::removeAutomation:
                                  call (stepper->onRemoveAutomation);
                                  break;
                              case AutomationMenuChoice::mapMidi:
                                  call (stepper->onMapMidi);
                                  break;
                              case AutomationMenuChoice::reset:
                                  // Copied for the same reason as in call, which does not fit here
                                  // because onReset takes no name.
                                  if (auto reset = stepper->onReset)
                                      reset();
                                  break;
                              }
                          });
}

void ValueStepperComponent::mouseExit (const juce::MouseEvent&)
{
    // A running drag keeps its collected distance when the pointer leaves the stepper.
    if (! dragging)
        accumulatedDragDistance = 0.0f;
}

void ValueStepperComponent::mouseDown (const juce::MouseEvent& event)
{
    if (editing)
        return;

    // Returns without setting dragging, so moving the mouse with this button held does not step.
    if (event.mods.isPopupMenu())
    {
        showAutomationMenu (event.getPosition());
        return;
    }

    lastPointerY = event.position.y;
    accumulatedDragDistance = 0.0f;
    dragging = true;
}

void ValueStepperComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;

    // Screen y grows downwards, so the difference is taken this way round to make upward movement
    // positive and step up.
    accumulatedDragDistance += lastPointerY - event.position.y;
    lastPointerY = event.position.y;

    // One event can cover several steps, and the remainder is kept. Moving up from y 100 to 88
    // collects 12, makes two steps and leaves 2; another 3 pixels make the third.
    while (accumulatedDragDistance >= dragStepDistance || accumulatedDragDistance <= -dragStepDistance)
    {
        const auto direction = accumulatedDragDistance > 0.0f ? 1 : -1;
        stepBy (direction);
        accumulatedDragDistance -= dragStepDistance * static_cast<float> (direction);

        // The owner may disable this direction from inside onStep, so the flag is read again after
        // each step. The loop then leaves instead of repeating steps that stepBy would refuse.
        if (! (direction > 0 ? nextEnabled : previousEnabled))
            break;
    }
}

void ValueStepperComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    accumulatedDragDistance = 0.0f;

    // This also ends at once a gesture begun by the wheel that is still waiting for its timer.
    // Releases on an arrow go to the arrow, so click gestures wait for the timer.
    if (stepGestureActive)
        endStepGesture();
}

void ValueStepperComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! editable || editing)
        return;

    dragging = false;
    accumulatedDragDistance = 0.0f;
    // Set before the editor opens, so that setValueText leaves the typed text alone from here on.
    editing = true;
    // The editor may still hold a commit the owner did not accept: after typing 7 over an
    // unchanged 5, setValueText returns early and the 7 stays in the editor.
    editor.setText (valueText, juce::dontSendNotification);
    editor.setVisible (true);
    editor.toFront (false);
    // A component can take keyboard focus only while showing, so this follows setVisible.
    editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

// Each event makes one step, however far the wheel moved. The event is not passed to the parent,
// so a surrounding viewport does not scroll. Wheel events over an arrow arrive here too, since
// JUCE hands unhandled ones to the parent.
void ValueStepperComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (editing || wheel.deltaY == 0.0f)
        return;

    stepBy (wheel.deltaY > 0.0f ? 1 : -1);
}

// The previous arrow is served first and the next one gets what remains: 30 pixels give 24 and 6,
// leaving none for the text.
int ValueStepperComponent::arrowWidth (int available) const noexcept
{
    return juce::jmin (arrowButtonWidth, juce::jmax (0, available));
}

// For a 200 x 40 stepper with a caption, 98 pixels of width are surplus, so the area starts at x
// 49 and is 102 x 24.
juce::Rectangle<int> ValueStepperComponent::getValueArea() const
{
    auto area = getLocalBounds();

    if (captionVisible)
        area.setHeight (juce::jmax (0, area.getHeight() - captionHeight));

    const auto width = juce::jmin (maxValueAreaWidth, area.getWidth());
    const auto removed = area.getWidth() - width;
    return {area.getX() + removed / 2, area.getY(), width, area.getHeight()};
}

// Repeats the arrow widths of resized, and the two must stay in step or the text would run under
// an arrow. A 102 wide area leaves 54 for the text.
juce::Rectangle<int> ValueStepperComponent::getValueTextArea() const
{
    const auto area = getValueArea();
    const auto previousWidth = arrowWidth (area.getWidth());
    const auto nextWidth = arrowWidth (area.getWidth() - previousWidth);
    return area.withTrimmedLeft (previousWidth).withTrimmedRight (nextWidth);
}

FittedLine ValueStepperComponent::getShownValue() const
{
    // At 0.76 the 13.5 font goes down to 10.26.
    constexpr float smallestValueFraction = 0.76f;
    return fitTextToWidth (makeUiFont (valueFontHeight, juce::Font::bold), valueText,
                           static_cast<float> (getValueTextArea().getWidth()), smallestValueFraction);
}

void ValueStepperComponent::resized()
{
    const auto area = getValueArea();
    const auto previousWidth = arrowWidth (area.getWidth());
    const auto nextWidth = arrowWidth (area.getWidth() - previousWidth);

    previousArrow.setBounds (area.getX(), area.getY(), previousWidth, area.getHeight());
    nextArrow.setBounds (area.getRight() - nextWidth, area.getY(), nextWidth, area.getHeight());
    // Inset by one pixel on each side of the text area: in a 102 x 24 value area the editor is 52
    // x 22. The limits keep a tiny stepper from giving it a negative size.
    editor.setBounds (area.getX() + previousWidth + 1, area.getY() + 1,
                      juce::jmax (0, area.getWidth() - previousWidth - nextWidth - 2),
                      area.getHeight() < 3 ? 0 : area.getHeight() - 2);
}

void ValueStepperComponent::paint (juce::Graphics& g)
{
    // The editor shows the text during an edit, so the value is not painted behind it.
    if (! editing)
    {
        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        drawFittedLine (g, getShownValue(), getValueTextArea(), juce::Justification::centred);
    }

    if (captionVisible)
    {
        auto bounds = getLocalBounds();
        // At a height of 16 or less the caption gets the whole component, while getValueArea has
        // no height left for the value.
        const auto captionArea = bounds.getHeight() > captionHeight ? bounds.removeFromBottom (captionHeight) : bounds;

        g.setColour (theme.getColour (ThemeColourRole::secondaryText));
        drawSpacedText (g, caption, captionArea, makeUiFont (captionFontHeight, juce::Font::bold), captionTracking);
    }
}

void ValueStepperComponent::applyEditorColours()
{
    const auto accent = theme.getColour (ThemeColourRole::accent);
    const auto text = theme.getColour (ThemeColourRole::primaryText);

    editor.setColour (juce::TextEditor::backgroundColourId,
                      theme.getColour (ThemeColourRole::inactiveControlBackground));
    editor.setColour (juce::TextEditor::textColourId, text);
    editor.setColour (juce::TextEditor::highlightColourId, accent.withMultipliedAlpha (0.35f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, text);
    editor.setColour (juce::TextEditor::outlineColourId, accent);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    // Setting textColourId affects only text inserted later, so the text already in the editor is
    // recoloured here.
    editor.applyColourToAllText (text);
}

void ValueStepperComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    finishEditing (true);
}

void ValueStepperComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    finishEditing (false);
}

// Clicking elsewhere keeps the typed text, as Return does. The focus loss that follows Return or
// Escape finds editing already false and does nothing.
void ValueStepperComponent::textEditorFocusLost (juce::TextEditor&)
{
    finishEditing (true);
}

void ValueStepperComponent::themeChanged()
{
    // The editor keeps its own copies of the colours, unlike paint, which asks the theme each
    // time.
    applyEditorColours();
    repaint();
}

} // namespace qo::ui
