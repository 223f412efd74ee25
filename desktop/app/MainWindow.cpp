#include "desktop/app/MainWindow.h"

#include "desktop/app/DesktopMenuBar.h"
#include "desktop/app/MainWindowBounds.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{
namespace
{
    juce::Colour defaultBackgroundColour()
    {
        return ui::ThemeSettings().getColour (ui::ThemeColourRole::appBackground);
    }
} // namespace

MainWindow::MainWindow (juce::ApplicationProperties& propertiesToUse, DesktopDiagnosticsService& diagnostics,
                        ApplicationLinks linksToUse)
    : juce::DocumentWindow (title, defaultBackgroundColour(),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton |
                                juce::DocumentWindow::closeButton,
                            false)
    , properties (propertiesToUse)
    , links (std::move (linksToUse))
{
    // Off the desktop until its content is built: JUCE's switch to the native title bar brings
    // a window on the desktop to the front, which maps it, and the musician would face an empty
    // window that answers nothing while the player opens the audio device and the project
    // (seconds on a loaded machine). Shown once complete, with the device's ports already there.
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);

    auto content = std::make_unique<DesktopPlayerComponent> (properties, statusProvider, diagnostics);
    player = content.get();
    setContentOwned (content.release(), true);

    juce::String storedText;

    if (auto* settings = properties.getUserSettings())
        storedText = settings->getValue (boundsKey);

    const auto displayAreas = ui::collectDisplayUserAreas();
    const auto stored = ui::parseWindowBounds (storedText);
    const auto bounds = stored.has_value() && ui::isWindowBoundsVisible (*stored, displayAreas)
                            ? *stored
                            : ui::fitWindowBounds (std::nullopt, displayAreas);
    setBounds (bounds);
    appliedBounds = getBounds();

    boundsSavingEnabled = true;
    addToDesktop();
    // The whole application's window events, whichever window they are for.
    queuedEventDispatch = std::make_unique<ui::QueuedWindowEventDispatch> (*this);
    setVisible (true);
    // On the system's monotonic clock, as the audio device's start-up line: what a slow start
    // waited for shows between the two.
    juce::Logger::writeToLog ("QO Studio start-up: the window shows (monotonic " +
                              juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes())) + " ms)");
    installMenuBar();
}

void MainWindow::installMenuBar()
{
    setMenuBar (nullptr);
    menuBar = std::make_unique<DesktopMenuBar> (player->getMenuCommands(), [this]
                                                { return links.updater != nullptr ? links.updater() : nullptr; });
    setMenuBar (menuBar.get());
    player->onCommandStateChanged = [this]
    {
        if (menuBar != nullptr)
            menuBar->rebuild();
    };
}

MainWindow::~MainWindow()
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

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    // The window receives a key itself when no control inside holds the keyboard focus: a
    // drag's image takes the focus and leaves with it when the drop ends (onto a plug-in's
    // editor, say), and a click on a place that takes no focus hands it to the window. The
    // player's shortcuts and Space must still work then. Message thread.
    return player != nullptr && player->keyPressed (key);
}

void MainWindow::closeButtonPressed()
{
    if (links.requestQuit != nullptr)
        links.requestQuit();
    else if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        juce::JUCEApplicationBase::quit();
}

void MainWindow::moved()
{
    juce::DocumentWindow::moved();
    saveChangedWindowBounds();
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    saveChangedWindowBounds();
}

void MainWindow::saveChangedWindowBounds()
{
    // Layout passes (the menu bar arriving, the window being mapped) report
    // the same bounds again; only a real move or resize replaces what the
    // user stored, so unusable stored bounds stay until the user acts.
    if (getBounds() == appliedBounds)
        return;

    appliedBounds = getBounds();
    saveWindowBounds();
}

void MainWindow::saveWindowBounds()
{
    if (! boundsSavingEnabled)
        return;

    const auto bounds = getBounds();

    if (! ui::isWindowBoundsVisible (bounds, ui::collectDisplayUserAreas()))
        return;

    auto* settings = properties.getUserSettings();

    if (settings == nullptr)
        return;

    settings->setValue (boundsKey, ui::formatWindowBounds (bounds));
    DesktopSettingsStore::saveIfNeeded (properties);
}

} // namespace qo::desktop
