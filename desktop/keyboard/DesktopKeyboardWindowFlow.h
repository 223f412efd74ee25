#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace qo::ui
{
class PadsWorkspaceComponent;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

class DesktopKeyboardModal;
class DesktopWorkspaceModeBar;

/**
    The computer keyboard window as the player owns it: built hidden for the life of the
    player, its notes going out as the computer keyboard's, its arrows and label following the
    pads page on screen. View > Keyboard, the mode bar's KEYBOARD and Tab show and hide it; the
    mode bar's toggle is the one record of whether it shows.

    Message thread only. Everything in the context outlives it; the window is a child of the
    player while it lives.
*/
class DesktopKeyboardWindowFlow
{
public:
    struct Context
    {
        ui::ThemeSettings& theme;
        /** The window's parent, whose bounds it stays inside. */
        juce::Component& player;
        /** The bar of page buttons and toggles while the player has one. */
        std::function<DesktopWorkspaceModeBar*()> modeBar;
        /** The pads page on screen, if any: its mode, slice bank and chord octave. */
        std::function<ui::PadsWorkspaceComponent*()> padsPageOnScreen;
        /** An armed instrument track listens to the computer keyboard: notes mode then. */
        std::function<bool()> armedTrackUsesInternalKeyboard;
        /** A key's note struck (true) or released. */
        std::function<void (int note, unsigned int keyIndex, bool isDown, std::optional<double> playedAtSeconds)>
            playNote;
        /** Whether a key is held (tests give a fake); unset: the window's own. */
        std::function<bool (int keyCode)> keyState;
    };

    /** Builds the window, hidden. */
    explicit DesktopKeyboardWindowFlow (Context context);

    /** Puts another component in the window's place (a test's), hidden. */
    void setWindow (std::unique_ptr<juce::Component> window);
    /** Null when a test put another component in its place. */
    DesktopKeyboardModal* getKeyboardModal() const noexcept;
    bool isVisible() const noexcept { return window != nullptr && window->isVisible(); }
    /** The window while it shows, for the keys it takes before the shortcuts. */
    juce::Component* getVisibleWindow() const noexcept { return isVisible() ? window.get() : nullptr; }

    /** The mode bar's KEYBOARD toggle (without a bar: the window's visibility). */
    bool isShown() const;
    /** Shows or hides the window and keeps the KEYBOARD toggle in step. */
    void setShown (bool shown);
    /** The mode bar's KEYBOARD callback: the window shown (area, first size, poll) or hidden. */
    void show (bool shown);
    /** On every resize while it shows: the window back inside the player. */
    void keepInside();

private:
    std::unique_ptr<juce::Component> makeKeyboardModal();

    Context context;
    std::unique_ptr<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (DesktopKeyboardWindowFlow)
};

} // namespace qo::desktop
