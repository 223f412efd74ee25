#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/keyboard/DesktopShortcuts.h"
#include "desktop/timeline/DesktopTimelineCommands.h"

#include "desktop/keyboard/DesktopKeyboardWindowFlow.h"
#include "desktop/metronome/DesktopMetronomeWindowFlow.h"

namespace qo::desktop
{

// The computer keyboard and metronome windows built for the life of the player, and the
// keyboard shortcuts over the timeline commands. Message thread only.

void DesktopPlayerComponent::Impl::createFloatingWindows()
{
    const auto modeBarInUse = [this] { return findModeBar(); };
    keyboardWindow = std::make_unique<DesktopKeyboardWindowFlow> (DesktopKeyboardWindowFlow::Context{
        theme, *this, modeBarInUse, [this] { return lowerWorkspaceHostInUse().findPadsPageOnScreen(); },
        [this] { return armedTrackUsesInternalKeyboard(); },
        [this] (int note, unsigned int keyIndex, bool isDown, std::optional<double> played)
        { midiNoteRouter->handleComputerKeyboardNote (note, keyIndex, isDown, played); },
        services.keyboardKeyState});
    toggleKeyboardWindow = [this] { keyboardWindow->setShown (! keyboardWindow->isShown()); };

    metronomeWindow = std::make_unique<DesktopMetronomeWindowFlow> (
        DesktopMetronomeWindowFlow::Context{theme, *this, *settingChanges, dropdownOverlay, modeBarInUse});
    toggleMetronomeWindow = [this] { metronomeWindow->setShown (! metronomeWindow->isShown()); };
}

//==============================================================================
void DesktopPlayerComponent::Impl::installShortcuts()
{
    timelineCommands = std::make_unique<DesktopTimelineCommands> (
        DesktopTimelineCommands::Context{session, engine, [this] { return findTimelineCommands(); },
                                         [this] (const juce::String& name) { beginProjectEdit (name); },
                                         [this] (const juce::String& name) { commitProjectEdit (name); },
                                         [this] { cancelProjectEdit(); }, [this] { notifyCommandStateChanged(); }});

    DesktopShortcuts::Context context{applicationProperties,
                                      *timelineCommands,
                                      [this] { return findTimelineCommands(); },
                                      [this] { return keyboardWindow->getVisibleWindow(); },
                                      [this] { notifyCommandStateChanged(); },
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {}};
    context.saveProject = [this] { projectFlows->beginSaveProject ({}); };
    context.saveProjectAs = [this] { projectFlows->beginSaveProjectAs ({}); };
    context.undo = [this] { return undo(); };
    context.redo = [this] { return redo(); };
    context.openSettings = [this]
    {
        if (openSettingsModal == nullptr)
            return false;

        openSettingsModal();
        return true;
    };
    context.openRender = [this]
    {
        if (openRenderSettings == nullptr || ! canRunProjectCommands())
            return false;

        openRenderSettings();
        return true;
    };
    context.toggleWorkspace = [this] { workspaceWindow->toggleWorkspaceVisibility(); };
    context.toggleTransportLoop = [this] { getTransportFooter().toggleLoop(); };
    context.showWorkspacePage = [this] (Page page) { return showWorkspacePage (page); };
    shortcuts = std::make_unique<DesktopShortcuts> (std::move (context));
    handleShortcutKey = [this] (const juce::KeyPress& key) { return shortcuts->dispatchShortcutKey (key); };
}

DesktopTimelineCommandTarget* DesktopPlayerComponent::Impl::findTimelineCommands() const
{
    return dynamic_cast<DesktopTimelineCommandTarget*> (timelineWorkspace.get());
}

} // namespace qo::desktop
