#pragma once

#include "desktop/overlays/ProjectOverlayLayout.h"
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
    "DELETE PROJECT?": the confirmation the projects page shows for a row's
    REMOVE. DELETE hides it and hands the package folder to `onDelete` (the
    controller deletes only a safe package and reports a failure); CANCEL
    hides it and forgets the folder. Message thread only; the theme outlives it.
*/
class ProjectDeleteConfirmOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    ProjectDeleteConfirmOverlay (ui::ThemeSettings& theme, std::function<void (juce::File)> onDelete);
    ~ProjectDeleteConfirmOverlay() override;

    /** Shows the question for the folder and the name it was listed under. */
    void showForProject (const juce::File& folder, const juce::String& name);

    const juce::File& getFolder() const noexcept { return folder; }
    const juce::String& getProjectName() const noexcept { return projectName; }
    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    SettingsUnderlineButton& getDeleteButton() noexcept { return deleteButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    SettingsUnderlineButton cancelButton, deleteButton;
    std::function<void (juce::File)> onDelete;
    juce::File folder;
    juce::String projectName;

    JUCE_DECLARE_NON_COPYABLE (ProjectDeleteConfirmOverlay)
};

} // namespace qo::desktop
