#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** A section title of a settings page ("FEEL & PERFORMANCE", "THEME"): the title drawn
    left-aligned over a faint line. Message thread only; the theme outlives it. */
class SettingsSectionHeader final : public juce::Component, private ui::ThemeListener
{
public:
    SettingsSectionHeader (ui::ThemeSettings& theme, const juce::String& title);
    ~SettingsSectionHeader() override;

    const juce::String& getSectionTitle() const noexcept { return title; }

    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE (SettingsSectionHeader)
};

/** The X at the top right of the settings modal's panel ("Close settings"): `primaryText`,
    toward `accent` when hovered, `accent` while pressed. */
class SettingsCloseButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit SettingsCloseButton (ui::ThemeSettings& theme);
    ~SettingsCloseButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE (SettingsCloseButton)
};

} // namespace qo::desktop
