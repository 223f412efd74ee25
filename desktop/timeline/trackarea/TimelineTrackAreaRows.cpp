/*
 * Keeps the row stack and the cached arrangement index in step with the project, and turns session
 * callbacks and wheel input into rebuilds, repaints and view changes. A rebuild runs from
 * buildRows through the pruning of per-track state to the scroll limits and a repaint. buildRows
 * finds the shown pads through the index, so callbacks that drop the index do so before they
 * rebuild the rows. selectionChanged compares a fresh build with the current rows first and
 * repaints only the focused rows when they match.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

// Rows: built from the project and the arrangement, kept in range, and rebuilt on the
// session's announcements; the arrangement index they and every other part read.

TimelineRowBuild TimelineTrackArea::buildRows() const
{
    // Returns a new build and leaves the current rows alone, which is what lets selectionChanged
    // compare the two.
    return buildTimelineRows (
        session.getProject(), collectShownPadIndices(), expandedGroups, rowHeightScale,
        [this] (std::uint64_t trackId) { return getTrackRowHeight (trackId); },
        [this] (std::uint64_t trackId) { return audioLaneOfTrack (trackId); });
}

void TimelineTrackArea::rebuildRows()
{
    auto build = buildRows();
    rows = std::move (build.rows);

    // Forgets heights of tracks that are gone. Only build.rows was moved out, so build.trackIds is
    // still valid, and erase returns the next entry, which keeps the loop going safely past a
    // removal.
    for (auto height = customTrackHeights.begin(); height != customTrackHeights.end();)
        height = build.trackIds.count (height->first) > 0 ? std::next (height) : customTrackHeights.erase (height);

    if (armedInstrumentTrack != 0 && build.trackIds.count (armedInstrumentTrack) == 0)
    {
        // Cleared before the callback, so that a listener asking for the armed track already sees
        // none.
        armedInstrumentTrack = 0;

        if (onArmedInstrumentChanged != nullptr)
            onArmedInstrumentChanged();
    }

    // A deleted track leaves the armed audio tracks too, so that no recording is ever started
    // for a track that no longer exists.
    const auto armedBefore = armedAudioTracks.size();

    for (auto armed = armedAudioTracks.begin(); armed != armedAudioTracks.end();)
        armed = build.trackIds.count (*armed) > 0 ? std::next (armed) : armedAudioTracks.erase (armed);

    // Comparing sizes is enough, because the loop above can only remove entries.
    if (armedAudioTracks.size() != armedBefore && onArmedTracksChanged != nullptr)
        onArmedTracksChanged();

    // Must follow the new rows and the pruned heights, as the limits depend on contentHeight(),
    // which reads the rows.
    updateScrollLimits();
    repaint();
}

std::set<int> TimelineTrackArea::collectShownPadIndices() const
{
    // Pads of a drag preview count as shown even without a clip, so they are handed to the row
    // builder as well. The set drops duplicates: preview pad 5 and three clips on pad 5 give one
    // entry.
    std::set<int> pads (dragPreviewPads.begin(), dragPreviewPads.end());

    for (const auto* clip : getArrangementIndex().getPadClips())
        if (clip->globalPadIndex < 128)
            pads.insert (clip->globalPadIndex);

    return pads;
}

// Finds the first lane whose output route is the track. A result of 0 means there is none, and
// paintAudioLanes skips such a row.
std::uint64_t TimelineTrackArea::audioLaneOfTrack (std::uint64_t trackId) const
{
    if (engine == nullptr || trackId == 0)
        return 0;

    const auto& arrangement = engine->getArrangement();

    for (int i = 0; i < arrangement.audioLaneCount(); ++i)
        if (const auto* lane = arrangement.audioLaneAt (i); lane != nullptr && lane->outputRouteId == trackId)
            return lane->audioLaneId;

    return 0;
}

int TimelineTrackArea::getTrackRowHeight (std::uint64_t trackId) const
{
    const auto custom = customTrackHeights.find (trackId);
    // A null pointer tells trackRowHeight that the track has no height of its own.
    return trackRowHeight (custom != customTrackHeights.end() ? &custom->second : nullptr, rowHeightScale);
}

int TimelineTrackArea::contentHeight() const noexcept
{
    return timelineContentHeight (rows, rowHeightScale);
}

void TimelineTrackArea::setRowHeightScale (float scale)
{
    scale = std::clamp (scale, minRowHeightScale, maxRowHeightScale);

    // Measured after clamping, so further steps against a limit give a difference of 0 and cause
    // no rebuild.
    if (std::abs (scale - rowHeightScale) < 0.01f)
        return;

    rowHeightScale = scale;
    rebuildRows();
    notifyTimelineViewChanged();
}

void TimelineTrackArea::setCustomTrackHeight (std::uint64_t trackId, int height)
{
    customTrackHeights[trackId] = std::clamp (height, minimumTrackRowHeight, maximumTrackRowHeight);
    // The rebuild also drops the height just stored if the track is not among the built track ids.
    rebuildRows();
    notifyTimelineViewChanged();
}

void TimelineTrackArea::setGroupExpanded (std::uint16_t groupId, bool expanded)
{
    if (expanded == isGroupExpanded (groupId))
        return;

    if (expanded)
        expandedGroups.insert (groupId);
    else
        expandedGroups.erase (groupId);

    rebuildRows();
    notifyTimelineViewChanged();
}

// Returns the cached index, rebuilding it first if its key no longer matches the arrangement,
// patterns and sequences. The reference is to the member itself, so clip lists taken from it must
// not be kept across a change or an invalidation.
const TimelineArrangementIndex& TimelineTrackArea::getArrangementIndex() const
{
    if (engine == nullptr)
    {
        // Without an engine the old index is emptied, so that no clip of a former arrangement is
        // handed out.
        if (index.isValid())
            index = {};

        return index;
    }

    const auto& arrangement = engine->getArrangement();
    const auto& patterns = engine->getPatternEngine();
    const auto& sequences = engine->getSequenceEngine();

    if (! index.isValid() || index.getKey() != TimelineArrangementIndex::keyOf (arrangement, patterns, sequences))
    {
        index = TimelineArrangementIndex::build (arrangement, patterns, sequences);
        ++indexBuildCount;
    }

    return index;
}

// Forces a rebuild on the next read, even if the key would still match.
void TimelineTrackArea::invalidateArrangementIndex()
{
    index = {};
}

// Needed whenever the rows or their heights change, since a shorter stack can leave the old scroll
// position out of range.
void TimelineTrackArea::updateScrollLimits()
{
    const auto lanes = getLanesViewport();
    clampTimelineView (view, lanes.getWidth(), lanes.getHeight(), contentHeight());
}

std::optional<TimelineRowHit> TimelineTrackArea::findRowAt (juce::Point<int> point) const
{
    // The namespace is spelled out because the member of the same name hides the free function.
    return qo::desktop::findRowAt (rows, getLanesViewport(), view.scrollY, point);
}

std::optional<TimelineRowHit> TimelineTrackArea::findHeaderRowAt (juce::Point<int> point) const
{
    return qo::desktop::findHeaderRowAt (rows, trackHeaderWidth, view.scrollY, point);
}

const std::vector<const sequencer::PadClip*>& TimelineTrackArea::rowClips (const TimelineRow& row) const
{
    // Static, so that kinds without pad clips can return a reference that outlives the call.
    static const std::vector<const sequencer::PadClip*> none;
    const auto& clips = getArrangementIndex();

    switch (row.kind)
    {
    case TimelineRowKind::padTrack:
        return clips.padClipsOfPad (row.padTrackId.toGlobalPadIndex());
    case TimelineRowKind::groupHeader:
        return clips.padClipsOfGroup (row.groupId);
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    default:
        return none;
    }
}

void TimelineTrackArea::focusSelectedPad()
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    const auto globalIndex = pad->id().toGlobalPadIndex();
    const auto shown = collectShownPadIndices();

    // A pad without a shown row or a known group leaves the earlier focus in place instead of
    // clearing it.
    if (globalIndex < 0 || shown.count (globalIndex) == 0 || session.findGroup (pad->id().group()) == nullptr)
        return;

    focusedGroupId = pad->id().group();
    focusedPadId = pad->id();
}

//==============================================================================
void TimelineTrackArea::selectionChanged (runtime::ProjectSession&)
{
    const auto groupBefore = focusedGroupId;
    const auto padBefore = focusedPadId;
    focusSelectedPad();

    // The focus is already updated here, so a full rebuild paints the new mark as well, and the
    // early return skips the row repaints.
    if (! sameRowStack (rows, buildRows().rows))
    {
        rebuildRows();
        notifyTimelineViewChanged();
        return;
    }

    // The rows stand as they were: a pad click moves only the focus mark, so the rows that lose
    // or take it repaint, not the whole song view with its ruler and toolbar.
    repaintFocusedRows (groupBefore, padBefore);
    // Old and new both need it: going from a pad in group 1 to one in group 2 can touch four rows,
    // two headers and two pads.
    repaintFocusedRows (focusedGroupId, focusedPadId);
}

bool TimelineTrackArea::sameRowStack (const std::vector<TimelineRow>& a, const std::vector<TimelineRow>& b)
{
    // The form with both end iterators also returns false for stacks of different length. A row
    // field that affects what is drawn has to be compared here, otherwise selectionChanged would
    // keep the outdated rows.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const TimelineRow& x, const TimelineRow& y)
                       {
                           return x.kind == y.kind && x.groupId == y.groupId && x.padTrackId == y.padTrackId &&
                                  x.title == y.title && x.subtitle == y.subtitle && x.height == y.height &&
                                  x.trackId == y.trackId && x.audioLaneId == y.audioLaneId;
                       });
}

void TimelineTrackArea::repaintFocusedRows (std::uint16_t groupId, const domain::PadTrackId& padId)
{
    const auto regions = getRegions();
    const auto strip = regions.trackListBody.getUnion (regions.lanes);
    const auto focusedRow = [groupId, &padId] (const TimelineRow& row)
    {
        // Group 0 and an empty pad id stand for no focus and match no row.
        return (row.kind == TimelineRowKind::groupHeader && groupId != 0 && row.groupId == groupId) ||
               (row.kind == TimelineRowKind::padTrack && ! padId.text().empty() && row.padTrackId == padId);
    };

    forEachRowInView (rows, strip, view.scrollY, strip,
                      [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
                      {
                          if (focusedRow (row))
                              repaint (rowArea.getIntersection (strip));
                      });
}

void TimelineTrackArea::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId pad)
{
    // The focus is looked up again only when the changed pad is the selected one; the rows are
    // rebuilt in either case.
    if (const auto* selected = session.findSelectedPadTrack(); selected != nullptr && selected->id() == pad)
        focusSelectedPad();

    rebuildRows();
    repaint();
}

void TimelineTrackArea::transportStateChanged (runtime::ProjectSession&)
{
    repaint();
}

void TimelineTrackArea::projectChanged (runtime::ProjectSession&)
{
    // Dropped before rebuildRows, which reads the index again through the shown pads.
    invalidateArrangementIndex();
    waveformModels.clearResolved();

    // At an unchanged location the waveform models and tiles are kept and only their resolved
    // entries are cleared; a new location discards them all.
    if (session.getProjectLocation() != waveformProjectLocation)
    {
        waveformProjectLocation = session.getProjectLocation();
        waveformModels.reset();
        resetWaveformTiles();
    }

    rebuildRows();
    notifyTimelineViewChanged();
}

void TimelineTrackArea::sequencerStateChanged (runtime::ProjectSession&)
{
    invalidateArrangementIndex();
    waveformModels.clearResolved();
    rebuildRows();

    if (onRulerRepaintRequest != nullptr)
        onRulerRepaintRequest();

    repaint();
}

void TimelineTrackArea::mixerChanged (runtime::ProjectSession&)
{
    if (onRulerRepaintRequest != nullptr)
        onRulerRepaintRequest();

    repaint();
}

void TimelineTrackArea::insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget,
                                                const std::string&, int)
{
    // A parameter of an insert shows nowhere on the timeline.
}

void TimelineTrackArea::insertChainChanged (runtime::ProjectSession&)
{
    repaint();
}

// One wheel event does one thing: with Ctrl it scales the row height, otherwise any vertical
// movement zooms, and horizontal movement scrolls only when there is no vertical part.
void TimelineTrackArea::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (event.mods.isCtrlDown())
    {
        // The axis that moved further decides; a delta of 0.5 raises the scale by 0.1.
        const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

        if (delta != 0.0f)
            setRowHeightScale (rowHeightScale + 0.2f * delta);

        return;
    }

    if (wheel.deltaY != 0.0f)
    {
        const auto lanes = getLanesViewport();

        if (! lanes.isEmpty())
        {
            // The zoom anchor is measured from the left edge of the lanes and kept within them:
            // with lanes from 200 to 1000, a pointer at 150 gives 0 and one at 500 gives 300.
            const auto x = std::clamp (event.getPosition().x, lanes.getX(), lanes.getRight()) - lanes.getX();
            zoomAt (wheelZoomFactor (wheel.deltaY), x);
        }

        return;
    }

    // A deltaX of 0.5 lowers scrollX by 80 pixels; movements that round to 0 pixels send no view
    // change.
    if (const auto shift = juce::roundToInt (wheel.deltaX * 160.0f); shift != 0)
    {
        view.scrollX -= shift;
        notifyTimelineViewChanged();
    }
}

} // namespace qo::desktop
