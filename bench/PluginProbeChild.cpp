#include "desktop/plugins/probing/PluginChildProcessModes.h"

#include <juce_events/juce_events.h>

// The probe and scan child modes as a program of their own, for the plug-in host's benchmark
// when the application is not built: the same code the application runs for them.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        arguments.add (argument.containsChar (' ') ? argument.quoted() : argument);
    }

    const auto text = arguments.joinIntoString (" ");

    if (const auto scanned = qo::desktop::runPluginScanChildMode (text))
        return *scanned;

    return qo::desktop::runPluginProbeChildMode (text).value_or (2);
}
