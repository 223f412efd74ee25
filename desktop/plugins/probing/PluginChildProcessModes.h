#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/*
    The program's own executable as a short-lived child that examines one
    plug-in, so that a plug-in that crashes, hangs or throws takes only the
    child down. The application's initialise hands its command-line text to
    `runPluginScanChildProcess` and, when that answers false, to
    `runPluginProbeChildProcess`; a mode that finds its switch does the whole
    request, sets the application's return value (0 only for "ok"), asks the
    application to quit and answers true. The child opens no log, settings
    file or window.

        --qostudio-scan-plugin <format> <plug-in> <result.xml>
        --qostudio-scan-vst3 <plug-in> <result.xml>
        --qostudio-probe-vst3 <request.xml> <result.xml>
        --qostudio-probe-vst3 <plug-in> <identifier> <result.xml>

    The scan lists the plug-in types of one plug-in file; the probe creates,
    restores, prepares, opens the editor of, runs and releases one plug-in
    with the settings of the request, one guarded step at a time, and names
    the first step that failed. Every outcome goes into the result file;
    the parent deletes the exchange files, the child deletes none.

    Message thread, before the message loop runs (all plug-in work happens on
    the thread that calls them).
*/
namespace qo::desktop
{

/** True when a scan switch was found and handled. */
bool runPluginScanChildProcess (const juce::String& parameterText);

/** True when the probe switch was found and handled. */
bool runPluginProbeChildProcess (const juce::String& parameterText);

/** The modes without the application: the exit code, nothing when the switch is absent. For a
    program of its own that runs a mode (a benchmark's child). */
std::optional<int> runPluginScanChildMode (const juce::String& parameterText);
std::optional<int> runPluginProbeChildMode (const juce::String& parameterText);

/** Sets "status" and, only for a non-empty text, "error". */
void setProbeResultStatus (juce::XmlElement& result, const juce::String& status, const juce::String& errorText);

/** The first format whose name equals `name` ignoring case; null when none. */
juce::AudioPluginFormat* findPluginFormatByName (juce::AudioPluginFormatManager& formats, const juce::String& name);

} // namespace qo::desktop
