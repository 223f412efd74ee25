#pragma once

#include "desktop/overlays/ProjectOverlayLayout.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The body of every overlay that asks for one name: a title, a field
    label, one text field, CANCEL and a confirm button, placed by
    `computeNameOverlayLayout`, over the area of its owner (dimmed with the
    given role at 0.82).

    While it shows, the name field holds the keyboard focus, so a name can be
    typed at once: focus that lands on a component the overlay covers (or on
    one of its ancestors) comes back to the field. That is how a window that
    gets the keys back after a menu chosen with the mouse would otherwise
    hand them to the component that had them before the menu opened.

    Confirming (the button or Return) asks the subclass what the field's text
    becomes; when it gives a name, the callback is taken out, the overlay
    hides and then the callback runs once with the name, so the callback may
    show the overlay again. CANCEL and Escape hide it and drop the callback;
    the overlay consumes Escape and lets other keys pass. Message thread
    only; the theme outlives it.
*/
class NameFieldOverlay : public juce::Component, private ui::ThemeListener, private juce::FocusChangeListener
{
public:
    ~NameFieldOverlay() override;

    void confirm();
    void cancel();

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getFieldLabel() const noexcept { return fieldLabel; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    SettingsUnderlineButton& getConfirmButton() noexcept { return confirmButton; }
    /** The panel, title, label, field and buttons ("save" is the confirm button). */
    NameOverlayLayout getLayout() const noexcept { return computeNameOverlayLayout (getLocalBounds()); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

protected:
    NameFieldOverlay (ui::ThemeSettings& theme, const juce::String& title, const juce::String& fieldLabel,
                      const juce::String& confirmText, ui::ThemeColourRole dimRole);

    /** Replaces the title, the field's text and the callback, then shows the overlay in front
        with the field holding the keys. */
    void showRequest (const juce::String& newTitle, const juce::String& text,
                      std::function<void (juce::String)> callback);

    /** What the field's text is confirmed as; nothing keeps the overlay open. */
    virtual std::optional<juce::String> confirmedName (const juce::String& text) const = 0;

private:
    void themeChanged() override;
    void globalFocusChanged (juce::Component* focused) override;
    /** Gives the name field the keys while the overlay is on screen. */
    void focusEditor();
    /** Whether keys sent to `focused` would go to something this overlay hides: a component
        behind it under its parent, or one of its ancestors. */
    bool covers (const juce::Component& focused) const;

    ui::ThemeSettings& theme;
    juce::String title;
    const juce::String fieldLabel;
    const ui::ThemeColourRole dimRole;
    juce::TextEditor editor;
    SettingsUnderlineButton cancelButton, confirmButton;
    std::function<void (juce::String)> onConfirm;

    JUCE_DECLARE_NON_COPYABLE (NameFieldOverlay)
};

} // namespace qo::desktop
