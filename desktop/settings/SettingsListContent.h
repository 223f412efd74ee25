#pragma once

#include "desktop/settings/ShortcutCommands.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    What a scrolling list of the settings pages shows inside its viewport: a
    `modalBackground` fill under its rows and, while it holds none, its empty
    text (none for a list that has nothing to say yet). The modal adds the
    rows and sizes it. Message thread only; the theme outlives it.
*/
class SettingsListContent : public juce::Component, private ui::ThemeListener
{
public:
    SettingsListContent (ui::ThemeSettings& theme, const juce::String& emptyText);
    ~SettingsListContent() override;

    bool isEmpty() const noexcept { return empty; }
    /** Repaints only when the flag changed. */
    void setEmpty (bool isNowEmpty);
    const juce::String& getEmptyText() const noexcept { return emptyText; }

    void paint (juce::Graphics& g) override;

protected:
    ui::ThemeSettings& theme;

private:
    void themeChanged() override { repaint(); }

    juce::String emptyText;
    bool empty = true;

    JUCE_DECLARE_NON_COPYABLE (SettingsListContent)
};

/**
    The SHORTCUTS page's list: each command's label at the left of its row
    and, at the right, its key button; where no shortcut editor exists the
    buttons stay hidden and the list shows each shortcut in the button's place
    as text.
*/
class SettingsShortcutListContent final : public SettingsListContent
{
public:
    /** `keyTexts` (the owner's, which outlive this) are drawn in `keyAreas` while
        `showKeyTexts`. */
    SettingsShortcutListContent (ui::ThemeSettings& theme, const ShortcutTexts& keyTexts);

    std::array<juce::Rectangle<int>, settingsShortcutActionCount> labelAreas;
    std::array<juce::Rectangle<int>, settingsShortcutActionCount> keyAreas;
    bool showKeyTexts = false;

    void paint (juce::Graphics& g) override;

private:
    const ShortcutTexts& keyTexts;
};

} // namespace qo::desktop
