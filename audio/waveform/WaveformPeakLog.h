#pragma once

#include <juce_core/juce_core.h>

/*
    The one place the waveform code writes its log lines, so every line carries
    the same "QO Studio waveform: " prefix. Safe on any thread: it goes through
    juce::Logger, which the application's file logger serialises.
*/
namespace qo::audio
{

/** Writes "QO Studio waveform: " + event to the process log. */
void writeWaveformLogLine (const juce::String& event);

/** "yes" or "no", the way the waveform log lines write booleans. */
juce::String waveformLogFlag (bool value);

} // namespace qo::audio
