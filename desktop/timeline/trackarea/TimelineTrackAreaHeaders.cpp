/*
 * Paints the track list's headers and the meter column beside them, and turns presses on header
 * controls into mute, solo, arm and input changes. Both painters walk the rows from the top,
 * adding up heights from a start shifted by the scroll offset, so they must agree on row order,
 * height and scroll. Group, pad and track state is looked up in the session by id at each paint or
 * press, and a failed lookup leaves the control undrawn or the press unhandled. Painting and hit
 * testing take control rectangles from the same helpers, which keeps a press on the control that
 * was drawn.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "desktop/timeline/headers/TimelineHeaderPainter.h"
#include "desktop/timeline/headers/TimelineMeterLevels.h"
#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"
#include "desktop/timeline/rows/TimelineRowMenus.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "desktop/timeline/rows/TimelineRowSwitches.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

// The track list's headers and the meter overlay: every visible row's frame, controls and texts
// from the rows, the session's mixes, the arm state and the kept meter snapshot at each paint;
// and the presses on the header controls. Message thread.

bool TimelineTrackArea::isFocusedRow (const TimelineRow& row) const
{
    // Focus is kept as a group id or a pad id, so audio and instrument rows never count as focused
    // here. A zero group id or an empty pad id means nothing is focused, and is tested first so
    // that a row with an equally blank id does not match.
    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        return focusedGroupId != 0 && row.groupId == focusedGroupId;
    case TimelineRowKind::padTrack:
        return ! focusedPadId.text().empty() && row.padTrackId.text() == focusedPadId.text();
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    default:
        return false;
    }
}

// Frames and separators run on into the lanes, so the clip covers both areas when lanes are given.
// With the body at y 30, a scroll of 50 and rows 40 high, the first row spans -20 to 20 and is
// skipped, and the second spans 20 to 60 and is painted in part.
void TimelineTrackArea::paintTrackHeaders (juce::Graphics& g, juce::Rectangle<int> body, juce::Rectangle<int> lanes)
{
    if (body.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lanes.isEmpty() ? body : body.getUnion (lanes));
    const auto visible = g.getClipBounds();
    auto top = body.getY() - view.scrollY;

    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const juce::Rectangle<int> header (body.getX(), top, body.getWidth(), row.height);
        // The offset moves on before the visibility tests, because a skipped row still takes up
        // its height.
        top += row.height;

        if (header.getY() >= visible.getBottom())
            break;

        if (header.getBottom() <= visible.getY())
            continue;

        const auto group = row.kind == TimelineRowKind::groupHeader;
        paintHeaderRowFrame (g, row, static_cast<int> (i), header, lanes, isFocusedRow (row), theme);

        // In automation view the row's automation selector takes the controls' place.
        if (! view.showAutomation)
            paintHeaderControls (g, row, header);

        if (group)
        {
            // The expand button shares the room the header text has, capped at 24 pixels, so it
            // shrinks with a narrow header.
            const auto room = timelineHeaderTextWidth (header.getWidth(), view.showAutomation);
            drawGroupExpandButton (g, {header.getX() + 10, header.getY(), std::min (room, 24), header.getHeight()},
                                   isGroupExpanded (row.groupId), theme);
        }

        {
            // The clip to the header lasts only for this block. The separator below reaches into
            // the lanes and would be cut off at the header's edge if it still applied.
            const juce::Graphics::ScopedSaveState textClip (g);
            g.reduceClipRegion (header);
            paintTrackHeaderText (g, row, header, view.showAutomation, theme);
        }

        g.setColour (theme.getColour (ui::ThemeColourRole::timelineGridMinor).withAlpha (group ? 0.6f : 0.38f));
        g.drawHorizontalLine (header.getBottom() - 1, static_cast<float> (body.getX()),
                              static_cast<float> (lanes.isEmpty() ? body.getRight() : lanes.getRight()));
    }
}

// Group and pad rows get only mute and solo and return from the switch. Audio and instrument rows
// break out of it to share the track lookup and the full set of cells.
void TimelineTrackArea::paintHeaderControls (juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> header)
{
    // Generic over the mix, since groups, pads and tracks each hand over their own; it needs only
    // the muted and soloed flags.
    const auto toggles = [&] (const auto& mix, juce::Rectangle<int> mute, juce::Rectangle<int> solo)
    {
        paintHeaderToggle (g, mute, "M", mix.muted, theme);
        paintHeaderToggle (g, solo, "S", mix.soloed, theme);
    };

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        if (const auto* group = session.findGroup (row.groupId))
        {
            const auto [mute, solo] = timelineMuteSoloColumn (header);
            toggles (group->mix(), mute, solo);
        }
        return;
    case TimelineRowKind::padTrack:
        if (const auto* pad = session.findPadTrack (row.padTrackId))
        {
            const auto [mute, solo] = timelineMuteSoloColumn (header);
            toggles (pad->mix(), mute, solo);
        }
        return;
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
        break;
    }

    const auto* track = session.findAudioTrack (row.trackId);

    if (track == nullptr)
        return;

    const auto cells = getTrackControlBounds (header);
    const auto instrument = row.kind == TimelineRowKind::instrumentTrack;
    // Instrument arming is a single id, so at most one instrument track is armed, while audio
    // tracks are held in a set and several can be armed together.
    const auto armed = instrument ? armedInstrumentTrack == row.trackId : armedAudioTracks.count (row.trackId) > 0;
    paintHeaderRecordArm (g, cells.arm, armed, theme);

    if (row.trackId != 0)
        paintHeaderInputSelector (g, cells.input,
                                  instrument ? juce::String (track->instrumentPlugin().has_value() ? "INST" : "INPUT")
                                             : trackInputSourceLabel (row.trackId),
                                  theme);

    toggles (track->mix(), cells.mute, cells.solo);
}

// Fills the whole strip first, then repaints row background, focus tint and separator for each row
// the clip touches, so the strip continues the look of the headers. The right border comes last so
// the row fills cannot cover it.
void TimelineTrackArea::paintSidebarMeters (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineTrackListBackground));
    g.fillRect (bounds);

    const auto clip = g.getClipBounds().getIntersection (bounds);

    if (! clip.isEmpty())
    {
        // Rows in the overlay's own coordinates; the meters are placed against the whole column.
        const auto column = trackHeaderWidth;
        // The column's left edge as seen from the overlay. An overlay at x 180 over a column 220
        // wide gives -180, so the rectangle handed to the meter layout spans -180 to 40 and the
        // meter lands where the full header would put it.
        const auto columnLeft = -meterOverlay.getX();
        auto top = -view.scrollY;

        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows[i];
            const juce::Rectangle<int> band (bounds.getX(), top, bounds.getWidth(), row.height);
            top += row.height;

            if (band.getY() >= clip.getBottom())
                break;

            if (! band.intersects (clip))
                continue;

            g.setColour (timelineHeaderRowBackground (row, static_cast<int> (i), theme));
            g.fillRect (band);

            if (isFocusedRow (row))
            {
                g.setColour (theme.getColour (ui::ThemeColourRole::selectedControlBackground).withAlpha (0.12f));
                g.fillRect (band);
            }

            // These are the same colour and opacities as the header separators, so the line runs
            // on unbroken under the meters.
            g.setColour (theme.getColour (ui::ThemeColourRole::timelineGridMinor)
                             .withAlpha (row.kind == TimelineRowKind::groupHeader ? 0.6f : 0.38f));
            g.fillRect (band.withTop (band.getBottom() - 1));

            const auto meter = timelineRowMeterBounds ({columnLeft, band.getY(), column, row.height});

            if (! meter.isEmpty() && meter.intersects (clip))
            {
                // The lambda runs only for audio rows, because the kind test comes first. Other
                // rows, and audio rows whose track is not found, are drawn as not mono.
                const auto mono = row.kind == TimelineRowKind::audioTrack && [&]
                {
                    const auto* track = session.findAudioTrack (row.trackId);
                    return track != nullptr && track->channelMode() == domain::AudioTrackChannelMode::mono;
                }();
                paintRowMeter (g, timelineRowMeterLevels (meters, row), mono, meter, theme);
            }
        }
    }

    g.setColour (theme.getColour (ui::ThemeColourRole::timelineTrackListBorder));
    g.drawVerticalLine (bounds.getRight() - 1, static_cast<float> (bounds.getY()),
                        static_cast<float> (bounds.getBottom()));
}

// A track without a stored source is labelled with the default input. The choices come from the
// callback when one is set, otherwise from the list held here.
juce::String TimelineTrackArea::trackInputSourceLabel (std::uint64_t trackId) const
{
    const auto stored = getTrackInputSource (trackId);
    const auto choices = getRecordingInputChoices != nullptr ? getRecordingInputChoices() : inputChoices;
    return timelineAudioTrackInputLabel (choices, stored.value_or (defaultInputSourceId()));
}

// Returns true when the press was used up by a control, and false when the caller may treat it as
// something else. In automation view no controls are painted, so no press is taken.
bool TimelineTrackArea::handleTrackHeaderControlClick (juce::Point<int> point)
{
    if (view.showAutomation)
        return false;

    const auto hit = findHeaderRowAt (point);

    if (! hit.has_value())
        return false;

    // A copy rather than a reference, so the row's ids stay valid through the edit and arm calls
    // even if the row list changes during them.
    const auto row = rows[static_cast<std::size_t> (hit->index)];
    const auto header = hit->bounds;

    const TimelineProjectEditCallbacks edit{onBeginProjectEdit, onCommitProjectEdit, onCancelProjectEdit};
    // Kind 1 switches mute and kind 2 solo. The area and the ruler are both asked to repaint, the
    // latter only if a callback is set.
    const auto toggle = [&] (int switchKind)
    {
        toggleTimelineRowMuteOrSolo (session, row, switchKind, edit);
        repaint();

        if (onRulerRepaintRequest != nullptr)
            onRulerRepaintRequest();

        return true;
    };

    if (! row.isTrack())
    {
        // Whatever is not a track or a group header is looked up as a pad track.
        const auto exists = row.kind == TimelineRowKind::groupHeader ? session.findGroup (row.groupId) != nullptr
                                                                     : session.findPadTrack (row.padTrackId) != nullptr;
        const auto [mute, solo] = timelineMuteSoloColumn (header);

        if (! exists)
            return false;

        if (mute.contains (point))
            return toggle (1);

        if (solo.contains (point))
            return toggle (2);

        return false;
    }

    if (session.findAudioTrack (row.trackId) == nullptr)
        return false;

    const auto cells = getTrackControlBounds (header);

    if (cells.input.contains (point))
    {
        showTrackInputSelectorMenu (row, header);
        return true;
    }

    if (cells.arm.contains (point))
    {
        // Passes the opposite of the present state. With instrument track 5 armed, a press on 5
        // asks for disarming and a press on 7 asks for arming 7.
        if (row.kind == TimelineRowKind::instrumentTrack)
            setInstrumentTrackArmed (row.trackId, armedInstrumentTrack != row.trackId);
        else
            setAudioTrackArmed (row.trackId, armedAudioTracks.count (row.trackId) == 0);

        return true;
    }

    if (cells.mute.contains (point))
        return toggle (1);

    if (cells.solo.contains (point))
        return toggle (2);

    return false;
}

// The menus are tried in order and the first that reports true ends the search, so the menu for
// adding to an empty list is reached only when the other two decline.
bool TimelineTrackArea::handleTrackListRightClick (juce::Point<int> point)
{
    if (view.showAutomation)
        return false;

    return showInstrumentTrackArmInputMenuAt (point) || showTrackListContextMenu (point) ||
           showEmptyTrackListAddMenu (point);
}

} // namespace qo::desktop
