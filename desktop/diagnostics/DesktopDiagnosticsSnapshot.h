#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/**
    The status the player controller hands to the diagnostics service for the
    session marker: audio device, MIDI ports, callback and render-ahead
    performance counters, the last project and which long operations run.

    A plain value; the defaults are what the marker shows before the first
    snapshot arrives. Built and handed over on the message thread.
*/
struct DesktopDiagnosticsSnapshot
{
    juce::String device{"unknown"};
    juce::StringArray midiInputs;
    juce::StringArray midiOutputs;
    juce::String performance{"unknown"};

    juce::int64 callbackBlocks = 0;
    juce::int64 callbackMisses = 0;
    juce::int64 callbackDeadlineMisses = 0;
    int actualCallbackBlockSize = 0;
    double callbackDeadlineMs = 0.0;
    double callbackLastMs = 0.0;
    double callbackAverageMs = 0.0;
    double callbackMaximumMs = 0.0;

    juce::int64 renderAheadUnderruns = 0;
    juce::int64 renderAheadBlocksRendered = 0;
    juce::int64 renderAheadBlocksConsumed = 0;
    int renderAheadFifoSamples = 0;
    int renderAheadFifoCapacitySamples = 0;
    double renderAheadFifoFillPercent = 0.0;
    int renderAheadProcessBlockSize = 0;

    juce::int64 insertLockSkips = 0;
    juce::int64 externalPluginProcessCalls = 0;
    double externalPluginProcessAverageMs = 0.0;
    double externalPluginProcessMaximumMs = 0.0;
    int externalPluginProcessMaximumBlockSize = 0;
    juce::String externalPluginProcessMaximumPluginName{"none"};
    juce::String externalPluginProcessMaximumEffectId{"none"};
    juce::var externalPlugins;

    juce::String lastProjectName{"unknown"};
    juce::String lastProjectFingerprint{"unknown"};
    juce::String lastProjectPath{"not-recorded"};
    juce::String workspaceMode{"unknown"};

    bool vstScanActive = false;
    bool importActive = false;
    bool renderActive = false;
    bool exportActive = false;
    bool recordingActive = false;
};

} // namespace qo::desktop
