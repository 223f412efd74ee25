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

/** Where a toggle row draws its parts inside its local bounds. */
struct SettingsToggleRowLayout
{
    juce::Rectangle<int> checkBox;
    juce::Rectangle<int> title;
    /** Empty when the description, trimmed, is empty: the title then takes the whole
        content height. */
    juce::Rectangle<int> description;
    juce::Rectangle<int> state;
};

/** Columns inside w - 24 from x + 12: a box column of up to 20, a gap of up to 10, a state
    column of up to 52 at the right, the text between; content 12 px less than the height from
    y + 6; the title the top 22 px of the text column when there is a description. Pure. */
SettingsToggleRowLayout layoutSettingsToggleRow (juce::Rectangle<int> bounds, bool hasDescription);

/**
    An ON/OFF switch of the settings pages: a check box, a bold title with an
    optional description under it, and "ON" or "OFF" at the right. A click
    flips it and reports the new state through `onToggle`; `setOn` (settings
    loaded, an undo put a value back) shows a state without reporting it.
    Message thread only; the theme outlives the row.
*/
class SettingsToggleRow final : public juce::Button, private ui::ThemeListener
{
public:
    SettingsToggleRow (ui::ThemeSettings& theme, const juce::String& title, const juce::String& description);
    ~SettingsToggleRow() override;

    std::function<void (bool on)> onToggle;

    /** Shows the state without calling `onToggle`; repaints only when it changed. */
    void setOn (bool shouldBeOn);
    bool isOn() const noexcept { return on; }
    const juce::String& getRowTitle() const noexcept { return title; }
    const juce::String& getRowDescription() const noexcept { return description; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String title;
    juce::String description;
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsToggleRow)
};

} // namespace qo::desktop
