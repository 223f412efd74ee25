#pragma once

#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/update/UpdateCheckDesktopUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qo::desktop
{
class DesktopSignalHandling;
class DrawnTextCheckHook;
class MainWindow;
class MessageThreadStallHook;
class PaintedGenerationHook;
} // namespace qo::desktop

/**
    The root of the process: JUCE creates it, calls initialise with the
    command line, runs the message loop, then calls shutdown.

    Initialise either runs a plug-in child mode (no window, no diagnostics,
    no settings file) or starts the desktop application: diagnostics, the
    settings store, the updater and the main window, in that order. Shutdown
    tears them down in the fixed order updater, window, settings save,
    diagnostics. SIGINT and SIGTERM ask for a quit like the window's close
    button.

    Message thread only.
*/
class QOStudioDesktopApplication final : public juce::JUCEApplication
{
public:
    /** What a process started with this command line is. */
    enum class ProcessMode
    {
        desktop,
        pluginScan,
        pluginProbe
    };

    QOStudioDesktopApplication();
    ~QOStudioDesktopApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    /** The command line split at white space, text in double quotes kept
        together; an exact, case-sensitive scan switch wins over the probe switch. */
    static ProcessMode processModeFor (const juce::String& commandLine);

    juce::ApplicationProperties& getApplicationProperties() noexcept { return applicationProperties; }
    qo::desktop::DesktopDiagnosticsService& getDiagnostics() noexcept { return diagnostics; }
    qo::desktop::DesktopUpdater* getUpdater() const noexcept { return updater.get(); }
    qo::desktop::MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    static constexpr const char* applicationName = "QO Studio";
    static constexpr const char* applicationVersion = "0.2.1";
    static constexpr const char* buildVersion = "0.2.100";

private:
    void showUpdateCheckResult (const qo::desktop::UpdateCheckResult& result);

    juce::ApplicationProperties applicationProperties;
    qo::desktop::DesktopDiagnosticsService diagnostics;
    std::unique_ptr<qo::desktop::MainWindow> mainWindow;
    std::unique_ptr<qo::desktop::DesktopUpdater> updater;
    std::unique_ptr<qo::desktop::DesktopSignalHandling> signalHandling;
    std::unique_ptr<qo::desktop::MessageThreadStallHook> stallHook;
    std::unique_ptr<qo::desktop::DrawnTextCheckHook> drawnTextHook;
    std::unique_ptr<qo::desktop::PaintedGenerationHook> paintedGenerationHook;
    bool desktopStarted = false;
};
