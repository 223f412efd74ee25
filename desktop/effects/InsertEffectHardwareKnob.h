#pragma once

#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{
class DropdownMenuOverlay;
}

/*
    One rotary knob of an effect editor: a dial over a value text, dragged up
    and down (120 pixels cover the range), reset by a double-click, with the
    automation menu on a right-click once it has a label. It knows no session:
    a gesture begins at its first real change and ends at the mouse-up, and
    everything reaches the owner through the callbacks. The program moves it
    only with `setValue`, which never calls back. Message thread.
*/
namespace qo::desktop::effects
{

class InsertEffectHardwareKnob final : public juce::Component
{
public:
    /** 120 pixels of vertical drag cover the range 0..1. */
    static constexpr float dragPixelsPerRange = 120.0f;

    std::function<void (float value)> onValueChanged;
    std::function<void()> onEditGestureStarted;
    std::function<void()> onEditGestureEnded;
    std::function<void()> onEditAutomation;
    std::function<bool()> isParameterAutomated;
    std::function<void()> onRemoveAutomation;
    std::function<void()> onMapMidi;
    /** Whether MAP MIDI can start a MIDI learn; without it the item shows disabled. */
    std::function<bool()> isMidiMappingAvailable;
    std::function<juce::String (float value)> valueFormatter;

    explicit InsertEffectHardwareKnob (ui::ThemeSettings& theme);

    /** Clamped to 0..1; repaints when it moved more than 1e-4; never calls back. */
    void setValue (float newValue);
    /** The gesture path: clamped, stored, and reported as a change (starting a gesture first). */
    void setValueFromUser (float newValue);
    void setDefaultValue (float newDefault);
    void setDropdownOverlay (ui::DropdownMenuOverlay* overlay) noexcept { dropdownOverlay = overlay; }
    /** Names the knob's parameter in its menu (also its component id); empty: no menu. */
    void setAutomationLabel (const juce::String& label);

    float getValue() const noexcept { return value; }
    float getDefaultValue() const noexcept { return defaultValue; }
    bool isInGesture() const noexcept { return gestureActive; }
    const juce::String& getAutomationLabel() const noexcept { return automationLabel; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    void showAutomationMenu (juce::Point<int> position);
    /** Back to the default as one whole gesture (double-click and RESET). */
    void resetToDefault();

    ui::ThemeSettings& theme;
    ui::DropdownMenuOverlay* dropdownOverlay = nullptr;
    juce::String automationLabel;
    float value = 0.5f;
    float defaultValue = 0.5f;
    float dragStartValue = 0.5f;
    int dragStartY = 0;
    bool gestureActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertEffectHardwareKnob)
};

} // namespace qo::desktop::effects
