/*
 * Splits the editor area under the toolbar from the bottom up: the lane is cut off first, then the
 * gap, and the roll gets what is left. The toggle is placed last because it depends on the roll's
 * final size.
 */
#include "ui/sequencer/PianoRollLaneLayout.h"

#include <algorithm>

namespace qo::ui::sequencer
{

namespace
{
    constexpr int gapUnderToolbar = 10;
    constexpr int laneHeight = 132;
    constexpr int laneGap = 8;
    constexpr int corner = 26;
    constexpr int toggleSide = 22;
} // namespace

PianoRollLaneLayout computePianoRollLaneLayout (juce::Rectangle<int> editor, juce::Rectangle<int> toolbar,
                                                bool laneVisible)
{
    const auto top = toolbar.getBottom() + gapUnderToolbar;
    const auto height = std::max (0, editor.getBottom() - top - gapUnderToolbar);
    juce::Rectangle<int> area (editor.getX() + 2, top, std::max (0, editor.getWidth() - 4), height);

    PianoRollLaneLayout layout;

    if (laneVisible)
    {
        // With the toolbar ending at 40 and the editor at 400, the area is 50..390, the lane
        // 258..390 and the roll 50..250.
        const auto lane = std::min (height, laneHeight);
        layout.lane = {area.getX(), area.getBottom() - lane, area.getWidth(), lane};
        area.removeFromBottom (lane);
        area.removeFromBottom (std::min (laneGap, area.getHeight()));
    }

    layout.roll = area;
    // The toggle shrinks with a roll smaller than its corner, down to an empty square.
    const auto side = std::min ({toggleSide, std::min (area.getHeight(), corner), std::min (area.getWidth(), corner)});
    const juce::Rectangle<int> cornerSquare (area.getRight() - corner, area.getBottom() - corner, corner, corner);
    layout.toggle = juce::Rectangle<int> (side, side).withCentre (cornerSquare.getCentre());
    return layout;
}

} // namespace qo::ui::sequencer
