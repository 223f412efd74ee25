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
    Asks for a new name of a pattern or a sequence: a title, a field label,
    one text field and CANCEL and RENAME, over the whole page that owns it.
    The page sizes it to its own bounds and shows it with the current name
    and what to do with the new one; the overlay itself changes nothing.

    RENAME (or Return) takes the callback out, hides the overlay and calls the
    callback once with the text trimmed of surrounding white space: an empty
    or unchanged name is passed on as it is, the receiving model applies its
    own rules. CANCEL and Escape hide it and drop the callback. Showing again
    replaces the text and the callback. Message thread only; the theme
    outlives it.
*/
class DesktopRenameOverlay : public juce::Component, private ui::ThemeListener
{
public:
    DesktopRenameOverlay (ui::ThemeSettings& theme, const juce::String& title, const juce::String& fieldLabel);
    ~DesktopRenameOverlay() override;

    /** Puts the name in the field with all of it selected, shows the overlay in front and gives
        the field the keys. */
    void show (const juce::String& currentName, std::function<void (juce::String)> onCommit);
    void commit();
    void cancel();

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getFieldLabel() const noexcept { return fieldLabel; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    SettingsUnderlineButton& getRenameButton() noexcept { return renameButton; }
    /** The panel, title, label, editor and buttons ("save" is RENAME). */
    NameOverlayLayout getLayout() const noexcept { return computeNameOverlayLayout (getLocalBounds()); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override;

    ui::ThemeSettings& theme;
    const juce::String title, fieldLabel;
    juce::TextEditor editor;
    SettingsUnderlineButton cancelButton, renameButton;
    std::function<void (juce::String)> onCommit;

    JUCE_DECLARE_NON_COPYABLE (DesktopRenameOverlay)
};

/** The steps and piano pages' overlay: "RENAME PATTERN", "PATTERN NAME". */
class DesktopPatternRenameOverlay final : public DesktopRenameOverlay
{
public:
    explicit DesktopPatternRenameOverlay (ui::ThemeSettings& themeToUse)
        : DesktopRenameOverlay (themeToUse, "RENAME PATTERN", "PATTERN NAME")
    {
    }
};

/** The sequence page's overlay: "RENAME SEQUENCE", "SEQUENCE NAME". */
class DesktopSequenceRenameOverlay final : public DesktopRenameOverlay
{
public:
    explicit DesktopSequenceRenameOverlay (ui::ThemeSettings& themeToUse)
        : DesktopRenameOverlay (themeToUse, "RENAME SEQUENCE", "SEQUENCE NAME")
    {
    }
};

} // namespace qo::desktop
