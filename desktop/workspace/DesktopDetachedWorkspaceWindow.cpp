/*
 * Wraps the detached workspace content in a native window, places it and tells the owner about its
 * bounds and close requests. The window owns the content and keeps a plain pointer to it for
 * getContent(). Bounds reports can arrive before the constructor returns, since sizing the window
 * already runs resized().
 */
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"

#include "desktop/app/MainWindowBounds.h"
#include "desktop/workspace/DetachedWorkspaceLayout.h"
#include "ui/theme/ThemePresets.h"

namespace qo::desktop
{

DesktopDetachedWorkspaceWindow::DesktopDetachedWorkspaceWindow (
    std::unique_ptr<DesktopDetachedWorkspaceComponent> ownedContent, juce::Rectangle<int> bounds,
    std::function<void()> closeRequested, std::function<void (juce::Rectangle<int>)> boundsChanged)
    : juce::DocumentWindow ("QO Studio Workspace", ui::ThemePalette().getColour (ui::ThemeColourRole::appBackground),
                            juce::DocumentWindow::allButtons, true)
    , content (ownedContent.get())
    , onCloseRequested (std::move (closeRequested))
    , onBoundsChanged (std::move (boundsChanged))
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    // The content has the window's size before the window follows it.
    const auto placed = detachedWindowBounds (bounds, ui::collectDisplayUserAreas());
    ownedContent->setSize (placed.getWidth(), placed.getHeight());
    // The flag makes the window take its size from the content, which is why the content was sized
    // just before. The content pointer was copied in the initialiser list, ahead of this release.
    setContentOwned (ownedContent.release(), true);
    setBounds (placed);
    setVisible (true);
}

DesktopDetachedWorkspaceWindow::~DesktopDetachedWorkspaceWindow()
{
    // Reported while the callback member and the window's bounds still exist; the content is
    // deleted only afterwards.
    reportBounds();
    clearContentComponent();
}

void DesktopDetachedWorkspaceWindow::closeButtonPressed()
{
    // callAsync holds its own copy of the function, so the posted call stays valid even if the
    // window is gone when it runs.
    if (onCloseRequested != nullptr)
        juce::MessageManager::callAsync (onCloseRequested);
}

void DesktopDetachedWorkspaceWindow::resized()
{
    juce::DocumentWindow::resized();
    reportBounds();
}

void DesktopDetachedWorkspaceWindow::moved()
{
    juce::DocumentWindow::moved();
    reportBounds();
}

void DesktopDetachedWorkspaceWindow::reportBounds()
{
    if (onBoundsChanged != nullptr && getWidth() > 0 && getHeight() > 0)
        onBoundsChanged (getBounds());
}

} // namespace qo::desktop
