#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/ValueStepperComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::desktop
{

/** The collapsed face of a header value: the value in the accent colour over its caption. It
    reads the value when it paints. */
class DesktopHeaderTempoButton final : public juce::Button, private ui::ThemeListener
{
public:
    DesktopHeaderTempoButton (ui::ThemeSettings& theme, const juce::String& label,
                              std::function<juce::String()> textGetter);
    ~DesktopHeaderTempoButton() override;

    /** The text shown: the getter's, "120" without one. */
    juce::String currentText() const;

private:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String label;
    std::function<juce::String()> textGetter;
};

/** What one header value asks of its owner; any may be empty. */
struct DesktopHeaderValueCallbacks
{
    std::function<juce::String()> getText;
    /** Receives the delta. */
    std::function<void (int)> step;
    /** Receives the direction. */
    std::function<bool (int)> canStep;
    std::function<void (juce::String)> commitText;
    std::function<void()> beginGesture;
    std::function<void()> endGesture;
};

/**
    A header value (TEMPO, SIG) that shows as a compact button and opens into
    a value stepper while the pointer is over it: leaving its box, or Escape,
    closes it again. While open, all editing is the stepper's (arrows, drag,
    wheel, double-click text entry); a press that steps lies between the
    begin and end gesture callbacks.

    Every value comes from the owner's callbacks; empty ones are tolerated (no
    getter shows "120", no `canStep` enables both arrows, no `commitText`
    makes it read-only). Message thread only.
*/
class DesktopHeaderInlineValueStepper final : public juce::Component
{
public:
    DesktopHeaderInlineValueStepper (ui::ThemeSettings& theme, const juce::String& label,
                                     DesktopHeaderValueCallbacks callbacks,
                                     std::unique_ptr<ui::ValueStepperComponent::GestureTimer> gestureTimer = nullptr);
    ~DesktopHeaderInlineValueStepper() override;

    /** The value text, enabled arrows and the button, from the callbacks now. */
    void refresh();

    /** 0 left, 1 centred, 2 right. */
    void setButtonAlignment (int alignment);
    void setExpandOnHover (bool shouldExpand);
    void setAllowedCharacters (const juce::String& characters) { stepper.setAllowedCharacters (characters); }
    void setExpanded (bool shouldBeExpanded);

    bool isExpanded() const noexcept { return expanded; }
    DesktopHeaderTempoButton& getValueButton() noexcept { return valueButton; }
    ui::ValueStepperComponent& getStepper() noexcept { return stepper; }

    void resized() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    juce::String label;
    DesktopHeaderValueCallbacks callbacks;
    DesktopHeaderTempoButton valueButton;
    ui::ValueStepperComponent stepper;
    int buttonAlignment = 1;
    bool expanded = false;
    bool expandOnHover = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopHeaderInlineValueStepper)
};

} // namespace qo::desktop
