#pragma once

#include "desktop/app/QOStudioDesktopApplication.h"
#include "runtime/PerformanceStatusProvider.h"

namespace qo::desktop
{
class DesktopDiagnosticsService;
class DesktopMenuBar;
class DesktopPlayerComponent;
} // namespace qo::desktop

/**
    The one top-level window "QO Studio": native title bar, resizable between
    900 x 600 and 8192 x 8192, the player component as its owned content.

    It restores "desktop.window.bounds" when the stored rectangle still fits
    wholly inside one display's user area (else it opens on the primary
    display's user area), carries the File, Edit, View and Help menu bar,
    rebuilt whenever the player's command state changes, and stores its bounds on every move and resize and
    when it closes, but only bounds that fit one display. Closing it asks the
    application to quit.

    The application creates it at the end of start-up and destroys it at
    shutdown; the settings store and the diagnostics service outlive it.
    Message thread only.
*/
class QOStudioDesktopApplication::MainWindow final : public juce::DocumentWindow
{
public:
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 600;
    static constexpr int maximumSize = 8192;
    static constexpr const char* boundsKey = "desktop.window.bounds";

    MainWindow (juce::ApplicationProperties& properties, qo::desktop::DesktopDiagnosticsService& diagnostics);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void moved() override;
    void resized() override;

    /** Stores the current bounds when saving is enabled and they fit one
        display; the settings file is written at once. */
    void saveWindowBounds();

    qo::desktop::DesktopPlayerComponent* getPlayer() const noexcept { return player; }
    qo::desktop::DesktopMenuBar* getMenuBar() const noexcept { return menuBar.get(); }

private:
    void installMenuBar();
    void saveChangedWindowBounds();

    juce::ApplicationProperties& properties;
    qo::runtime::PerformanceStatusProvider statusProvider;
    qo::desktop::DesktopPlayerComponent* player = nullptr;
    std::unique_ptr<qo::desktop::DesktopMenuBar> menuBar;
    juce::Rectangle<int> appliedBounds;
    bool boundsSavingEnabled = false;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
