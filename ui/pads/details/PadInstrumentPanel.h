#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{

/**
    The card the pad details panel shows instead of the waveform for a pad
    that plays an instrument: a large title (the instrument's name, "NO
    INSTRUMENT" or the MIDI output) at its top left and a subtitle ("CLICK TO
    OPEN PLUGIN") in its middle, both shrinking to fit. A click opens the
    instrument; the panel decides what that means. Message thread.
*/
class PadInstrumentPanel : public juce::Button, private ThemeListener
{
public:
    static constexpr const char* defaultTitle = "INSTRUMENT";
    static constexpr const char* defaultSubtitle = "CLICK TO OPEN PLUGIN";

    explicit PadInstrumentPanel (ThemeSettings& theme);
    ~PadInstrumentPanel() override;

    /** Both trimmed; empty texts become the defaults. A change also makes the tooltip "Edit " + title. */
    void setTexts (const juce::String& title, const juce::String& subtitle);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getSubtitle() const noexcept { return subtitle; }

    /** Narrower than 520: smaller insets and fonts. */
    bool isCompact() const noexcept { return getWidth() < 520; }
    /** Where the title and the subtitle are drawn, and the sizes they fit in. */
    juce::Rectangle<int> titleArea() const;
    juce::Rectangle<int> subtitleArea() const;
    float titleFontSize() const;
    float subtitleFontSize() const;

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void themeChanged() override;

    ThemeSettings& theme;
    juce::String title{defaultTitle};
    juce::String subtitle{defaultSubtitle};
};

} // namespace qo::ui
