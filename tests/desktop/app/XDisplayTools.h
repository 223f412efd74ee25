#pragma once

#include "tests/desktop/support/ScreenAreaPixels.h"
#include "tests/desktop/support/WindowsOnScreen.h"
#include "tests/support/BoundedCommand.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

/*
    Watching and driving the real application on an X display of its own:
    a private Xvfb server, xdotool run against it, screenshots read
    from the server and waits on what the screen shows, all with generous bounds
    that only stop a broken run from hanging.
*/
namespace qo::test
{

template <typename... Texts> juce::StringArray commandLine (const Texts&... texts)
{
    juce::StringArray words;
    (words.add (juce::String (texts)), ...);
    return words;
}

/** A private X server for one test; `name` is empty when it could not start (or did not
    name its display within a bound that only stops a broken run from hanging). */
struct PrivateDisplay
{
    PrivateDisplay()
    {
        int numberPipe[2] = {-1, -1};

        if (::pipe2 (numberPipe, O_CLOEXEC) != 0)
            return;

        // Xvfb picks a free display number and writes it once it accepts clients. It ends with
        // the thread that starts it (a test process killed at its limit leaves no server).
        const auto parent = ::getpid();
        pid = ::fork();

        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);

            if (::getppid() != parent || ::dup2 (numberPipe[1], 1) < 0)
                ::_exit (127);

            ::execlp ("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                      static_cast<char*> (nullptr));
            ::_exit (127);
        }

        ::close (numberPipe[1]);
        std::string number;
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;

        for (char character = 0; pid > 0 && number.find ('\n') == std::string::npos;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            pollfd readable{numberPipe[0], POLLIN, 0};

            if (now >= giveUp || ::poll (&readable, 1, static_cast<int> (giveUp - now)) <= 0 ||
                ::read (numberPipe[0], &character, 1) != 1)
                break;

            number += character;
        }

        ::close (numberPipe[0]);
        const auto trimmed = juce::String (number).trim();

        if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty())
            name = ":" + trimmed;
    }

    ~PrivateDisplay()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;

    pid_t pid = -1;
    juce::String name;
};

/** The display the tools of this test talk to. */
inline juce::String testDisplay;

/** The display the test's tools and looks go to: its private one, else $DISPLAY. */
inline juce::String displayLookedAt()
{
    return testDisplay.isNotEmpty() ? testDisplay : juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0");
}

/** What a tool run on the test's display printed, and whether it ended well. */
struct ToolRun
{
    bool succeeded = false;
    juce::String output;
};

/** Runs a tool on the test's display to its end within the bound; a run still going at the
    bound is killed and reported with its stacks. It is not run twice: an input event repeated
    would be another event (a click repeated would be a double click). */
inline ToolRun runToolReporting (const juce::StringArray& toolAndArguments, int limitMs = 30000)
{
    CommandBounds bounds{std::chrono::milliseconds (limitMs), 1, {}};

    if (testDisplay.isNotEmpty())
        bounds.environment.push_back ("DISPLAY=" + testDisplay.toStdString());

    const auto run = runBoundedCommand (toolAndArguments, bounds);

    if (! run.started)
        return {false, "could not start " + toolAndArguments[0]};

    if (run.timedOut)
        return {false, juce::String (run.report)};

    if (run.exitCode != 0)
        return {false, juce::String (run.output) + juce::String (run.errors)};

    return {true, juce::String (run.output)};
}

/** Runs a tool on the test's display to its end within the bound; its output, or nothing
    when it failed. */
inline std::optional<juce::String> runTool (const juce::StringArray& toolAndArguments, int limitMs = 30000)
{
    auto run = runToolReporting (toolAndArguments, limitMs);
    return run.succeeded ? std::optional<juce::String> (run.output) : std::nullopt;
}

/** Runs xdotool with the arguments on the test's display; false when it failed. */
inline bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command{"xdotool"};
    command.addArray (arguments);
    return runTool (command).has_value();
}

/** The id of the first window whose name matches `namePattern` (xdotool's search), once one
    shows within the bound; nothing when none did. */
inline std::optional<juce::String> waitForWindowNamed (const juce::String& namePattern, int limitMs = 20000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);

    do
    {
        if (const auto found = runTool ({"xdotool", "search", "--name", namePattern});
            found.has_value() && found->trim().isNotEmpty())
            return found->trim().upToFirstOccurrenceOf ("\n", false, false);

        juce::Thread::sleep (50);
    } while (juce::Time::getMillisecondCounter() < giveUp);

    return std::nullopt;
}

/** One screenshot of a screen area, RGB. */
struct Screenshot
{
    juce::Rectangle<int> area;
    juce::MemoryBlock pixels;

    juce::Colour at (int x, int y) const
    {
        const auto offset = static_cast<size_t> (((y - area.getY()) * area.getWidth() + (x - area.getX())) * 3);
        const auto* data = static_cast<const juce::uint8*> (pixels.getData());
        return juce::Colour (data[offset], data[offset + 1], data[offset + 2]);
    }

    bool sameAs (const Screenshot& other) const { return pixels == other.pixels; }

    /** The rectangle (screen coordinates) around every pixel where two shots of the same area
        differ by at least `atLeast` (the sum of the three channels' differences); empty when
        none does. */
    juce::Rectangle<int> differingBounds (const Screenshot& other, int atLeast = 1) const
    {
        juce::Rectangle<int> around;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto mine = at (x, y);
                const auto theirs = other.at (x, y);
                const auto difference = std::abs (mine.getRed() - theirs.getRed()) +
                                        std::abs (mine.getGreen() - theirs.getGreen()) +
                                        std::abs (mine.getBlue() - theirs.getBlue());

                if (difference >= atLeast)
                    around = around.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : around.getUnion ({x, y, 1, 1});
            }

        return around;
    }

    /** Where two shots of the same area differ: the count of differing pixels and the
        rectangle around them, for a failure's message. */
    juce::String describeDifferenceFrom (const Screenshot& other) const
    {
        if (other.area != area)
            return "the shots are of different areas: " + area.toString() + " and " + other.area.toString();

        const auto around = differingBounds (other);
        return juce::String (differingPixelsIn (other, around)) + " pixels differ, within " + around.toString();
    }

    /** How many pixels inside `region` (screen coordinates, within both shots) differ. */
    int differingPixelsIn (const Screenshot& other, juce::Rectangle<int> region) const
    {
        int differing = 0;

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                differing += at (x, y) != other.at (x, y) ? 1 : 0;

        return differing;
    }
};

/** A screenshot of `area` of the test's display (else of $DISPLAY), read from the X server in
    this process; nothing (with the reason in `whyNot`) when it could not be read.

    The pixels are read 100 ms after the call (it sleeps, which costs no CPU), as they were when
    a screenshot program started for every look: the moves take two looks alike for a screen
    that has settled, and the first look that shows a change for the change taken in, and two
    looks a moment apart would agree while a busy application still has a scroll, a drag or a
    click to paint. */
inline std::optional<Screenshot> takeScreenshot (juce::Rectangle<int> area, juce::String* whyNot = nullptr)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    Screenshot shot{area, {}};
    juce::String problem;

    if (readScreenAreaPixels (displayLookedAt(), area, shot.pixels, problem))
        return shot;

    if (whyNot != nullptr)
        *whyNot = "no screenshot of " + area.toString() + ": " + problem;

    return std::nullopt;
}

/** Takes screenshots until one satisfies the condition, within a generous bound. */
inline std::optional<Screenshot>
waitForScreen (juce::Rectangle<int> area, const std::function<bool (const Screenshot&)>& done, int limitMs = 60000)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (limitMs))
    {
        if (auto shot = takeScreenshot (area); shot.has_value() && done (*shot))
            return shot;

        juce::Thread::sleep (50);
    }

    return std::nullopt;
}

/** Keeps a screenshot for a reader of the run as a PNG file, in the folder QO_KEEP_SCREENSHOTS
    names (nothing when it is not set). */
inline void keepScreenshotForReader (const Screenshot& shot, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QO_KEEP_SCREENSHOTS", {});

    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
        return;

    const auto file = juce::File (folder).getChildFile (name);
    file.deleteFile();
    juce::Image image (juce::Image::RGB, shot.area.getWidth(), shot.area.getHeight(), false);

    for (int y = 0; y < shot.area.getHeight(); ++y)
        for (int x = 0; x < shot.area.getWidth(); ++x)
            image.setPixelAt (x, y, shot.at (shot.area.getX() + x, shot.area.getY() + y));

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Waits until the area differs from `before` and then holds still (two looks in a row alike). */
inline std::optional<Screenshot> waitForChangeThatSettles (juce::Rectangle<int> area, const Screenshot& before)
{
    std::optional<Screenshot> previous;
    return waitForScreen (area,
                          [&] (const Screenshot& shot)
                          {
                              const auto settled =
                                  ! shot.sameAs (before) && previous.has_value() && shot.sameAs (*previous);
                              previous = shot;
                              return settled;
                          });
}

/** A press at `from` in the window, the pointer moved in `steps` to `to`, the release there. */
inline bool pointerDrag (const juce::String& windowId, juce::Point<int> from, juce::Point<int> to, int steps)
{
    if (! runTool (commandLine ("xdotool", "mousemove", "--window", windowId, from.x, from.y, "mousedown", "1")))
        return false;

    for (int step = 1; step <= steps; ++step)
    {
        const auto at = from + (to - from) * step / steps;

        if (! runTool (commandLine ("xdotool", "mousemove", "--window", windowId, at.x, at.y)))
            return false;
    }

    return runTool (commandLine ("xdotool", "mouseup", "1")).has_value();
}

/** Where the window is on the screen (as `xdotool getwindowgeometry` says), asked from this
    process; empty when it is gone. */
inline juce::Rectangle<int> windowGeometry (const juce::String& windowId)
{
    return readWindowPlace (displayLookedAt(), windowId);
}

/**
    Opens the File menu of the window's menu bar with a click, then presses the keys one at a
    time (Right to the next menu, Down to the next item that can be chosen, Return to choose),
    waiting after each until the screen changes. Empty when every step showed, else what did
    not.
*/
inline juce::String walkMenuBar (const juce::String& windowId, juce::Rectangle<int> window, int menuBarHeight,
                                 const juce::StringArray& keys)
{
    auto previous = takeScreenshot (window);

    if (! previous.has_value())
        return "no screenshot of the window";

    if (! runTool (commandLine ("xdotool", "mousemove", "--window", windowId, "10", menuBarHeight / 2, "click", "1")))
        return "the click on File failed";

    previous = waitForScreen (window, [&] (const Screenshot& shot) { return ! shot.sameAs (*previous); });

    if (! previous.has_value())
        return "the File menu did not open";

    for (const auto& key : keys)
    {
        if (! runTool (commandLine ("xdotool", "key", key)))
            return "xdotool could not press " + key;

        previous = waitForScreen (window, [&] (const Screenshot& shot) { return ! shot.sameAs (*previous); });

        if (! previous.has_value())
            return "nothing happened on " + key;
    }

    return {};
}

/** The View menu's items the keyboard stops at, in order: the pages the application offers
    (the others are disabled and skipped), Toggle Workspace, the keyboard and metronome windows,
    then History. */
inline const juce::StringArray reachableViewItems{"Pads",     "Steps",     "Piano",   "Sequence",
                                                  "Pool",     "Live",      "Browser", "Toggle Workspace",
                                                  "Keyboard", "Metronome", "History"};

/** The keys that choose `item` of the View menu once the File menu is open: right to Edit and
    View, down to the item, Return. */
inline juce::StringArray keysChoosingViewItem (const juce::String& item)
{
    juce::StringArray keys{"Right", "Right"};

    for (int index = 0; index <= reachableViewItems.indexOf (item); ++index)
        keys.add ("Down");

    keys.add ("Return");
    return keys;
}

/** Why the real application cannot be driven here (for a skip), or empty: the executable,
    xdotool must be there. */
inline juce::String whyTheApplicationCannotBeDriven (const juce::File& executable)
{
    if (! executable.existsAsFile())
        return "the QOStudio executable is not built";

    if (! runTool ({"xdotool", "version"}).has_value())
        return "xdotool drives the application (scripts/setup.sh installs it)";

    return {};
}

/** A private display made the tools' display for the scope. */
struct ScopedTestDisplay
{
    ScopedTestDisplay() { testDisplay = display.name; }
    ~ScopedTestDisplay() { testDisplay = {}; }

    PrivateDisplay display;
};

/** The main window ("QO Studio") on the test's display as it is now, or empty. */
inline juce::String findMainWindow()
{
    return findWindowNamed (displayLookedAt(), "QO Studio");
}

/** The running application's main window, waited for within `limit` (which only keeps a hung
    program from hanging the run); empty when it never appeared or the program ended first: its
    end is looked for at every look, so a program that crashed is not waited for. */
template <typename Application>
juce::String waitForMainWindow (Application& application, std::chrono::milliseconds limit = std::chrono::seconds (60))
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;

    for (;;)
    {
        if (auto windowId = findMainWindow(); windowId.isNotEmpty())
            return windowId;

        application.collectExitStatus();

        if (application.exitStatus.has_value() || std::chrono::steady_clock::now() > giveUp)
            return {};

        juce::Thread::sleep (50);
    }
}

/** For the failure when `waitForMainWindow` found no window: whether the program crashed (the
    signal), ended (its code) or still runs (every thread's stack: hung, or slow to start), with
    its log. Every test that starts the application says this. */
template <typename Application> juce::String whyTheMainWindowNeverAppeared (Application& application)
{
    return "the main window never appeared; " + application.describeForFailure();
}

/** What looking at the window until it showed something saw. */
struct WindowLook
{
    /** The screenshot that showed it, or nothing when the bound passed. */
    std::optional<Screenshot> shot;
    /** The window's place on the screen at the last look. */
    juce::Rectangle<int> window;
    /** What the last look saw, for a failure message. */
    juce::String lastSeen;
};

/**
    Reads the window's place and takes screenshots of it until `stillMissing` finds nothing
    missing (says so with an empty text) or a generous bound passes. The window takes its final
    size after it first appears, so its place is read on every look; should its id stop
    answering, the window is searched for again (and `windowId` follows it).
*/
inline WindowLook
waitForWindowShowing (juce::String& windowId,
                      const std::function<juce::String (juce::Rectangle<int> window, const Screenshot&)>& stillMissing)
{
    WindowLook look;
    const auto start = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() - start < 60000)
    {
        look.window = windowGeometry (windowId);

        if (look.window.isEmpty())
        {
            look.lastSeen = "window " + windowId + " has no place on the screen";

            if (const auto found = findMainWindow(); found.isNotEmpty())
                windowId = found;
        }
        else if (auto shot = takeScreenshot (look.window, &look.lastSeen))
        {
            const auto missing = stillMissing (look.window, *shot);

            if (missing.isEmpty())
            {
                look.shot = std::move (shot);
                return look;
            }

            look.lastSeen = look.window.toString() + ": " + missing;
        }

        juce::Thread::sleep (50);
    }

    return look;
}

} // namespace qo::test
