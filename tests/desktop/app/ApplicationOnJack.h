#pragma once

#include "audio/devices/AudioDeviceSettingsStore.h"
#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RunningApplication.h"

#include <csignal>
#include <functional>
#include <memory>

/*
    The real application making sound: a private display, a private JACK
    server (dummy back end, unique name, ALSA reading an empty configuration),
    and the application started with a home of its own whose settings choose
    JACK and whose project library holds one project, "A1 Sine", with pad A1
    holding a 1 kHz sine at -12 dBFS. The project is written by the session
    and the package code the application itself uses.

    Waits are on what the application shows (screenshots), lists (JACK ports)
    or writes; their bounds only keep a broken run from hanging.
*/
namespace qo::test
{

inline const domain::PadTrackId padA1 = domain::PadTrackId::fromGroupAndPad (1, 1);

/** A new project of eight groups whose pad A1 holds `sample`, changed by `edit` when one is
    given (false: the project cannot be made), saved as "<name>.qostudio" in `library` by the
    project package code; the package, or nothing when that failed. */
inline juce::File writeProjectWithPadA1 (const juce::File& library, const juce::String& name, const juce::File& sample,
                                         const std::function<bool (runtime::ProjectSession&)>& edit = {})
{
    runtime::ProjectSession session (domain::makeNewProjectWithEightGroups());

    if (! session.loadAudioFileIntoPad (padA1, sample, nullptr, "A1 SINE", false).ok)
        return {};

    if (edit != nullptr && ! edit (session))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile (name + ".qostudio");
    const auto outcome = project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
    return outcome.succeeded ? package : juce::File();
}

/** Stores the device type the application's device store opens first, in the settings file
    the application reads from its product folder. */
inline bool chooseStoredDeviceType (const juce::File& productFolder, const juce::String& type)
{
    desktop::createPrivateDirectory (productFolder.getParentDirectory());
    desktop::createPrivateDirectory (productFolder);
    juce::PropertiesFile settings (desktop::DesktopSettingsStore::makeOptions (productFolder));
    settings.setValue (audio::AudioDeviceSettingKeys::deviceType, type);
    return settings.save();
}

/** Why sound cannot be tested end to end here (for a skip), or empty. */
inline juce::String whySoundCannotBeTested (const juce::File& executable)
{
    if (const auto why = whyTheApplicationCannotBeDriven (executable); why.isNotEmpty())
        return why;

    if (! isProgramInstalled ("jackd") || ! isProgramInstalled ("jack_capture") || ! isProgramInstalled ("jack_lsp"))
        return "jackd (with jack_lsp) and jack_capture play and record the sound (scripts/setup.sh installs them)";

    return {};
}

/** Sends a termination signal; empty when the application then ends with exit code 0,
    otherwise what it did instead (its threads when it hung: the wait's bound only detects a
    hang). */
inline juce::String whyItDidNotEndCleanly (RunningApplication& application)
{
    if (::kill (application.pid, SIGTERM) != 0)
        return "it could not be signalled";

    if (const auto exitCode = application.waitForExit(); exitCode.has_value())
        return *exitCode == 0 ? juce::String() : "it ended with status " + juce::String (*exitCode);

    return "it did not end; " + application.describeForFailure();
}

class ApplicationOnJack
{
public:
    static constexpr int sampleRate = PrivateJackServer::sampleRate;
    static constexpr int period = PrivateJackServer::period;
    static inline const juce::StringArray outputPorts{"QO Studio:out_1", "QO Studio:out_2"};

    /** Pad A1 will hold `padFrames` of the sine. */
    explicit ApplicationOnJack (int padFrames)
        : sample (writeSineBurstWav ("a1-sine-" + juce::String (padFrames) + ".wav", padFrames, sampleRate))
    {
    }

    /** Writes the library's one project instead of "A1 Sine": given the library folder, it
        answers the package it wrote (nothing when that failed). */
    using ProjectWriter = std::function<juce::File (const juce::File& library)>;

    explicit ApplicationOnJack (ProjectWriter writer)
        : projectWriter (std::move (writer))
    {
    }

    /** Starts the server and the application and waits until the laid-out window shows and the
        application's JACK ports exist; the failure, or empty. */
    juce::String start()
    {
        if (display.display.name.isEmpty())
            return "no private X server (Xvfb) could start";

        if (const auto why = server.start(); why.isNotEmpty())
            return why;

        if (onServerStarted != nullptr)
            if (const auto why = onServerStarted(); why.isNotEmpty())
                return why;

        if (const auto why = startApplication (true); why.isNotEmpty())
            return why;

        return waitForApplicationPorts();
    }

    /** Starts the application alone and waits until its laid-out window shows: its settings
        choose JACK when `chooseJack`, else nothing (it opens whatever it finds). The server's
        name is in its environment from the start, whether or not the server runs yet. The
        failure, or empty. */
    juce::String startApplication (bool chooseJack)
    {
        if (display.display.name.isEmpty())
            return "no private X server (Xvfb) could start";

        application = std::make_unique<RunningApplication> (
            findApplicationExecutable(), std::vector<std::string>{}, display.display.name.toStdString(),
            [this, chooseJack] (const juce::File& home)
            {
                if (prepareHome != nullptr)
                    prepareHome (home);

                package = projectWriter != nullptr
                              ? projectWriter (RunningApplication::libraryIn (home))
                              : writeProjectWithPadA1 (RunningApplication::libraryIn (home), "A1 Sine", sample,
                                                       [this, &home] (runtime::ProjectSession& session) {
                                                           return editProject == nullptr || editProject (session, home);
                                                       });

                if (chooseJack)
                    chooseStoredDeviceType (RunningApplication::productFolderIn (home), "JACK");

                if (storeSettings != nullptr)
                {
                    juce::PropertiesFile settings (
                        desktop::DesktopSettingsStore::makeOptions (RunningApplication::productFolderIn (home)));
                    storeSettings (settings);
                    settings.save();
                }
            });

        if (package == juce::File())
            return "the project of the library could not be written";

        if (application->pid <= 0)
            return "the application could not be started";

        if ((windowId = waitForMainWindow (*application)).isEmpty())
            return whyTheMainWindowNeverAppeared (*application) + "\njackd: " + server.logText();

        juce::String lastSeen;
        places = waitForLaidOutWindow (windowId, nullptr, &lastSeen);

        if (places.window.isEmpty())
            return "the window never showed the footer and the pads page where their layouts put them: " + lastSeen +
                   "\nthe application: " + application->describeForFailure();

        return {};
    }

    /** Waits until the application's JACK ports exist; the failure, or empty. */
    juce::String waitForApplicationPorts()
    {
        const auto portsListed = waitFor (
            [this]
            {
                const auto ports = jackPorts();
                application->collectExitStatus();
                return application->exitStatus.has_value() ||
                       (ports.contains (outputPorts[0]) && ports.contains (outputPorts[1]));
            },
            std::chrono::seconds (60));

        // Still running without its ports, the description holds where its threads wait.
        if (! portsListed || application->exitStatus.has_value())
            return "the application's JACK ports never appeared; " + application->describeForFailure();

        return {};
    }

    /** File > Load Recent with real key events: File opens with a click, New, Load... and Load
        Recent are the enabled items from the top, Right opens the list on its first (only)
        entry. Each key waits for the menu to show the one before: on a busy machine a key
        pressed before the menu opened would reach the window instead. The walk's failure, or
        empty. */
    juce::String chooseLoadRecent()
    {
        return walkMenuBar (windowId, places.window, places.menuBarHeight, {"Down", "Down", "Down", "Right", "Return"});
    }

    /** `chooseLoadRecent`; true once pad A1's cell shows the loaded pad. */
    bool loadRecentProject()
    {
        const auto cell = places.padCell (0);
        const auto before = takeScreenshot (cell + places.window.getPosition());

        if (! before.has_value() || chooseLoadRecent().isNotEmpty())
            return false;

        return waitForScreen (cell + places.window.getPosition(),
                              [&] (const Screenshot& shot) { return ! shot.sameAs (*before); })
            .has_value();
    }

    /** A real press and release on a pad cell of the grid whose pad is not the selected one;
        true once the application drew the press (it selects the pad, which changes the cell's
        look), so it has taken the press before this returns. A selected pad does not draw its
        press: its fill is the accent colour already. */
    bool pressPadCell (int cell)
    {
        const auto centre = places.padCell (cell).getCentre();
        const auto area = places.padCell (cell) + places.window.getPosition();

        if (! runTool (commandLine ("xdotool", "mousemove", "--window", windowId, centre.x, centre.y)))
            return false;

        // The cell as the pointer over it leaves it: two screenshots alike.
        std::optional<Screenshot> previous;
        const auto hovered = waitForScreen (area,
                                            [&] (const Screenshot& shot)
                                            {
                                                const auto settled = previous.has_value() && shot.sameAs (*previous);
                                                previous = shot;
                                                return settled;
                                            });

        if (! hovered.has_value() || ! runTool (commandLine ("xdotool", "mousedown", "1")))
            return false;

        const auto taken =
            waitForScreen (area, [&] (const Screenshot& shot) { return ! shot.sameAs (*hovered); }).has_value();
        return runTool (commandLine ("xdotool", "mouseup", "1")).has_value() && taken;
    }

    /** File > Load Recent, then `recordPressOnLoadedA1`. */
    juce::AudioBuffer<float> recordPressOnA1 (double secondsAfter, juce::String& problem)
    {
        if (! loadRecentProject())
        {
            problem = "File > Load Recent did not load the project";
            return {};
        }

        return recordPressOnLoadedA1 (secondsAfter, problem);
    }

    /** With the project loaded: the pad of `emptyCell` takes the selection so that the press on
        A1 shows, jack_capture records the application's outputs, A1 is pressed, and the
        recording goes on for `secondsAfter` from the moment the press was taken. The recording
        at the server's rate, or an empty buffer (with the reason added to `problem`). The pad
        of `emptyCell` must hold nothing: a sound of its own, and more so its echoes through an
        insert of its group, would run into the recording and hide A1's onsets. */
    juce::AudioBuffer<float> recordPressOnLoadedA1 (double secondsAfter, juce::String& problem, int emptyCell = 1)
    {
        if (! pressPadCell (emptyCell))
        {
            problem = "the press on pad " + juce::String (emptyCell + 1).paddedLeft ('0', 2) + " was not taken";
            return {};
        }

        JackCapture capture (folder.file, outputPorts);
        double recordedRate = 0.0;

        if (! capture.waitUntilRecording())
            problem = "jack_capture did not record";
        else if (! pressPadCell (0))
            problem = "the press on A1 was not taken";
        else if (! capture.waitForMoreThan (capture.bytesWritten(), secondsAfter, 2, sampleRate) || ! capture.stop())
            problem = "jack_capture ended early";

        auto recorded = problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();

        if (problem.isEmpty() && (recordedRate != sampleRate || recorded.getNumChannels() != 2))
            problem = "the recording is not two channels at the server's rate";

        if (problem.isNotEmpty())
            problem += "; jack_capture: " + capture.logText() +
                       "\nthe application: " + application->describeForFailure() + "\njackd: " + server.logText();

        return recorded;
    }

    /** Runs once the server is up, before the application starts (a test's own JACK clients);
        a text stops the start with that reason. */
    std::function<juce::String()> onServerStarted;
    /** Writes more settings into the application's settings file before it starts. */
    std::function<void (juce::PropertiesFile&)> storeSettings;

    /** Set before `start`: fills the application's home before the project is written. */
    std::function<void (const juce::File& home)> prepareHome;
    /** Set before `start`: changes the project before it is saved (false: it cannot be made). */
    std::function<bool (runtime::ProjectSession& session, const juce::File& home)> editProject;
    juce::File sample;
    ProjectWriter projectWriter;
    ScratchFolder folder;
    PrivateJackServer server{folder.file};
    ScopedTestDisplay display;
    std::unique_ptr<RunningApplication> application;
    /** "A1 Sine.qostudio" in the application's library. */
    juce::File package;
    juce::String windowId;
    WindowPlaces places;
};

} // namespace qo::test
