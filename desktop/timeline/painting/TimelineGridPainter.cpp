/*
 * Works out from scroll and zoom which bars can show, then draws each bar's line followed by the
 * step lines inside it. Bar positions are computed directly in pixels, step positions through
 * tickToX.
 */
#include "desktop/timeline/painting/TimelineGridPainter.h"

#include "desktop/timeline/view/TimelineGeometry.h"

#include <algorithm>

namespace qo::desktop
{

void paintTimelineGrid (juce::Graphics& g, juce::Rectangle<int> lanes, const TimelineViewState& view,
                        sequencer::Tick barTicks, int songGrid, const ui::ThemeSettings& theme,
                        TimelineGridShades shades)
{
    // The zoom is a divisor below, so zero must not get past here.
    if (lanes.isEmpty() || view.pixelsPerBar <= 0)
        return;

    if (barTicks <= 0)
        barTicks = sequencer::ticksPerFourFourBar;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lanes);

    // Widened to 64 bits so that bar times pixels cannot overflow an int far into a long song.
    const auto pixelsPerBar = static_cast<std::int64_t> (view.pixelsPerBar);
    const auto scroll = static_cast<std::int64_t> (view.scrollX);
    const auto first = std::max<std::int64_t> (0, scroll / pixelsPerBar);
    // The end is exclusive and the division rounds down, hence the margin. With 100 px bars,
    // scroll 150 and width 800, first is 1 and end is 11; bar 9 at x 750 is the last inside.
    const auto end = std::min<std::int64_t> (view.barCount, (lanes.getWidth() + scroll) / pixelsPerBar + 2);
    const auto step = sequencer::songGridStepTicks (songGrid, barTicks);
    const auto subdivided = view.shouldDrawGridSubdivisions (songGrid, barTicks);

    const auto barLine = theme.getColour (ui::ThemeColourRole::timelineGridMajor).withAlpha (shades.bar);
    const auto beatLine = theme.getColour (ui::ThemeColourRole::timelineGridMajor).withAlpha (shades.beat);
    const auto stepLine = theme.getColour (ui::ThemeColourRole::timelineGridMinor).withAlpha (shades.step);
    const auto top = static_cast<float> (lanes.getY());
    const auto bottom = static_cast<float> (lanes.getBottom());

    for (auto bar = first; bar < end; ++bar)
    {
        g.setColour (barLine);
        g.drawVerticalLine (static_cast<int> (bar * pixelsPerBar + lanes.getX() - scroll), top, bottom);

        if (! subdivided)
            continue;

        // Starts one step into the bar, so the bar line isn't drawn over by a fainter one.
        for (auto tick = bar * barTicks + step; tick < (bar + 1) * barTicks; tick += step)
        {
            const auto x = tickToX (view, barTicks, lanes.getX(), tick);

            if (x < lanes.getX() || x >= lanes.getRight())
                continue;

            // With a step of 24, ticks 24, 48 and 72 get the step shade and tick 96 the beat
            // shade.
            g.setColour (tick % 96 == 0 ? beatLine : stepLine);
            g.drawVerticalLine (x, top, bottom);
        }
    }
}

} // namespace qo::desktop
