#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The sample preview's playhead: a 1.6 px line at `fraction` of its width over the waveform
    while a file is shown. It takes no clicks, so clicks reach the waveform below. Message
    thread only. */
class DesktopBrowserSamplePreviewPlayhead final : public juce::Component
{
public:
    explicit DesktopBrowserSamplePreviewPlayhead (const ui::ThemeSettings& theme);

    double fraction = 0.0;
    bool hasFile = false;

    void paint (juce::Graphics& g) override;

private:
    const ui::ThemeSettings& theme;
};

} // namespace qo::desktop
