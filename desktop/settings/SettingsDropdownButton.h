#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    A dropdown field of the settings pages: its label and an optional detail
    on the top line, its value below, and an arrow column at the right edge
    ("^", "v" while its menu is open). The owner opens the menu through the
    window's dropdown overlay: `menuOpened` before showing it, and as the
    menu's dismiss callback `makeMenuDismissCallback`, which holds the button
    through a safe pointer, so a menu dismissed after the button died touches
    nothing.

    A disabled dropdown paints as an enabled one at rest and only stops
    answering clicks. Message thread only; the theme outlives the button.
*/
class SettingsDropdownButton final : public juce::Button, private ui::ThemeListener
{
public:
    static constexpr const char* notSetText = "NOT SET";

    SettingsDropdownButton (ui::ThemeSettings& theme, const juce::String& label);
    ~SettingsDropdownButton() override;

    /** An empty value shows "NOT SET"; an empty detail shows none. The accessible title
        becomes "<label>: <value>". */
    void setValue (const juce::String& value, const juce::String& detail = {});
    /** A new caption (trimmed): when non-empty and different, it becomes the label, the
        component's name and the first part of the accessible title. */
    void setLabel (const juce::String& label);
    const juce::String& getLabelText() const noexcept { return labelText; }
    const juce::String& getValueText() const noexcept { return valueText; }
    const juce::String& getDetailText() const noexcept { return detailText; }

    /** Letter spacing of the label, detail and arrow; 1 when not above 0. */
    void setTracking (float trackingToUse);

    bool isMenuOpen() const noexcept { return menuOpen; }
    /** Marks the menu open (the arrow turns) before the owner shows it. */
    void menuOpened();
    /** The menu's dismiss callback: clears the mark and repaints, only while the button
        lives and the mark is set. */
    static std::function<void()> makeMenuDismissCallback (SettingsDropdownButton& button);

    /** The arrow column's width: min(max(38, w / 5), h, w). */
    static int arrowColumnWidth (int width, int height) noexcept;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String labelText;
    juce::String valueText{notSetText};
    juce::String detailText;
    float tracking = 0.0f;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsDropdownButton)
};

} // namespace qo::desktop
