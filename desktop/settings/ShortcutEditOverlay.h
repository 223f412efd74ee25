#pragma once

#include "desktop/settings/SettingsModalPanels.h"
#include "desktop/settings/SettingsSectionHeader.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The shortcut editor over an area of W x H: the panel min(W - 36, 520) x 238 centred and its
    inner width iw = panel width - 40 from 20 px in; the title (20, 16) iw - 44 wide and 40
    high, "SHORTCUT" at (20, 78), the key box at (20, 106) iw x 56, the close cross 40 x 40 at
    the inner area's top right (y 16), and CLEAN, CANCEL, CONFIRM 104 px wide (at most what is
    left), 10 px apart, right-aligned in a 38 px row at y 184 (positions from the panel's
    corner). Pure. */
struct ShortcutEditLayout
{
    juce::Rectangle<int> panel, title, shortcutCaption, keyBox, closeButton, clean, cancel, confirm;
};

ShortcutEditLayout computeShortcutEditLayout (int width, int height);

/**
    The shortcut editor of the SHORTCUTS page: "EDIT SHORTCUT - " and the
    command, and a key box showing the shortcut the next key press makes
    ("PRESS SHORTCUT" when there is none). While it has the keyboard focus
    every key that has a shortcut text is its own, so Ctrl+S saves nothing and
    Tab opens no keyboard window: Escape drops the editing, Return confirms as
    CONFIRM does, Backspace and Delete clear the shortcut, any other key with a
    name becomes it; a key without a name changes nothing and passes on.

    CONFIRM hands the shortcut (empty: none) to the commit given at opening,
    once; X, CANCEL, Escape and the modal's closing or page switch drop it
    uncalled. Message thread only; the theme outlives it.
*/
class ShortcutEditOverlay final : public SettingsShortcutEditorPanel, private ui::ThemeListener
{
public:
    explicit ShortcutEditOverlay (ui::ThemeSettings& theme);
    ~ShortcutEditOverlay() override;

    bool isAvailable() const override { return true; }
    /** Shows the command's current shortcut, replaces the commit, shows in front and takes the
        keyboard focus. */
    void openForShortcut (const juce::String& commandLabel, const juce::String& currentText,
                          std::function<void (juce::String)> commit) override;
    /** As CANCEL. */
    void closePanel() override { cancel(); }

    const juce::String& getCommandLabel() const noexcept { return commandLabel; }
    const juce::String& getPendingText() const noexcept { return pendingText; }
    bool hasPendingCommit() const noexcept { return onConfirm != nullptr; }

    SettingsCloseButton& getCloseButton() noexcept { return closeButton; }
    SettingsUnderlineButton& getCleanButton() noexcept { return cleanButton; }
    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    SettingsUnderlineButton& getConfirmButton() noexcept { return confirmButton; }

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    /** The shortcut back to what it was, hidden, the commit dropped uncalled. */
    void cancel();
    void confirm();

    ui::ThemeSettings& theme;
    SettingsCloseButton closeButton;
    SettingsUnderlineButton cleanButton, cancelButton, confirmButton;
    juce::String commandLabel, initialText, pendingText;
    std::function<void (juce::String)> onConfirm;

    JUCE_DECLARE_NON_COPYABLE (ShortcutEditOverlay)
};

} // namespace qo::desktop
