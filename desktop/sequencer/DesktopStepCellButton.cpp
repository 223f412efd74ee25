/*
 * Draws one step cell and sorts each mouse press into a click, a long press or a drag. mouseDown
 * records the time and starts a chain of one-shot ticks; pressTick ends the chain once the hold is
 * long enough and asks the owner's callback whether a long press begins. mouseDrag ends it too
 * when the pointer travels too far, and mouseUp picks the outcome from the flags the others left.
 */
#include "desktop/sequencer/DesktopStepCellButton.h"

#include <cmath>

namespace qo::desktop
{

// Neighbouring velocities still differ: 100/127 and 101/127 are about 0.008 apart, well over the
// tolerance, so such a change repaints.
bool DesktopStepCellButton::State::sameAs (const State& other) const noexcept
{
    return active == other.active && selected == other.selected && playhead == other.playhead &&
           padRowSelected == other.padRowSelected && inPattern == other.inPattern && moveSource == other.moveSource &&
           moveTarget == other.moveTarget && std::abs (velocity - other.velocity) <= 0.001f;
}

DesktopStepCellButton::DesktopStepCellButton (ui::ThemeSettings& themeToUse, int rowToUse, int columnToUse,
                                              ui::UiClockFactory clocks)
    : juce::Button ("Step " + juce::String (rowToUse + 1) + "." + juce::String (columnToUse + 1))
    , theme (themeToUse)
    , row (rowToUse)
    , column (columnToUse)
    , clock (ui::makeUiClock (clocks))
{
    theme.addListener (this);
}

DesktopStepCellButton::~DesktopStepCellButton()
{
    *tickGeneration = 0;
    theme.removeListener (this);
}

bool DesktopStepCellButton::setState (const State& newState)
{
    if (state.sameAs (newState))
        return false;

    state = newState;
    repaint();
    return true;
}

//==============================================================================
void DesktopStepCellButton::startTicks()
{
    tickRunning = true;
    ++*tickGeneration;
    scheduleTick();
}

// Raising the number disowns a tick that is already scheduled, as the clock itself is not asked to
// cancel it.
void DesktopStepCellButton::stopTicks()
{
    tickRunning = false;
    ++*tickGeneration;
}

void DesktopStepCellButton::scheduleTick()
{
    // The lambda holds its own reference to the counter, so it can compare numbers even when the
    // cell is gone; the cell is touched only after that check.
    clock->callAfter (tickMs,
                      [this, started = *tickGeneration, current = tickGeneration]
                      {
                          if (*current != started)
                              return;

                          pressTick();

                          // pressTick may have ended the chain, which changes the number. Checking
                          // it again keeps a finished chain from scheduling itself once more.
                          if (tickRunning && *current == started)
                              scheduleTick();
                      });
}

void DesktopStepCellButton::pressTick()
{
    // With ticks exactly 33 ms apart, the fifteenth at 495 ms is still too early and the sixteenth
    // at 528 ms ends the hold.
    if (! pressed || longPressActive || clock->nowMilliseconds() - pressTimeMs < longPressMs)
        return;

    stopTicks();
    pressed = false;
    // Set before the callback is asked, so the later release does not count as a click even when
    // the answer is no or no callback is set.
    moved = true;

    if (onLongPress && onLongPress())
    {
        longPressActive = true;
        repaint();
    }
}

//==============================================================================
void DesktopStepCellButton::mouseDown (const juce::MouseEvent& event)
{
    pressed = true;
    longPressActive = false;
    moved = false;
    pressTimeMs = clock->nowMilliseconds();
    startTicks();
    juce::Button::mouseDown (event);
}

void DesktopStepCellButton::mouseDrag (const juce::MouseEvent& event)
{
    if (longPressActive)
    {
        moved = true;

        if (onLongPressDrag)
            onLongPressDrag (event);

        return;
    }

    // Six pixels still count as a click, seven drop the press. moved stays set if the pointer
    // returns, so coming back does not revive the click.
    if (event.getDistanceFromDragStart() > clickTravel && ! moved)
    {
        stopTicks();
        pressed = false;
        longPressActive = false;
        moved = true;
        repaint();
    }

    juce::Button::mouseDrag (event);
}

void DesktopStepCellButton::mouseUp (const juce::MouseEvent& event)
{
    // Copied first, since the resets below would hide which kind of press is ending. The cell's
    // own callbacks run last, when its flags are already back at rest.
    const auto wasLongPress = longPressActive;
    const auto wasMoved = moved;

    stopTicks();
    pressed = false;
    longPressActive = false;
    moved = false;
    repaint();
    juce::Button::mouseUp (event);

    if (wasLongPress)
    {
        if (onLongPressEnd)
            onLongPressEnd (event);

        return;
    }

    if (! wasMoved && event.getDistanceFromDragStart() <= clickTravel &&
        getLocalBounds().contains (event.getPosition()) && onStepClicked)
        onStepClicked();
}

//==============================================================================
void DesktopStepCellButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    using Role = ui::ThemeColourRole;
    const auto accent = theme.getColour (Role::accent);
    const auto bounds = getLocalBounds().toFloat();
    auto fill = theme.getColour (Role::padBackground);

    if (! state.inPattern)
    {
        fill = fill.withAlpha (0.32f);
    }
    else
    {
        if (state.padRowSelected)
            fill = fill.interpolatedWith (accent, 0.10f);
        // Velocity sets the tint: 0 gives 0.12 of the accent and 1 gives 0.46. The blends build on
        // one another, so a pressed active cell is stronger still.
        if (state.active)
            fill = fill.interpolatedWith (accent, state.velocity * 0.34f + 0.12f);
        if (isMouseOver && ! state.active)
            fill = fill.interpolatedWith (accent, 0.10f);
        if (isButtonDown)
            fill = fill.interpolatedWith (accent, 0.18f);
        if (state.moveTarget)
            fill = fill.interpolatedWith (accent, 0.28f);
        // Comes last because it sets the alpha of the finished mix.
        if (state.moveSource)
            fill = fill.withAlpha (0.62f);
    }

    g.setColour (fill);
    g.fillRoundedRectangle (bounds.reduced (0.5f), 4.0f);

    if (! state.inPattern)
    {
        g.setColour (theme.getColour (Role::padBorder).withAlpha (0.24f));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);
        return;
    }

    if (state.active)
    {
        g.setColour (accent.withAlpha (0.62f));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.4f);
    }
    else
    {
        g.setColour (theme.getColour (Role::padBorder));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);
    }

    if (state.playhead)
    {
        g.setColour (accent.withAlpha (0.72f));
        g.drawRoundedRectangle (bounds.reduced (2.5f), 3.0f, 1.4f);
    }

    if (state.moveSource || state.moveTarget || longPressActive)
    {
        g.setColour (accent.withAlpha (state.moveTarget ? 0.86f : 0.62f));
        g.drawRoundedRectangle (bounds.reduced (2.0f), 3.0f, 2.0f);
    }
}

} // namespace qo::desktop
