#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qo::ui
{

class ThemeSettings;

/** The tabs of a page selector of `width` x `height` with `count` tabs, left to right: gaps of
    4 px below 360 px of width, else 8; with T = width - (count - 1) x gap every tab is
    T / count wide and the first T mod count one pixel more, each at most what is left of the
    row. Empty for no tabs. Pure. */
std::vector<juce::Rectangle<int>> computeSettingsPageTabs (int width, int height, int count);

/**
    A row of page tabs (the settings modal's eight pages, the import-from-phone
    panel's views). A click on tab i marks it selected and then calls
    `onPageSelected` with i; the owner marks a tab itself by setting
    `selectedIndex` and calling `updateButtonStates`, which calls nothing.
    The selector paints nothing of its own. Message thread only; the theme
    outlives it.
*/
class SettingsPageSelectorComponent final : public juce::Component, private ThemeListener
{
public:
    /** One tab: its label, a bar along its bottom (thick and opaque when selected). */
    class PageButton final : public juce::Button
    {
    public:
        PageButton (ThemeSettings& theme, const juce::String& label);

        bool isSelectedTab() const noexcept { return selected; }
        void setSelectedTab (bool shouldBeSelected);

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        ThemeSettings* theme;
        bool selected = false;
    };

    SettingsPageSelectorComponent (ThemeSettings& theme, std::vector<juce::String> labels);
    ~SettingsPageSelectorComponent() override;

    /** Called with the tab index after a click selected it. */
    std::function<void (int tabIndex)> onPageSelected;
    /** The selected tab; the owner sets it and then calls `updateButtonStates`. */
    int selectedIndex = 0;

    /** Makes one button per label again. */
    void rebuildButtons();
    /** Each button shows whether it is the selected one ("Selected" as its accessible
        description), repainting only those that changed. */
    void updateButtonStates();

    const std::vector<juce::String>& getLabels() const noexcept { return labels; }
    int getNumButtons() const noexcept { return static_cast<int> (buttons.size()); }
    PageButton& getButton (int index) { return *buttons[static_cast<size_t> (index)]; }

    void resized() override;

private:
    void themeChanged() override;
    void selectTab (int index);

    ThemeSettings& theme;
    std::vector<juce::String> labels;
    std::vector<std::unique_ptr<PageButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE (SettingsPageSelectorComponent)
};

} // namespace qo::ui
