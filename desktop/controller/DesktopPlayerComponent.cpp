/*
 * Forms a thin outer shell around `Impl`, which holds the session, undo, project flows and
 * windows. Calls from the application and the menu go inwards, either through the methods here or
 * through the `menuCommands` callbacks filled once at construction. State changes go outwards
 * through `onCommandStateChanged`. The callbacks capture this object or objects reached through
 * `Impl`, so they must not be called once destruction has begun. Layout and unhandled keys are
 * handed on to `Impl` too.
 */
#include "desktop/controller/DesktopPlayerComponent.h"

#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "desktop/keyboard/DesktopShortcuts.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/timeline/DesktopTimelineCommands.h"
#include "desktop/timeline/DesktopTimelineMenuCommands.h"
#include "desktop/undo/DesktopUndoSteps.h"

namespace qo::desktop
{

DesktopPlayerComponent::DesktopPlayerComponent (juce::ApplicationProperties& applicationProperties,
                                                qo::runtime::PerformanceStatusProvider& statusProvider,
                                                DesktopDiagnosticsService& diagnostics, DesktopPlayerServices services)
    : impl (std::make_unique<Impl> (applicationProperties, statusProvider, diagnostics, std::move (services)))
{
    addAndMakeVisible (*impl);
    // The outer callback is read at each call and not copied, so the owner may set or replace it
    // after construction.
    impl->onCommandStateChanged = [this]
    {
        if (onCommandStateChanged != nullptr)
            onCommandStateChanged();
    };

    // Needs `impl` to exist already, because it fetches the project flows from it.
    fillMenuCommands();
    setOpaque (true);
    // Setting the size calls `resized`, which lays out `impl`, so this comes after its creation.
    setSize (initialWidth, initialHeight);
}

DesktopPlayerComponent::~DesktopPlayerComponent()
{
    // `impl` is destroyed while the other members still exist, since its callbacks reach them
    // through this object.
    impl.reset();
    onCommandStateChanged = nullptr;
}

// Each entry is a closure that asks for the current state when the menu runs it, so the table is
// filled once and needs no refresh after a project or page change.
void DesktopPlayerComponent::fillMenuCommands()
{
    menuCommands.canRunProjectCommands = [this] { return canRunProjectCommands(); };
    menuCommands.canUndo = [this] { return canUndo(); };
    menuCommands.canRedo = [this] { return canRedo(); };
    menuCommands.undo = [this] { undo(); };
    menuCommands.redo = [this] { redo(); };
    menuCommands.showUndoHistory = [this] { showUndoHistory(); };
    menuCommands.showWorkspacePage = [this] (int page) { showWorkspacePage (page); };
    menuCommands.canShowWorkspacePage = [this] (int page) { return canShowWorkspacePage (page); };
    menuCommands.toggleWorkspace = [this] { toggleWorkspace(); };
    menuCommands.toggleMidiMonitor = [this] { toggleMidiMonitor(); };
    menuCommands.toggleKeyboardWindow = [this]
    {
        // The window callbacks may be unset; the command then does nothing. They are tested at
        // each use, so they can be wired after this table is filled.
        if (impl->toggleKeyboardWindow != nullptr)
            impl->toggleKeyboardWindow();
    };
    menuCommands.toggleMetronomeWindow = [this]
    {
        if (impl->toggleMetronomeWindow != nullptr)
            impl->toggleMetronomeWindow();
    };
    // Looks the text up at each call, so changed shortcuts show the next time the menu asks.
    menuCommands.shortcutTextFor = [this] (const juce::String& label)
    { return shortcutTextForLabel (impl->getShortcuts().getShortcutTexts(), label); };

    // The closures below keep this reference, so the flows object must stay the same one for as
    // long as the menu commands are used.
    auto& flows = impl->getProjectFlows();
    menuCommands.newProject = [&flows] { flows.beginNewProject(); };
    menuCommands.loadProject = [&flows] { flows.beginLoadProject(); };
    // The empty argument means that nothing follows the save.
    menuCommands.saveProject = [&flows] { flows.beginSaveProject ({}); };
    menuCommands.saveProjectAs = [&flows] { flows.beginSaveProjectAs ({}); };
    menuCommands.getRecentProjects = [&flows] { return flows.listRecentProjects(); };
    menuCommands.loadProjectFile = [&flows] (const juce::File& file) { flows.beginLoadProjectFromLocation (file, {}); };
    menuCommands.openPreferences = [this] { impl->getSettingsModalFlow().openPreferences(); };
    menuCommands.openImportFromApp = [this] { impl->getSettingsModalFlow().openImportFromPhone(); };
    menuCommands.openRenderSettings = [this]
    {
        if (impl->openRenderSettings != nullptr)
            impl->openRenderSettings();
    };
    menuCommands.showProblem = [this] (const juce::String& heading, const juce::String& message)
    { impl->showProblemOverlay ("Help", heading, message); };
    // The timeline target is handed over as a lookup, not as a pointer, so it is asked for when
    // needed and not fixed at construction. The last group holds actions that go directly to the
    // timeline commands.
    fillTimelineMenuCommands (
        menuCommands, [this] { return impl->findTimelineCommands(); },
        [this]
        {
            if (onCommandStateChanged != nullptr)
                onCommandStateChanged();
        },
        {[this] (int tool) { impl->getTimelineCommands().selectTimelineTool (tool); },
         [this] { impl->getTimelineCommands().duplicateTimelineSelection(); },
         [this] { impl->getTimelineCommands().reverseSelectedTimelineAudioClip(); }});
}

qo::ui::ThemeSettings& DesktopPlayerComponent::getTheme() noexcept
{
    return impl->getTheme();
}

void DesktopPlayerComponent::requestApplicationQuit()
{
    impl->getProjectFlows().requestApplicationQuit();
}

void DesktopPlayerComponent::undo()
{
    impl->getUndoSteps().undo();
}

void DesktopPlayerComponent::redo()
{
    impl->getUndoSteps().redo();
}

std::int64_t DesktopPlayerComponent::getModelGeneration() const
{
    return impl->getSession().getModelGeneration();
}

bool DesktopPlayerComponent::canUndo() const
{
    return impl->getUndoHistory().canUndo();
}

bool DesktopPlayerComponent::canRedo() const
{
    return impl->getUndoHistory().canRedo();
}

bool DesktopPlayerComponent::canRunProjectCommands() const
{
    return impl->canRunProjectCommands();
}

void DesktopPlayerComponent::showUndoHistory()
{
    impl->getUndoSteps().showUndoHistory();
}

void DesktopPlayerComponent::showWorkspacePage (int pageIndex)
{
    // The menu's index is the numeric value of a `Page`, so reordering that enum changes which
    // page a menu number opens.
    impl->showWorkspacePage (static_cast<Page> (pageIndex));
}

bool DesktopPlayerComponent::canShowWorkspacePage (int pageIndex) const
{
    return impl->canShowWorkspacePage (static_cast<Page> (pageIndex));
}

void DesktopPlayerComponent::toggleWorkspace()
{
    impl->getWorkspaceWindow().toggleWorkspaceVisibility();
}

void DesktopPlayerComponent::toggleMidiMonitor()
{
    impl->getMidiMonitor().toggleMidiMonitor();
}

void DesktopPlayerComponent::resized()
{
    // `impl` fills the whole area, which also keeps the promise made by `setOpaque`.
    impl->setBounds (getLocalBounds());
}

bool DesktopPlayerComponent::keyPressed (const juce::KeyPress& key)
{
    // JUCE passes an unhandled key from the focused component up through its parents. When the
    // focus is in `impl` or one of its children, `impl` has already had its turn, and forwarding
    // the key would run a shortcut twice. It is forwarded only when the focus is elsewhere, such
    // as on this component itself.
    return ! impl->hasKeyboardFocus (true) && impl->keyPressed (key);
}

} // namespace qo::desktop
