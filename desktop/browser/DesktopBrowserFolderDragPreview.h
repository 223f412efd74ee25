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
    The card that follows the pointer while a folder row of the sample
    browser is dragged towards a folder slot tab: the folder icon and the
    folder's name, 188 x 34. A hidden child of the page that never takes a
    click. Message thread only; the theme outlives it.
*/
class DesktopBrowserFolderDragPreview final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int width = 188;
    static constexpr int height = 34;

    explicit DesktopBrowserFolderDragPreview (ui::ThemeSettings& theme);
    ~DesktopBrowserFolderDragPreview() override;

    void setLabel (const juce::String& text);
    const juce::String& getLabel() const noexcept { return label; }

    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String label;
};

} // namespace qo::desktop
