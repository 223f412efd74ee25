#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

class DesktopMetronomeModal;
class DesktopSettingChanges;
class DesktopWorkspaceModeBar;

/**
    The metronome window as the player owns it: built hidden for the life of the player,
    showing and changing the metronome settings of the setting changes, each change one undo
    step, and showing what an undo or redo of such a step puts back. View > Metronome and the
    mode bar's METRONOME show and hide it; the mode bar's toggle is the one record of whether it
    shows.

    Message thread only. Everything in the context outlives it; the window is a child of the
    player while it lives.
*/
class DesktopMetronomeWindowFlow
{
public:
    struct Context
    {
        ui::ThemeSettings& theme;
        /** The window's parent, whose bounds it stays inside. */
        juce::Component& player;
        DesktopSettingChanges& settingChanges;
        /** Where the window's TYPE and COUNT-IN menus open. */
        ui::DropdownMenuOverlay& menuOverlay;
        /** The bar of page buttons and toggles while the player has one. */
        std::function<DesktopWorkspaceModeBar*()> modeBar;
    };

    /** Builds the window, hidden. */
    explicit DesktopMetronomeWindowFlow (Context context);
    ~DesktopMetronomeWindowFlow();

    DesktopMetronomeModal* getMetronomeModal() const noexcept { return window.get(); }
    /** The mode bar's METRONOME toggle (without a bar: the window's visibility). */
    bool isShown() const;
    /** Shows or hides the window and keeps the METRONOME toggle in step. */
    void setShown (bool shown);
    /** The mode bar's METRONOME callback: the window shown (area, first size, settings) or
        hidden. */
    void show (bool shown);
    /** On every resize while it shows: the window back inside the player. */
    void keepInside();

private:
    Context context;
    std::unique_ptr<DesktopMetronomeModal> window;

    JUCE_DECLARE_NON_COPYABLE (DesktopMetronomeWindowFlow)
};

} // namespace qo::desktop
