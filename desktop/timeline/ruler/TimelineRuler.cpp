/*
 * Draws the ruler and turns mouse input on it into seeks, loop edits and page requests. Painting
 * and hit testing both take their rectangles from getLayout, recomputed on each call from the
 * current size and header width. A loop edit keeps its state between events: mouseDown records the
 * range and opens the undo step, mouseDrag moves a preview, and mouseUp writes the engine, clears
 * the drag and commits. While the preview is active it replaces the engine's range for both
 * drawing and hit testing.
 */
#include "desktop/timeline/ruler/TimelineRuler.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/trackmenus/TimelineTrackMenuItems.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    using Role = ui::ThemeColourRole;

    /** A letter centred above the button's bottom bar, at the labels' 1.06 scale. */
    void drawButtonLetter (juce::Graphics& g, juce::Rectangle<int> area, int barHeight, const juce::String& letter,
                           float fontHeight)
    {
        // The bar is cut off before centring, so a lit button's letter sits higher: in an 18 px
        // button it centres in 15 px above a 3 px bar and in 17 px above a 1 px bar.
        ui::drawSpacedText (g, letter, area.withTrimmedBottom (barHeight),
                            ui::makeUiFont (fontHeight, juce::Font::bold), 1.0f);
    }
} // namespace

TimelineRuler::TimelineRuler (ui::ThemeSettings& themeToUse, TimelineViewState& viewToUse)
    : theme (themeToUse)
    , view (viewToUse)
{
    // The anchor only gives the dropdown a component to hang from. Clicks pass through it, so a
    // press on "+" still reaches mouseDown after the anchor has been placed over the button.
    menuAnchor.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (menuAnchor);
    theme.addListener (this);
}

TimelineRuler::~TimelineRuler()
{
    // The theme outlives the ruler and would otherwise go on notifying a destroyed listener.
    theme.removeListener (this);
}

void TimelineRuler::setAuditionEngine (audio::PadAuditionEngine* engineToUse)
{
    // A drag in progress is not ended here: with a null engine its preview stops following the
    // pointer and mouseUp skips the write, yet still closes the undo step.
    engine = engineToUse;
    repaint();
}

void TimelineRuler::setTrackHeaderWidth (int width)
{
    width = std::max (0, width);

    if (width == trackHeaderWidth)
        return;

    trackHeaderWidth = width;
    repaint();
}

TimelineRulerLayout TimelineRuler::getLayout() const noexcept
{
    return computeTimelineRulerLayout (getWidth(), getHeight(), trackHeaderWidth);
}

sequencer::Tick TimelineRuler::getBarTicks() const noexcept
{
    return timelineBarTicks (engine);
}

int TimelineRuler::songGrid() const noexcept
{
    return timelineSongGrid (engine);
}

std::optional<std::pair<sequencer::Tick, sequencer::Tick>> TimelineRuler::getDisplayedLoopRange() const
{
    // The preview comes first because the engine holds the old range until release.
    if (previewActive)
        return std::pair (previewRange[0], previewRange[1]);

    if (engine == nullptr || ! engine->isSongLoopEnabled())
        return std::nullopt;

    const auto start = engine->getSongLoopStartTick();
    const auto length = engine->getSongLoopLengthTicks();

    if (length <= 0)
        return std::nullopt;

    return std::pair (start, start + length);
}

int TimelineRuler::loopHandleAt (juce::Point<int> point) const
{
    const auto range = getDisplayedLoopRange();
    const auto timeArea = getLayout().timeArea;

    // Points over the header return 0 even within 7 px of an edge, so a handle at the area's left
    // border can be grabbed only from its right-hand side.
    if (! range || ! timeArea.contains (point))
        return 0;

    const auto barTicks = getBarTicks();
    return timelineLoopHandleAt (point.x, tickToX (view, barTicks, timeArea.getX(), range->first),
                                 tickToX (view, barTicks, timeArea.getX(), range->second));
}

sequencer::Tick TimelineRuler::snappedTickAt (int x) const noexcept
{
    const auto barTicks = getBarTicks();
    return timelineRulerSnappedTick (view, barTicks, getLayout().timeArea.getX(), x,
                                     sequencer::songGridStepTicks (songGrid(), barTicks));
}

void TimelineRuler::updateLoopEdgeDrag (int x, juce::ModifierKeys modifiers)
{
    if (engine == nullptr || draggedHandle == 0)
        return;

    const auto barTicks = getBarTicks();
    const auto step = timelineLoopEdgeStep (songGrid(), barTicks, modifiers.isShiftDown());
    const auto songLength = timelineSongLengthTicks (view, barTicks);
    const auto pointer = std::clamp<sequencer::Tick> (
        snapTickToGrid (tickAtX (view, barTicks, getLayout().timeArea.getX(), x), step), 0, songLength);
    // Each move is computed from the range at mouse down, not from the last preview, so earlier
    // clamping does not accumulate. With a range of 384..1536 and a 384-tick step, dragging the
    // start to 1500 snaps to 1536 and is held at 1152, one step before the end.
    const auto [start, end] =
        timelineLoopRangeAfterEdgeDrag (draggedHandle, dragStartRange[0], dragStartRange[1], pointer, step, songLength);
    previewRange[0] = start;
    previewRange[1] = end;
    previewActive = true;
    repaint();
}

void TimelineRuler::showAddMenu()
{
    if (menuOverlay == nullptr)
        return;

    menuAnchor.setBounds (getLayout().addButton);
    menuAnchor.toFront (false);

    menuOverlay->showSimpleMenu (
        menuAnchor, timelineAddTrackMenuItems(),
        [safe = juce::Component::SafePointer<TimelineRuler> (this)] (int id)
        {
            // The menu's callback can run after the ruler is gone, so it holds a SafePointer,
            // which turns null once the component is deleted.
            auto* ruler = safe.getComponent();

            if (ruler == nullptr)
                return;

            // Ids 1, 2 and 3 must match the items from timelineAddTrackMenuItems: stereo, mono and
            // MIDI. Any other id does nothing.
            if ((id == 1 || id == 2) && ruler->onAddAudioTrack != nullptr)
                ruler->onAddAudioTrack (id == 2 ? domain::AudioTrackChannelMode::mono
                                                : domain::AudioTrackChannelMode::stereo);
            else if (id == 3 && ruler->onAddInstrumentTrack != nullptr)
                ruler->onAddInstrumentTrack();
        },
        timelineAddTrackMenuPlacement());
}

//==============================================================================

void TimelineRuler::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto height = getHeight();
    const auto layout = getLayout();

    g.setColour (theme.getColour (Role::timelineRulerBackground));
    g.fillRect (bounds);
    g.setColour (theme.getColour (Role::timelineBorder));
    g.fillRect (bounds.withTop (bounds.getBottom() - 1));

    if (timelineRulerDrawsHeaderButtons (height, trackHeaderWidth))
    {
        const auto& add = layout.addButton;

        if (! add.isEmpty() && g.clipRegionIntersects (add))
        {
            g.setColour (theme.getColour (Role::groupSelectorBackground));
            g.fillRect (add);
            g.setColour (theme.getColour (Role::groupSelectorSelectedText).withAlpha (0.16f));
            g.fillRect (add.withTop (add.getBottom() - 1));
            g.setColour (theme.getColour (Role::groupSelectorText));
            drawButtonLetter (g, add.reduced (2, 0), 1, "+", 14.0f);
        }

        const auto& automation = layout.automationButton;

        if (! automation.isEmpty() && g.clipRegionIntersects (automation))
        {
            const auto on = view.showAutomation;
            const auto background = theme.getColour (Role::groupSelectorBackground);
            const auto bar = on ? 3 : 1;
            g.setColour (on ? background.interpolatedWith (theme.getColour (Role::accent), 0.28f) : background);
            g.fillRect (automation);
            g.setColour (theme.getColour (Role::groupSelectorSelectedText).withAlpha (on ? 0.72f : 0.16f));
            g.fillRect (automation.withTop (automation.getBottom() - bar));
            g.setColour (theme.getColour (on ? Role::accent : Role::groupSelectorText));
            drawButtonLetter (g, automation, bar, "A", 12.0f);
        }

        // The lit state is asked for on each paint and not stored, so a mute or solo changed
        // elsewhere shows only after the ruler is repainted.
        drawToggleButton (g, layout.muteButton, "M", isAnyTrackMuted != nullptr && isAnyTrackMuted());
        drawToggleButton (g, layout.soloButton, "S", isAnyTrackSoloed != nullptr && isAnyTrackSoloed());
    }

    const auto timeArea = layout.timeArea;

    if (timeArea.isEmpty() || ! g.clipRegionIntersects (timeArea))
        return;

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (timeArea);

        const auto barTicks = getBarTicks();
        // The floor of 1 prevents a division by zero, and the 64-bit type holds bar times zoom
        // before the screen position is cast to int.
        const auto pixelsPerBar = static_cast<std::int64_t> (std::max (view.pixelsPerBar, 1));
        const auto scroll = static_cast<std::int64_t> (view.scrollX);
        const auto first = std::max<std::int64_t> (0, scroll / pixelsPerBar);
        // Visits only bars near the visible span; `end` is exclusive, and the extra 2 covers the
        // partly visible last bar. At 100 px per bar, scroll 250 and width 800, first is 2 and end
        // is 12, or barCount if that is smaller.
        const auto end = std::min<std::int64_t> ((timeArea.getWidth() + scroll) / pixelsPerBar + 2, view.barCount);
        const auto step = sequencer::songGridStepTicks (songGrid(), barTicks);
        // A step of 0 must not reach the tick loop below, which would never advance.
        const auto subdivided = view.shouldDrawGridSubdivisions (songGrid(), barTicks) && step > 0;
        const auto beatLabels = subdivided && view.pixelsPerBar >= 144;

        // Drawn first so that bar lines, ticks and numbers stay visible over the translucent
        // range.
        drawLoopRange (g, timeArea);

        const auto barFont = ui::makeUiFont (10.0f, juce::Font::bold);
        const auto beatFont = ui::makeUiFont (9.0f, juce::Font::bold);
        const auto ticks = theme.getColour (Role::timelineGridMinor).withAlpha (0.7f);
        const auto text = theme.getColour (Role::timelineRulerText);

        for (auto bar = first; bar < end; ++bar)
        {
            const auto x = static_cast<int> (timeArea.getX() + bar * pixelsPerBar - scroll);
            g.setColour (theme.getColour (Role::timelineGridMajor));
            g.drawVerticalLine (x, 0.0f, static_cast<float> (height));
            g.setColour (text);
            ui::drawSpacedTextLeft (g, juce::String (bar + 1), {x + 6, 0, 40, height - 2}, barFont, 1.0f);

            if (! subdivided)
                continue;

            const auto barStart = bar * barTicks;

            for (auto tick = barStart + step; tick < barStart + barTicks; tick += step)
            {
                const auto tickX = tickToX (view, barTicks, timeArea.getX(), tick);

                if (tickX < timeArea.getX() || tickX >= timeArea.getRight())
                    continue;

                // A 96-tick beat gets the taller line: at height 26 it runs from y 15 to 25, other
                // ticks from 20 to 25.
                const auto quarter = tick % 96 == 0;
                g.setColour (ticks);
                g.drawVerticalLine (tickX, static_cast<float> (height - (quarter ? 11 : 6)),
                                    static_cast<float> (height - 1));

                if (quarter && beatLabels)
                {
                    // With 384-tick bars, tick 864 lies in the bar that starts at 768 (index 2),
                    // so its label reads "3.2".
                    g.setColour (text.withAlpha (0.7f));
                    ui::drawSpacedTextLeft (g, juce::String (bar + 1) + "." + juce::String ((tick - barStart) / 96 + 1),
                                            {tickX + 4, 1, 42, height - 2}, beatFont, 1.0f);
                }
            }
        }
    }

    // The start marker: a bar at the time area's left edge and a triangle pointing down.
    const auto left = static_cast<float> (timeArea.getX());
    // The clip to the time area has been lifted by now, because the triangle reaches 5 px left of
    // it, over the header. Scrolling does not move the marker.
    g.setColour (theme.getColour (Role::accent));
    g.fillRect (juce::Rectangle<float> (left, 0.0f, 2.0f, static_cast<float> (height)));
    juce::Path marker;
    marker.addTriangle (left - 5.0f, 0.0f, left + 7.0f, 0.0f, left + 1.0f, 8.0f);
    g.fillPath (marker);
}

void TimelineRuler::drawToggleButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& letter,
                                      bool lit) const
{
    if (area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto background = theme.getColour (Role::groupSelectorBackground);
    const auto selected = theme.getColour (Role::groupSelectorSelectedText);
    const auto bar = lit ? 3 : 1;
    g.setColour (lit ? background.interpolatedWith (selected, 0.18f) : background);
    g.fillRect (area);
    g.setColour (selected.withAlpha (lit ? 1.0f : 0.16f));
    g.fillRect (area.withTop (area.getBottom() - bar));
    g.setColour (lit ? selected : theme.getColour (Role::groupSelectorText));
    drawButtonLetter (g, area, bar, letter, 12.0f);
}

void TimelineRuler::drawLoopRange (juce::Graphics& g, juce::Rectangle<int> timeArea) const
{
    const auto range = getDisplayedLoopRange();

    if (! range)
        return;

    const auto barTicks = getBarTicks();
    // The tick at the area's left edge: with 384-tick bars, 100 px per bar and scroll 250 it is
    // 960, and a loop ending before that is wholly scrolled out.
    const auto leftTick = barTicks * view.scrollX / std::max (view.pixelsPerBar, 1);

    if (range->second < leftTick)
        return;

    const auto x1 =
        std::clamp (tickToX (view, barTicks, timeArea.getX(), range->first), timeArea.getX(), timeArea.getRight());
    const auto x2 =
        std::clamp (tickToX (view, barTicks, timeArea.getX(), range->second), timeArea.getX(), timeArea.getRight());

    // Clamping collapses a range lying wholly off one side onto that edge, so x1 equals x2 and
    // nothing is drawn.
    if (x1 >= x2)
        return;

    const auto accent = theme.getColour (Role::accent);
    const juce::Rectangle<int> span (x1, 0, x2 - x1, getHeight());
    g.setColour (accent.withAlpha (0.38f));
    g.fillRect (span);
    g.setColour (accent.withAlpha (0.82f));
    g.drawRect (span.toFloat().reduced (0.5f), 1.0f);

    // The handles may reach 8 px past the time area, so one at an edge still shows whole.
    const auto handleArea = timeArea.expanded (8, 0);

    for (const auto x : {x1, x2})
    {
        g.setColour (accent.withAlpha (0.95f));
        g.fillRect (juce::Rectangle<int> (x - 4, 0, 8, getHeight()).getIntersection (handleArea));
        g.setColour (theme.getColour (Role::primaryText).withAlpha (0.84f));
        g.drawVerticalLine (x, 3.0f, static_cast<float> (getHeight() - 3));
    }
}

//==============================================================================

void TimelineRuler::seekTo (int x)
{
    if (onSeek != nullptr)
        onSeek (snappedTickAt (x));
}

void TimelineRuler::mouseDown (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto layout = getLayout();

    // An empty rectangle contains no point, so a button that the header has no room for cannot be
    // pressed, here or in the tests below.
    if (layout.addButton.contains (point))
    {
        showAddMenu();
        return;
    }

    if (layout.automationButton.contains (point))
    {
        view.showAutomation = ! view.showAutomation;
        repaint();

        if (onShowAutomationChanged != nullptr)
            onShowAutomationChanged (view.showAutomation);

        return;
    }

    if (layout.muteButton.contains (point))
    {
        if (onClearMutes != nullptr)
            onClearMutes();

        return;
    }

    if (layout.soloButton.contains (point))
    {
        if (onClearSolos != nullptr)
            onClearSolos();

        return;
    }

    if (! layout.timeArea.contains (point))
        return;

    if (const auto handle = loopHandleAt (point); handle != 0)
    {
        // loopHandleAt returns 0 when no range is displayed, so a nonzero handle means there is a
        // value to dereference.
        const auto range = getDisplayedLoopRange();
        draggedHandle = handle;
        // The preview starts equal to the original range, so a press without movement leaves
        // mouseUp nothing to write.
        dragStartRange[0] = previewRange[0] = range->first;
        dragStartRange[1] = previewRange[1] = range->second;
        previewActive = true;

        if (onBeginSequencerEdit != nullptr)
            onBeginSequencerEdit ("Change SONG LOOP range");

        setCursorType (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    seekTo (point.x);
}

void TimelineRuler::mouseDrag (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    if (draggedHandle != 0)
    {
        // A handle drag goes on outside the time area, as its tick is clamped to the song, whereas
        // seeking stops updating there.
        updateLoopEdgeDrag (point.x, event.mods);
        return;
    }

    if (getLayout().timeArea.contains (point))
        seekTo (point.x);
}

void TimelineRuler::mouseUp (const juce::MouseEvent&)
{
    // Saved because the drag state is cleared before the commit callback, which therefore sees a
    // ruler with no drag under way.
    const auto handle = draggedHandle;

    if (engine != nullptr && previewActive &&
        (previewRange[0] != dragStartRange[0] || previewRange[1] != dragStartRange[1]))
    {
        // The engine takes start and length, not start and end: 384..1536 goes in as 384 and 1152.
        // The write comes before the commit below so that it falls inside the undo step.
        engine->setSongLoopRange (previewRange[0], previewRange[1] - previewRange[0]);

        if (onLoopRangeChanged != nullptr)
            onLoopRangeChanged();
    }

    draggedHandle = 0;
    previewActive = false;
    repaint();

    // The press opened the step; the release always closes it, changed or not.
    if (handle != 0 && onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();
}

void TimelineRuler::mouseMove (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto layout = getLayout();

    // JUCE sends mouseMove only while no button is held, so the cursor set for a handle drag is
    // not overwritten here.
    if (layout.addButton.contains (point) || layout.automationButton.contains (point) ||
        layout.muteButton.contains (point) || layout.soloButton.contains (point))
        setCursorType (juce::MouseCursor::PointingHandCursor);
    else if (loopHandleAt (point) != 0)
        setCursorType (juce::MouseCursor::LeftRightResizeCursor);
    else
        setCursorType (juce::MouseCursor::NormalCursor);
}

void TimelineRuler::mouseExit (const juce::MouseEvent&)
{
    // The resize cursor stays while a handle is dragged outside the ruler.
    if (draggedHandle == 0)
        setCursorType (juce::MouseCursor::NormalCursor);
}

void TimelineRuler::setCursorType (juce::MouseCursor::StandardCursorType type)
{
    if (type == cursorType)
        return;

    cursorType = type;
    setMouseCursor (type);
}

void TimelineRuler::themeChanged()
{
    repaint();
}

} // namespace qo::desktop
