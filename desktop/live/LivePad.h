#pragma once

#include "desktop/live/DesktopLiveWorkspace.h"

#include <functional>
#include <optional>

namespace qo::desktop
{

/**
    One pad of the LIVE page: a header with its number and effect name, a gear
    that opens the effect chooser, the X/Y field the pointer steers and the
    two parameter labels below it.

    A press outside the gear switches the pad on (reported once) and reports X
    and Y; dragging reports them again; the release recentres the pad and
    switches it off unless it is latched. Only the mouse source that pressed
    the pad moves or releases it: a second pointer neither steers nor lets go
    of it. A press on the gear only asks for the chooser.

    The page sets what the pad shows; the pad never pushes anything itself.
    Message thread only.
*/
class DesktopLiveWorkspace::LivePad final : public juce::Component
{
public:
    LivePad (int padIndex, ui::ThemeSettings& theme);

    std::function<void (int padIndex, float x, float y)> onParametersChanged;
    std::function<void (int padIndex, bool on)> onEnabledChanged;
    std::function<void (int padIndex)> onEffectButtonClicked;

    int getPadIndex() const noexcept { return padIndex; }

    void setTexts (const juce::String& effectName, const juce::String& xLabel, const juce::String& yLabel);
    const juce::String& getEffectName() const noexcept { return effectName; }
    const juce::String& getXLabel() const noexcept { return xLabel; }
    const juce::String& getYLabel() const noexcept { return yLabel; }

    /** Both clamped to 0..1. */
    void setValues (float x, float y);
    float getXValue() const noexcept { return xValue; }
    float getYValue() const noexcept { return yValue; }

    void setEffectEnabled (bool shouldBeOn);
    bool isEffectEnabled() const noexcept { return effectEnabled; }
    void setLatched (bool shouldLatch);
    bool isLatched() const noexcept { return latched; }

    bool isPressed() const noexcept { return pressingSource.has_value(); }
    /** The index of the mouse source holding the pad, -1 when none. */
    int getPressingSourceIndex() const noexcept { return pressingSource ? pressingSource->getIndex() : -1; }

    /** The field X and Y are measured against, in the pad's coordinates. */
    juce::Rectangle<int> xyArea() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void setPositionFromMouse (juce::Point<float> position);
    bool isPressedBy (const juce::MouseInputSource& source) const;

    const int padIndex;
    ui::ThemeSettings& theme;
    juce::String effectName{"NO EFFECT"};
    juce::String xLabel{"-"};
    juce::String yLabel{"-"};
    float xValue = 0.5f;
    float yValue = 0.5f;
    bool effectEnabled = false;
    bool latched = false;
    // The source is kept whole: on this platform a pen and the mouse share index 0.
    std::optional<juce::MouseInputSource> pressingSource;
};

} // namespace qo::desktop
