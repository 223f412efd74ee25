#include "desktop/plugins/probing/PluginProbeRequest.h"

#include "audio/effects/EngineInsertChainState.h"

namespace qo::desktop
{

std::unique_ptr<juce::XmlElement> createProbeRequestXml (const domain::ExternalPluginInsertState& plugin,
                                                         const PluginProbeSettings& settings)
{
    auto request = std::make_unique<juce::XmlElement> (probeRequestXml::root);
    const auto text = [] (const std::string& value) { return juce::String::fromUTF8 (value.c_str()); };

    request->setAttribute ("name", text (plugin.name));
    request->setAttribute ("descriptiveName", text (plugin.descriptiveName));
    request->setAttribute ("formatName", text (plugin.formatName));
    request->setAttribute ("identifier", text (plugin.identifier));
    request->setAttribute ("fileOrIdentifier", text (plugin.fileOrIdentifier));
    request->setAttribute ("manufacturerName", text (plugin.manufacturerName));
    request->setAttribute ("category", text (plugin.category));
    request->setAttribute ("version", text (plugin.version));
    request->setAttribute ("sampleRate", settings.sampleRate);
    request->setAttribute ("blockSize", settings.blockSize);
    request->setAttribute ("inputChannels", settings.inputChannels);
    request->setAttribute ("outputChannels", settings.outputChannels);
    request->setAttribute ("instrumentLayout", settings.instrumentLayout ? 1 : 0);
    request->setAttribute ("createEditor", 1);
    request->setAttribute ("processPasses", 3);
    request->setAttribute ("uniqueId", plugin.uniqueId);
    request->setAttribute ("deprecatedUid", plugin.deprecatedUid);

    if (! plugin.stateBase64.empty())
        request->createNewChildElement (probeRequestXml::stateElement)->addTextElement (text (plugin.stateBase64));

    return request;
}

juce::String makeProbeCacheKey (const domain::ExternalPluginInsertState& plugin, const PluginProbeSettings& settings)
{
    const auto& state = plugin.stateBase64.str();
    const auto text = [] (const std::string& value) { return juce::String::fromUTF8 (value.c_str()); };

    return text (plugin.formatName) + "|" + text (plugin.identifier) + "|" + text (plugin.fileOrIdentifier) + "|" +
           text (plugin.version) + "|probe-v3" + "|rate=" + juce::String (settings.sampleRate, 1) +
           "|block=" + juce::String (settings.blockSize) + "|inputs=" + juce::String (settings.inputChannels) +
           "|outputs=" + juce::String (settings.outputChannels) +
           "|instrument=" + (settings.instrumentLayout ? "1" : "0") +
           "|state=" + juce::String ((juce::uint64)state.size()) + ":" +
           juce::String ((juce::uint64)audio::fnv1aHash64 (state));
}

} // namespace qo::desktop
