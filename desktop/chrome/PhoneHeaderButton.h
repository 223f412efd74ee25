#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** Where the phone outline goes in a button of `bounds`: the body, the speaker slot and the home
    bar. Pure. */
struct PhoneIconShape
{
    juce::Rectangle<float> body, speaker, homeBar;
};

PhoneIconShape computePhoneIconShape (juce::Rectangle<float> bounds) noexcept;

/**
    The header's "Import From App" button: the outline of a phone (a rounded
    body, a speaker slot and a home bar) in `navigationInactiveIcon`, halfway
    to `accent` under the mouse and `accent` while pressed, with the pointing
    hand. What a click does is the owner's `onClick` (the import panel over the
    settings modal). Message thread only; the theme outlives the button.
*/
class PhoneHeaderButton final : public juce::Button, private ui::ThemeListener
{
public:
    static constexpr const char* buttonName = "Import From App";

    explicit PhoneHeaderButton (ui::ThemeSettings& theme);
    ~PhoneHeaderButton() override;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE (PhoneHeaderButton)
};

} // namespace qo::desktop
