#pragma once

#include "desktop/controller/DesktopRenderSetup.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::audio
{
class SafeAudioDeviceCoordinator;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

class DesktopDiagnosticsFlows;
class DesktopProjectFlows;
class DesktopSettingChanges;
class DesktopSettingsModalView;
class DesktopShortcuts;
class SettingsModal;
class StemServiceKeyFlow;

/**
    The settings modal as the player owns it: built hidden once the workspaces exist, its
    pages wired to the project flows, the setting changes with undo, the shortcuts, the stem
    service key and the diagnostics; opened by File > Preferences..., its shortcut and the
    header's gear, with the import from the phone app over it by File > Import From App and the
    header's phone.

    What opens and closes is the attached view (the owned modal unless a test attached another,
    none after a null): opening shows nothing while none is attached.

    Message thread only. Everything in the context outlives it; the modal is a child of the
    player while it is attached.
*/
class DesktopSettingsModalFlow
{
public:
    struct Context
    {
        ui::ThemeSettings& theme;
        juce::ApplicationProperties& properties;
        audio::SafeAudioDeviceCoordinator& deviceCoordinator;
        runtime::ProjectSession& session;
        /** Where the modal's menus open. */
        ui::DropdownMenuOverlay& menuOverlay;
        DesktopProjectFlows& projectFlows;
        DesktopSettingChanges& settingChanges;
        DesktopDiagnosticsFlows& diagnosticsFlows;
        /** The modal's parent, which it covers. */
        juce::Component& player;
        /** The child of the player the modal lies just below (the pad context modal). */
        juce::Component& placedBelow;
        /** Made after the modal: null until then. */
        std::function<DesktopShortcuts*()> shortcuts;
        std::function<StemServiceKeyFlow*()> stemServiceKeys;
        /** The render page's record, built afresh at each opening. */
        std::function<DesktopRenderSetup()> renderSetup;
    };

    /** Builds the modal hidden, wires its pages and attaches it. */
    explicit DesktopSettingsModalFlow (Context context);
    ~DesktopSettingsModalFlow();

    SettingsModal* getSettingsModal() const noexcept { return ownedModal.get(); }

    /** Attaches another view (null detaches): the player's child below the pad context modal,
        covering the player, its theme preset buttons in line. */
    void setView (DesktopSettingsModalView* view);
    /** Opens the view on page 1, scrolled to the top, with a fresh render setup; false (and
        nothing shown) without a view. */
    bool show();
    void close();
    /** Hands the view the selection of its theme preset buttons for its chosen preset. */
    void updateThemePresetButtons();
    /** The view over the whole player, on every resize. */
    void placeIn (juce::Rectangle<int> playerBounds);

    /** File > Preferences..., its shortcut and the header's gear: the project list, the stems
        key, the diagnostics page and the import format shown afresh, then the modal on page 1. */
    void openPreferences();
    /** The settings modal with the import from the phone app open over it. */
    void openImportFromPhone();
    /** The diagnostics page's switches and status as the diagnostics flow holds them. */
    void showDiagnosticsPage();
    /** The projects page's controls usable exactly while no project operation runs. */
    void enableProjectControls();

private:
    void wirePages (SettingsModal& modal);

    Context context;
    DesktopSettingsModalView* view = nullptr;
    std::unique_ptr<SettingsModal> ownedModal;

    JUCE_DECLARE_NON_COPYABLE (DesktopSettingsModalFlow)
};

} // namespace qo::desktop
