/*
 * Keeps two layers, the whole list and its filtered part, and reloading the first marks the second
 * as stale.
 */
#include "desktop/plugins/PluginChoiceSearch.h"

namespace qo::desktop
{

const std::vector<ExternalPluginChoice>&
PluginChoiceSearch::matching (const Provider& provider, const Revision& revision, const juce::String& search)
{
    // Read before the provider runs, so a revision that changes while the list is built causes a
    // reload at the next call.
    const auto now = revision != nullptr ? std::optional<std::uint64_t> (revision()) : std::nullopt;

    if (! kept || ! now.has_value() || now != keptRevision)
    {
        all = provider != nullptr ? provider() : std::vector<ExternalPluginChoice>();
        keptRevision = now;
        kept = true;
        matchedValid = false;
    }

    if (! matchedValid || search != matchedFor)
    {
        matched.clear();

        for (const auto& choice : all)
            if (pluginChoiceMatchesSearch (choice.plugin, search))
                matched.push_back (choice);

        matchedFor = search;
        matchedValid = true;
    }

    return matched;
}

} // namespace qo::desktop
