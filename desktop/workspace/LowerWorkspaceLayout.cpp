/*
 * Places the pad and group strips beside the pads page and smooths the meter levels shown there.
 * The strip area comes from the shared pads layout, so the strips follow that page's right column.
 * For meters, `stored` is both the previous display state and the result: each call moves it one
 * step towards `incoming`, so the speed of the fall depends on how often it is called.
 */
#include "desktop/workspace/LowerWorkspaceLayout.h"

#include "ui/layout/UiLayout.h"

#include <algorithm>

namespace qo::desktop
{

PadsMixerStripLayout computePadsMixerStripLayout (juce::Rectangle<int> hostBounds)
{
    const juce::Rectangle<int> inset{hostBounds.getX() + 14, hostBounds.getY() + 12,
                                     std::max (0, hostBounds.getWidth() - 28),
                                     std::max (0, hostBounds.getHeight() - 24)};

    PadsMixerStripLayout layout;
    layout.stripArea = ui::computePadsWorkspaceLayout (inset, true).rightColumn;

    const auto area = layout.stripArea;
    const auto half = std::max (0, area.getWidth()) / 2;
    const auto height = std::max (0, area.getHeight() - 4);
    // The pad strip is placed from the right edge and the group strip from the pad strip. An area
    // at x 100, 301 wide, has halves of 150: pad strip at 251, group strip at 101.
    layout.padStrip = {area.getRight() - half, area.getY() + 2, half, height};
    layout.groupStrip = {layout.padStrip.getX() - half, area.getY() + 2, half, height};
    return layout;
}

float smoothMeterLevel (float stored, float incoming) noexcept
{
    const auto now = std::clamp (incoming, 0.0f, 1.0f);
    const auto before = std::clamp (stored, 0.0f, 1.0f);
    // After a peak of 1.0, silence gives 0.82, then about 0.67, then about 0.55. Peaks show
    // without delay while the fall stays readable.
    return now >= before ? now : before * 0.82f + now * 0.18f;
}

void smoothPadAndGroupMeters (audio::EngineMeterSnapshot& stored, const audio::EngineMeterSnapshot& incoming) noexcept
{
    const auto smoothPairs = [] (auto& to, const auto& from)
    {
        // Bounded by the size of `to` alone, so `from` must have at least as many entries.
        for (size_t i = 0; i < to.size(); ++i)
        {
            to[i].left = smoothMeterLevel (to[i].left, from[i].left);
            to[i].right = smoothMeterLevel (to[i].right, from[i].right);
        }
    };

    smoothPairs (stored.pads, incoming.pads);
    smoothPairs (stored.groups, incoming.groups);
    smoothPairs (stored.sends, incoming.sends);
    stored.master.left = smoothMeterLevel (stored.master.left, incoming.master.left);
    stored.master.right = smoothMeterLevel (stored.master.right, incoming.master.right);

    // Tracks come and go between snapshots: each entry falls from its own track's level.
    constexpr auto capacity = audio::EngineMeterSnapshot::audioTrackCapacity;
    // Both counts are held to the array's capacity because they bound the indexing below.
    const auto storedCount = std::clamp (stored.audioTrackCount, 0, capacity);
    const auto count = std::clamp (incoming.audioTrackCount, 0, capacity);
    // Built apart from `stored`, whose old entries are still searched while the new ones are
    // written; writing in place could overwrite a level that a later track needs.
    std::array<audio::EngineTrackMeter, capacity> tracks{};

    for (int i = 0; i < count; ++i)
    {
        const auto& now = incoming.audioTracks[static_cast<std::size_t> (i)];
        // Keeps its default levels when no stored entry has the track's id. The search starts at
        // the same index and wraps round: for i = 2 with 3 stored entries it looks at 2, 0, 1.
        // With none stored the loop body never runs, so there is no modulo by zero.
        audio::EngineTrackMeter before;

        // Tracks mostly keep their places: the same index is looked at first.
        for (int k = 0; k < storedCount; ++k)
            if (const auto j = static_cast<std::size_t> ((i + k) % storedCount);
                stored.audioTracks[j].trackId == now.trackId)
            {
                before = stored.audioTracks[j];
                break;
            }

        tracks[static_cast<std::size_t> (i)] = {now.trackId, smoothMeterLevel (before.left, now.left),
                                                smoothMeterLevel (before.right, now.right)};
    }

    stored.audioTracks = tracks;
    stored.audioTrackCount = count;
}

} // namespace qo::desktop
