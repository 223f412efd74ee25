#pragma once

#include "desktop/live/DesktopLiveWorkspace.h"

#include <functional>

namespace qo::desktop
{

/**
    The MIX knob of the LIVE page: a dial with a 259.2 degree value arc.
    Dragging up raises the value (140 px span the whole range), dragging down
    lowers it; a double click sets it to 1.0. Every change made with the mouse
    is reported through `onValueChange`; `setValue` only shows a value.
    Message thread only.
*/
class DesktopLiveWorkspace::MixKnob final : public juce::Component
{
public:
    explicit MixKnob (ui::ThemeSettings& theme);

    std::function<void (float value)> onValueChange;

    /** Clamped to 0..1; not reported. */
    void setValue (float newValue);
    float getValue() const noexcept { return value; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    void changeTo (float newValue);

    ui::ThemeSettings& theme;
    float value = 1.0f;
    float valueAtPress = 1.0f;
    float pressY = 0.0f;
};

} // namespace qo::desktop
