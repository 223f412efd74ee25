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
    layout.padStrip = {area.getRight() - half, area.getY() + 2, half, height};
    layout.groupStrip = {layout.padStrip.getX() - half, area.getY() + 2, half, height};
    return layout;
}

float smoothMeterLevel (float stored, float incoming) noexcept
{
    const auto now = std::clamp (incoming, 0.0f, 1.0f);
    const auto before = std::clamp (stored, 0.0f, 1.0f);
    return now >= before ? now : before * 0.82f + now * 0.18f;
}

void smoothPadAndGroupMeters (audio::EngineMeterSnapshot& stored, const audio::EngineMeterSnapshot& incoming) noexcept
{
    const auto smoothPairs = [] (auto& to, const auto& from)
    {
        for (size_t i = 0; i < to.size(); ++i)
        {
            to[i].left = smoothMeterLevel (to[i].left, from[i].left);
            to[i].right = smoothMeterLevel (to[i].right, from[i].right);
        }
    };

    smoothPairs (stored.pads, incoming.pads);
    smoothPairs (stored.groups, incoming.groups);
}

} // namespace qo::desktop
