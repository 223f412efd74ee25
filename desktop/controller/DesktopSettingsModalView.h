#pragma once

#include "desktop/controller/DesktopRenderSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qo::desktop
{

/** Which of the four theme preset buttons (presets 0..3) show as selected for a preset index:
    exactly the button of that index, none for an index outside 0..3. Pure; any thread. */
std::array<bool, 4> themePresetButtonSelection (int presetIndex) noexcept;

/**
    What the controller needs of the settings modal to open and close it, to
    hand its render page the render setup and to keep its theme preset buttons
    in line with the chosen preset.

    `SettingsModal` implements it; the controller's settings modal flow attaches
    the one it owns (`DesktopSettingsModalFlow::setView`), and opening it shows
    nothing while none is attached. Message thread only.
*/
class DesktopSettingsModalView
{
public:
    virtual ~DesktopSettingsModalView() = default;

    /** The modal's own component, a child of the controller covering it. */
    virtual juce::Component& getModalComponent() = 0;
    /** Page ids 1..8; page 1 is the projects page, from which the render modal opens. */
    virtual void setActivePage (int pageId) = 0;
    /** Scrolls its three scrolling areas to the top. */
    virtual void scrollAreasToTop() = 0;
    /** Dismisses its two dropdown menus, hides its sub-panels and stops its timer. */
    virtual void closeMenusAndSubPanels() = 0;
    /** The render page's record, handed over whenever the modal opens. */
    virtual void setRenderSetup (const DesktopRenderSetup& setup) = 0;
    /** The preset the modal shows as chosen. */
    virtual int getThemePresetIndex() const = 0;
    /** Button i shows as selected when `selected[i]`; a button repaints only when its state
        changes. */
    virtual void showThemePresetSelection (const std::array<bool, 4>& selected) = 0;
};

} // namespace qo::desktop
