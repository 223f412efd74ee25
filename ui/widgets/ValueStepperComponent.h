#pragma once

#include "ui/text/FittedText.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::ui
{

class DropdownMenuOverlay;

/**
    The small value control used for parameters throughout the interface: a
    value text between a previous and a next arrow, an optional caption under
    it, inline text entry on double click, and stepping by arrow click, mouse
    wheel or vertical drag (5 px per step).

    It holds no value of its own. The owner shows its value with
    `setValueText`, enables the arrows after every change (disabled at the
    ends of its range) and listens to the callbacks. Consecutive steps are
    bracketed into one stepping gesture (`onStepGestureStarted` before the
    first step, `onStepGestureEnded` after the last, exactly once each) so the
    owner can make one undo step of them: a drag is one gesture until mouse
    up; clicks, wheel steps and commits less than 350 ms apart form one.

    A right click on the stepper or an arrow opens the automation menu ("EDIT
    AUTOMATION", "REMOVE AUTOMATION", "MAP MIDI", "RESET") in the window's
    `DropdownMenuOverlay`, once the owner has given it the overlay, a context
    name and a caption; the automation callbacks receive the caption in upper
    case, such as "PITCH".

    Message thread only. Empty callbacks are simply not called.
*/
class ValueStepperComponent : public juce::Component, private juce::TextEditor::Listener, private ThemeListener
{
public:
    /**
        The one-shot timer that ends a stepping gesture. The default runs on a
        juce::Timer; tests pass one they advance by hand so gesture ends are
        checked without waiting.
    */
    class GestureTimer
    {
    public:
        virtual ~GestureTimer() = default;

        /** (Re)starts the timer; `onFire` is called once when it elapses. */
        virtual void start (int milliseconds) = 0;
        virtual void stop() = 0;

        std::function<void()> onFire;
    };

    /** One of the two arrows; steps once per left click, on release. */
    class ArrowButton : public juce::Button, private ThemeListener
    {
    public:
        ArrowButton (ThemeSettings& theme, bool pointsToNext);
        ~ArrowButton() override;

        /** Called on a right-button press with the position in the parent stepper's coordinates. */
        std::function<void (juce::Point<int>)> onRightClick;

        void mouseDown (const juce::MouseEvent& event) override;

    private:
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        void themeChanged() override;

        ThemeSettings& theme;
        bool pointsToNext;
    };

    /** The gesture ending delay after the last click, wheel step or commit. */
    static constexpr int gestureEndDelayMs = 350;
    /** Vertical drag distance of one step, in pixels. */
    static constexpr float dragStepDistance = 5.0f;

    explicit ValueStepperComponent (ThemeSettings& theme, std::unique_ptr<GestureTimer> gestureTimer = nullptr);
    ~ValueStepperComponent() override;

    /** Receives -1 or +1, once per step, never for a disabled direction. */
    std::function<void (int)> onStep;
    /** Receives the edited text trimmed of white space, inside a stepping gesture. */
    std::function<void (const juce::String&)> onTextCommitted;
    std::function<void()> onStepGestureStarted;
    std::function<void()> onStepGestureEnded;
    /** The automation menu's "RESET". */
    std::function<void()> onReset;
    /** The automation menu's callbacks all receive the caption in upper case. */
    std::function<void (const juce::String&)> onEditAutomation;
    /** Enables "REMOVE AUTOMATION"; when unset the item is disabled. */
    std::function<bool (const juce::String&)> hasAutomation;
    std::function<void (const juce::String&)> onRemoveAutomation;
    /** Enables "MAP MIDI"; when unset the item is enabled. */
    std::function<bool (const juce::String&)> canMapMidi;
    std::function<void (const juce::String&)> onMapMidi;

    void setValueText (const juce::String& text);
    const juce::String& getValueText() const noexcept { return valueText; }
    /** The value as painted between the arrows: shrunk to 0.76 of its font, then shortened
        with an ellipsis that never cuts a number. */
    FittedLine getShownValue() const;

    void setCaption (const juce::String& text);
    const juce::String& getCaption() const noexcept { return caption; }

    /** The pad details panel passes the pad's name, e.g. "GROUP A PAD 3". */
    void setContextName (const juce::String& text);

    void setCaptionVisible (bool shouldBeVisible);
    void setDecrementEnabled (bool shouldBeEnabled);
    void setIncrementEnabled (bool shouldBeEnabled);

    /** Turning editing off while an edit is open ends it without commit. */
    void setEditable (bool shouldBeEditable);

    /** The characters the inline editor accepts; no length limit. */
    void setAllowedCharacters (const juce::String& characters);

    /** The window's menu overlay (not owned; it must outlive the stepper or be reset first);
        nullptr turns the automation menu off. */
    void setDropdownMenuOverlay (DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }

    /**
        Opens the automation menu at a point in this stepper's coordinates.
        Does nothing without an overlay or while the component ID is empty
        (context name or caption missing).
    */
    void showAutomationMenu (juce::Point<int> position);

    /** Steps once in the delta's direction, if that arrow is enabled; 0 does nothing. */
    void stepBy (int delta);

    /** Ends an open edit, committing the trimmed text or restoring the value text. */
    void finishEditing (bool commit);

    bool isEditing() const noexcept { return editing; }
    bool isStepGestureActive() const noexcept { return stepGestureActive; }
    float getAccumulatedDragDistance() const noexcept { return accumulatedDragDistance; }

    /** The area of the value and the arrows: at most 102 wide, centred, above the caption line. */
    juce::Rectangle<int> getValueArea() const;
    juce::Rectangle<int> getValueTextArea() const;

    ArrowButton& getDecrementButton() noexcept { return previousArrow; }
    ArrowButton& getIncrementButton() noexcept { return nextArrow; }
    juce::TextEditor& getEditor() noexcept { return editor; }

    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void themeChanged() override;

    void updateComponentId();
    void applyEditorColours();
    void beginStepGesture();
    void endStepGesture();
    int arrowWidth (int available) const noexcept;

    ThemeSettings& theme;
    DropdownMenuOverlay* menuOverlay = nullptr;
    std::unique_ptr<GestureTimer> gestureTimer;
    ArrowButton previousArrow;
    ArrowButton nextArrow;
    juce::TextEditor editor;

    juce::String caption;
    juce::String valueText;
    juce::String allowedCharacters;
    juce::String contextName;

    bool captionVisible = true;
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool editable = false;
    bool editing = false;

    float lastPointerY = 0.0f;
    float accumulatedDragDistance = 0.0f;
    bool dragging = false;
    bool stepGestureActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueStepperComponent)
};

} // namespace qo::ui
