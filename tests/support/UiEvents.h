#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/*
    Hand-made mouse, wheel and key events for driving components in tests.

    Events go straight to the component's own handlers, as a window would
    deliver them after hit-testing, so no peer, real pointer or focus is
    needed. Positions are in the component's own coordinates. Message thread.
*/
namespace qo::test
{

inline juce::Point<float> centreOf (const juce::Component& component)
{
    return {component.getWidth() / 2.0f, component.getHeight() / 2.0f};
}

/** One event of `source` at `position` with its own times: the press that started it at
    `downTime`, the event itself at `eventTime`, so `getLengthOfMousePress` reads their difference. */
inline juce::MouseEvent makeSourceMouseEvent (const juce::MouseInputSource& source, juce::Component& component,
                                              juce::Point<float> position, juce::ModifierKeys modifiers,
                                              std::optional<juce::Point<float>> downPosition, juce::Time downTime,
                                              juce::Time eventTime, int clickCount = 1)
{
    const auto pressed = downPosition.value_or (position);
    return juce::MouseEvent (source, position, modifiers, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, eventTime, pressed, downTime, clickCount,
                             downPosition.has_value() && pressed != position);
}

/** As `makeSourceMouseEvent`, from the main mouse. */
inline juce::MouseEvent makeTimedMouseEvent (juce::Component& component, juce::Point<float> position,
                                             juce::ModifierKeys modifiers,
                                             std::optional<juce::Point<float>> downPosition, juce::Time downTime,
                                             juce::Time eventTime, int clickCount = 1)
{
    return makeSourceMouseEvent (juce::Desktop::getInstance().getMainMouseSource(), component, position, modifiers,
                                 downPosition, downTime, eventTime, clickCount);
}

/**
    A pointer other than the main mouse (a pen), for components that must follow only the
    pointer that pressed them. The desktop makes a source the first time a window reports
    one, so a hidden scratch window reports a pen move once; it needs the window system
    (Xvfb), and on this platform the pen's index is 0 like the mouse's.
*/
inline juce::MouseInputSource otherPointerSource()
{
    const auto findPen = []() -> std::optional<juce::MouseInputSource>
    {
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.getType() == juce::MouseInputSource::InputSourceType::pen)
                return source;

        return std::nullopt;
    };

    if (const auto pen = findPen())
        return *pen;

    juce::Component scratch;
    scratch.setBounds (0, 0, 8, 8);
    scratch.addToDesktop (0);

    if (auto* peer = scratch.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, {1.0f, 1.0f}, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());

    scratch.removeFromDesktop();
    const auto pen = findPen();
    jassert (pen.has_value());
    return pen.value_or (juce::Desktop::getInstance().getMainMouseSource());
}

/** One event at `position`; `downPosition` is where the press that started a
    drag happened (the position itself for presses, moves and releases in place). */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                        std::optional<juce::Point<float>> downPosition = {}, int clickCount = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return makeTimedMouseEvent (component, position, modifiers, downPosition, now, now, clickCount);
}

inline void pressAt (juce::Component& component, juce::Point<float> position,
                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown (makeMouseEvent (component, position, modifiers));
}

inline void releaseAt (juce::Component& component, juce::Point<float> position,
                       juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                       std::optional<juce::Point<float>> downPosition = {})
{
    component.mouseUp (makeMouseEvent (component, position, modifiers, downPosition));
}

/** A press and a release in one place. */
inline void clickAt (juce::Component& component, juce::Point<float> position,
                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    pressAt (component, position, modifiers);
    releaseAt (component, position, modifiers);
}

inline void click (juce::Component& component)
{
    clickAt (component, centreOf (component));
}

inline void rightClickAt (juce::Component& component, juce::Point<float> position)
{
    clickAt (component, position, juce::ModifierKeys::rightButtonModifier);
}

/** Two clicks, the second counted as a double click, then the double-click callback. */
inline void doubleClickAt (juce::Component& component, juce::Point<float> position)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    clickAt (component, position, left);
    component.mouseDown (makeMouseEvent (component, position, left, {}, 2));
    component.mouseUp (makeMouseEvent (component, position, left, {}, 2));
    component.mouseDoubleClick (makeMouseEvent (component, position, left, {}, 2));
}

/** One drag event at `position` of a press made at `downPosition`. */
inline void dragAt (juce::Component& component, juce::Point<float> downPosition, juce::Point<float> position,
                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDrag (makeMouseEvent (component, position, modifiers, downPosition));
}

/** Press at `from`, `steps` drag events on the straight line to `to`, release at `to`. */
inline void dragFromTo (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps = 4,
                        juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    pressAt (component, from, modifiers);
    for (int step = 1; step <= steps; ++step)
    {
        const auto t = static_cast<float> (step) / static_cast<float> (steps);
        component.mouseDrag (makeMouseEvent (component, from + (to - from) * t, modifiers, from));
    }
    releaseAt (component, to, modifiers, from);
}

/** The pointer enters the component at `position`, no button held. */
inline void hoverAt (juce::Component& component, juce::Point<float> position)
{
    component.mouseEnter (makeMouseEvent (component, position, juce::ModifierKeys()));
}

/** The pointer moves over the component to `position`, no button held. */
inline void moveTo (juce::Component& component, juce::Point<float> position)
{
    component.mouseMove (makeMouseEvent (component, position, juce::ModifierKeys()));
}

/** The pointer leaves `source` at `position` (in `source`'s coordinates); `listener` gets the
    exit: the component itself, or one registered as a mouse listener of it. */
inline void exitAt (juce::Component& listener, juce::Component& source, juce::Point<float> position)
{
    listener.mouseExit (makeMouseEvent (source, position, juce::ModifierKeys()));
}

/** The pointer enters `source` at `position`; `listener` gets the entry (see `exitAt`). */
inline void enterAt (juce::Component& listener, juce::Component& source, juce::Point<float> position)
{
    listener.mouseEnter (makeMouseEvent (source, position, juce::ModifierKeys()));
}

inline void hover (juce::Component& component)
{
    hoverAt (component, centreOf (component));
}

inline void wheelAt (juce::Component& component, juce::Point<float> position, float deltaY, float deltaX = 0.0f,
                     juce::ModifierKeys modifiers = {})
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    component.mouseWheelMove (makeMouseEvent (component, position, modifiers), wheel);
}

/** Delivers a key press as the focused component would receive it; true when it was used. */
inline bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    return component.keyPressed (key);
}

/** Types the text one character at a time, as key presses carrying the character. */
inline void typeText (juce::Component& component, const juce::String& text)
{
    for (const auto character : text)
        component.keyPressed (juce::KeyPress (static_cast<int> (character), juce::ModifierKeys(), character));
}

} // namespace qo::test
