#include "audio/logging/ProcessLog.h"
#include "tests/support/PrivateSharedMemory.h"
#include "tests/support/TestHome.h"
#include "tests/support/ThreadContractFailures.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

/*
    The main of the test programs that use JUCE. Built twice: the programs of
    the core layers (audio, project, runtime) get a message manager and
    nothing of the window system, and run without a display, which proves
    the core needs no window; the programs of the UI layers
    (QO_TEST_WINDOWS=1) also prepare the X11 window system.
*/
#if QO_TEST_WINDOWS
#include "ui/platform/X11WindowManagerAtoms.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
/**
    The test programs share one Xvfb display and run side by side, so a
    window another program just closed can vanish between a query and its
    answer. JUCE ignores such errors while it runs, but it puts back the
    handler it found when it shuts down, and Xlib's default one ends the
    process. Installed before JUCE starts, this one is the handler JUCE
    finds and restores.
*/
void ignoreX11ErrorsOfVanishedWindows()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    void* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}
} // namespace
#endif

// Test programs that use JUCE run their tests on the message thread, as the
// application does.
int main (int argc, char** argv)
{
    // Before any thread starts: a thread started earlier would stay in the machine's /dev/shm.
    qo::test::giveTheProgramSharedMemoryOfItsOwn();

    // The audio code runs here as it runs in the application, which ignores SIGPIPE: a JACK
    // client whose close was given up on still writes to its server's socket when a test ends
    // that server, and that must be an error for libjack, not the end of the test program.
    ::signal (SIGPIPE, SIG_IGN);
    qo::audio::installProcessLog();
    qo::test::installTemporaryHome();
    qo::test::failTestsOnBrokenThreadContracts();
#if QO_TEST_WINDOWS
    ignoreX11ErrorsOfVanishedWindows();
    qo::ui::prepareX11WindowManagerAtoms();
#endif
    ::testing::InitGoogleTest (&argc, argv);
    qo::test::giveEachTestAHomeOfItsOwn();

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
