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
    Asks for a project name: a title, "PROJECT NAME", one text field and
    CANCEL and the confirm button. The controller creates it once, hidden,
    over the whole window; every `showNameRequest` replaces the texts and the
    callback of the last one.

    Confirming (the button or Return) passes the field's text through the
    package name rule (`qo::project::sanitizeProjectName`, so only spaces
    become "NEW PROJECT"), hides the overlay and then calls the callback.
    CANCEL and Escape hide it and drop the callback. Message thread only; the
    theme outlives it.
*/
class DesktopProjectNameOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopProjectNameOverlay (ui::ThemeSettings& theme);
    ~DesktopProjectNameOverlay() override;

    void showNameRequest (const juce::String& title, const juce::String& confirmText, const juce::String& initialName,
                          std::function<void (juce::String)> onConfirm);
    void confirm();
    void cancel();

    const juce::String& getTitle() const noexcept { return title; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    SettingsUnderlineButton& getSaveButton() noexcept { return saveButton; }
    NameOverlayLayout getLayout() const noexcept { return computeNameOverlayLayout (getLocalBounds()); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override;

    ui::ThemeSettings& theme;
    juce::String title;
    juce::TextEditor editor;
    SettingsUnderlineButton cancelButton, saveButton;
    std::function<void (juce::String)> onConfirm;

    JUCE_DECLARE_NON_COPYABLE (DesktopProjectNameOverlay)
};

} // namespace qo::desktop
