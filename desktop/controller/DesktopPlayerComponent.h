#pragma once

#include "desktop/app/DesktopMenuBar.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::runtime
{
class PerformanceStatusProvider;
}

namespace qo::desktop
{

class DesktopDiagnosticsService;

/**
    The content of the main window: the player shell. It owns the interface
    theme (read from the user settings when it is built) and paints the
    application background from it; the workspaces are built into it by the
    player controller.

    The main window creates it with the application's settings store, its
    status provider and the diagnostics service, all of which outlive it.

    Message thread only.
*/
class DesktopPlayerComponent final : public juce::Component, private qo::ui::ThemeListener
{
public:
    static constexpr int initialWidth = 1280;
    static constexpr int initialHeight = 720;

    DesktopPlayerComponent (juce::ApplicationProperties& properties,
                            qo::runtime::PerformanceStatusProvider& statusProvider,
                            DesktopDiagnosticsService& diagnostics);
    ~DesktopPlayerComponent() override;

    qo::ui::ThemeSettings& getTheme() noexcept { return theme; }

    /** The quit flow: with nothing unsaved it quits the application at once. */
    void requestApplicationQuit();

    /** What the menu bar's commands do; the player controller fills it. */
    DesktopMenuCommands& getMenuCommands() noexcept { return menuCommands; }

    /** Called after anything that changes which menu commands are available. */
    std::function<void()> onCommandStateChanged;

    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override;

    juce::ApplicationProperties& properties;
    qo::runtime::PerformanceStatusProvider& statusProvider;
    DesktopDiagnosticsService& diagnostics;
    qo::ui::ThemeSettings theme;
    DesktopMenuCommands menuCommands;

    JUCE_DECLARE_NON_COPYABLE (DesktopPlayerComponent)
};

} // namespace qo::desktop
