#pragma once

#include "desktop/overlays/NameFieldOverlay.h"

namespace qo::desktop
{

/**
    Asks for a new name of a pattern or a sequence over the whole page that
    owns it: the page sizes it to its own bounds and shows it with the
    current name and what to do with the new one; the overlay itself changes
    nothing in the project.

    RENAME (or Return) hides the overlay and calls the callback once with the
    text trimmed of surrounding white space: an empty or unchanged name is
    passed on as it is, the receiving model applies its own rules. CANCEL and
    Escape hide it and drop the callback. Showing again replaces the text and
    the callback. Message thread only; the theme outlives it.
*/
class DesktopRenameOverlay : public NameFieldOverlay
{
public:
    /** Puts the name in the field with all of it selected, shows the overlay in front and gives
        the field the keys. */
    void show (const juce::String& currentName, std::function<void (juce::String)> onCommit);
    void commit() { confirm(); }

    SettingsUnderlineButton& getRenameButton() noexcept { return getConfirmButton(); }

protected:
    DesktopRenameOverlay (ui::ThemeSettings& theme, const juce::String& title, const juce::String& fieldLabel);

private:
    std::optional<juce::String> confirmedName (const juce::String& text) const override;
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
