/*
 * Puts the common prefix on waveform log events and spells booleans as words.
 */
#include "audio/waveform/WaveformPeakLog.h"

namespace qo::audio
{

void writeWaveformLogLine (const juce::String& event)
{
    juce::Logger::writeToLog ("QO Studio waveform: " + event);
}

juce::String waveformLogFlag (bool value)
{
    return value ? "yes" : "no";
}

} // namespace qo::audio
