/*
 * Filters and sorts copies of the known plug-in descriptions for display, and matches a plug-in
 * against typed search text. Both builders turn a description into an insert state and drop it if
 * that state is not valid; one leaves out disabled plug-ins, the other keeps them with their
 * switch off.
 */
#include "desktop/plugins/PluginChoiceLists.h"

#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "project/Utf8Text.h"

#include <algorithm>

namespace qo::desktop
{

using project::toJuceString;

std::vector<ExternalPluginChoice> buildPluginChoices (const juce::Array<juce::PluginDescription>& types,
                                                      const juce::StringArray& disabledIdentifiers,
                                                      PluginChoiceKind kind)
{
    std::vector<ExternalPluginChoice> choices;

    for (const auto& type : types)
    {
        const auto passes =
            kind == PluginChoiceKind::effect ? isEffectDescription (type) : isInstrumentDescription (type);

        // The false asks for a case-sensitive match, so an identifier differing only in case does
        // not disable the plug-in.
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

        // Worked out before the next line moves the state, and its identifier with it, into the
        // list.
        const auto enabled = ! disabledIdentifiers.contains (toJuceString (state.identifier).trim(), false);
        plugins.push_back ({std::move (state), enabled});
    }

    std::sort (plugins.begin(), plugins.end(),
               [] (const auto& a, const auto& b)
               {
                   // The false ignores case, so "Reverb" and "reverb" compare as 0 and fall
                   // through to the format name.
                   const auto byName =
                       displayNameOf (a.description).compareNatural (displayNameOf (b.description), false);

                   if (byName != 0)
                       return byName < 0;

                   return isBeforeInNaturalOrder (toJuceString (a.description.formatName),
                                                  toJuceString (b.description.formatName));
               });
    return plugins;
}

bool pluginChoiceMatchesSearch (const domain::ExternalPluginInsertState& plugin, const juce::String& searchText)
{
    const auto search = searchText.trim().toLowerCase();

    // Both sides are lower-cased, so "REV" finds "Reverb". Each field is searched alone for the
    // whole text: a maker and a name typed together match only if one field contains them both.
    return search.isEmpty() || displayNameOf (plugin).toLowerCase().contains (search) ||
           toJuceString (plugin.manufacturerName).toLowerCase().contains (search) ||
           toJuceString (plugin.formatName).toLowerCase().contains (search);
}

} // namespace qo::desktop
