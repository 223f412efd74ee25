/*
 * Runs the desktop process around a single window: initialise creates and shows it, and shutdown
 * destroys it. The close button does not delete the window but goes through systemRequestedQuit,
 * the same path as a quit from the system; quit then ends the message loop, and shutdown follows.
 */
#include "desktop/QOStudioDesktopApplication.h"

#include <cstdlib>

QOStudioDesktopApplication::QOStudioDesktopApplication() = default;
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

void QOStudioDesktopApplication::initialise (const juce::String&)
{
    // Hosted VST3 plug-ins must not stop the process on their own debug asserts;
    // set before any plug-in can be loaded.
    ::setenv ("SMTG_DEBUG_IGNORE_ASSERT", "1", 1);

    mainWindow = std::make_unique<MainWindow>();
    mainWindow->setVisible (true);
}

void QOStudioDesktopApplication::shutdown()
{
    // The window goes here, while JUCE's GUI side is still up, because its teardown needs it.
    mainWindow.reset();
}

void QOStudioDesktopApplication::anotherInstanceStarted (const juce::String&)
{
}

void QOStudioDesktopApplication::systemRequestedQuit()
{
    quit();
}

QOStudioDesktopApplication::MainWindow::MainWindow()
    : juce::DocumentWindow (applicationName,
                            juce::Colours::black,
                            juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);

    auto content = std::make_unique<juce::Component>();
    // The content needs its size before it is handed over: the true passed to setContentOwned fits
    // the window around it, and centreWithSize then reads that fitted size back.
    content->setSize (initialWidth, initialHeight);
    setContentOwned (content.release(), true);
    centreWithSize (getWidth(), getHeight());
}

QOStudioDesktopApplication::MainWindow::~MainWindow() = default;

void QOStudioDesktopApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        juce::JUCEApplicationBase::quit();
}
