#include "tests/support/TestHome.h"
#include "tests/support/ThreadContractFailures.h"
#include "ui/platform/X11WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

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

// Test programs that use JUCE run their tests on the message thread, as the
// application does.
int main (int argc, char** argv)
{
    qo::test::installTemporaryHome();
    qo::test::failTestsOnBrokenThreadContracts();
    ignoreX11ErrorsOfVanishedWindows();
    qo::ui::prepareX11WindowManagerAtoms();
    ::testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
