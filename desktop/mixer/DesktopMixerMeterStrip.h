#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The level meter inside a channel strip: a left and a right bar (or one
    merged bar showing the louder side) over a scale. It only draws; its strip
    pushes the levels. Opaque and transparent to the mouse, so presses reach
    the strip. Message thread only.
*/
class DesktopMixerMeterStrip final : public juce::Component
{
public:
    /** Levels above this are drawn in the warning colour. */
    static constexpr float warningLevel = 0.78f;

    explicit DesktopMixerMeterStrip (ui::ThemeSettings& theme);

    /** Both clamped to 0..1; repaints only when a value moved by 0.0001 or more. */
    void setLevels (float left, float right);
    void setMerged (bool merged);
    void setCompact (bool compact);

    float getLeft() const noexcept { return left; }
    float getRight() const noexcept { return right; }
    bool isMerged() const noexcept { return merged; }

    void paint (juce::Graphics& g) override;

private:
    void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float value) const;

    ui::ThemeSettings& theme;
    float left = 0.0f;
    float right = 0.0f;
    bool merged = false;
    bool compact = false;
};

} // namespace qo::desktop
