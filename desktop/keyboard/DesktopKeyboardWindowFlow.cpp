/*
 * Builds the keyboard window, adds it hidden to the player component and links it to the rest of
 * the desktop through callbacks. Notes leave through the context's playNote, while mode, slice
 * page and chord octave are asked of the pads page on screen at each call. setShown also moves the
 * mode bar's toggle; show changes the window alone.
 */
#include "desktop/keyboard/DesktopKeyboardWindowFlow.h"

#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/keyboard/DesktopKeyboardModal.h"
#include "ui/pads/PadMode.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr int keyboardToggle = 0;
}

DesktopKeyboardWindowFlow::DesktopKeyboardWindowFlow (Context contextToUse)
    : context (std::move (contextToUse))
{
    setWindow (makeKeyboardModal());
}

std::unique_ptr<juce::Component> DesktopKeyboardWindowFlow::makeKeyboardModal()
{
    auto modal = std::make_unique<DesktopKeyboardModal> (context.theme);
    auto& keyboard = *modal;

    keyboard.onNote = [this] (int note, size_t keyIndex, bool isDown, std::optional<double> played)
    { context.playNote (note, static_cast<unsigned int> (keyIndex), isDown, played); };
    keyboard.onClose = [this] { setShown (false); };

    // No pads page on screen counts as PADS mode, in which the arrows move nothing unless a track
    // is armed.
    const auto padMode = [this]
    {
        const auto* pads = context.padsPageOnScreen();
        return pads != nullptr ? static_cast<ui::PadMode> (pads->getPadMode()) : ui::PadMode::pads;
    };
    // An armed instrument track listening to the computer keyboard plays notes: the window's
    // own octave then moves, whatever the pads page shows.
    const auto armed = context.armedTrackUsesInternalKeyboard;
    keyboard.isNotesMode = [armed, padMode] { return armed() || padMode() == ui::PadMode::notes; };
    keyboard.isSlicesMode = [armed, padMode] { return ! armed() && padMode() == ui::PadMode::slices; };
    keyboard.isLevelsMode = [armed, padMode] { return ! armed() && padMode() == ui::PadMode::levels; };
    keyboard.isChordsMode = [armed, padMode] { return ! armed() && padMode() == ui::PadMode::chords; };

    const auto pads = context.padsPageOnScreen;
    keyboard.getSlicePage = [pads]
    {
        const auto* page = pads();
        return page != nullptr ? page->getSliceBank() : 1;
    };
    keyboard.getChordOctave = [pads]
    {
        const auto* page = pads();
        return page != nullptr ? page->getChordOctave() : 0;
    };
    keyboard.canStepSlicePage = [pads] (int direction)
    {
        auto* page = pads();
        return page != nullptr && page->canStepSliceBank (direction);
    };
    keyboard.stepSlicePage = [pads] (int direction)
    {
        auto* page = pads();
        return page != nullptr && page->stepSliceBank (direction);
    };
    // The arrow is live only if the clamped step changes the octave: from 1, +1 gives 2 and
    // passes; from 2, +1 is clamped back to 2 and fails.
    keyboard.canShiftChordOctave = [pads] (int direction)
    {
        const auto* page = pads();
        return page != nullptr && static_cast<ui::PadMode> (page->getPadMode()) == ui::PadMode::chords &&
               direction != 0 && std::clamp (page->getChordOctave() + direction, -2, 2) != page->getChordOctave();
    };
    keyboard.shiftChordOctave = [pads] (int direction)
    {
        auto* page = pads();
        return page != nullptr && page->shiftChordOctave (direction);
    };

    // Without a reader in the context the modal keeps its default, which assigning an empty
    // function would overwrite.
    if (context.keyState != nullptr)
        keyboard.isKeyDown = context.keyState;

    return modal;
}

void DesktopKeyboardWindowFlow::setWindow (std::unique_ptr<juce::Component> newWindow)
{
    // The old window must leave the player while it still exists, since the assignment below
    // destroys it.
    if (window != nullptr)
        context.player.removeChildComponent (window.get());

    window = std::move (newWindow);

    if (window != nullptr)
        context.player.addChildComponent (*window);
}

DesktopKeyboardModal* DesktopKeyboardWindowFlow::getKeyboardModal() const noexcept
{
    // Also null when setWindow was given another kind of component; show and keepInside then do
    // nothing.
    return dynamic_cast<DesktopKeyboardModal*> (window.get());
}

bool DesktopKeyboardWindowFlow::isShown() const
{
    if (auto* bar = context.modeBar())
        return bar->isToggleOn (keyboardToggle);

    return isVisible();
}

void DesktopKeyboardWindowFlow::setShown (bool shown)
{
    // The bar's toggle calls back into `show` when its state changes.
    if (auto* bar = context.modeBar())
        bar->setToggleOn (keyboardToggle, shown);

    // Needed when there is no bar or its toggle already had this state; after a callback it is a
    // repeat without effect, as showing and hiding each check visibility first.
    show (shown);
}

void DesktopKeyboardWindowFlow::show (bool shown)
{
    auto* keyboard = getKeyboardModal();

    if (keyboard == nullptr)
        return;

    if (! shown)
    {
        keyboard->hide();
        return;
    }

    if (keyboard->isVisible())
        return;

    // The area comes first because the modal's show keeps the window inside it.
    keyboard->setArea (context.player.getLocalBounds());
    keyboard->show();
}

void DesktopKeyboardWindowFlow::keepInside()
{
    // A hidden window can be skipped, as show sets the area anew.
    if (auto* keyboard = getKeyboardModal(); keyboard != nullptr && keyboard->isVisible())
    {
        keyboard->setArea (context.player.getLocalBounds());
        keyboard->keepWithinArea();
    }
}

} // namespace qo::desktop
