#pragma once

#include "desktop/plugins/PluginChoiceLists.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/*
    A chooser's list of plug-in choices and the part of it a search matches,
    kept between paints. Building the list (a copy of the known list under
    its lock, classified, sorted in natural order) costs milliseconds for
    thousands of plug-ins, so it is asked for again only when the chooser
    opens or the list's revision changes (a scan's result swapped in, a
    plug-in switched on or off); without a revision, at every look as before.
    The matching part is filtered again only when the search text or the
    list changed. Message thread only, like the chooser that owns it.
*/
namespace qo::desktop
{

class PluginChoiceSearch
{
public:
    using Provider = std::function<std::vector<ExternalPluginChoice>()>;
    using Revision = std::function<std::uint64_t()>;

    /** The next `matching` asks the provider again. */
    void forget() noexcept { kept = false; }

    /** The choices the provider gives (none without one) that `search` matches, in its order. */
    const std::vector<ExternalPluginChoice>& matching (const Provider& provider, const Revision& revision,
                                                       const juce::String& search);

private:
    std::vector<ExternalPluginChoice> all, matched;
    std::optional<std::uint64_t> keptRevision;
    juce::String matchedFor;
    bool kept = false;
    bool matchedValid = false;
};

} // namespace qo::desktop
