#pragma once

#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The underlined text button of the settings modal and of many overlays:
    a flat field with a bar along its bottom that turns thick and opaque when
    the button is active, and either its letter-spaced text or one of three
    transport icons (stop square, play triangle, record dot).

    A right click neither presses the button nor fires `onClick`; it calls
    `onRightClick`. A disabled button paints exactly as an enabled one at
    rest (no hover or press tint) and answers no click, left or right. Every
    colour comes from the theme. Message thread only; the theme outlives the
    button.
*/
class SettingsUnderlineButton final : public juce::Button, private ui::ThemeListener
{
public:
    enum Icon
    {
        noIcon = 0,
        stopIcon = 1,
        playIcon = 2,
        recordIcon = 3,
    };

    SettingsUnderlineButton (ui::ThemeSettings& theme, const juce::String& buttonText);
    ~SettingsUnderlineButton() override;

    std::function<void (const juce::MouseEvent&)> onRightClick;

    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }
    void setIcon (int iconKind);
    int getIcon() const noexcept { return icon; }
    /** Replaces the underline's colour (`groupSelectorSelectedText` by default). */
    void setUnderlineColourRole (ui::ThemeColourRole role);
    /** Letter spacing of the text; 1.0 when never set. */
    void setTracking (float trackingToUse);

    /** The text's font height: 11 when wider than 95 px, else 10. */
    static float textHeightForWidth (int width) noexcept;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    bool active = false;
    int icon = noIcon;
    std::optional<ui::ThemeColourRole> underlineRole;
    std::optional<float> tracking;

    JUCE_DECLARE_NON_COPYABLE (SettingsUnderlineButton)
};

} // namespace qo::desktop
