/*
 * Keeps one record of how the lower workspace is shown, embedded or detached, visible or
 * collapsed, and brings the screen, the settings file and the undo history in line with it. Most
 * gestures edit a copy of the record, which is then applied, saved and recorded as a step from the
 * old record to the applied one. Undo and redo come back through the same apply path but do not
 * save. A splitter drag and the window's own bounds reports go straight into the record without an
 * apply. At start the stored layout has to be loaded before the first apply, which may already
 * open the detached window.
 */
#include "desktop/workspace/DesktopWorkspaceWindowFlow.h"

#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/chrome/WorkspacePageKey.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/undo/DesktopSettingUndoAction.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/WorkspaceLayoutPersistence.h"
#include "mcp/ToolArguments.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

DesktopWorkspaceWindowFlow::DesktopWorkspaceWindowFlow (Context contextToUse)
    : context (std::move (contextToUse))
{
}

DesktopWorkspaceWindowFlow::~DesktopWorkspaceWindowFlow()
{
    closeDetachedWorkspaceWindow();
}

void DesktopWorkspaceWindowFlow::start()
{
    // The bar may be absent; its toggles then stay unwired while the layout is still loaded and
    // applied.
    if (auto* bar = context.modeBar())
        bar->setToggleMenuCallbacks ([this] { toggleWorkspaceVisibility(); }, [this] { detachWorkspaceWindow(); },
                                     [this] { attachWorkspaceWindow(); });

    // Loading comes first so that the apply works on the stored record; nothing is saved, as the
    // values were just read.
    loadWorkspaceLayout();
    applyWorkspaceWindowState (state, false);
}

void DesktopWorkspaceWindowFlow::closeDetachedWorkspaceWindow()
{
    // Its last bounds are stored while the settings and the record still exist.
    detachedWindow.reset();
}

//==============================================================================
void DesktopWorkspaceWindowFlow::loadWorkspaceLayout()
{
    // Without user settings the record keeps what it held. The qualified name is needed: a plain
    // one would find this member instead of the free function.
    if (auto* settings = context.properties.getUserSettings())
        qo::desktop::loadWorkspaceLayout (*settings, state);
}

void DesktopWorkspaceWindowFlow::saveWorkspaceLayout()
{
    auto* settings = context.properties.getUserSettings();

    if (settings == nullptr)
        return;

    qo::desktop::saveWorkspaceLayout (*settings, state);
    DesktopSettingsStore::saveIfNeeded (context.properties);
}

bool DesktopWorkspaceWindowFlow::applyWorkspaceWindowState (const DesktopWorkspaceWindowState& next, bool save)
{
    // At start `next` is `state` itself, which makes this a harmless self-assignment. The clamp
    // follows the copy, so every applied record ends with a ratio in 0.25..0.75.
    state = next;
    state.splitRatio = clampWorkspaceSplitRatio (next.splitRatio);

    context.lowerWorkspaceHost.showPage (state.embeddedPage);

    if (auto* bar = context.modeBar())
    {
        bar->setActivePage (state.embeddedPage, false);
        bar->setDetached (state.detached);
        bar->setLowerWorkspaceCollapsed (isLowerWorkspaceHidden());
    }

    // Collapsing while detached destroys the window as well; showing it again builds a new one at
    // the bounds kept here.
    if (! state.detached || state.collapsed)
    {
        // A window that goes keeps its last place in the record, whatever record replaced it
        // (an undo's older one, say): its final report then finds nothing new to write.
        if (detachedWindow != nullptr)
            state.detachedBounds = detachedWindow->getBounds();

        detachedWindow.reset();
    }
    else
        ensureDetachedWorkspaceWindow();

    // This is for a window that was already open, as after a pane page change; a new one simply
    // gets the same record twice.
    if (detachedWindow != nullptr)
        detachedWindow->getContent().applyWindowState (state);

    // Comes after the record, the bar and the detached window are settled, so a layout that asks
    // whether the lower pane is hidden gets the final answer.
    context.layOut();

    if (save)
        saveWorkspaceLayout();

    return true;
}

void DesktopWorkspaceWindowFlow::ensureDetachedWorkspaceWindow()
{
    if (detachedWindow != nullptr)
        return;

    auto content = std::make_unique<DesktopDetachedWorkspaceComponent> (
        context.theme, context.session,
        [this] (DesktopWorkspacePane pane, Page page) { setDetachedWorkspacePanePage (pane, page); },
        [this] (float start, float end) { changeDetachedWorkspaceSplit (start, end); });

    // Both hosts get their pages and callbacks before `applyWindowState` below hands them the
    // record.
    for (auto* host : {&content->getTopHost(), &content->getBottomHost()})
        context.preparePaneHost (*host);

    // Both panes have the same pages: a row offers only those.
    content->getWorkspaceFooter().setPageAvailability ([&host = content->getTopHost()] (Page page)
                                                       { return host.hasPage (page); });
    content->setAuditionEngine (&context.engine);
    content->getTransportFooter().refreshButtons();
    content->setAutomationPreviewTick (context.lowerWorkspaceHost.getAutomationPreviewTick());
    context.wireTransportFooter (content->getTransportFooter());
    content->applyWindowState (state);

    // The window posts its close request; the request must not reach a controller that has
    // gone meanwhile, so it holds the controller's alive flag.
    detachedWindow = std::make_unique<DesktopDetachedWorkspaceWindow> (
        std::move (content), state.detachedBounds,
        [this, stillAlive = context.alive]
        {
            // The lambda's own copy of the shared pointer keeps the flag readable after this flow
            // is gone, so the flag must be tested before `this` is used.
            if (stillAlive->load())
                attachWorkspaceWindow();
        },
        [this] (juce::Rectangle<int> bounds) { storeDetachedWindowBounds (bounds); });
}

void DesktopWorkspaceWindowFlow::storeDetachedWindowBounds (juce::Rectangle<int> bounds)
{
    // Only a real change is written: a window that goes where it was last reported (as when an
    // undo closes it) leaves the settings alone.
    if (bounds == state.detachedBounds)
        return;

    state.detachedBounds = bounds;
    saveWorkspaceLayout();
}

//==============================================================================
void DesktopWorkspaceWindowFlow::changeWorkspaceWindowState (
    const std::function<bool (DesktopWorkspaceWindowState&)>& change, const juce::String& stepName)
{
    context.closeMidiClipEditor();
    const auto before = state;
    auto after = before;

    // A refused change leaves the record, the file and the history alone, although the clip editor
    // is closed by now.
    if (! change (after))
        return;

    applyWorkspaceWindowState (after, true);
    // Records `state`, not `after`: applying may have clamped the ratio and taken the closing
    // window's bounds, and redo has to lead to what was really applied.
    recordWorkspaceWindowStateChange (before, state, stepName);
}

void DesktopWorkspaceWindowFlow::detachWorkspaceWindow()
{
    // Taken from the page on show, not from the record, and before the change closes the clip
    // editor.
    const auto embedded = context.currentLowerPage();
    changeWorkspaceWindowState (
        [embedded] (DesktopWorkspaceWindowState& changed)
        {
            if (changed.detached)
                return false;

            changed.embeddedPage = embedded;
            changed.detached = true;
            changed.collapsed = false;
            // The top pane takes over the embedded page, except that the mixer stands in for the
            // pool. Detaching on the pool gives embeddedPage pool and leftPage mixer, so attaching
            // again shows the mixer.
            changed.leftPage = embedded == Page::pool ? Page::mixer : embedded;
            return true;
        },
        "Detach workspace window");
}

void DesktopWorkspaceWindowFlow::attachWorkspaceWindow()
{
    // Read while the window still exists, since applying the attached record destroys it. A
    // collapsed workspace has no window, and the recorded bounds stay.
    const auto openBounds = detachedWindow != nullptr ? std::optional (detachedWindow->getBounds()) : std::nullopt;
    changeWorkspaceWindowState (
        [openBounds] (DesktopWorkspaceWindowState& changed)
        {
            if (! changed.detached)
                return false;

            changed.detachedBounds = openBounds.value_or (changed.detachedBounds);
            // The top pane's page carries on in the main window; the bottom pane's page waits in
            // the record for the next detach.
            changed.embeddedPage = changed.leftPage;
            changed.detached = false;
            changed.collapsed = false;
            return true;
        },
        "Attach workspace window");

    // Runs even when the change was refused, so the bar marks the record's embedded page in either
    // case.
    if (auto* bar = context.modeBar())
        bar->setActivePage (state.embeddedPage, false);
}

void DesktopWorkspaceWindowFlow::toggleWorkspaceVisibility()
{
    changeWorkspaceWindowState (
        [] (DesktopWorkspaceWindowState& changed)
        {
            changed.collapsed = ! changed.collapsed;
            return true;
        },
        "Toggle workspace visibility");
}

void DesktopWorkspaceWindowFlow::setDetachedWorkspacePanePage (DesktopWorkspacePane pane, Page page)
{
    const auto bottom = pane == DesktopWorkspacePane::bottom;
    changeWorkspaceWindowState (
        [bottom, page] (DesktopWorkspaceWindowState& changed)
        {
            // Choosing a pane page brings a hidden detached window back. While attached, only the
            // record changes: a bottom page shows at the next detach, but a top page is
            // overwritten by it.
            if (changed.detached)
                changed.collapsed = false;

            (bottom ? changed.rightPage : changed.leftPage) = page;
            return true;
        },
        "Change " + juce::String (bottom ? "BOTTOM" : "TOP") + " WORKSPACE to " + pageName (page));
}

void DesktopWorkspaceWindowFlow::changeDetachedWorkspaceSplit (float startRatio, float endRatio)
{
    // The step starts from the drag's first ratio, whatever the record holds. A drag from 0.5 to
    // 0.9 stores 0.75 and records 0.5 to 0.75.
    auto before = state;
    before.splitRatio = clampWorkspaceSplitRatio (startRatio);
    state.splitRatio = clampWorkspaceSplitRatio (endRatio);
    saveWorkspaceLayout();
    recordWorkspaceWindowStateChange (before, state, "Change detached workspace split");
}

void DesktopWorkspaceWindowFlow::setDetachedWorkspaceSplit (float ratio)
{
    // Unlike a finished drag, this goes through the full apply, which is what moves the split in
    // an open window.
    changeWorkspaceWindowState (
        [ratio] (DesktopWorkspaceWindowState& changed)
        {
            changed.splitRatio = clampWorkspaceSplitRatio (ratio);
            return true;
        },
        "Change detached workspace split");
}

void DesktopWorkspaceWindowFlow::recordWorkspaceWindowStateChange (const DesktopWorkspaceWindowState& before,
                                                                   const DesktopWorkspaceWindowState& after,
                                                                   const juce::String& stepName)
{
    // Ratios within 0.001 count as equal, so going from 0.5 to 0.5005 is applied and saved but
    // adds no step.
    if (isSameWorkspaceWindowState (before, after))
        return;

    // The action holds `this`, so it must not run once this flow is gone. It applies without
    // saving; the settings file catches up at the next saved change.
    context.undoHistory.perform (
        std::make_unique<DesktopWorkspaceWindowStateUndoAction> ([this] (const DesktopWorkspaceWindowState& applied)
                                                                 { return applyWorkspaceWindowState (applied, false); },
                                                                 before, after),
        stepName, true);
}

void DesktopWorkspaceWindowFlow::noteEmbeddedPageChosen (Page page)
{
    state.embeddedPage = page;

    // Choosing a page brings a hidden workspace back; a visible one changes no stored layout
    // (the next saved change carries the page).
    if (state.collapsed)
    {
        auto shown = state;
        // Applied and saved directly, not through `changeWorkspaceWindowState`, so choosing a page
        // adds no undo step.
        shown.collapsed = false;
        applyWorkspaceWindowState (shown, true);
    }
}

//==============================================================================
juce::var DesktopWorkspaceWindowFlow::workspaceWindowStateJson() const
{
    // Reference counted: the `juce::var` made from it further down takes it over, so nothing here
    // deletes it.
    auto* bounds = new juce::DynamicObject();
    bounds->setProperty ("x", state.detachedBounds.getX());
    bounds->setProperty ("y", state.detachedBounds.getY());
    bounds->setProperty ("width", state.detachedBounds.getWidth());
    bounds->setProperty ("height", state.detachedBounds.getHeight());

    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", true);
    object->setProperty ("modelGeneration", context.session.getModelGeneration());
    object->setProperty ("detached", state.detached);
    object->setProperty ("attached", ! state.detached);
    object->setProperty ("collapsed", state.collapsed);
    object->setProperty ("embeddedPage", pageKey (state.embeddedPage));
    object->setProperty ("topPage", pageKey (state.leftPage));
    object->setProperty ("bottomPage", pageKey (state.rightPage));
    object->setProperty ("splitRatio", state.splitRatio);
    // Differs from `detached` while collapsed: the record then says detached, but no window
    // exists.
    object->setProperty ("detachedWindowVisible", detachedWindow != nullptr);
    object->setProperty ("detachedBounds", juce::var (bounds));
    return juce::var (object);
}

juce::var DesktopWorkspaceWindowFlow::setWorkspacePanePageForTool (const juce::String& pane, const juce::String& page)
{
    const auto paneKey = pane.trim().toLowerCase();
    const auto chosenPage = parsePageKey (page);
    const auto isTop = paneKey == "left" || paneKey == "top";
    const auto isBottom = paneKey == "right" || paneKey == "bottom";

    // Both names are checked before anything changes, so a refused call leaves the layout as it
    // was.
    if (! chosenPage.has_value() || ! (isTop || isBottom))
        return mcp::makeToolErrorResult ("Unknown workspace pane or page");

    // The same path as a user's choice, undo step included; the answer below is read after the
    // apply and so shows the result.
    setDetachedWorkspacePanePage (isTop ? DesktopWorkspacePane::top : DesktopWorkspacePane::bottom, *chosenPage);
    return workspaceWindowStateJson();
}

DesktopLowerWorkspaceHost& DesktopWorkspaceWindowFlow::lowerWorkspaceHostInUse() const
{
    if (detachedWindow == nullptr)
        return context.lowerWorkspaceHost;

    auto& content = detachedWindow->getContent();

    // The bottom pane wins only when it alone has a pads page on screen; with both or neither, the
    // top pane is used.
    if (content.getTopHost().findPadsPageOnScreen() == nullptr &&
        content.getBottomHost().findPadsPageOnScreen() != nullptr)
        return content.getBottomHost();

    return content.getTopHost();
}

} // namespace qo::desktop
