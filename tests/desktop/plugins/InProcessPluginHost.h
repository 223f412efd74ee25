#pragma once

#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/plugins/TestPluginInstance.h"
#include "ui/theme/ThemeSettings.h"

#include <atomic>
#include <functional>
#include <memory>

/*
    A plug-in host whose instances are the in-process test instances of
    TestPluginInstance.h: the probe is answered here (counted; refused for
    the kinds in `refusedKinds`), instances are made by the factory seam,
    and the host's clock is the test's `now`.
*/
namespace qo::desktop::test
{

inline domain::ExternalPluginInsertState testPlugin (const juce::String& kind)
{
    domain::ExternalPluginInsertState state;
    state.name = kind.toStdString();
    state.formatName = "VST3";
    state.identifier = ("VST3-" + kind.removeCharacters (" ") + "-1-2").toStdString();
    state.fileOrIdentifier = ("/test/" + kind.removeCharacters (" ") + ".vst3").toStdString();
    state.version = "1.0";
    return state;
}

/** A buffer of `channels` x `samples` holding `value` everywhere. */
inline juce::AudioBuffer<float> filledBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, samples);

    return buffer;
}

struct InProcessPluginHost
{
    InProcessPluginHost()
    {
        DesktopSettingsStore::configure (properties, root.getChildFile ("QO Studio"));

        DesktopExternalPluginHostOptions options;
        options.probe = [this] (const domain::ExternalPluginInsertState& plugin, const PluginProbeSettings&)
        {
            ++probes;

            if (beforeProbe != nullptr)
                beforeProbe (plugin);

            if (refusedKinds.contains (juce::String (plugin.name)))
                return ExternalPluginLoadResult{false, "PLUGIN PROBE FAILED: TEST"};

            return ExternalPluginLoadResult{true, "PLUGIN PROBE OK"};
        };
        options.createInstance = [this] (const juce::PluginDescription& description, double, int,
                                         juce::String& error) -> std::unique_ptr<juce::AudioPluginInstance>
        {
            lastDescription = description;

            if (description.name == "Test Missing")
            {
                error = {};
                return nullptr;
            }

            return std::make_unique<TestPluginInstance> (description, ledger);
        };
        options.nowMilliseconds = [this] { return now; };
        host = std::make_unique<DesktopExternalPluginHost> (properties, theme, std::move (options));
    }

    ~InProcessPluginHost()
    {
        host.reset();
        properties.closeFiles();
        root.deleteRecursively();
    }

    DesktopExternalPluginHost* operator->() { return host.get(); }
    DesktopExternalPluginHost::Impl& impl() { return host->getImpl(); }

    /** Prepares an insert at chain 0; true when ready. */
    bool prepare (const std::string& id, const juce::String& kind, int position = 0, double rate = 48000.0,
                  int block = 512, int channels = 2)
    {
        return host->prepareInsert (0, position, id, testPlugin (kind), 1, rate, block, channels);
    }

    /** The status after the rendering threads' reports were taken. */
    std::optional<ExternalPluginLoadResult> status (const std::string& id)
    {
        impl().drainRenderingReports();
        return host->getStatus (id);
    }

    juce::File root = juce::File::createTempFile ("plugin-host");
    juce::ApplicationProperties properties;
    ui::ThemeSettings theme;
    TestPluginLedger ledger;
    juce::StringArray refusedKinds;
    std::atomic<int> probes{0};
    /** Called on the preparing thread before each probe verdict. */
    std::function<void (const domain::ExternalPluginInsertState&)> beforeProbe;
    double now = 1000.0;
    juce::PluginDescription lastDescription;
    std::unique_ptr<DesktopExternalPluginHost> host;
};

} // namespace qo::desktop::test
