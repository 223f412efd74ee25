#include "desktop/live/LiveEffectTable.h"

namespace qo::desktop
{

const std::array<LiveEffectEntry, audio::live::liveEffectTypeCount>& liveEffectTable()
{
    // Built once from the rack's own names, so the page and the engine never disagree.
    static const auto table = []
    {
        std::array<LiveEffectEntry, audio::live::liveEffectTypeCount> entries;

        for (int value = 0; value < audio::live::liveEffectTypeCount; ++value)
        {
            const auto labels = audio::live::liveEffectTypeLabels (audio::live::toLiveEffectType (value));
            entries[static_cast<size_t> (value)] = {value, labels.name, labels.parameterA, labels.parameterB};
        }

        return entries;
    }();

    return table;
}

const LiveEffectEntry& liveEffectEntry (int value)
{
    return liveEffectTable()[static_cast<size_t> (audio::live::toLiveEffectType (value))];
}

} // namespace qo::desktop
