#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*
    The controls of the title strip that both editor windows draw themselves
    (the internal effects' and the hosted plug-ins'): the Close cross and the
    BYPASS and PIN switches. A switch does not flip itself: its owner decides
    on a click and sets `on`. Message thread.
*/
namespace qo::desktop::effects
{

/** The switch of a title strip: a rounded body, a 30 x 16 track with its dot, the label. */
void paintEffectWindowSwitch (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<float> bounds,
                              const juce::String& label, bool on, bool hovered, bool pressed);

/** An 11 x 11 cross centred in the bounds. */
void paintEffectWindowCloseGlyph (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<float> bounds,
                                  bool hovered, bool pressed);

class EffectWindowCloseButton final : public juce::Button, public ui::ThemeListener
{
public:
    explicit EffectWindowCloseButton (ui::ThemeSettings& theme);
    ~EffectWindowCloseButton() override;

    void paintButton (juce::Graphics& g, bool hovered, bool pressed) override;
    void themeChanged() override { repaint(); }

private:
    ui::ThemeSettings& theme;
};

class EffectWindowToggle final : public juce::Button, public ui::ThemeListener
{
public:
    /** The label is also the button's name. */
    EffectWindowToggle (ui::ThemeSettings& theme, const juce::String& label, const juce::String& tooltip);
    ~EffectWindowToggle() override;

    bool isOn() const noexcept { return on; }
    /** Repaints when it changes. */
    void setOn (bool shouldBeOn);

    void paintButton (juce::Graphics& g, bool hovered, bool pressed) override;
    void themeChanged() override { repaint(); }

private:
    ui::ThemeSettings& theme;
    juce::String label;
    bool on = false;
};

} // namespace qo::desktop::effects
