#include "desktop/app/QOStudioDesktopApplication.h"

#include "audio/devices/JackClients.h"
#include "audio/devices/JackServerWatch.h"

#include "desktop/app/DesktopSignalHandling.h"
#include "desktop/app/DrawnTextCheckHook.h"
#include "desktop/app/MainWindow.h"
#include "desktop/app/MessageThreadStallHook.h"
#include "desktop/app/PaintedGenerationHook.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/plugins/probing/PluginChildProcessModes.h"
#include "desktop/settings/DesktopSettingsStore.h"

#include <chrono>
#include <cstdlib>

QOStudioDesktopApplication::QOStudioDesktopApplication() = default;

// Members go in reverse order of declaration: signal handling, updater,
// window, diagnostics, then the settings store, which writes pending changes.
QOStudioDesktopApplication::~QOStudioDesktopApplication() = default;

const juce::String QOStudioDesktopApplication::getApplicationName()
{
    return applicationName;
}

const juce::String QOStudioDesktopApplication::getApplicationVersion()
{
    return applicationVersion;
}

bool QOStudioDesktopApplication::moreThanOneInstanceAllowed()
{
    return true;
}

QOStudioDesktopApplication::ProcessMode QOStudioDesktopApplication::processModeFor (const juce::String& commandLine)
{
    juce::StringArray tokens;
    tokens.addTokens (commandLine, " \t\r\n", "\"");

    if (tokens.contains ("--qostudio-scan-plugin") || tokens.contains ("--qostudio-scan-vst3"))
        return ProcessMode::pluginScan;

    if (tokens.contains ("--qostudio-probe-vst3"))
        return ProcessMode::pluginProbe;

    return ProcessMode::desktop;
}

void QOStudioDesktopApplication::initialise (const juce::String& commandLine)
{
    // Hosted VST3 plug-ins must not stop the process on their own debug asserts;
    // set before any plug-in can be loaded, in child modes too.
    ::setenv ("SMTG_DEBUG_IGNORE_ASSERT", "1", 1);

    // A child mode does its whole request here and asks the application to quit: no log,
    // settings file or window.
    if (processModeFor (commandLine) != ProcessMode::desktop)
    {
        if (! qo::desktop::runPluginScanChildProcess (commandLine))
            qo::desktop::runPluginProbeChildProcess (commandLine);

        return;
    }

    desktopStarted = true;

    // Installed first so that a TERM during start-up still ends in a clean shutdown.
    signalHandling = std::make_unique<qo::desktop::DesktopSignalHandling> ([this] { systemRequestedQuit(); });

    diagnostics.start ({applicationName, applicationVersion, buildVersion, commandLine});
    stallHook = std::make_unique<qo::desktop::MessageThreadStallHook>();
    drawnTextHook = std::make_unique<qo::desktop::DrawnTextCheckHook>();

    qo::desktop::DesktopSettingsStore::configure (applicationProperties,
                                                  qo::desktop::DesktopDiagnosticsService::defaultProductFolder());

    updater.reset();
    updater = qo::desktop::createDesktopUpdater (*applicationProperties.getUserSettings(),
                                                 [this] (const qo::desktop::UpdateCheckResult& result)
                                                 { showUpdateCheckResult (result); });

    paintedGenerationHook.reset();
    mainWindow.reset();
    mainWindow = std::make_unique<qo::desktop::MainWindow> (
        applicationProperties, diagnostics,
        qo::desktop::MainWindow::ApplicationLinks{[this] { return updater.get(); }, [this] { systemRequestedQuit(); }});

    if (auto* player = mainWindow->getPlayer())
        paintedGenerationHook = std::make_unique<qo::desktop::PaintedGenerationHook> (
            *mainWindow, [player] { return player->getModelGeneration(); });
}

void QOStudioDesktopApplication::shutdown()
{
    updater.reset();
    // The hook watches the window from inside it: it goes first.
    paintedGenerationHook.reset();
    mainWindow.reset();

    // libjack's globals go with the process: no thread of ours may still be inside libjack when
    // it ends (the server watch's probe, or the close of a client whose server died), or the
    // exit crashes there.
    constexpr auto libjackBound = std::chrono::milliseconds (2000);

    if (! qo::audio::JackServerWatch::instance().stopProbing (libjackBound) ||
        ! qo::audio::JackClients::waitForDeadClientCloses (libjackBound))
        juce::Logger::writeToLog ("QO Studio JACK: a thread of ours was still inside libjack at exit");

    if (desktopStarted)
        qo::desktop::DesktopSettingsStore::saveIfNeeded (applicationProperties);

    stallHook.reset();
    drawnTextHook.reset();
    diagnostics.shutdown();
    signalHandling.reset();
}

void QOStudioDesktopApplication::anotherInstanceStarted (const juce::String&) {}

void QOStudioDesktopApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
    {
        if (auto* player = mainWindow->getPlayer())
        {
            player->requestApplicationQuit();
            return;
        }
    }

    quit();
}

void QOStudioDesktopApplication::showUpdateCheckResult (const qo::desktop::UpdateCheckResult& result)
{
    const auto message = result.describe (applicationName);
    juce::Logger::writeToLog ("QO Studio updates: " + message);

    if (mainWindow != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, applicationName, message);
}
