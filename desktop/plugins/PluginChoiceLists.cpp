#include "desktop/plugins/PluginChoiceLists.h"

#include "desktop/plugins/scanning/PluginDescriptionRules.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    juce::String text (const std::string& value)
    {
        return juce::String::fromUTF8 (value.c_str());
    }
} // namespace

std::vector<ExternalPluginChoice> buildPluginChoices (const juce::Array<juce::PluginDescription>& types,
                                                      const juce::StringArray& disabledIdentifiers,
                                                      PluginChoiceKind kind)
{
    std::vector<ExternalPluginChoice> choices;

    for (const auto& type : types)
    {
        const auto passes =
            kind == PluginChoiceKind::effect ? isEffectDescription (type) : isInstrumentDescription (type);

        if (! passes || disabledIdentifiers.contains (type.createIdentifierString().trim(), false))
            continue;

        if (auto state = makeInsertStateFromDescription (type); state.isValid())
            choices.push_back ({std::move (state)});
    }

    std::sort (choices.begin(), choices.end(),
               [] (const auto& a, const auto& b)
               { return isBeforeInNaturalOrder (displayNameOf (a.plugin), displayNameOf (b.plugin)); });
    return choices;
}

std::vector<ScannedPlugin> buildScannedPlugins (const juce::Array<juce::PluginDescription>& types,
                                                const juce::StringArray& disabledIdentifiers)
{
    std::vector<ScannedPlugin> plugins;

    for (const auto& type : types)
    {
        if (! isUsableDescription (type))
            continue;

        auto state = makeInsertStateFromDescription (type);

        if (! state.isValid())
            continue;

        const auto enabled = ! disabledIdentifiers.contains (text (state.identifier).trim(), false);
        plugins.push_back ({std::move (state), enabled});
    }

    std::sort (plugins.begin(), plugins.end(),
               [] (const auto& a, const auto& b)
               {
                   const auto byName =
                       displayNameOf (a.description).compareNatural (displayNameOf (b.description), false);

                   if (byName != 0)
                       return byName < 0;

                   return isBeforeInNaturalOrder (text (a.description.formatName), text (b.description.formatName));
               });
    return plugins;
}

bool pluginChoiceMatchesSearch (const domain::ExternalPluginInsertState& plugin, const juce::String& searchText)
{
    const auto search = searchText.trim().toLowerCase();

    return search.isEmpty() || displayNameOf (plugin).toLowerCase().contains (search) ||
           text (plugin.manufacturerName).toLowerCase().contains (search) ||
           text (plugin.formatName).toLowerCase().contains (search);
}

} // namespace qo::desktop
