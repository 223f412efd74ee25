#pragma once

#include "desktop/overlays/ProjectOverlayLayout.h"
#include "desktop/overlays/SettingsProjectListItem.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    One project of the library on the settings modal's projects page: its
    name, its last modification time, LOAD and REMOVE. The buttons only hand
    the package folder to `onLoad` and `onRemove`; REMOVE deletes nothing by
    itself (the page asks first with `ProjectDeleteConfirmOverlay`).
    Message thread only; the theme outlives it.
*/
class ProjectListRow final : public juce::Component, private ui::ThemeListener
{
public:
    ProjectListRow (ui::ThemeSettings& theme, SettingsProjectListItem item);
    ~ProjectListRow() override;

    std::function<void (juce::File)> onLoad, onRemove;

    const SettingsProjectListItem& getItem() const noexcept { return item; }
    SettingsUnderlineButton& getLoadButton() noexcept { return loadButton; }
    SettingsUnderlineButton& getRemoveButton() noexcept { return removeButton; }

    /** The modification time as the row shows it: date and time, no seconds, 24-hour clock. */
    static juce::String formatModificationTime (juce::Time time);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override { repaint(); }

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    SettingsProjectListItem item;
    SettingsUnderlineButton loadButton, removeButton;

    JUCE_DECLARE_NON_COPYABLE (ProjectListRow)
};

} // namespace qo::desktop
