#pragma once

#include "runtime/PerformanceStatusProvider.h"
#include "ui/platform/QueuedWindowEventDispatch.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::desktop
{
class DesktopDiagnosticsService;
class DesktopMenuBar;
class DesktopPlayerComponent;
class DesktopUpdater;

/**
    The one top-level window "QO Studio": native title bar, resizable between
    900 x 600 and 8192 x 8192, the player component as its owned content.

    It restores "desktop.window.bounds" when the stored rectangle still fits
    wholly inside one display's user area (else it opens on the primary
    display's user area), carries the File, Edit, View and Help menu bar,
    rebuilt whenever the player's command state changes, and stores its bounds on every move and resize and
    when it closes, but only bounds that fit one display. Closing it asks the
    application to quit.

    The application creates it at the end of start-up, handing in what the
    window asks of it (the updater, the quit request), and destroys it at
    shutdown; the settings store and the diagnostics service outlive it.
    Message thread only.
*/
class MainWindow final : public juce::DocumentWindow
{
public:
    /** What the window asks of the application. */
    struct ApplicationLinks
    {
        /** The updater the Help menu's update check uses, asked at each use (the application
            destroys it before the window); empty or null: no updater. */
        std::function<DesktopUpdater*()> updater;
        /** The close button's quit request (the application asks the player first); empty:
            the running JUCE application's quit request. */
        std::function<void()> requestQuit;
    };

    static constexpr const char* title = "QO Studio";
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 600;
    static constexpr int maximumSize = 8192;
    static constexpr const char* boundsKey = "desktop.window.bounds";

    MainWindow (juce::ApplicationProperties& properties, DesktopDiagnosticsService& diagnostics,
                ApplicationLinks links = {});
    ~MainWindow() override;

    void closeButtonPressed() override;
    void moved() override;
    void resized() override;
    /** Keys that reach the window itself go to the player: see the definition. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Stores the current bounds when saving is enabled and they fit one
        display; the settings file is written at once. */
    void saveWindowBounds();

    DesktopPlayerComponent* getPlayer() const noexcept { return player; }
    DesktopMenuBar* getMenuBar() const noexcept { return menuBar.get(); }

private:
    void installMenuBar();
    void saveChangedWindowBounds();

    juce::ApplicationProperties& properties;
    const ApplicationLinks links;
    runtime::PerformanceStatusProvider statusProvider;
    DesktopPlayerComponent* player = nullptr;
    std::unique_ptr<DesktopMenuBar> menuBar;
    juce::Rectangle<int> appliedBounds;
    bool boundsSavingEnabled = false;
    std::unique_ptr<ui::QueuedWindowEventDispatch> queuedEventDispatch;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};

} // namespace qo::desktop
