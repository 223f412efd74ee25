#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

#include <memory>

/*
    What a probe child is asked: the plug-in (its saved description and state)
    and the settings the host is about to load it with. The request file's
    element and the probe cache's key are both built from the same two
    values, so a cached verdict answers exactly the question a child would
    have been asked. Any thread.
*/
namespace qo::desktop
{

/** The settings of one preparation, clamped by the caller. */
struct PluginProbeSettings
{
    double sampleRate = 44100.0;
    int blockSize = 512;
    /** 0 for an instrument. */
    int inputChannels = 2;
    /** 1 to 8. */
    int outputChannels = 2;
    /** Loaded as an instrument (its inputs, if it keeps any, are never fed). */
    bool instrumentLayout = false;
};

namespace probeRequestXml
{
    inline constexpr const char* root = "QOSTUDIO_PLUGIN_PROBE_REQUEST";
    inline constexpr const char* stateElement = "STATE_BASE64";
} // namespace probeRequestXml

/** "QOSTUDIO_PLUGIN_PROBE_REQUEST" with the plug-in's texts, the settings, "createEditor" 1,
    "processPasses" 3, the two ids, and "STATE_BASE64" only for a non-empty state. */
std::unique_ptr<juce::XmlElement> createProbeRequestXml (const domain::ExternalPluginInsertState& plugin,
                                                         const PluginProbeSettings& settings);

/** format|identifier|file|version|probe-v3|rate=R.R|block=B|inputs=I|outputs=O|instrument=0/1
    |state=<length of the state text>:<its 64-bit FNV-1a in decimal>. */
juce::String makeProbeCacheKey (const domain::ExternalPluginInsertState& plugin, const PluginProbeSettings& settings);

} // namespace qo::desktop
