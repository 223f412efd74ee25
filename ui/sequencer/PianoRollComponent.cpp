/*
 * Keeps the piano roll's view, notes and playhead consistent as the owner, the wheel or a resize
 * changes them. A view change is made on a copy of `view` and passed through `applyView`, which
 * clamps the scroll and repositions the playhead overlay; the caller then decides whether to
 * announce it and repaint. Notes enter through `setNotes`, which merges them with the copies a
 * drag is moving. Wheel scrolling carries fractions of a tick or row from one event to the next,
 * and a zoom discards them.
 */
#include "ui/sequencer/PianoRollComponent.h"

#include "ui/sequencer/PianoRollZoom.h"

#include <algorithm>
#include <cmath>

namespace qo::ui::sequencer
{

PianoRollComponent::PianoRollComponent (ThemeSettings& themeToUse)
    : theme (themeToUse)
    , playheadOverlay (themeToUse)
{
    setOpaque (false);
    addAndMakeVisible (playheadOverlay);
    theme.addListener (this);
}

PianoRollComponent::~PianoRollComponent()
{
    // The theme is held by reference and must outlive the roll; a listener left registered would
    // be called after its destruction.
    theme.removeListener (this);
}

PianoRollGeometry PianoRollComponent::geometry() const noexcept
{
    return PianoRollGeometry (getLocalBounds(), view);
}

double PianoRollComponent::getPixelsPerTick() const noexcept
{
    return geometry().getPixelsPerTick();
}

PianoRollLayout PianoRollComponent::getLayout() const noexcept
{
    return computePianoRollLayout (getLocalBounds());
}

juce::String PianoRollComponent::getZoomLabel() const
{
    return pianoRollZoomLabel (view.zoom);
}

void PianoRollComponent::applyView (const PianoRollView& newView)
{
    view = PianoRollGeometry (getLocalBounds(), newView).clampedView();
    updatePlayheadOverlay();
}

void PianoRollComponent::viewChangedAndRepaint()
{
    if (onViewChanged)
        onViewChanged();

    repaint();
}

void PianoRollComponent::updatePlayheadOverlay()
{
    const auto geo = geometry();
    const auto ticks = static_cast<double> (view.scrollTick);
    // Both ends of the visible range count as visible. With the scroll at 960, a playhead at 1200
    // and 0.1 pixels per tick, x is 24, measured from the grid's left side because the overlay
    // covers just the grid. A hidden playhead keeps its last x.
    const auto visible = playheadTick.has_value() && ticks <= *playheadTick &&
                         *playheadTick <= ticks + static_cast<double> (geo.getVisibleTicks());
    const auto x = visible ? (*playheadTick - ticks) * geo.getPixelsPerTick() : playheadOverlay.getPlayheadX();
    playheadOverlay.setPlayhead (x, visible);
}

void PianoRollComponent::setNotes (std::vector<PianoRollNote> incoming)
{
    incoming = cleanPianoRollNotes (std::move (incoming), view.lengthTicks);

    if (isDraggingNotes())
    {
        // `notes` is still the old list here, so `findNote` returns the copy being dragged. A
        // dragged note that the owner has removed is not put back; the drag handlers then find no
        // note and do nothing.
        for (auto& note : incoming)
            if (isDraggingNote (note.id))
                if (const auto* local = findNote (note.id))
                    note = *local;

        // The local copies were not part of the first cleaning, so the merged list goes through it
        // again before it is compared and shown.
        incoming = cleanPianoRollNotes (std::move (incoming), view.lengthTicks);
    }

    if (incoming == notes)
        return;

    notes = std::move (incoming);
    // Runs after the new list is in place, since `findNote` has to search that one.
    selection.keepIf ([this] (std::uint64_t id) { return findNote (id) != nullptr; });
    repaint();
}

bool PianoRollComponent::isDraggingNotes() const noexcept
{
    return drag.state == DragState::moveOne || drag.state == DragState::create ||
           drag.state == DragState::resizeStart || drag.state == DragState::resizeEnd ||
           drag.state == DragState::moveSelection;
}

bool PianoRollComponent::isDraggingNote (std::uint64_t id) const noexcept
{
    if (drag.state == DragState::moveSelection)
        return selection.contains (id);

    return isDraggingNotes() && id == drag.noteId;
}

void PianoRollComponent::setKeyRange (int a, int b)
{
    const auto low = std::clamp (std::min (a, b), 0, 127);
    const auto high = std::clamp (std::max (a, b), 0, 127);

    // Returning early also keeps the user's row scroll when the owner pushes the same range again,
    // as the code below would centre it.
    if (low == view.lowKey && high == view.highKey)
        return;

    auto changed = view;
    changed.lowKey = low;
    changed.highKey = high;
    applyView (PianoRollGeometry (getLocalBounds(), changed).centredView());
    repaint();
}

void PianoRollComponent::setTimeline (std::int64_t lengthTicks, std::int64_t snapTicks, std::int64_t ticksPerBar)
{
    auto changed = view;
    // Raised before the comparison, so a length of 0 pushed twice is stored as 1 and the second
    // push changes nothing.
    changed.lengthTicks = std::max<std::int64_t> (1, lengthTicks);
    changed.snapTicks = snapTicks;
    changed.ticksPerBar = std::max<std::int64_t> (1, ticksPerBar);

    if (changed == view)
        return;

    applyView (changed);
    viewChangedAndRepaint();
}

void PianoRollComponent::setTool (Tool newTool)
{
    if (newTool == tool)
        return;

    tool = newTool;
    repaint();
}

void PianoRollComponent::setPlayheadTick (std::optional<double> tick)
{
    // Invalid ticks become none before the comparison; a NaN never equals itself and would count
    // as a change each time.
    if (tick.has_value() && (! std::isfinite (*tick) || *tick < 0.0))
        tick.reset();

    if (tick == playheadTick)
        return;

    playheadTick = tick;
    updatePlayheadOverlay();
}

void PianoRollComponent::cycleZoom()
{
    auto changed = view;
    changed.zoom = cycledPianoRollZoom (view.zoom);
    applyView (changed);
    viewChangedAndRepaint();
}

void PianoRollComponent::stepZoom (int delta)
{
    const auto zoom = steppedPianoRollZoom (view.zoom, delta);

    // A step that leaves the zoom where it is sends no callback. A negative stored zoom is
    // compared as 0, which is FIT.
    if (std::abs (zoom - std::max (0.0, view.zoom)) < 1.0e-4)
        return;

    auto changed = view;
    changed.zoom = zoom;
    applyView (changed);
    viewChangedAndRepaint();
}

void PianoRollComponent::zoomAboutPointer (double factor, int pointerX)
{
    const auto zoomed = zoomPianoRollAboutPointer (getLocalBounds(), view, factor, pointerX);

    if (! zoomed.has_value())
        return;

    // The remainders were gathered at the old zoom and would nudge the first scroll after it.
    wheelTickRemainder = 0.0;
    wheelRowRemainder = 0.0;
    applyView (*zoomed);
    viewChangedAndRepaint();
}

void PianoRollComponent::resized()
{
    const auto geo = geometry();
    playheadOverlay.setBounds (geo.getGrid());

    // The rows are centred once, at the first size that gives the grid any height. Later resizes
    // keep the user's scroll and just clamp it to the new size.
    if (! centred && geo.getGrid().getHeight() > 0)
    {
        centred = true;
        applyView (geo.centredView());
    }
    else
    {
        applyView (view);
    }
}

void PianoRollComponent::themeChanged()
{
    noteSprites.clear();
    repaint();
    playheadOverlay.repaint();
}

void PianoRollComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! getLocalBounds().contains (event.getPosition()))
        return;

    if (event.mods.isCommandDown())
    {
        // The stronger axis sets the zoom. A delta of 0.2 gives a factor of 1.15, while 1.0 is
        // limited to 1.3. A NaN fails the test below and does nothing.
        const auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

        if (std::abs (amount) > 1.0e-4f)
            zoomAboutPointer (1.0 + std::clamp (static_cast<double> (amount) * 0.75, -0.3, 0.3), event.x);

        return;
    }

    const auto finiteOrZero = [] (double value) { return std::isfinite (value) ? value : 0.0; };
    // With Shift held both axes scroll time and the rows stay put: a deltaY of 0.1 moves the view
    // by -18 pixels, towards earlier ticks.
    const auto horizontalPixels =
        finiteOrZero (event.mods.isShiftDown() ? -180.0 * (wheel.deltaX + wheel.deltaY) : -160.0 * wheel.deltaX);
    const auto verticalPixels = finiteOrZero (event.mods.isShiftDown() ? 0.0 : -90.0 * wheel.deltaY);

    wheelTickRemainder += horizontalPixels / getPixelsPerTick();
    wheelRowRemainder += verticalPixels / pianoRollRowHeight;
    // Slow wheels send less than a tick or row per event, so the fractions add up. Two events of
    // 0.4 ticks make 0.8, which rounds to a step of 1 and leaves -0.2 for the next event.
    const auto tickStep = static_cast<std::int64_t> (std::llround (wheelTickRemainder));
    const auto rowStep = static_cast<int> (std::lround (wheelRowRemainder));
    wheelTickRemainder -= static_cast<double> (tickStep);
    wheelRowRemainder -= rowStep;

    const auto before = view;
    auto scrolled = view;
    scrolled.scrollTick += tickStep;
    scrolled.scrollRows += rowStep;
    applyView (scrolled);

    // The clamp swallowed the whole step, so the view is at its limit; the leftover is dropped so
    // that it does not count against or towards the next scroll.
    if (tickStep != 0 && view.scrollTick == before.scrollTick)
        wheelTickRemainder = 0.0;

    if (rowStep != 0 && view.scrollRows == before.scrollRows)
        wheelRowRemainder = 0.0;

    if (view.scrollTick != before.scrollTick || view.scrollRows != before.scrollRows)
        viewChangedAndRepaint();
}

void PianoRollComponent::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (getLocalBounds().contains (event.getPosition()))
        zoomAboutPointer (scaleFactor, event.x);
}

} // namespace qo::ui::sequencer
