#include "audio/logging/ProcessLog.h"
#include "desktop/app/QOStudioDesktopApplication.h"
#include "ui/platform/X11WindowManagerAtoms.h"

// JUCE's own entry point, with two steps before it: the process log is installed
// before any thread can write a line, and the X server must know the
// window-manager atoms before JUCE opens its display connection.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new QOStudioDesktopApplication();
}

int main (int argc, char* argv[])
{
    qo::audio::installProcessLog();
    qo::ui::prepareX11WindowManagerAtoms();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
