/*
 * Asks for a new name through NameFieldOverlay: show hands the base its own title back with the
 * current name, then selects the text so that typing replaces it.
 */
#include "desktop/overlays/DesktopRenameOverlay.h"

namespace qo::desktop
{

DesktopRenameOverlay::DesktopRenameOverlay (ui::ThemeSettings& themeToUse, const juce::String& titleText,
                                            const juce::String& fieldLabelText)
    : NameFieldOverlay (themeToUse, titleText, fieldLabelText, "RENAME",
                        ui::ThemeColourRole::desktopLowerWorkspaceBackground)
{
}

void DesktopRenameOverlay::show (const juce::String& currentName, std::function<void (juce::String)> onCommit)
{
    showRequest (getTitle(), currentName, std::move (onCommit));
    getEditor().selectAll();
    repaint();
}

std::optional<juce::String> DesktopRenameOverlay::confirmedName (const juce::String& text) const
{
    // A blank field gives an empty string, not nullopt, so confirming still hides the overlay and
    // calls back.
    return text.trim();
}

} // namespace qo::desktop
