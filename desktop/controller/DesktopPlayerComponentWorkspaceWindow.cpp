#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/undo/DesktopSettingUndoAction.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "desktop/workspace/HorizontalWorkspaceSplitter.h"
#include "desktop/workspace/WorkspaceLayoutPersistence.h"

namespace qo::desktop
{

// Where the lower workspace lives: embedded under the song timeline or detached into a window
// of its own, hidden or shown. One record says so; every change goes through
// `applyWorkspaceWindowState`, which brings the main window, the mode bar and the detached
// window in line with it, and the gestures that change it are undo steps. Message thread.

void DesktopPlayerComponent::Impl::createWorkspaceWindowControls()
{
    auto divider = std::make_unique<HorizontalWorkspaceSplitter> (theme);
    divider->onDrag = [this] (int proposedTop) { handleSplitterDrag (proposedTop); };
    setChromeComponent (ChromeSlot::splitter, std::move (divider));

    if (auto* bar = findModeBar())
        bar->setToggleMenuCallbacks ([this] { toggleWorkspaceVisibility(); }, [this] { detachWorkspaceWindow(); },
                                     [this] { attachWorkspaceWindow(); });

    loadWorkspaceLayout();
    applyWorkspaceWindowState (workspaceWindowState, false);
}

void DesktopPlayerComponent::Impl::closeDetachedWorkspaceWindow()
{
    // Its last bounds are stored while the settings and the record still exist.
    detachedWindow.reset();
}

//==============================================================================
void DesktopPlayerComponent::Impl::loadWorkspaceLayout()
{
    if (auto* settings = applicationProperties.getUserSettings())
        qo::desktop::loadWorkspaceLayout (*settings, workspaceWindowState);
}

void DesktopPlayerComponent::Impl::saveWorkspaceLayout()
{
    auto* settings = applicationProperties.getUserSettings();

    if (settings == nullptr)
        return;

    qo::desktop::saveWorkspaceLayout (*settings, workspaceWindowState);
    DesktopSettingsStore::saveIfNeeded (applicationProperties);
}

bool DesktopPlayerComponent::Impl::applyWorkspaceWindowState (const DesktopWorkspaceWindowState& state, bool save)
{
    workspaceWindowState = state;
    workspaceWindowState.splitRatio = clampWorkspaceSplitRatio (state.splitRatio);

    lowerWorkspaceHost.showPage (workspaceWindowState.embeddedPage);

    if (auto* bar = findModeBar())
    {
        bar->setActivePage (workspaceWindowState.embeddedPage, false);
        bar->setDetached (workspaceWindowState.detached);
        bar->setLowerWorkspaceCollapsed (isLowerWorkspaceHidden());
    }

    if (! workspaceWindowState.detached || workspaceWindowState.collapsed)
    {
        // A window that goes keeps its last place in the record, whatever record replaced it
        // (an undo's older one, say): its final report then finds nothing new to write.
        if (detachedWindow != nullptr)
            workspaceWindowState.detachedBounds = detachedWindow->getBounds();

        detachedWindow.reset();
    }
    else
        ensureDetachedWorkspaceWindow();

    if (detachedWindow != nullptr)
        detachedWindow->getContent().applyWindowState (workspaceWindowState);

    resized();

    if (save)
        saveWorkspaceLayout();

    return true;
}

void DesktopPlayerComponent::Impl::ensureDetachedWorkspaceWindow()
{
    if (detachedWindow != nullptr)
        return;

    auto content = std::make_unique<DesktopDetachedWorkspaceComponent> (
        theme, session, [this] (DesktopWorkspacePane pane, Page page) { setDetachedWorkspacePanePage (pane, page); },
        [this] (float start, float end) { changeDetachedWorkspaceSplit (start, end); });

    for (auto* host : {&content->getTopHost(), &content->getBottomHost()})
    {
        host->setHostCallbacks (makeWorkspaceHostCallbacks());
        installWorkspacePages (*host);
        host->setAudioAssetResolver (padAudition->audioAssetResolver());
    }

    // Both panes have the same pages: a row offers only those.
    content->getWorkspaceFooter().setPageAvailability ([&host = content->getTopHost()] (Page page)
                                                       { return host.hasPage (page); });
    content->setAuditionEngine (&engine);
    content->getTransportFooter().refreshButtons();
    content->setAutomationPreviewTick (lowerWorkspaceHost.getAutomationPreviewTick());
    wireTransportFooter (content->getTransportFooter());
    content->applyWindowState (workspaceWindowState);

    // The window posts its close request; the request must not reach a controller that has
    // gone meanwhile, so it holds the controller's alive flag.
    detachedWindow = std::make_unique<DesktopDetachedWorkspaceWindow> (
        std::move (content), workspaceWindowState.detachedBounds,
        [this, stillAlive = alive]
        {
            if (stillAlive->load())
                attachWorkspaceWindow();
        },
        [this] (juce::Rectangle<int> bounds) { storeDetachedWindowBounds (bounds); });
}

void DesktopPlayerComponent::Impl::storeDetachedWindowBounds (juce::Rectangle<int> bounds)
{
    // Only a real change is written: a window that goes where it was last reported (as when an
    // undo closes it) leaves the settings alone.
    if (bounds == workspaceWindowState.detachedBounds)
        return;

    workspaceWindowState.detachedBounds = bounds;
    saveWorkspaceLayout();
}

//==============================================================================
void DesktopPlayerComponent::Impl::changeWorkspaceWindowState (
    const std::function<bool (DesktopWorkspaceWindowState&)>& change, const juce::String& stepName)
{
    closeMidiClipEditor (false);
    const auto before = workspaceWindowState;
    auto after = before;

    if (! change (after))
        return;

    applyWorkspaceWindowState (after, true);
    recordWorkspaceWindowStateChange (before, workspaceWindowState, stepName);
}

void DesktopPlayerComponent::Impl::detachWorkspaceWindow()
{
    const auto embedded = currentLowerPage();
    changeWorkspaceWindowState (
        [embedded] (DesktopWorkspaceWindowState& state)
        {
            if (state.detached)
                return false;

            state.embeddedPage = embedded;
            state.detached = true;
            state.collapsed = false;
            state.leftPage = embedded == Page::pool ? Page::mixer : embedded;
            return true;
        },
        "Detach workspace window");
}

void DesktopPlayerComponent::Impl::attachWorkspaceWindow()
{
    const auto openBounds = detachedWindow != nullptr ? std::optional (detachedWindow->getBounds()) : std::nullopt;
    changeWorkspaceWindowState (
        [openBounds] (DesktopWorkspaceWindowState& state)
        {
            if (! state.detached)
                return false;

            state.detachedBounds = openBounds.value_or (state.detachedBounds);
            state.embeddedPage = state.leftPage;
            state.detached = false;
            state.collapsed = false;
            return true;
        },
        "Attach workspace window");

    if (auto* bar = findModeBar())
        bar->setActivePage (workspaceWindowState.embeddedPage, false);
}

void DesktopPlayerComponent::Impl::toggleWorkspaceVisibility()
{
    changeWorkspaceWindowState (
        [] (DesktopWorkspaceWindowState& state)
        {
            state.collapsed = ! state.collapsed;
            return true;
        },
        "Toggle workspace visibility");
}

void DesktopPlayerComponent::Impl::setDetachedWorkspacePanePage (DesktopWorkspacePane pane, Page page)
{
    const auto bottom = pane == DesktopWorkspacePane::bottom;
    changeWorkspaceWindowState (
        [bottom, page] (DesktopWorkspaceWindowState& state)
        {
            if (state.detached)
                state.collapsed = false;

            (bottom ? state.rightPage : state.leftPage) = page;
            return true;
        },
        "Change " + juce::String (bottom ? "BOTTOM" : "TOP") + " WORKSPACE to " + pageName (page));
}

void DesktopPlayerComponent::Impl::changeDetachedWorkspaceSplit (float startRatio, float endRatio)
{
    auto before = workspaceWindowState;
    before.splitRatio = clampWorkspaceSplitRatio (startRatio);
    workspaceWindowState.splitRatio = clampWorkspaceSplitRatio (endRatio);
    saveWorkspaceLayout();
    recordWorkspaceWindowStateChange (before, workspaceWindowState, "Change detached workspace split");
}

void DesktopPlayerComponent::Impl::recordWorkspaceWindowStateChange (const DesktopWorkspaceWindowState& before,
                                                                     const DesktopWorkspaceWindowState& after,
                                                                     const juce::String& stepName)
{
    if (isSameWorkspaceWindowState (before, after))
        return;

    undoHistory.perform (
        std::make_unique<DesktopWorkspaceWindowStateUndoAction> ([this] (const DesktopWorkspaceWindowState& state)
                                                                 { return applyWorkspaceWindowState (state, false); },
                                                                 before, after),
        stepName, true);
}

void DesktopPlayerComponent::Impl::noteEmbeddedPageChosen (Page page)
{
    workspaceWindowState.embeddedPage = page;

    // Choosing a page brings a hidden workspace back; a visible one changes no stored layout
    // (the next saved change carries the page).
    if (workspaceWindowState.collapsed)
    {
        auto shown = workspaceWindowState;
        shown.collapsed = false;
        applyWorkspaceWindowState (shown, true);
    }
}

} // namespace qo::desktop
