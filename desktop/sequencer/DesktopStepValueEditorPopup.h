#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/UiClock.h"
#include "ui/widgets/ValueStepperComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::desktop
{

/** Width and height of the popup's visible card. */
inline constexpr int stepValuePanelWidth = 172;
inline constexpr int stepValuePanelHeight = 58;

/**
    Where the card goes for a cell: centred under it, 6 px below, or 64 px
    above the cell's top when it would pass the bottom of `popupBounds`, then
    kept inside those bounds (their top-left wins when they are too small).
    Both rectangles in the same coordinates.
*/
juce::Rectangle<int> placeStepValuePanel (juce::Rectangle<int> cell, juce::Rectangle<int> popupBounds);

/**
    The STEPS page's value popup: a small card with one value stepper,
    shown next to the selected cell. The popup itself covers the whole page
    (the owner gives it the page's bounds) but draws only its card; a press
    on the transparent rest closes it and reaches nothing underneath, so a
    click beside the card only dismisses it.

    Like the page's other popups it also closes on Escape (it takes the
    keyboard focus when shown) and on a press anywhere else in the window,
    outside the page too (a mouse listener on the whole desktop while it is
    shown).

    It keeps no value: the owner shows the selected event's value text and
    arrow states with `showForCell` and `updateValue` after every change. The
    stepper's steps and gesture go straight to the callbacks (an empty one is
    skipped); clicks less than 350 ms apart form one gesture, so the owner
    brackets them as one undo step.

    Created hidden by `create`. Message thread only; the theme outlives it.
*/
class DesktopStepValueEditorPopup final : public juce::Component, public ui::ThemeListener
{
public:
    static std::unique_ptr<DesktopStepValueEditorPopup> create (ui::ThemeSettings& theme);
    /** With the clocks that end the stepper's gestures (tests pass ones they move by hand). */
    static std::unique_ptr<DesktopStepValueEditorPopup> create (ui::ThemeSettings& theme,
                                                                const ui::UiClockFactory& clocks);

    ~DesktopStepValueEditorPopup() override;

    /** -1 or +1 per arrow step. */
    std::function<void (int)> onStep;
    /** Once before the first step of a gesture, and once after its last. */
    std::function<void()> onStepGestureBegin, onStepGestureEnd;

    /**
        Shows the card by the cell (in the popup's parent's coordinates, like
        its own bounds) with the caption, value text and arrow states, in
        front of its siblings.
    */
    void showForCell (juce::Rectangle<int> cell, const juce::String& caption, const juce::String& valueText,
                      bool downEnabled, bool upEnabled);

    /** The value text and arrow states of the card, after the value changed. */
    void updateValue (const juce::String& valueText, bool downEnabled, bool upEnabled);

    /** The card, in the popup's own coordinates; empty before the first `showForCell`. */
    juce::Rectangle<int> getPanelBounds() const { return panel; }

    ui::ValueStepperComponent& getStepper() noexcept { return *stepper; }

    void themeChanged() override { repaint(); }
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;

private:
    /** Closes the popup on a press outside it anywhere in the program's windows. */
    struct OutsidePressListener final : juce::MouseListener
    {
        explicit OutsidePressListener (DesktopStepValueEditorPopup& popupToClose)
            : popup (popupToClose)
        {
        }
        void mouseDown (const juce::MouseEvent& event) override;
        DesktopStepValueEditorPopup& popup;
    };

    DesktopStepValueEditorPopup (ui::ThemeSettings& theme, const ui::UiClockFactory& clocks);

    ui::ThemeSettings& theme;
    std::unique_ptr<ui::ValueStepperComponent> stepper;
    juce::Rectangle<int> panel;
    OutsidePressListener outsidePresses{*this};
    bool listeningForOutsidePresses = false;
    juce::Time shownAt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopStepValueEditorPopup)
};

} // namespace qo::desktop
