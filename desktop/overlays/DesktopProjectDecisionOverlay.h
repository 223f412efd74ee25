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
    The question about unsaved changes before a project operation: a title, a
    message and three buttons, CANCEL, the discard choice and the save choice.
    The controller creates it once, hidden, over the whole window and asks
    every question through `showDecision`, which replaces the texts and
    callbacks of the last one.

        overlay.showDecision ("New project?", "The current project has unsaved changes.",
                              "DISCARD", "SAVE & NEW", [this] { createNew(); }, [this] { saveThenNew(); });

    CANCEL and Escape hide it and drop both callbacks; a choice hides it
    before its callback runs, so the callback may show the overlay again.
    Message thread only; the theme outlives it.
*/
class DesktopProjectDecisionOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopProjectDecisionOverlay (ui::ThemeSettings& theme);
    ~DesktopProjectDecisionOverlay() override;

    void showDecision (const juce::String& title, const juce::String& message, const juce::String& discardText,
                       const juce::String& saveText, std::function<void()> onDiscard, std::function<void()> onSave);
    /** Hides and drops both callbacks. */
    void dismiss();

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    SettingsUnderlineButton& getDiscardButton() noexcept { return discardButton; }
    SettingsUnderlineButton& getSaveButton() noexcept { return saveButton; }
    DecisionOverlayLayout getLayout() const noexcept { return computeDecisionOverlayLayout (getLocalBounds()); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override { repaint(); }
    void choose (std::function<void()>& callback);

    ui::ThemeSettings& theme;
    juce::String title, message;
    SettingsUnderlineButton cancelButton, discardButton, saveButton;
    std::function<void()> onDiscard, onSave;

    JUCE_DECLARE_NON_COPYABLE (DesktopProjectDecisionOverlay)
};

} // namespace qo::desktop
