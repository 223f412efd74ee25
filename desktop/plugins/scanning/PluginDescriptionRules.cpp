#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "project/Utf8Text.h"

namespace qo::desktop
{

bool isInstrumentDescription (const juce::PluginDescription& description)
{
    const auto category = description.category.toLowerCase();
    return description.isInstrument || category.contains ("instrument") || category.contains ("synth");
}

bool isEffectDescription (const juce::PluginDescription& description)
{
    if (isInstrumentDescription (description))
        return false;

    const auto category = description.category.toLowerCase();
    return (description.numInputChannels > 0 && description.numOutputChannels > 0) || category.contains ("fx") ||
           category.contains ("effect");
}

bool isUsableDescription (const juce::PluginDescription& description)
{
    return isEffectDescription (description) || isInstrumentDescription (description) ||
           description.numOutputChannels > 0;
}

bool isVstFormat (const juce::String& formatName)
{
    return formatName.equalsIgnoreCase ("VST") || formatName.equalsIgnoreCase ("VST3");
}

domain::ExternalPluginInsertState makeInsertStateFromDescription (const juce::PluginDescription& description)
{
    domain::ExternalPluginInsertState state;
    state.name = description.name.toStdString();
    state.descriptiveName = description.descriptiveName.toStdString();
    state.formatName = description.pluginFormatName.toStdString();
    state.identifier = description.createIdentifierString().toStdString();
    state.fileOrIdentifier = description.fileOrIdentifier.toStdString();
    state.manufacturerName = description.manufacturerName.toStdString();
    state.category = description.category.toStdString();
    state.version = description.version.toStdString();
    state.uniqueId = description.uniqueId;
    state.deprecatedUid = description.deprecatedUid;
    return state;
}

juce::String displayNameOf (const domain::ExternalPluginInsertState& plugin)
{
    return project::toJuceString (plugin.displayName());
}

bool isBeforeInNaturalOrder (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false) < 0;
}

} // namespace qo::desktop
