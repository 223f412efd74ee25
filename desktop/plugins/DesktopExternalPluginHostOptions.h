#pragma once

#include "desktop/plugins/ExternalPluginLoadResult.h"
#include "desktop/plugins/probing/PluginProbeRequest.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

/*
    The seams of the plug-in host: what it runs as its probe and scan
    children, how long they may take, where their exchange files go, which
    folders a scan searches, and how instances
    are made. The defaults are the program's own; tests point the child at
    the built application and make in-process test instances. (The plug-in
    types are only declared here: the controller's header carries these
    options, and JUCE's plug-in hosting headers stay out of its many users.)
*/
namespace juce
{
class AudioPluginInstance;
class PluginDescription;
} // namespace juce

namespace qo::desktop
{

struct DesktopExternalPluginHostOptions
{
    /** Makes an instance for a description at a rate and block size; null with the error set. */
    using InstanceFactory = std::function<std::unique_ptr<juce::AudioPluginInstance> (
        const juce::PluginDescription& description, double sampleRate, int blockSize, juce::String& error)>;

    /** Answers the probe verdict in place of a probe child. */
    using ProbeStandIn = std::function<ExternalPluginLoadResult (const domain::ExternalPluginInsertState& plugin,
                                                                 const PluginProbeSettings& settings)>;

    /** The program whose probe and scan modes examine a plug-in first; the running executable
        when empty. */
    juce::File childExecutable;
    /** A scan child running longer is killed and its plug-in file quarantined. */
    std::chrono::milliseconds scanTimeLimit{30000};
    /** The folders a scan searches before the custom ones; empty: ~/.vst3, /usr/lib/vst3 and
        /usr/local/lib/vst3. Tests scan only their fixtures. */
    std::function<std::vector<juce::File>()> defaultScanFolders;
    /** A probe child running longer is killed and its plug-in refused. */
    std::chrono::milliseconds probeTimeLimit{45000};
    /** Where each probe's and scan child's private exchange folder is made; the temporary
        folder when empty. */
    juce::File probeExchangeRoot;
    /** Empty: the format manager makes instances (only of plug-ins in the plug-in folders). */
    InstanceFactory createInstance;
    /** Empty: a probe child gives the verdict. Tests of in-process instances, which no child
        could load, answer here instead. */
    ProbeStandIn probe;
    /** Milliseconds of a steady clock, read on the message thread: when an instance made for
        another thread has gone unused long enough to be freed. */
    std::function<double()> nowMilliseconds;
};

} // namespace qo::desktop
