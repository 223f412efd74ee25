/*
 * Turns one saved plug-in and its settings into the XML request that a probe child reads and into
 * a text key for a cached verdict. The two functions must be kept in step: a setting that went
 * into the request alone would let a key match a verdict reached under a different setting.
 */
#include "desktop/plugins/probing/PluginProbeRequest.h"

#include "audio/effects/EngineInsertChainState.h"
#include "project/Utf8Text.h"

namespace qo::desktop
{

using project::toJuceString;

std::unique_ptr<juce::XmlElement> createProbeRequestXml (const domain::ExternalPluginInsertState& plugin,
                                                         const PluginProbeSettings& settings)
{
    auto request = std::make_unique<juce::XmlElement> (probeRequestXml::root);
    request->setAttribute ("name", toJuceString (plugin.name));
    request->setAttribute ("descriptiveName", toJuceString (plugin.descriptiveName));
    request->setAttribute ("formatName", toJuceString (plugin.formatName));
    request->setAttribute ("identifier", toJuceString (plugin.identifier));
    request->setAttribute ("fileOrIdentifier", toJuceString (plugin.fileOrIdentifier));
    request->setAttribute ("manufacturerName", toJuceString (plugin.manufacturerName));
    request->setAttribute ("category", toJuceString (plugin.category));
    request->setAttribute ("version", toJuceString (plugin.version));
    request->setAttribute ("sampleRate", settings.sampleRate);
    request->setAttribute ("blockSize", settings.blockSize);
    request->setAttribute ("inputChannels", settings.inputChannels);
    request->setAttribute ("outputChannels", settings.outputChannels);
    request->setAttribute ("instrumentLayout", settings.instrumentLayout ? 1 : 0);
    // These two values are constants and do not appear in the key. Changing them leaves old keys
    // matching unless the "probe-v3" part changes as well.
    request->setAttribute ("createEditor", 1);
    request->setAttribute ("processPasses", 3);
    request->setAttribute ("uniqueId", plugin.uniqueId);
    request->setAttribute ("deprecatedUid", plugin.deprecatedUid);

    if (! plugin.stateBase64.empty())
        request->createNewChildElement (probeRequestXml::stateElement)
            ->addTextElement (toJuceString (plugin.stateBase64.str()));

    return request;
}

juce::String makeProbeCacheKey (const domain::ExternalPluginInsertState& plugin, const PluginProbeSettings& settings)
{
    const auto& state = plugin.stateBase64.str();

    // The state's length and hash keep the key short however large the state is. The rate has one
    // decimal, so 48000 becomes "rate=48000.0", and the unsigned casts print a hash with its top
    // bit set as a positive number.
    return toJuceString (plugin.formatName) + "|" + toJuceString (plugin.identifier) + "|" +
           toJuceString (plugin.fileOrIdentifier) + "|" + toJuceString (plugin.version) + "|probe-v3" +
           "|rate=" + juce::String (settings.sampleRate, 1) + "|block=" + juce::String (settings.blockSize) +
           "|inputs=" + juce::String (settings.inputChannels) + "|outputs=" + juce::String (settings.outputChannels) +
           "|instrument=" + (settings.instrumentLayout ? "1" : "0") +
           "|state=" + juce::String ((juce::uint64)state.size()) + ":" +
           juce::String ((juce::uint64)audio::fnv1aHash64 (state));
}

} // namespace qo::desktop
