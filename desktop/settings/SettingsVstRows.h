#pragma once

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

/*
    The rows of the VST page's two lists: a custom scan folder with its
    REMOVE, and a scanned plug-in whose click switches it on or off. Each
    fires its callback as its last action (the modal may rebuild its rows,
    and so destroy this one, inside it). Message thread only; the theme
    outlives them.
*/
namespace qo::desktop
{

class VstScanPathRow final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int height = 60;

    VstScanPathRow (ui::ThemeSettings& theme, juce::File folder);
    ~VstScanPathRow() override;

    std::function<void (juce::File)> onRemove;

    const juce::File& getFolder() const noexcept { return folder; }
    SettingsUnderlineButton& getRemoveButton() noexcept { return removeButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    const juce::File folder;
    SettingsUnderlineButton removeButton;
};

/** A button, and so its own tooltip client (the tooltip is the detail line). */
class VstScannedPluginRow final : public juce::Button, private ui::ThemeListener
{
public:
    static constexpr int height = 54;

    VstScannedPluginRow (ui::ThemeSettings& theme, ScannedPluginRow item);
    ~VstScannedPluginRow() override;

    /** The identifier and the new switch. */
    std::function<void (juce::String, bool)> onToggle;

    const ScannedPluginRow& getItem() const noexcept { return item; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    using juce::Button::clicked;
    void clicked() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    ScannedPluginRow item;
};

} // namespace qo::desktop
