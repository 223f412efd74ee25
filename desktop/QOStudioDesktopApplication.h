#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The root of the process: JUCE creates it, calls initialise with the
    command line, runs the message loop, then calls shutdown.

    Message thread only.
*/
class QOStudioDesktopApplication final : public juce::JUCEApplication
{
public:
    class MainWindow;

    QOStudioDesktopApplication();
    ~QOStudioDesktopApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    static constexpr const char* applicationName = "QO Studio";
    static constexpr const char* applicationVersion = "0.2.1";

private:
    std::unique_ptr<MainWindow> mainWindow;
};

/**
    The one top-level window: native title bar, resizable between 900 x 600
    and 8192 x 8192. Closing it asks the application to quit.
*/
class QOStudioDesktopApplication::MainWindow final : public juce::DocumentWindow
{
public:
    MainWindow();
    ~MainWindow() override;

    void closeButtonPressed() override;

    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 600;
    static constexpr int maximumSize = 8192;
    static constexpr int initialWidth = 1280;
    static constexpr int initialHeight = 720;
};
