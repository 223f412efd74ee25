/*
 * Asks for a project name through NameFieldOverlay: showNameRequest sets the base's confirm text,
 * title, field and callback, and confirmedName turns the typed text into the name the callback
 * gets.
 */
#include "desktop/overlays/DesktopProjectNameOverlay.h"

#include "project/ProjectNaming.h"

namespace qo::desktop
{

DesktopProjectNameOverlay::DesktopProjectNameOverlay (ui::ThemeSettings& themeToUse)
    : NameFieldOverlay (themeToUse, {}, "PROJECT NAME", "SAVE", ui::ThemeColourRole::appBackground)
{
}

void DesktopProjectNameOverlay::showNameRequest (const juce::String& newTitle, const juce::String& confirmText,
                                                 const juce::String& initialName,
                                                 std::function<void (juce::String)> callback)
{
    getConfirmButton().setButtonText (confirmText);
    showRequest (newTitle, initialName, std::move (callback));
    // Runs after showRequest has put the text in, so the count is that of the new name and typing
    // continues at its end.
    getEditor().setCaretPosition (getEditor().getTotalNumChars());
    repaint();
}

std::optional<juce::String> DesktopProjectNameOverlay::confirmedName (const juce::String& text) const
{
    auto name = project::sanitizeProjectName (text);

    // An empty result keeps the overlay open with its callback still held.
    if (name.isEmpty())
        return std::nullopt;

    return name;
}

} // namespace qo::desktop
