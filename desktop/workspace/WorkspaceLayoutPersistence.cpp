/*
 * Copies the workspace window state to and from the settings under the same seven keys. Pages and
 * bounds are stored as text, and each is written by the formatter that matches the parser used for
 * loading, so the two must change together. Loading overwrites the flags and the ratio, but fills
 * the other fields only from text that parses, so `state` should hold sensible defaults
 * beforehand.
 */
#include "desktop/workspace/WorkspaceLayoutPersistence.h"

#include "desktop/app/MainWindowBounds.h"
#include "desktop/chrome/WorkspacePageKey.h"

namespace qo::desktop
{

void loadWorkspaceLayout (const juce::PropertySet& settings, DesktopWorkspaceWindowState& state)
{
    state.detached = settings.getBoolValue (workspaceLayoutKeys::detached, false);
    state.collapsed = settings.getBoolValue (workspaceLayoutKeys::collapsed, false);
    // Clamped on reading because the settings may hold any number: a stored 0.9 becomes 0.75.
    state.splitRatio =
        clampWorkspaceSplitRatio (static_cast<float> (settings.getDoubleValue (workspaceLayoutKeys::splitRatio, 0.5)));

    const auto readPage = [&settings] (const char* key, Page& page)
    {
        if (const auto stored = parsePageKey (settings.getValue (key)))
            page = *stored;
    };

    readPage (workspaceLayoutKeys::embeddedPage, state.embeddedPage);
    readPage (workspaceLayoutKeys::leftPage, state.leftPage);
    readPage (workspaceLayoutKeys::rightPage, state.rightPage);

    if (const auto bounds = ui::parseWindowBounds (settings.getValue (workspaceLayoutKeys::detachedBounds)))
        state.detachedBounds = *bounds;
}

void saveWorkspaceLayout (juce::PropertySet& settings, const DesktopWorkspaceWindowState& state)
{
    settings.setValue (workspaceLayoutKeys::detached, state.detached);
    settings.setValue (workspaceLayoutKeys::collapsed, state.collapsed);
    settings.setValue (workspaceLayoutKeys::embeddedPage, pageKey (state.embeddedPage));
    settings.setValue (workspaceLayoutKeys::leftPage, pageKey (state.leftPage));
    settings.setValue (workspaceLayoutKeys::rightPage, pageKey (state.rightPage));
    settings.setValue (workspaceLayoutKeys::splitRatio, static_cast<double> (state.splitRatio));

    // An empty rectangle means there is no position to remember, and writing it would replace a
    // usable one from an earlier run.
    if (state.detachedBounds.getWidth() > 0 && state.detachedBounds.getHeight() > 0)
        settings.setValue (workspaceLayoutKeys::detachedBounds, ui::formatWindowBounds (state.detachedBounds));
}

} // namespace qo::desktop
