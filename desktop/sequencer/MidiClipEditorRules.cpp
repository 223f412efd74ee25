/*
 * Turns a clip's stored notes, song positions and edit requests into values that the clip editor
 * can show or store. The functions share no state, and each one holds its input within bounds
 * instead of reporting an error. For display, the clip's notes are first cut to its window, and
 * the result then feeds the velocity items. The edit rules limit starts and lengths against the
 * same window, while the layout function splits a rectangle from the outside inwards.
 */
#include "desktop/sequencer/MidiClipEditorRules.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    constexpr int lowestGrid = 0;
    constexpr int highestGrid = 6;
} // namespace

bool canStepMidiClipGrid (int grid, int delta) noexcept
{
    // The sum is taken in 64 bits, so a large delta cannot overflow int. Grid 6 with delta 1 gives
    // 7 and is refused; a delta of 0 counts as no step.
    const auto next = static_cast<long long> (grid) + delta;
    return delta != 0 && next >= lowestGrid && next <= highestGrid;
}

sequencer::Tick midiClipNewNoteLength (int grid, sequencer::Tick barTicks) noexcept
{
    // A bar length of 0 or less would give no usable step, so a 4/4 bar stands in for it.
    const auto bar = barTicks > 0 ? barTicks : sequencer::ticksPerFourFourBar;

    if (const auto step = sequencer::songGridStepTicks (grid, bar); step > 0)
        return step;

    return std::max<sequencer::Tick> (1, bar / 16);
}

sequencer::Tick midiClipWindowLength (const sequencer::MidiClip* clip) noexcept
{
    return clip != nullptr ? std::max<sequencer::Tick> (1, clip->timelineLengthTicks) : 1;
}

sequencer::Tick clampMidiClipNoteStart (sequencer::Tick localStart, sequencer::Tick length,
                                        sequencer::Tick windowLength) noexcept
{
    // The outer max keeps the upper bound at 0 or more, as std::clamp needs. A window of 384 and a
    // length of 96 allow starts up to 288; a note longer than the window can only start at 0.
    const auto latest = std::max<sequencer::Tick> (0, windowLength - std::max<sequencer::Tick> (1, length));
    return std::clamp<sequencer::Tick> (localStart, 0, latest);
}

sequencer::Tick midiClipResizedNoteLength (sequencer::Tick contentStart, const sequencer::MidiClip& clip,
                                           sequencer::Tick requestedLength) noexcept
{
    const auto window = midiClipWindowLength (&clip);
    const auto windowStart = clip.sourceStartTick;
    // With a window of 200 starting at 100, a note at 250 has 200 - 150 = 50 ticks of room.
    const auto room = std::max<sequencer::Tick> (1, window - std::max<sequencer::Tick> (0, contentStart - windowStart));
    // With that window, a note at 80 keeps its 20 hidden ticks, so a request for 60 gives 80.
    return std::max<sequencer::Tick> (0, windowStart - contentStart) +
           std::clamp<sequencer::Tick> (requestedLength, 1, room);
}

std::vector<ui::sequencer::PianoRollNote> midiClipRollNotes (const sequencer::MidiClip& clip)
{
    const auto windowStart = clip.sourceStartTick;
    const auto window = std::max<sequencer::Tick> (0, clip.timelineLengthTicks);
    const auto windowEnd = windowStart + window;
    std::vector<ui::sequencer::PianoRollNote> notes;

    for (const auto& note : clip.notes)
    {
        const auto start = note.startTick;
        const auto end = start + note.lengthTicks;

        // Both ends are exclusive: a note that ends exactly where the window starts, or starts
        // exactly where it ends, is left out.
        if (! (windowStart < end && start < windowEnd))
            continue;

        const auto localStart = std::max<sequencer::Tick> (0, start - windowStart);
        // For a window of 200 from 100, a note at 80 lasting 50 ends at 130 and is shown from 0 to
        // 30.
        const auto localEnd = std::min (end - windowStart, window);
        notes.push_back ({note.noteId, localStart, std::max<sequencer::Tick> (1, localEnd - localStart),
                          static_cast<int> (note.key), static_cast<int> (note.velocity)});
    }

    return notes;
}

std::vector<ui::sequencer::PianoRollVelocityItem>
midiClipVelocityItems (const std::vector<ui::sequencer::PianoRollNote>& notes)
{
    std::vector<ui::sequencer::PianoRollVelocityItem> items;
    items.reserve (notes.size());

    for (const auto& note : notes)
        items.push_back ({note.id, note.startTick, note.velocity});

    return items;
}

std::optional<double> midiClipPlayhead (double songPositionTicks, const sequencer::MidiClip& clip) noexcept
{
    const auto local = songPositionTicks - static_cast<double> (clip.timelineStartTick);

    if (! std::isfinite (local) || local < 0.0 || local > static_cast<double> (clip.timelineLengthTicks))
        return std::nullopt;

    return local;
}

MidiClipEditorLayout computeMidiClipEditorLayout (juce::Rectangle<int> bounds, bool laneVisible)
{
    constexpr int inset = 8;
    constexpr int toolbarHeight = 42;
    constexpr int gap = 8;
    constexpr int laneHeight = 132;
    constexpr int corner = 26;
    constexpr int toggleSide = 22;

    auto area = bounds.reduced (inset);
    area.setSize (std::max (0, area.getWidth()), std::max (0, area.getHeight()));

    MidiClipEditorLayout layout;
    // Each slice is capped by the height left, so a small editor runs out of room from the bottom
    // up. At a height of 300 with the lane shown, 284 remain after the inset, and the roll gets
    // 284 - 42 - 8 - 132 - 8 = 94.
    layout.toolbar = area.removeFromTop (std::min (toolbarHeight, area.getHeight()));
    area.removeFromTop (std::min (gap, area.getHeight()));

    if (laneVisible)
    {
        layout.lane = area.removeFromBottom (std::min (laneHeight, area.getHeight()));
        area.removeFromBottom (std::min (gap, area.getHeight()));
    }

    layout.roll = area;
    const auto cornerWidth = std::min (corner, area.getWidth());
    const auto cornerHeight = std::min (corner, area.getHeight());
    const juce::Rectangle<int> cornerSquare (area.getRight() - cornerWidth, area.getBottom() - cornerHeight,
                                             cornerWidth, cornerHeight);
    const auto side = std::min ({toggleSide, cornerWidth, cornerHeight});
    layout.toggle = juce::Rectangle<int> (side, side).withCentre (cornerSquare.getCentre());
    return layout;
}

} // namespace qo::desktop
