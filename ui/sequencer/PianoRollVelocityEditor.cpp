/*
 * Groups notes by start tick into stems, draws them over a time grid and turns a vertical drag
 * into one velocity for a whole stem. setView supplies the length and scale that setItems and the
 * painting depend on, so it has to run before setItems. A press selects a stem, drags change only
 * the local group, and the release reports the result through onVelocitiesChanged. Painting and
 * mouse handling share one geometry object, so a stem's dot and the pointer agree on height. A
 * second class draws the button whose chevron shows the expanded state.
 */
#include "ui/sequencer/PianoRollVelocityEditor.h"

#include "ui/text/UiFont.h"

#include <algorithm>
#include <cmath>

namespace qo::ui::sequencer
{

namespace
{
    constexpr int laneMargin = 8;
    constexpr std::int64_t beatTicks = 96;

    int clampVelocity (int velocity) noexcept
    {
        return std::clamp (velocity, 1, 127);
    }
} // namespace

//==============================================================================
juce::Rectangle<int> PianoRollVelocityLaneGeometry::labelColumn() const
{
    return {bounds.getX(), bounds.getY(), std::min (bounds.getWidth(), leftInset), bounds.getHeight()};
}

juce::Rectangle<int> PianoRollVelocityLaneGeometry::lane() const
{
    // Both insets are subtracted with a floor of zero, so a component narrower than 70 px gets an
    // empty lane instead of a negative width.
    return {bounds.getX() + leftInset, bounds.getY(),
            std::max (0, std::max (0, bounds.getWidth() - leftInset) - rightInset), bounds.getHeight()};
}

int PianoRollVelocityLaneGeometry::usableHeight() const noexcept
{
    return std::max (0, bounds.getHeight() - 2 * laneMargin);
}

int PianoRollVelocityLaneGeometry::velocityFromY (int y) const noexcept
{
    const auto top = bounds.getY() + laneMargin;
    const auto span = usableHeight();
    const auto clamped = std::clamp (y, top, top + span);
    // Height is measured down from the top margin, so it is inverted here. With 126 usable pixels,
    // a pointer 63 px below the top margin gives 0.5, then 63 + 1 = 64. With no usable height the
    // divisor becomes 1 and the result is 127.
    const auto fraction = 1.0 - static_cast<double> (clamped - top) / std::max (1, span);
    return clampVelocity (static_cast<int> (std::lround (fraction * 126.0)) + 1);
}

int PianoRollVelocityLaneGeometry::yForVelocity (int velocity) const noexcept
{
    const auto span = usableHeight();
    // Inverse of velocityFromY: velocity 64 in 126 usable pixels is raised 63 px from the bottom
    // margin. Rounding to whole pixels means that in a lower lane neighbouring velocities can
    // share a row, so a round trip need not return the same number.
    const auto raised = static_cast<double> (std::max (1, span)) * (clampVelocity (velocity) - 1) / 126.0;
    return bounds.getY() + laneMargin + span - static_cast<int> (std::lround (raised));
}

//==============================================================================
PianoRollVelocityEditor::PianoRollVelocityEditor (ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setName ("Piano Roll Velocity Lane");
    theme.addListener (this);
}

PianoRollVelocityEditor::~PianoRollVelocityEditor()
{
    // The theme holds this object as a listener, so it must be unregistered before it is
    // destroyed.
    theme.removeListener (this);
}

PianoRollVelocityLaneGeometry PianoRollVelocityEditor::geometry() const
{
    return {getLocalBounds(), leftInset, rightInset};
}

int PianoRollVelocityEditor::xForTick (std::int64_t tick) const noexcept
{
    // The scroll tick sits at the lane's left edge, after the inset. With scroll 96 and 0.5 px per
    // tick, tick 192 lands at 44 + 48 = 92. Ticks before the scroll position give an x left of the
    // lane, which callers have to filter.
    return leftInset + static_cast<int> (std::lround (static_cast<double> (tick - scrollTick) * pixelsPerTick));
}

int PianoRollVelocityEditor::stemThickness (const PianoRollVelocityGroup& group) noexcept
{
    return group.ids.size() > 1 ? 3 : 2;
}

void PianoRollVelocityEditor::setItems (std::vector<PianoRollVelocityItem> items)
{
    // The last tick a note can start on. Later notes are pulled back to it and share its stem, and
    // the limit comes from the length last given to setView.
    const auto lastTick = std::max<std::int64_t> (0, lengthTicks - 1);

    for (auto& item : items)
    {
        item.tick = std::clamp<std::int64_t> (item.tick, 0, lastTick);
        item.velocity = clampVelocity (item.velocity);
    }

    // Sorting by tick puts notes of one stem next to each other, so a single pass can group them.
    // The id order within a tick makes the id lists comparable below, whatever order the owner
    // passed.
    std::sort (items.begin(), items.end(),
               [] (const auto& a, const auto& b) { return a.tick != b.tick ? a.tick < b.tick : a.id < b.id; });

    std::vector<PianoRollVelocityGroup> rebuilt;
    std::vector<int> sums;

    for (const auto& item : items)
    {
        // Id 0 counts as no note, so it neither opens a stem nor enters an average.
        if (item.id == 0)
            continue;

        if (rebuilt.empty() || rebuilt.back().tick != item.tick)
        {
            // The velocity of 1 is a placeholder until the sums are divided below; `sums` grows in
            // step with `rebuilt`, so both share an index.
            rebuilt.push_back ({item.tick, {}, 1});
            sums.push_back (0);
        }

        rebuilt.back().ids.push_back (item.id);
        sums.back() += item.velocity;
    }

    for (size_t i = 0; i < rebuilt.size(); ++i)
        rebuilt[i].velocity = clampVelocity (sums[i] / std::max (1, static_cast<int> (rebuilt[i].ids.size())));

    auto newSelection = -1;

    if (selectedGroup >= 0 && selectedGroup < static_cast<int> (groups.size()))
    {
        // A reference into the old groups, so the search has to finish before `groups` is
        // replaced.
        const auto& held = groups[static_cast<size_t> (selectedGroup)];
        // Matching ids first lets the selection follow notes that moved to another tick. The tick
        // is the fallback for a stem that gained or lost notes.
        auto found = std::find_if (rebuilt.begin(), rebuilt.end(), [&] (const auto& g) { return g.ids == held.ids; });

        if (found == rebuilt.end())
            found = std::find_if (rebuilt.begin(), rebuilt.end(), [&] (const auto& g) { return g.tick == held.tick; });

        if (found != rebuilt.end())
        {
            // The dragged value replaces the fresh average, otherwise a refresh during a drag
            // would make the stem jump back to the model's velocities.
            found->velocity = held.velocity;
            newSelection = static_cast<int> (found - rebuilt.begin());
        }
    }

    groups = std::move (rebuilt);
    selectedGroup = newSelection;
    repaint();
}

void PianoRollVelocityEditor::setView (std::int64_t newLengthTicks, std::int64_t newSnapTicks,
                                       std::int64_t newTicksPerBar, std::int64_t newScrollTick, double newPixelsPerTick)
{
    // Values are corrected before the comparison, so repeating the same out-of-range input still
    // counts as unchanged. Bar length and scale are later used as divisors in paintGrid and must
    // stay above zero.
    newLengthTicks = std::max<std::int64_t> (1, newLengthTicks);
    newTicksPerBar = std::max<std::int64_t> (1, newTicksPerBar);

    if (! std::isfinite (newPixelsPerTick) || newPixelsPerTick <= 0.0)
        newPixelsPerTick = 1.0;

    const auto same = newLengthTicks == lengthTicks && newSnapTicks == snapTicks && newTicksPerBar == ticksPerBar &&
                      newScrollTick == scrollTick && std::abs (newPixelsPerTick - pixelsPerTick) <= 1.0e-4 &&
                      leftInset == 44 && rightInset == 26;

    if (same)
        return;

    lengthTicks = newLengthTicks;
    snapTicks = newSnapTicks;
    ticksPerBar = newTicksPerBar;
    scrollTick = newScrollTick;
    pixelsPerTick = newPixelsPerTick;
    leftInset = 44;
    rightInset = 26;
    repaint();
}

void PianoRollVelocityEditor::setVelocityFromY (int y)
{
    // Checked on every call because setItems can drop the selection in the middle of a gesture.
    if (selectedGroup < 0 || selectedGroup >= static_cast<int> (groups.size()))
        return;

    auto& group = groups[static_cast<size_t> (selectedGroup)];
    const auto velocity = geometry().velocityFromY (y);

    // A press at the height of the current average changes nothing, so notes with differing
    // velocities under one stem keep them.
    if (velocity == group.velocity)
        return;

    group.velocity = velocity;
    // Compared with the value at the press, not the previous step: dragging from 90 to 100 and
    // back to 90 ends without an edit.
    changed = velocity != startVelocity;
    repaint();
}

//==============================================================================
int PianoRollVelocityEditor::stemNearest (int x) const
{
    auto best = -1;
    // One more than the allowed distance, so a stem exactly 8 px away still qualifies.
    auto bestDistance = stemPickDistance + 1;

    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto distance = std::abs (x - xForTick (groups[i].tick));

        // The strict comparison lets the earlier stem win a tie: with stems at x = 100 and 110, a
        // click at 105 picks the one at 100.
        if (distance <= stemPickDistance && distance < bestDistance)
        {
            best = static_cast<int> (i);
            bestDistance = distance;
        }
    }

    return best;
}

void PianoRollVelocityEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    selectedGroup = geometry().lane().contains (position) ? stemNearest (position.x) : -1;
    dragging = false;
    changed = false;

    if (selectedGroup < 0)
        return;

    // Must be stored before setVelocityFromY, which measures `changed` against it. The start
    // callback also comes first, so the press itself already belongs to the gesture.
    startVelocity = groups[static_cast<size_t> (selectedGroup)].velocity;
    dragging = true;

    if (onEditStarted)
        onEditStarted();

    setVelocityFromY (position.y);
}

void PianoRollVelocityEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (selectedGroup < 0)
        return;

    if (! dragging)
    {
        dragging = true;

        if (onEditStarted)
            onEditStarted();
    }

    setVelocityFromY (event.getPosition().y);
}

void PianoRollVelocityEditor::mouseUp (const juce::MouseEvent&)
{
    if (selectedGroup >= 0 && selectedGroup < static_cast<int> (groups.size()) && changed && onVelocitiesChanged)
    {
        // A copy: the owner's refresh replaces the groups while the callback runs.
        const auto group = groups[static_cast<size_t> (selectedGroup)];
        // The id pointer refers to the local copy and is valid only during the call. The selection
        // is still set here, so a setItems from inside the callback keeps the dragged velocity on
        // the stem.
        onVelocitiesChanged (group.ids.data(), static_cast<int> (group.ids.size()), group.velocity);
    }

    selectedGroup = -1;
    changed = false;
    startVelocity = 0;

    // Tied to `dragging` rather than to the selection, so a gesture that was started is also
    // finished when its stem vanished or its velocity did not change. It follows the velocity
    // callback, which keeps the edit inside the bracket.
    if (dragging)
    {
        dragging = false;

        if (onEditFinished)
            onEditFinished();
    }

    repaint();
}

//==============================================================================
void PianoRollVelocityEditor::paintGrid (juce::Graphics& g, juce::Rectangle<int> lane) const
{
    // Without a positive snap the grid falls back to one line per bar, which also keeps the loop
    // advancing.
    const auto step = snapTicks > 0 ? snapTicks : ticksPerBar;
    const auto visibleTicks = std::max<std::int64_t> (
        1, static_cast<std::int64_t> (std::lround (static_cast<double> (lane.getWidth()) / pixelsPerTick)));
    const auto end = std::min (lengthTicks, scrollTick + visibleTicks);
    // Starts on the multiple of `step` at or before the scroll position. Integer division
    // truncates towards zero, so negative scrolls round their magnitude up: with step 24, 100
    // gives 96 and -30 gives -48.
    auto tick = scrollTick >= 0 ? (scrollTick / step) * step : -((-scrollTick + step - 1) / step) * step;

    for (; tick <= end; tick += step)
    {
        const auto x = xForTick (tick);

        if (x < lane.getX() || x >= lane.getRight())
            continue;

        // Bars are tested before beats because a tick such as 384 can be a multiple of both, and
        // the stronger bar colour has to win.
        if (tick % ticksPerBar == 0)
            g.setColour (theme.getColour (ThemeColourRole::border));
        else if (tick % beatTicks == 0)
            g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.62f));
        else
            g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.36f));

        g.fillRect (x, lane.getY(), 1, lane.getHeight());
    }
}

void PianoRollVelocityEditor::paint (juce::Graphics& g)
{
    const auto shape = geometry();
    const auto bounds = shape.bounds;
    const auto lane = shape.lane();

    if (bounds.isEmpty() || lane.getWidth() <= 0)
        return;

    g.fillAll (theme.getColour (ThemeColourRole::headerBackground));

    const auto column = shape.labelColumn();
    g.setColour (theme.getColour (ThemeColourRole::panelBackground).darker (0.08f));
    g.fillRect (column);

    const auto font = makeUiFont (9.0f, juce::Font::bold).withHorizontalScale (1.06f);
    const auto labelHeight = std::min (16, std::max (0, bounds.getHeight() - 4));
    const auto labelWidth = std::max (0, column.getWidth() - 8);
    g.setFont (font);
    g.setColour (theme.getColour (ThemeColourRole::secondaryText).withAlpha (0.55f));
    g.drawText ("127", bounds.getX() + 4, bounds.getY() + 2, labelWidth, labelHeight, juce::Justification::centredRight,
                false);
    g.drawText ("1", bounds.getX() + 4, bounds.getBottom() - 2 - labelHeight, labelWidth, labelHeight,
                juce::Justification::centredRight, false);
    g.setColour (theme.getColour (ThemeColourRole::accent));
    g.drawText ("VEL", bounds.getX() + 4, bounds.getY(), column.getWidth() - 8, bounds.getHeight(),
                juce::Justification::centred, false);

    for (const auto velocity : {1, 64, 127})
    {
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (velocity == 64 ? 0.46f : 0.36f));
        g.fillRect (lane.getX(), shape.yForVelocity (velocity), lane.getWidth(), 1);
    }

    paintGrid (g, lane);

    // Dims the part of the lane after the clip's end. Clamping gives zero width when the end lies
    // beyond the right edge, and the whole lane when it is scrolled off to the left.
    const auto endX = std::clamp (xForTick (lengthTicks), lane.getX(), lane.getRight());
    g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.42f));
    g.fillRect (endX, lane.getY(), lane.getRight() - endX, lane.getHeight());

    // The same height yForVelocity gives for velocity 1, so such a stem has no length and shows
    // only its dot.
    const auto baseY = static_cast<float> (bounds.getY() + laneMargin + shape.usableHeight());

    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto x = xForTick (groups[i].tick);

        // Uses the reach of stemNearest, so a stem that can be picked from just inside the lane's
        // edge is also drawn.
        if (x < lane.getX() - stemPickDistance || x > lane.getRight() + stemPickDistance)
            continue;

        const auto top = static_cast<float> (shape.yForVelocity (groups[i].velocity));
        const auto fx = static_cast<float> (x);
        g.setColour (theme.getColour (static_cast<int> (i) == selectedGroup ? ThemeColourRole::primaryText
                                                                            : ThemeColourRole::accent));
        g.drawLine (fx, baseY, fx, top, static_cast<float> (stemThickness (groups[i])));
        g.fillEllipse (fx - 3.0f, top - 3.0f, 6.0f, 6.0f);
    }

    g.setColour (theme.getColour (ThemeColourRole::border));
    g.drawRect (bounds, 1);
}

//==============================================================================
PianoRollVelocityToggleButton::PianoRollVelocityToggleButton (ThemeSettings& themeToUse)
    : juce::Button ("Piano Roll Velocity")
    , theme (themeToUse)
{
    theme.addListener (this);
}

PianoRollVelocityToggleButton::~PianoRollVelocityToggleButton()
{
    theme.removeListener (this);
}

void PianoRollVelocityToggleButton::setExpanded (bool shouldBeExpanded)
{
    if (expanded == shouldBeExpanded)
        return;

    expanded = shouldBeExpanded;
    repaint();
}

void PianoRollVelocityToggleButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto accent = theme.getColour (ThemeColourRole::accent);
    auto fill = theme.getColour (ThemeColourRole::navigationItemBackground);

    if (isMouseOver || isButtonDown)
        fill = fill.interpolatedWith (accent, 0.10f);

    // Applied on top of the 10 % hover tint, so a pressed button is visibly stronger than a
    // hovered one.
    if (isButtonDown)
        fill = fill.interpolatedWith (accent, 0.18f);

    // Half a pixel of inset centres the 1 px outline within the pixels at the edge, so it is not
    // cut off by the component's bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (theme.getColour (ThemeColourRole::border).interpolatedWith (accent, 0.24f));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);

    const auto centre = area.getCentre();
    // y grows downwards, so the expanded chevron has its middle point below its ends and points
    // down; collapsed, it points up.
    const auto ends = expanded ? centre.y - 5.0f : centre.y + 5.0f;
    const auto middle = expanded ? centre.y + 5.0f : centre.y - 5.0f;
    juce::Path chevron;
    chevron.startNewSubPath (centre.x - 6.0f, ends);
    chevron.lineTo (centre.x, middle);
    chevron.lineTo (centre.x + 6.0f, ends);
    g.setColour (accent);
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace qo::ui::sequencer
