/*
 * Connects the on-screen keyboard window and the keyboard shortcuts to the rest of the controller.
 * The window gets callbacks that find the pads page anew at each call, so they follow the
 * workspace host in use and have fallback answers when no page is on screen. Showing and hiding go
 * through the mode bar's toggle where there is a bar, and directly to the window otherwise.
 * Shortcut setup builds the timeline commands first, then the context that refers to them, and
 * last the dispatcher.
 */
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/keyboard/DesktopShortcuts.h"
#include "desktop/timeline/DesktopTimelineCommands.h"

#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/keyboard/DesktopKeyboardModal.h"
#include "ui/pads/PadMode.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace qo::desktop
{

// The computer keyboard window as the controller owns it: built hidden for the life of the
// window, its notes going to the MIDI note router as the computer keyboard's, its arrows and
// label following the pads page on screen. View > Keyboard, the mode bar's KEYBOARD and Tab
// show and hide it; the mode bar's toggle is the one record of whether it shows. Message
// thread only.

void DesktopPlayerComponent::Impl::createKeyboardModal()
{
    auto modal = std::make_unique<DesktopKeyboardModal> (theme);
    // The reference stays good after `modal` is moved into the controller below, since the move
    // passes on ownership and leaves the window object where it is.
    auto& window = *modal;

    window.onNote = [this] (int note, size_t keyIndex, bool isDown, std::optional<double> played)
    { midiNoteRouter->handleComputerKeyboardNote (note, static_cast<unsigned int> (keyIndex), isDown, played); };
    window.onClose = [this] { setKeyboardModalShown (false); };

    // Without a pads page on screen the mode counts as plain pads.
    const auto padMode = [this]
    {
        const auto* pads = lowerWorkspaceHostInUse().findPadsPageOnScreen();
        return pads != nullptr ? static_cast<ui::PadMode> (pads->getPadMode()) : ui::PadMode::pads;
    };
    // An armed instrument track listening to the computer keyboard plays notes: the window's
    // own octave then moves, whatever the pads page shows.
    window.isNotesMode = [this, padMode]
    { return armedTrackUsesInternalKeyboard() || padMode() == ui::PadMode::notes; };
    // The three tests from here on also require that no armed track is using the keyboard. With
    // such a track armed while the page shows slices, notes mode is true and slices mode false, so
    // two modes cannot be on at once.
    window.isSlicesMode = [this, padMode]
    { return ! armedTrackUsesInternalKeyboard() && padMode() == ui::PadMode::slices; };
    window.isLevelsMode = [this, padMode]
    { return ! armedTrackUsesInternalKeyboard() && padMode() == ui::PadMode::levels; };
    window.isChordsMode = [this, padMode]
    { return ! armedTrackUsesInternalKeyboard() && padMode() == ui::PadMode::chords; };

    // Looks the page up at each call instead of keeping a pointer, which could go stale when the
    // host in use or its page changes.
    const auto pads = [this] { return lowerWorkspaceHostInUse().findPadsPageOnScreen(); };
    window.getSlicePage = [pads]
    {
        const auto* page = pads();
        return page != nullptr ? page->getSliceBank() : 1;
    };
    window.getChordOctave = [pads]
    {
        const auto* page = pads();
        return page != nullptr ? page->getChordOctave() : 0;
    };
    window.canStepSlicePage = [pads] (int direction)
    {
        auto* page = pads();
        return page != nullptr && page->canStepSliceBank (direction);
    };
    window.stepSlicePage = [pads] (int direction)
    {
        auto* page = pads();
        return page != nullptr && page->stepSliceBank (direction);
    };
    window.canShiftChordOctave = [pads] (int direction)
    {
        // A shift is possible in chords mode if it changes the octave within -2 to 2. From 1, a
        // step of +1 gives 2 and is allowed; from 2 it is clamped back to 2 and refused.
        const auto* page = pads();
        return page != nullptr && static_cast<ui::PadMode> (page->getPadMode()) == ui::PadMode::chords &&
               direction != 0 && std::clamp (page->getChordOctave() + direction, -2, 2) != page->getChordOctave();
    };
    window.shiftChordOctave = [pads] (int direction)
    {
        auto* page = pads();
        return page != nullptr && page->shiftChordOctave (direction);
    };

    // Replaces the window's key test if the services supply one; otherwise the window keeps what
    // it was built with.
    if (services.keyboardKeyState != nullptr)
        window.isKeyDown = services.keyboardKeyState;

    setKeyboardModal (std::move (modal));
    toggleKeyboardWindow = [this] { setKeyboardModalShown (! isKeyboardModalShown()); };
}

// The member is held as a plain juce::Component, so the cast gives null both when no window is set
// and when it is of another type.
DesktopKeyboardModal* DesktopPlayerComponent::Impl::getKeyboardModal() const noexcept
{
    return dynamic_cast<DesktopKeyboardModal*> (keyboardModal.get());
}

// The bar's toggle 0 answers first; the window's real visibility counts just when there is no bar.
bool DesktopPlayerComponent::Impl::isKeyboardModalShown() const
{
    if (auto* bar = findModeBar())
        return bar->isToggleOn (0);

    return isKeyboardModalVisible();
}

void DesktopPlayerComponent::Impl::setKeyboardModalShown (bool shown)
{
    // The bar's toggle calls back into `showKeyboardModal` when its state changes.
    if (auto* bar = findModeBar())
    {
        bar->setToggleOn (0, shown);
        // The direct call covers a toggle that already had this state and so does not call back.
        // If it did call back, a second show ends at the visibility check.
        showKeyboardModal (shown);
        return;
    }

    showKeyboardModal (shown);
}

void DesktopPlayerComponent::Impl::showKeyboardModal (bool shown)
{
    auto* window = getKeyboardModal();

    if (window == nullptr)
        return;

    if (! shown)
    {
        window->hide();
        return;
    }

    // Leaves an open window alone, so a repeated show does not set its area or run its show step
    // again.
    if (window->isVisible())
        return;

    window->setArea (getLocalBounds());
    window->show();
}

// Fits an open window into the component's present bounds. A hidden one can be skipped, because
// showKeyboardModal sets the area before the next show.
void DesktopPlayerComponent::Impl::keepKeyboardModalInside()
{
    if (auto* window = getKeyboardModal(); window != nullptr && window->isVisible())
    {
        window->setArea (getLocalBounds());
        window->keepWithinArea();
    }
}

//==============================================================================
void DesktopPlayerComponent::Impl::installShortcuts()
{
    // Has to exist before the shortcut context below, which dereferences it. The command target is
    // passed as a lookup, so it is found again when needed.
    timelineCommands = std::make_unique<DesktopTimelineCommands> (
        DesktopTimelineCommands::Context{session, engine, [this] { return findTimelineCommands(); },
                                         [this] (const juce::String& name) { beginProjectEdit (name); },
                                         [this] (const juce::String& name) { commitProjectEdit (name); },
                                         [this] { cancelProjectEdit(); }, [this] { notifyCommandStateChanged(); }});

    // The nine empty entries are callbacks, filled by name below. They must be set before the
    // context is moved into the shortcuts.
    DesktopShortcuts::Context context{applicationProperties,
                                      *timelineCommands,
                                      [this] { return findTimelineCommands(); },
                                      [this] { return isKeyboardModalVisible() ? keyboardModal.get() : nullptr; },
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
    // False tells the dispatcher that nothing was opened, here because no settings opener has been
    // set.
    context.openSettings = [this]
    {
        if (openSettingsModal == nullptr)
            return false;

        openSettingsModal();
        return true;
    };
    context.openRender = [this]
    {
        // Rendering needs both an opener and a state in which project commands may run; if either
        // is lacking, the shortcut reports false.
        if (openRenderSettings == nullptr || ! canRunProjectCommands())
            return false;

        openRenderSettings();
        return true;
    };
    context.toggleWorkspace = [this] { workspaceWindow->toggleWorkspaceVisibility(); };
    context.toggleTransportLoop = [this] { getTransportFooter().toggleLoop(); };
    context.showWorkspacePage = [this] (Page page) { return showWorkspacePage (page); };
    shortcuts = std::make_unique<DesktopShortcuts> (std::move (context));
    // Set last, since it dereferences `shortcuts` with no null check.
    handleShortcutKey = [this] (const juce::KeyPress& key) { return shortcuts->dispatchShortcutKey (key); };
}

// Null when there is no timeline workspace or when it does not take timeline commands, so callers
// have to check.
DesktopTimelineCommandTarget* DesktopPlayerComponent::Impl::findTimelineCommands() const
{
    return dynamic_cast<DesktopTimelineCommandTarget*> (timelineWorkspace.get());
}

// Takes over the window as a hidden child: addChildComponent, unlike addAndMakeVisible, leaves its
// visibility as it is. A former window is removed from the children before the assignment destroys
// it, and passing null just removes it.
void DesktopPlayerComponent::Impl::setKeyboardModal (std::unique_ptr<juce::Component> modal)
{
    if (keyboardModal != nullptr)
        removeChildComponent (keyboardModal.get());

    keyboardModal = std::move (modal);

    if (keyboardModal != nullptr)
        addChildComponent (*keyboardModal);
}

} // namespace qo::desktop
