#pragma once

#include "desktop/overlays/NameFieldOverlay.h"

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
class DesktopProjectNameOverlay final : public NameFieldOverlay
{
public:
    explicit DesktopProjectNameOverlay (ui::ThemeSettings& theme);

    void showNameRequest (const juce::String& title, const juce::String& confirmText, const juce::String& initialName,
                          std::function<void (juce::String)> onConfirm);

    SettingsUnderlineButton& getSaveButton() noexcept { return getConfirmButton(); }

private:
    std::optional<juce::String> confirmedName (const juce::String& text) const override;
};

} // namespace qo::desktop
