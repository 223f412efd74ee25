#include "desktop/app/MainWindow.h"

#include "desktop/app/DesktopMenuBar.h"
#include "desktop/app/MainWindowBounds.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "ui/theme/ThemeSettings.h"

namespace
{
juce::Colour defaultBackgroundColour()
{
    return qo::ui::ThemeSettings().getColour (qo::ui::ThemeColourRole::appBackground);
}
} // namespace

QOStudioDesktopApplication::MainWindow::MainWindow (juce::ApplicationProperties& propertiesToUse,
                                                    qo::desktop::DesktopDiagnosticsService& diagnostics)
    : juce::DocumentWindow (QOStudioDesktopApplication::applicationName, defaultBackgroundColour(),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton |
                                juce::DocumentWindow::closeButton,
                            true)
    , properties (propertiesToUse)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);

    auto content = std::make_unique<qo::desktop::DesktopPlayerComponent> (properties, statusProvider, diagnostics);
    player = content.get();
    setContentOwned (content.release(), true);

    juce::String storedText;

    if (auto* settings = properties.getUserSettings())
        storedText = settings->getValue (boundsKey);

    const auto displayAreas = qo::ui::collectDisplayUserAreas();
    const auto stored = qo::ui::parseWindowBounds (storedText);
    const auto bounds = stored.has_value() && qo::ui::isWindowBoundsVisible (*stored, displayAreas)
                            ? *stored
                            : qo::ui::fitWindowBounds (std::nullopt, displayAreas);
    setBounds (bounds);
    appliedBounds = getBounds();

    boundsSavingEnabled = true;
    setVisible (true);
    installMenuBar();
}

void QOStudioDesktopApplication::MainWindow::installMenuBar()
{
    setMenuBar (nullptr);
    menuBar = std::make_unique<qo::desktop::DesktopMenuBar> (
        player->getMenuCommands(),
        []
        {
            auto* application = dynamic_cast<QOStudioDesktopApplication*> (juce::JUCEApplicationBase::getInstance());
            return application != nullptr ? application->getUpdater() : nullptr;
        });
    setMenuBar (menuBar.get());
    player->onCommandStateChanged = [this]
    {
        if (menuBar != nullptr)
            menuBar->rebuild();
    };
}

QOStudioDesktopApplication::MainWindow::~MainWindow()
{
    if (player != nullptr)
        player->onCommandStateChanged = nullptr;

    setMenuBar (nullptr);
    menuBar.reset();
    saveWindowBounds();
    boundsSavingEnabled = false;
    player = nullptr;
    clearContentComponent();
}

void QOStudioDesktopApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        juce::JUCEApplicationBase::quit();
}

void QOStudioDesktopApplication::MainWindow::moved()
{
    juce::DocumentWindow::moved();
    saveChangedWindowBounds();
}

void QOStudioDesktopApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    saveChangedWindowBounds();
}

void QOStudioDesktopApplication::MainWindow::saveChangedWindowBounds()
{
    // Layout passes (the menu bar arriving, the window being mapped) report
    // the same bounds again; only a real move or resize replaces what the
    // user stored, so unusable stored bounds stay until the user acts.
    if (getBounds() == appliedBounds)
        return;

    appliedBounds = getBounds();
    saveWindowBounds();
}

void QOStudioDesktopApplication::MainWindow::saveWindowBounds()
{
    if (! boundsSavingEnabled)
        return;

    const auto bounds = getBounds();

    if (! qo::ui::isWindowBoundsVisible (bounds, qo::ui::collectDisplayUserAreas()))
        return;

    auto* settings = properties.getUserSettings();

    if (settings == nullptr)
        return;

    settings->setValue (boundsKey, qo::ui::formatWindowBounds (bounds));
    qo::desktop::DesktopSettingsStore::saveIfNeeded (properties);
}
