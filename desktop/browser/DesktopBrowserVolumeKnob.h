#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The sample preview's VOLUME knob, 0..100 (80 at start): a drag up raises
    it one step per 1.4 px, a double click sets 80, each wheel notch moves it
    by one. `onChange` hears every change, and only changes. Message thread
    only; the theme outlives it.
*/
class DesktopBrowserVolumeKnob final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int defaultValue = 80;

    explicit DesktopBrowserVolumeKnob (ui::ThemeSettings& theme);
    ~DesktopBrowserVolumeKnob() override;

    std::function<void (int)> onChange;

    int getValue() const noexcept { return value; }
    /** Sets the value (clamped to 0..100) without telling `onChange`; repaints when it moved. */
    void setValue (int newValue);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }
    void change (int newValue);

    ui::ThemeSettings& theme;
    int value = defaultValue;
    int dragStartValue = defaultValue;
    int dragStartY = 0;
};

} // namespace qo::desktop
