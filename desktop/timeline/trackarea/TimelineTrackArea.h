#pragma once

#include "audio/devices/RecordingInputSources.h"
#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/sequencer/PatternDragDescription.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "desktop/timeline/automation/TimelineAutomationDrag.h"
#include "desktop/timeline/automation/TimelineAutomationRules.h"
#include "desktop/timeline/clips/TimelineClipPainters.h"
#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "desktop/timeline/drags/TimelineDragPayloads.h"
#include "desktop/timeline/drags/TimelineDropPlacement.h"
#include "desktop/timeline/extraction/TimelineMidiExtractionJob.h"
#include "desktop/timeline/extraction/TimelineMidiExtractionOverlay.h"
#include "desktop/timeline/extraction/TimelineMidiExtractionQueue.h"
#include "desktop/timeline/gestures/TimelineBendRules.h"
#include "desktop/timeline/gestures/TimelineGestureStates.h"
#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/index/TimelineArrangementIndex.h"
#include "desktop/timeline/painting/AudioClipDisplaySpan.h"
#include "desktop/timeline/recording/TimelineLiveTakeGeometry.h"
#include "desktop/timeline/rows/TimelineRow.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "desktop/timeline/selection/TimelineSelection.h"
#include "desktop/timeline/trackarea/TimelineListenRequest.h"
#include "desktop/timeline/trackarea/TimelineTrackAreaOverlays.h"
#include "desktop/timeline/trackmenus/TimelineClipMenuItems.h"
#include "desktop/timeline/trackmenus/TimelineRowTarget.h"
#include "desktop/timeline/trackmenus/TimelineTrackMenuItems.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "desktop/timeline/waveforms/TimelineWaveformDetail.h"
#include "desktop/timeline/waveforms/TimelineWaveformModels.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileCache.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileRenderService.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/AudioTrack.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectSessionListener.h"
#include "runtime/TimelineAudioClipResults.h"
#include "ui/pads/StemSeparationTarget.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
class WaveformPreviewModel;
} // namespace qo::audio

namespace qo::runtime
{
class ProjectSession;
struct TimelineAudioStretchCompletion;
} // namespace qo::runtime

namespace qo::ui
{
class DropdownMenuOverlay;
}

namespace qo::desktop
{

struct TimelineRowBuild;

/** "timeline audio clip" for one, else the count and " timeline audio clips". */
juce::String audioClipCountText (int count);

/**
    The body of the SONG page: the track list on the left, the 42 px band of
    sequence blocks across the top, and the lanes in which the song's clips
    lie, on a grid that zooms and scrolls with the page's `TimelineViewState`,
    under the moving song playhead.

    It builds its rows from the session's project and finds the song's items
    through an index of the engine's arrangement that it rebuilds only when a
    store changed. Its geometry, rows, index, selection and painters are
    functions and records of their own (desktop/timeline/...); this component
    ties them to the session, the engine, the theme and the clock.

    Its files follow its concerns: frame and lifecycle (this header's .cpp),
    rows and the session's announcements, items and hit tests, painting,
    view upkeep (timer, detail level, view changes), the playhead, record
    arming, the mouse routing, the clip gestures (move, resize, fades, gain),
    the tools, the clipboard with duplicate and delete, and the audio clip
    commands. Every edit of the arrangement is one sequencer undo step opened
    and closed through `onBeginSequencerEdit` and `onCommitSequencerEdit`.

    Message thread only. The engine and the session outlive it; the theme and
    the view state too.
*/
class TimelineTrackArea final : public juce::Component,
                                public juce::FileDragAndDropTarget,
                                public juce::DragAndDropTarget,
                                public ui::ThemeListener,
                                public runtime::ProjectSessionListener,
                                public juce::Timer
{
public:
    using SelectedTimelineItem = qo::desktop::SelectedTimelineItem;

    static constexpr int timerHz = 30;
    /** How long the view counts as moving after its last zoom or scroll. */
    static constexpr double settleMilliseconds = 240.0;
    static constexpr float minRowHeightScale = 0.72f;
    static constexpr float maxRowHeightScale = 3.4f;

    TimelineTrackArea (ui::ThemeSettings& theme, runtime::ProjectSession& session, TimelineViewState& view);
    ~TimelineTrackArea() override;

    //==============================================================================
    // Requests to the page and the controller; each empty until installed, and skipped then.

    /** The armed audio tracks changed (the controller opens the inputs they need). */
    std::function<void()> onArmedTracksChanged;
    /** The armed instrument track changed. */
    std::function<void()> onArmedInstrumentChanged;
    /** Project-snapshot undo steps around project edits. */
    std::function<void (const juce::String& stepName)> onBeginProjectEdit;
    std::function<void()> onCommitProjectEdit;
    std::function<void()> onCancelProjectEdit;
    /** The item selection changed. */
    std::function<void()> onSelectionChanged;
    /** The ruler must be redrawn (track colours, mutes and solos changed). */
    std::function<void()> onRulerRepaintRequest;
    /** Zoom or scroll changed; called last by `notifyTimelineViewChanged`. */
    std::function<void()> onViewChanged;
    /** Where asset files live; without it, the session's working folder and package. */
    std::function<std::optional<project::ProjectAssetRoots>()> getAssetRoots;

    //==============================================================================
    // Frame (TimelineTrackArea.cpp)

    /** Stores the engine and forgets what belonged to the previous one (even when it is the
        same): meters, waveform models, selection, index, and a bend or MIDI draw in progress. */
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }

    /** The track list's width; the controller's layout sets it on every pass. */
    void setTrackHeaderWidth (int width);
    int getTrackHeaderWidth() const noexcept { return trackHeaderWidth; }

    const TimelineViewState& getViewState() const noexcept { return view; }
    TimelineAreaRegions getRegions() const noexcept;
    juce::Rectangle<int> getLanesViewport() const noexcept { return getRegions().lanes; }
    /** The band and the lanes together. */
    juce::Rectangle<int> getClipArea() const noexcept { return getRegions().clipArea(); }
    /** The bar ticks of the engine's signature (384 without an engine), the song grid (5). */
    sequencer::Tick getBarTicks() const noexcept { return timelineBarTicks (engine); }
    int getSongGrid() const noexcept { return timelineSongGrid (engine); }

    int tickToX (juce::Rectangle<int> origin, sequencer::Tick tick) const noexcept;
    int ticksToWidth (sequencer::Tick ticks) const noexcept;
    sequencer::Tick tickAtX (int x) const noexcept;
    sequencer::Tick tickAtPoint (juce::Point<int> point, bool noSnap) const noexcept;
    sequencer::Tick songLengthTicks() const noexcept;

    /** Gives the meter overlay the right 36 px of the track list below the band. */
    void layoutSidebarMeterOverlay();
    /** Gives the interaction overlay the whole area, then syncs the playhead. */
    void layoutInteractionOverlay();

    /** Global pad indices with events in the pattern's phrases on its own group's pads. */
    std::set<int> padsWithEventsInPattern (std::uint64_t patternId) const;

    /** The engine's meters merged into the kept ones; whether any level shows (one more
        repaint after they fell silent). Silent without an engine or while hidden. */
    bool pollMeters();
    const audio::EngineMeterSnapshot& getMeterSnapshot() const noexcept { return meters; }

    TimelineSidebarMeterOverlay& getSidebarMeterOverlay() noexcept { return meterOverlay; }
    DesktopTimelineInteractionOverlays& getInteractionOverlay() noexcept { return interactionOverlay; }

    //==============================================================================
    // Rows (TimelineTrackAreaRows.cpp)

    /** Rows from the project and the arrangement, then heights and arming of deleted tracks
        dropped, the view clamped and a repaint. */
    void rebuildRows();
    const std::vector<TimelineRow>& getRows() const noexcept { return rows; }
    int getTrackRowHeight (std::uint64_t trackId) const;
    /** The sum of the rows and the space below them. */
    int contentHeight() const noexcept;
    /** The vertical zoom of every row, 0.72..3.4; a change under 0.01 does nothing. */
    void setRowHeightScale (float scale);
    float getRowHeightScale() const noexcept { return rowHeightScale; }
    /** A track row's height as a drag leaves it, held within 26..250. */
    void setCustomTrackHeight (std::uint64_t trackId, int height);
    void setGroupExpanded (std::uint16_t groupId, bool expanded);
    bool isGroupExpanded (std::uint16_t groupId) const { return expandedGroups.count (groupId) > 0; }

    /** The index, rebuilt first when a store moved since it was built; empty without an engine. */
    const TimelineArrangementIndex& getArrangementIndex() const;
    void invalidateArrangementIndex();
    /** How often the index was built (a paint of an unchanged song builds none). */
    int getIndexBuildCount() const noexcept { return indexBuildCount; }

    /** The view rules after a change of rows or view: growth and scroll limits. */
    void updateScrollLimits();

    std::optional<TimelineRowHit> findRowAt (juce::Point<int> point) const;
    std::optional<TimelineRowHit> findHeaderRowAt (juce::Point<int> point) const;
    /** Pad rows: the pad's clips; group headers: the group's; other rows none. */
    const std::vector<const sequencer::PadClip*>& rowClips (const TimelineRow& row) const;

    void selectionChanged (runtime::ProjectSession&) override;
    void padTrackChanged (runtime::ProjectSession&, domain::PadTrackId pad) override;
    void transportStateChanged (runtime::ProjectSession&) override;
    void projectChanged (runtime::ProjectSession&) override;
    void sequencerStateChanged (runtime::ProjectSession&) override;
    void mixerChanged (runtime::ProjectSession&) override;
    void insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget, const std::string&,
                                 int) override;
    void insertChainChanged (runtime::ProjectSession&) override;

    /** The focused group and pad: the session's selected pad while the timeline shows it. */
    std::uint16_t getFocusedGroupId() const noexcept { return focusedGroupId; }
    const domain::PadTrackId& getFocusedPadId() const noexcept { return focusedPadId; }

    //==============================================================================
    // Items (TimelineTrackAreaItems.cpp)

    AudioClipDisplaySpan getAudioClipDisplaySpan (const sequencer::AudioClip& clip) const;
    /** {start, length, source start}; none for a clip without length. */
    std::optional<std::array<sequencer::Tick, 3>> getPadClipDisplayRange (const sequencer::PadClip& clip) const;
    std::optional<std::array<sequencer::Tick, 3>> getMidiClipDisplaySpan (const sequencer::MidiClip& clip) const;

    /** The item's range [start, end) now; none without an engine or when it is gone. */
    std::optional<std::pair<sequencer::Tick, sequencer::Tick>>
    getItemTickRange (const SelectedTimelineItem& item) const;
    std::optional<sequencer::Tick> getItemStartTick (const SelectedTimelineItem& item) const;
    /** Where the item is drawn, relative to the track area. */
    std::optional<juce::Rectangle<int>> getItemBounds (const SelectedTimelineItem& item) const;

    /** The item under a point of the lanes, the one drawn on top first. */
    std::optional<SelectedTimelineItem> findLaneItemAt (juce::Point<int> point) const;
    /** A block in the band, else the lanes' item. */
    std::optional<SelectedTimelineItem> findItemAt (juce::Point<int> point) const;
    /** The items whose bounds meet the rectangle, each once. */
    std::vector<SelectedTimelineItem> findItemsInRectangle (juce::Rectangle<int> area) const;

    const TimelineSelection& getSelection() const noexcept { return selection; }
    /** The selection store; tells `onSelectionChanged` of a change. No repaint. */
    void setSelection (const std::vector<SelectedTimelineItem>& items, const SelectedTimelineItem& primary);
    void selectItems (const std::vector<SelectedTimelineItem>& items);
    void clearSelection();
    void toggleItemSelection (const SelectedTimelineItem& item);

    /** The colours clips are drawn in: the custom colour, else the group's (a pad) or the accent
        (a track); a highlighted swatch of a track list menu stands in for its one target. */
    juce::Colour getAudioTrackColour (std::uint64_t trackId) const;
    juce::Colour getPadTrackColour (const domain::PadTrackId& pad) const;
    juce::Colour getGroupColour (std::uint16_t groupId) const;

    //==============================================================================
    // Painting (TimelineTrackAreaPaint.cpp)

    void paint (juce::Graphics& g) override;

    //==============================================================================
    // Clip drawers (TimelineTrackAreaClips.cpp). Each draws only rows and boxes that meet the
    // rectangle given and the graphics clip; in automation mode all but the MIDI clip being
    // drawn show at a quarter of their opacity.

    /** Pattern clips on group rows (unless expanded) and pad rows, with labels and notes. */
    void drawPatternClipLanes (juce::Graphics& g, juce::Rectangle<int> lanes) const;
    /** MIDI clips on instrument track rows, with labels, notes and the notes held now. */
    void drawMidiClipLanes (juce::Graphics& g, juce::Rectangle<int> lanes) const;
    /** The MIDI clip the DRAW tool is drawing, at full opacity. */
    void drawDrawnMidiClip (juce::Graphics& g, juce::Rectangle<int> lanes) const;
    /** The "SEQUENCES" corner and the band with its grid and sequence blocks. */
    void drawSequenceLane (juce::Graphics& g, juce::Rectangle<int> corner, juce::Rectangle<int> band) const;

    //==============================================================================
    // Automation lanes (TimelineTrackAreaAutomation.cpp). In automation mode every row shows one
    // lane of its mixer channel; presses in the lanes add and drag points, each edit one project
    // step through `onBeginProjectEdit` and `onCommitProjectEdit` / `onCancelProjectEdit`.

    bool isAutomationMode() const noexcept { return view.showAutomation; }
    /** Switches the mode; running gestures are cancelled when it changes. Repaints. */
    void setAutomationMode (bool on);

    AutomationTarget automationTargetForRow (const TimelineRow& row) const { return automationTargetOfRow (row); }
    /** The target's lanes in the session; null for none. */
    const domain::AutomationLaneList* findAutomationLanes (const AutomationTarget& target) const;
    domain::AutomationParameterList getAutomationParameters (const AutomationTarget& target) const;
    /** The parameter the row shows: the one chosen for its channel while it has that lane,
        else its first lane's; none without lanes. */
    std::optional<std::string> shownAutomationParameter (const TimelineRow& row) const;
    /** The lane drawn on the row: a running drag's working copy on its own row, else the
        model's lane of the shown parameter; null for none. */
    const domain::AutomationLane* automationLaneForRow (const TimelineRow& row) const;
    /** Records the parameter shown for a channel (not saved, not an undo step) and repaints. */
    void setShownAutomationParameter (const AutomationTarget& target, const std::string& parameterId);
    /** The selector menu of a row: one entry per lane (id = position + 1, the parameter's label),
        the shown one selected; empty without lanes. */
    std::vector<ui::DropdownMenuItem> automationSelectorMenuItems (const TimelineRow& row) const;
    /** The selector menu's choice: entry n (1-based) of the row's lanes; false when out of range. */
    bool chooseAutomationParameter (const TimelineRow& row, int entry);

    /** One row's lane, drawn over its clips by `paint`. */
    void drawAutomationLane (juce::Graphics& g, juce::Rectangle<int> lanes, juce::Rectangle<int> rowArea,
                             const TimelineRow& row) const;
    /** The value callout of a running point drag. */
    void drawAutomationValueCallout (juce::Graphics& g, juce::Rectangle<int> lanes) const;
    /** The row's parameter menu on its selector button; false (nothing shown) without lanes or an
        overlay. Choosing a parameter only changes what the row shows: no project edit, no step. */
    bool showAutomationSelectorMenu (const TimelineRow& row, juce::Rectangle<int> header);
    /** A left press in automation view on a header's selector button opens its menu. */
    bool handleAutomationSelectorPress (juce::Point<int> point);
    /** The header's selector button for the row (for the header painter in automation mode). */
    void drawAutomationSelector (juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> header) const;

    /** A left press in the lanes below the band: grabs the first point within 8 px or adds one
        (a step even without movement); true when a point drag began. */
    bool beginAutomationPress (juce::Point<int> position, juce::ModifierKeys modifiers);
    /** Moves the dragged point (a fifth of the way from where it began with Shift). */
    void dragAutomationPoint (juce::Point<int> position, juce::ModifierKeys modifiers);
    /** Stores a changed lane and closes the step; an unchanged or refused drag cancels it. */
    void endAutomationPointDrag (juce::Point<int> position);
    /** A double click: the point under it back to its parameter's default, one step. */
    bool resetAutomationPoint (juce::Point<int> position);
    /** Hands the lane to the session's setter of the target's kind; whether it was stored. */
    bool storeAutomationLane (const AutomationTarget& target, domain::AutomationLane lane);
    /** Another page's request to show a lane: mode on, a pad's group expanded, the parameter
        shown and its row scrolled into view. False (nothing changed) when the target kind is
        0, the parameter empty or not one of the target's lanes. */
    bool focusAutomation (const DesktopAutomationFocusRequest& request);
    const TimelineAutomationDragState& getAutomationDrag() const noexcept { return automationDrag; }

    /** Where a pattern dragged over a row would land, as the drop handling sets it while the drag
        hovers; none while no pattern drag hovers. */
    struct PatternDropPreview
    {
        PatternDrag drag;
        sequencer::Tick dropTick = 0;
        int rowTop = 0;
        int rowHeight = 0;
    };

    /** Shows or clears the pattern drop preview and repaints. */
    void setPatternDropPreview (std::optional<PatternDropPreview> preview);
    /** The dragged pattern's card where it would land, in its group's colour. */
    void drawPatternDropPreviews (juce::Graphics& g, juce::Rectangle<int> lanes) const;

    /** The notes held while MIDI is recorded, asked for each time a MIDI clip is drawn; empty
        until recording installs it. */
    std::function<std::vector<TimelineHeldNote>()> getMidiNotePreviews;

    //==============================================================================
    // The takes being recorded (TimelineTrackAreaRecording.cpp)

    /** The input recorder's read-only view, which the controller sets; null draws nothing. It
        must outlive its use here or be set back to null first. */
    void setLiveTakes (const TimelineLiveTakes* takes);
    /** The span recorded so far, while the recorder records and an engine is present. */
    std::optional<TimelineRecordingRange> getRecordingRange() const;
    /** The track has a take open in the running recording. */
    bool isRecordingTrack (std::uint64_t trackId) const;
    /** The take on each recorded audio row (after the lanes' clips, which leave its span out). */
    void drawRecordingTakes (juce::Graphics& g, juce::Rectangle<int> lanes) const;
    /** The upkeep tick: repaints the recorded span's columns while the takes grow. */
    void repaintRecordingTakes();

private:
    const TimelineLiveTakes* liveTakes = nullptr;

public:
    //==============================================================================
    // View upkeep (TimelineTrackAreaUpkeep.cpp)

    /** Zooms around an x inside the lanes (held within them); nothing, and no notice, when the
        width does not change. */
    void zoomAt (float factor, int anchorX);
    void zoomAroundCentre (float factor);
    /** After a zoom or scroll: the time stamped, the view clamped and grown, the playhead
        placed, everything repainted, `onViewChanged`. */
    void notifyTimelineViewChanged();

    /** The timer's work at a given time (ms of the high-resolution clock). */
    void upkeepTick (double nowMilliseconds);
    void timerCallback() override;
    /** A view change less than 240 ms ago (no gesture exists yet to add to it). */
    bool isTimelineViewMoving (double nowMilliseconds) const noexcept;
    bool isInteractionActive (double nowMilliseconds) const noexcept { return isTimelineViewMoving (nowMilliseconds); }
    /** The waveform detail level a paint at that time uses (1 finest .. 6). */
    int currentWaveformDetailLevel (double nowMilliseconds) const;

    /** The three level-of-detail switches; a change marks the view as moving and repaints. */
    void setWaveformLodSwitches (const TimelineWaveformLodSwitches& switches);
    const TimelineWaveformLodSwitches& getWaveformLodSwitches() const noexcept { return lodSwitches; }
    /** Serves queued waveform models unless the song plays or the view moves at that time
        (ms); whether one came. */
    bool processPendingWaveformModelRequests (double nowMilliseconds);
    TimelineWaveformModels& getWaveformModels() noexcept { return waveformModels; }

    /** The clock every time stamp of the view reads (ms); tests give their own. */
    std::function<double()> clock;

    void themeChanged() override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    //==============================================================================
    // Editing: requests to the page and the controller (each skipped while empty)

    /** Opens a sequencer-state undo step under this name; the commit closes it, recorded only
        when the sequencer state changed. */
    std::function<void (const juce::String& stepName)> onBeginSequencerEdit;
    std::function<void()> onCommitSequencerEdit;
    /** A message for the user's problem overlay (a refused drag out). */
    std::function<void (const juce::String& message)> onAudioImportFailed;
    std::function<void (std::uint64_t trackId)> onOpenInstrumentTrackEditor;
    std::function<void (std::uint64_t midiClipId)> onOpenMidiClipEditor;
    /** A host's own drag of the items out of the area; false refuses it. Empty in the program:
        the SHIFT drag out starts the area's own (`startSelectionDrag`). */
    std::function<bool (const std::vector<SelectedTimelineItem>& items)> onDragOutRequested;

    //==============================================================================
    // Mouse routing (TimelineTrackAreaMouse.cpp)

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;

    /** Ends every gesture without applying it (the fade and gain engine stamps go to -1000);
        the undo step a clip gesture opened stays open, an automation drag's project step is
        cancelled (left open, the next project edits would fold into it under its name). */
    void cancelInteractions();
    /** The reaction to the toolbar's tool change: hover mark, DRAW state, cursor, repaint. */
    void handleEditToolChanged();

    /** The audio or instrument track row whose bottom edge lies within 5 px of a point of the
        track list (rows from the top; the first wins). */
    std::optional<TimelineRowResizeHandle> findRowResizeHandle (juce::Point<int> point) const;
    /** The instrument track row under a point of the lanes. */
    std::optional<std::pair<std::uint64_t, juce::Rectangle<int>>>
    findInstrumentTrackRowAt (juce::Point<int> point) const;

    //==============================================================================
    // Gestures (TimelineTrackAreaGestures.cpp: move, resize, fades, gain; their updates)

    void beginClipMove (const SelectedTimelineItem& pressed, juce::Point<int> press);
    void updateMoveDrag (juce::Point<int> position, juce::ModifierKeys modifiers);
    bool applyClipMove (sequencer::Tick tickDelta, int rowDelta);
    /** 0 none, 1 left, 2 right: the edges of the single selected item. */
    int findResizeEdge (juce::Point<int> point) const;
    bool beginClipResize (int edge, juce::ModifierKeys modifiers);
    void updateEdgeResizeDrag (juce::Point<int> position, juce::ModifierKeys modifiers);
    bool commitClipResize();
    /** The row under `point` inside the lanes when it is an audio track's: fade and gain
        handles are looked for there. */
    std::optional<TimelineRowHit> findAudioTrackRowAt (juce::Point<int> point) const;
    std::optional<std::pair<int, SelectedTimelineItem>> findFadeHandle (juce::Point<int> point) const;
    bool beginFadeDrag (const SelectedTimelineItem& item, int which, int pressX);
    void updateFadeDrag (int x);
    std::optional<SelectedTimelineItem> findGainHandle (juce::Point<int> point) const;
    bool beginGainDrag (const SelectedTimelineItem& item, int pressY);
    void updateGainDrag (juce::Point<int> position);
    void updateRowHeightDrag (juce::Point<int> position);
    void updateMarqueeDrag (juce::Point<int> position);
    /** A song range drag from its anchor (nothing starts one yet). */
    void updateRangeSelectionDrag (int x);
    std::optional<std::pair<sequencer::Tick, sequencer::Tick>>
    getItemResizeLimits (const SelectedTimelineItem& item) const;

    const TimelineMoveState& getMoveState() const noexcept { return moveState; }
    const TimelineResizeState& getResizeState() const noexcept { return resizeState; }
    const TimelineFadeState& getFadeState() const noexcept { return fadeState; }
    const TimelineGainState& getGainState() const noexcept { return gainState; }
    const TimelineMarqueeState& getMarqueeState() const noexcept { return marqueeState; }
    const std::optional<TimelineCutPreview>& getCutPreview() const noexcept { return cutPreview; }
    bool isGestureActive() const noexcept;

    /** Whether a stretch or bend job runs for the clip: it cannot be moved, resized, split,
        faded, given gain or dragged out. */
    bool isAudioClipBusy (std::uint64_t audioClipId) const;
    /** The pending-jobs entry of a clip (set while its stretch or bend job runs). */
    void setAudioClipJobPending (std::uint64_t audioClipId, bool pending);

    //==============================================================================
    // Tools (TimelineTrackAreaTools.cpp: CUT, DRAW, ERASE, marquee, cursor)

    std::optional<TimelineCutPreview> findSplitTarget (juce::Point<int> point, juce::ModifierKeys modifiers) const;
    bool splitItemAtTick (const SelectedTimelineItem& item, sequencer::Tick tick);
    void updateCutPreview (juce::Point<int> position, juce::ModifierKeys modifiers);
    void clearHoverHighlight();
    void updateMouseCursor (juce::Point<int> position);
    /** The cursor the area shows now (for tests: the window's own cursor is the platform's). */
    juce::MouseCursor::StandardCursorType getCurrentCursorType() const noexcept { return cursorType; }
    const TimelineMidiDrawState& getMidiDrawState() const noexcept { return drawState; }

    //==============================================================================
    // Selection-wide edits (TimelineTrackAreaClipboard.cpp)

    std::vector<SelectedTimelineItem> getEffectiveSelection() const;
    bool itemExists (const SelectedTimelineItem& item) const;
    std::vector<std::uint64_t> padClipsOfPatternClip (const SelectedTimelineItem& item) const;
    bool hasActionableSelection() const;
    bool copySelection();
    bool pasteClipboard();
    bool duplicateSelectedItems();
    bool deleteSelectedItems();
    bool duplicateItemAt (const SelectedTimelineItem& item, sequencer::Tick startTick, SelectedTimelineItem& copy);
    /** Ends a paste or duplicate: selects the copies (the primary one, else the first), publishes
        the song and closes the open sequencer edit; false when nothing was placed. */
    bool finishPlacedCopies (const std::vector<SelectedTimelineItem>& copies, const SelectedTimelineItem& primary);
    bool canDuplicateSelection() const;
    /** An engine and a clipboard holding something. */
    bool canPaste() const noexcept;
    bool keyPressed (const juce::KeyPress& key) override;

    /** While the session's target is the song: rebuilds its schedule in place while the
        transport plays or records, otherwise makes the song the engine's target. */
    void refreshSongSchedule();
    /** After an arrangement edit: schedule, store into the project, view notice. */
    void finishTimelineEdit();
    /** Whether any group, pad or audio track has MUTE (kind 1) or SOLO (kind 2) on. */
    bool hasAnyMuteOrSolo (int kind) const;

    //==============================================================================
    // Clip commands (TimelineTrackAreaCommands.cpp)

    /** HOLD TEMPO of the selected audio clips to the opposite of the clicked one's, as one step;
        switching it off gives each clip the length its source has at the project tempo. */
    bool toggleAudioClipHoldTempo (const std::vector<std::uint64_t>& selectedIds, std::uint64_t clickedId);
    /** REVERSE of the selected audio clips to the opposite of the clicked one's, as one step. */
    bool toggleAudioClipReverse (const std::vector<std::uint64_t>& selectedIds, std::uint64_t clickedId);
    /** MUTE (1) or SOLO (2) off on every group, pad and track in one step; the number changed. */
    int clearAllMutesOrSolos (int kind);

    //==============================================================================
    // Drags out of the area and drops onto it (TimelineTrackAreaDragOut.cpp,
    // TimelineTrackAreaDrops.cpp)

    /** The bounce selection of the current selection; none without an engine or when nothing
        selected has a range. */
    std::optional<TimelineBounceSelection> computeBounceSelection() const;
    /** The lane a bounce here of the selection lands on: the primary item's audio lane when it
        is an audio clip that exists on a lane, else that of the first selected audio clip that
        does; 0 for none. */
    std::uint64_t findBounceHereLaneId() const;

    /** The description a drag of the selection out carries and the label its image shows. */
    struct OutgoingDrag
    {
        juce::var description;
        juce::String label;
    };

    /** One selected audio clip the arrangement knows: its clip description, labelled with its
        name ("AUDIO" without one); anything else: the bounce description of the selection,
        labelled "BOUNCE" or "BOUNCE n CLIPS". None when nothing can be dragged. */
    std::optional<OutgoingDrag> createSelectionDragDescription() const;
    /** A press on an item that became a drag leaving it: refused (false) without an engine, for
        an item of kind 0, for an audio clip whose stretch or bend runs (with the message
        "TIMESTRETCH IS STILL RUNNING FOR THIS CLIP."), without an enclosing drag container or
        without a description. An unselected pressed item becomes the only selected one first.
        Then the drag starts, its image centred on the pointer, to other windows too. */
    bool startSelectionDrag (const SelectedTimelineItem& pressed, const juce::MouseEvent& event);
    /** The 180 x 44 px image every drag out of the timeline shows: the label over a stylised
        waveform in a framed box. */
    juce::Image createClipDragImage (const juce::String& label) const;
    /** Hands a started drag to the window's container; empty: `startDragging` driven by the
        event's pointer, which must really be dragging. Tests install a recorder. */
    std::function<void (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                        const juce::MouseEvent& event)>
        outgoingDragStarter;
    bool isOutgoingDragRunning() const noexcept { return dragOutStarted; }

    /** Audio files from the desktop: refused in automation mode and without an engine; their
        types are the session's question. Enter and move show where they would land. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    /** One file: `dropAudioFileAt`; several: `dropAudioFilesAt`; outside the lanes nothing. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** Sequences, patterns and (with the render hook) rendered pads; never the timeline's own
        drags; nothing in automation mode or without an engine. */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** The snapped tick a file or rendered pad dropped at x starts on (`timelineDropTickAtX`). */
    sequencer::Tick dropTickAtX (int x) const;
    /** Where files dropped at a point would land; none outside the lanes or without an engine. */
    std::optional<AudioDropPlacement> computeAudioDropPlacement (juce::Point<int> point, int fileCount) const;
    /** An audio track row under the point, else a new row's place below the row under it (or
        below every row); none outside the lanes. */
    std::optional<juce::Rectangle<int>> newTrackDropRect (juce::Point<int> point) const;
    /** The rectangle a pattern lights where it may land: a row of its own group, or the empty
        space below the rows; none on other rows or for a pattern the store lacks. */
    std::optional<juce::Rectangle<int>> patternDropRowRect (const PatternDrag& drag, juce::Point<int> point) const;
    std::optional<PatternDropTarget> patternDropTarget (const PatternDrag& drag, juce::Point<int> point) const;
    /** The stored pattern's bars (else the description's) at the song's bar length. */
    sequencer::Tick patternDropLengthTicks (const PatternDrag& drag) const;
    /** The snapped tick held so the material ends inside the timeline. */
    sequencer::Tick patternDropStartTick (int x, const PatternDrag& drag) const;
    SequenceDropTarget sequenceDropTarget (const SequenceDrag& drag, int x) const;
    sequencer::Tick sequenceDropStartTick (int x, const SequenceDrag& drag) const;
    /** The stored sequence's length, else the description's bars in its signature. */
    sequencer::Tick sequenceDropLengthTicks (const SequenceDrag& drag) const;

    /** One file onto the audio track row under the point (else onto a new track) as the step
        "Drop audio file on SONG timeline"; a refusal cancels the step and shows the session's
        message. */
    bool dropAudioFileAt (const juce::File& file, juce::Point<int> point);
    /** Several files, each onto a new track at one tick, as the step "Drop n audio files on SONG
        timeline"; the first failure reverts the whole step and names its file. */
    bool dropAudioFilesAt (const juce::StringArray& files, juce::Point<int> point);
    /** A pattern where `patternDropTarget` allows, as the step "Drop pattern on SONG timeline". */
    bool dropPatternAt (const PatternDrag& drag, juce::Point<int> point);
    /** A sequence dropped on the band becomes a block ("Drop sequence on SONG timeline") and the
        groups its clips went to open; elsewhere nothing. */
    bool dropSequenceAt (const SequenceDrag& drag, juce::Point<int> point);
    /** The pad rendered through `renderPadToTemporaryFile`, then imported as a file ("Drop
        rendered pad on SONG timeline"); a failed render shows its message and opens no step. */
    bool dropRenderedPadAt (const PadTimelineRenderDrag& drag, juce::Point<int> point);
    /** Forgets the resolved audio assets, so a new asset is resolved afresh. */
    void clearResolvedAudioAssets();
    /** Ends every drag-over preview (pads shown for a pattern go) and repaints. */
    void clearDropPreviews();

    const std::optional<AudioDropPlacement>& getAudioDropPreview() const noexcept { return audioDropPreview; }
    const std::optional<SequenceDropTarget>& getSequenceDropPreview() const noexcept { return sequenceDropPreview; }
    const std::optional<PatternDropPreview>& getPatternDropPreview() const noexcept { return patternDropPreview; }
    const std::set<int>& getDragPreviewPads() const noexcept { return dragPreviewPads; }

    /** Closes the open project step and puts the project back (a multi-file drop or SEPARATE L/R
        failing halfway); without it the step is cancelled. */
    std::function<void()> onRevertProjectEdit;
    /** Asked before a rendered pad is dropped; false refuses it. */
    std::function<bool()> isAudioDropAllowed;
    /** Renders a pad to a temporary WAV file for a drop; empty in the program until pads can be
        rendered offline, and then rendered-pad drags are refused. */
    std::function<TimelinePadRenderResult (const domain::PadTrackId& pad)> renderPadToTemporaryFile;

private:
    void showDropMessage (const juce::String& message);
    /** {track, lane} of the audio track row under the point, {0, 0} for a new track; none (after
        the message) for a row whose track is gone. */
    std::optional<std::pair<std::uint64_t, std::uint64_t>> audioDropDestination (juce::Point<int> point);
    /** Ends an audio drop's project step: a failed import cancels it and shows why; a successful
        one makes the song the target, rebuilds the rows and commits. */
    bool finishAudioDropStep (const runtime::TimelineAudioClipImportResult& result);
    bool isInSequenceBand (juce::Point<int> point) const;
    void drawDropPreviews (juce::Graphics& g, juce::Rectangle<int> lanes, juce::Rectangle<int> band) const;

    std::optional<AudioDropPlacement> audioDropPreview;
    std::optional<SequenceDropTarget> sequenceDropPreview;

public:
    //==============================================================================
    // Playhead (TimelineTrackAreaPlayhead.cpp)

    /** Places the playhead over the band and lanes where the song plays at `nowSeconds`. */
    void syncSongPlayheadOverlay (double nowSeconds);
    /** Keeps a vertical-blank driver while there is an engine and the area shows. */
    void updatePlayheadAnimationState();
    bool hasPlayheadDriver() const noexcept { return vblank != nullptr; }
    /** While held, the playhead shows tick 0. */
    void setPlayheadHeldAtStart (bool held);
    bool isPlayheadHeldAtStart() const noexcept { return playheadHeldAtStart; }
    /** Repaints the union of the rectangles given (widened 18 px across and 12 px up and down,
        within the area), or everything when there is none. */
    void repaintPlayheadRegion (std::optional<juce::Rectangle<int>> previous, std::optional<juce::Rectangle<int>> next);
    TimelineSongPlayheadOverlay& getSongPlayheadOverlay() noexcept { return playheadOverlay; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    //==============================================================================
    // Record arming (TimelineTrackAreaRecordArm.cpp)

    /** Arms (after making the song the playback target) or disarms an audio track; arming
        disarms the instrument track. */
    void setAudioTrackArmed (std::uint64_t trackId, bool armed);
    /** Arms or disarms the one instrument track; arming disarms every audio track. */
    void setInstrumentTrackArmed (std::uint64_t trackId, bool armed);
    const std::set<std::uint64_t>& getArmedAudioTracks() const noexcept { return armedAudioTracks; }
    std::uint64_t getArmedInstrumentTrack() const noexcept { return armedInstrumentTrack; }

    //==============================================================================
    // Headers and meters (TimelineTrackAreaHeaders.cpp)

    /** The input selector, arm, MUTE and SOLO cells of a track row's header. */
    TimelineTrackControlCells getTrackControlBounds (juce::Rectangle<int> header) const noexcept
    {
        return timelineTrackControlCells (header);
    }
    /** A group header of the focused group, a pad row of the focused pad; never a track row. */
    bool isFocusedRow (const TimelineRow& row) const;
    /** Every visible header of the track list below the band: frame, controls, texts. */
    void paintTrackHeaders (juce::Graphics& g, juce::Rectangle<int> body, juce::Rectangle<int> lanes);
    /** A row's controls in normal view: arm, input, MUTE and SOLO of a track, MUTE and SOLO of a
        group or pad; nothing for a row whose owner is gone. */
    void paintHeaderControls (juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> header);
    /** The meter overlay: each row's band and meter. */
    void paintSidebarMeters (juce::Graphics& g, juce::Rectangle<int> bounds);
    /** A left press on a header control in normal view: the input menu, the arm, MUTE or SOLO;
        false when the point holds none. */
    bool handleTrackHeaderControlClick (juce::Point<int> point);
    /** A right press in the track list in normal view: the MIDI input of an instrument row's arm
        cell, the row's context menu, or the add menu below the last row. */
    bool handleTrackListRightClick (juce::Point<int> point);
    /** The input label an audio track's header shows ("1/2", "3M", "SYSTEM"). */
    juce::String trackInputSourceLabel (std::uint64_t trackId) const;

    //==============================================================================
    // Track menus and operations (TimelineTrackAreaTrackMenus.cpp)

    /** Recording inputs offered to audio tracks; the source of a track that has none set. */
    std::function<std::vector<audio::RecordingInputSourceChoice>()> getRecordingInputChoices;
    std::function<juce::String()> getDefaultInputSourceId;
    /** Applies an audio track's chosen input (the host records it as a step); without it the
        choice is only stored here. */
    std::function<void (std::uint64_t trackId, const juce::String& sourceId)> onSetTrackInputSource;
    /** Instrument instances that can be given to an instrument track, and the requests the
        instrument chooser makes. */
    std::function<std::vector<domain::ExternalPluginInsertState>()> getInstrumentPluginChoices;
    std::function<void (std::uint64_t trackId)> onSelectTrackInstrument;
    std::function<void (std::uint64_t trackId, const juce::String& instanceKey)> onSetTrackInstrument;
    /** MIDI inputs offered to instrument tracks, a track's current one and the setter. */
    std::function<std::vector<TimelineMidiInputSourceChoice>()> getMidiInputChoices;
    std::function<juce::String (std::uint64_t trackId)> getTrackMidiInputSourceId;
    std::function<void (std::uint64_t trackId, const juce::String& sourceId)> onSetTrackMidiInput;

    /** COLOR for any row, DUPLICATE and DELETE for track rows; false without a menu layer, an
        engine or a row under the point. */
    bool showTrackListContextMenu (juce::Point<int> point);
    /** The add menu at a point of the track list below the last row. */
    bool showEmptyTrackListAddMenu (juce::Point<int> point);
    /** An audio track's recording input under its input cell (instrument rows: the chooser). */
    bool showTrackInputSelectorMenu (const TimelineRow& row, juce::Rectangle<int> header);
    bool showInstrumentTrackInputSelectorMenu (const TimelineRow& row, juce::Rectangle<int> header);
    /** An instrument row's MIDI input under its arm cell. */
    bool showInstrumentTrackArmInputMenuAt (juce::Point<int> point);

    /** "Change COLOR for " + label as one step; whether the session took it. */
    bool setRowColour (const TimelineRowTarget& target, juce::Colour colour, const juce::String& label);
    /** Shows the colour on the target's clips until `endColourPreview`. */
    void previewRowColour (const TimelineRowTarget& target, juce::Colour colour);
    void endColourPreview();
    bool isColourPreviewActive() const noexcept { return colourPreview.has_value(); }

    /** "Duplicate " / "Delete " + the track's name as one step; a duplicated audio track keeps
        its input, a deleted one leaves the armed tracks. */
    bool duplicateTrack (std::uint64_t trackId);
    bool deleteTrack (std::uint64_t trackId);
    /** With an engine: the song becomes the playback target, without a step. */
    void ensureSongPlaybackTarget();

    /** The input stored for an audio track (none for id 0); an empty source stores the default. */
    void setTrackInputSourceLocal (std::uint64_t trackId, const juce::String& sourceId);
    std::optional<juce::String> getTrackInputSource (std::uint64_t trackId) const;
    /** `getDefaultInputSourceId` when it answers something, else "device:0". */
    juce::String defaultInputSourceId() const;

    /** The inline name editor over an audio track's name field. */
    void beginTrackRename (std::uint64_t trackId, juce::Rectangle<int> nameField);
    /** Return or focus loss: "Rename " + the old name as one step unless the text is blank. */
    void commitTrackRename();
    /** Escape: the editor goes, nothing changes. */
    void cancelTrackRename();
    std::uint64_t getNameEditTrack() const noexcept { return nameEditTrack; }
    juce::TextEditor& getTrackNameEditor() noexcept { return nameEditor; }
    void applyInlineEditorTheme();

    /** The window's menu layer; without it no track list menu opens. */
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }
    ui::DropdownMenuOverlay* getDropdownMenuOverlay() const noexcept { return menuOverlay; }
    /** A new audio track as one step "Add stereo audio track" or "Add mono audio track". */
    void addAudioTrack (domain::AudioTrackChannelMode mode);
    /** A new instrument track as one step "Add instrument track". */
    void addInstrumentTrack();

    //==============================================================================
    // LISTEN (TimelineTrackAreaListen.cpp): while the left button is held on an item, the host
    // plays that item alone from the pressed tick; the release stops it.

    /** The request a LISTEN press at the point on the item makes: the unsnapped tick held within
        the item's range and at least 0, and the item's pad clips (each once), audio clip or MIDI
        clip. None without an engine, for a block or pattern clip without pad clips, or an id 0. */
    std::optional<TimelineListenRequest> makeListenRequest (const SelectedTimelineItem& item,
                                                            juce::Point<int> point) const;
    std::function<void (const TimelineListenRequest& request)> onListenRequest;
    std::function<void()> onListenStop;
    /** A LISTEN press made a request and its release has not come yet. */
    bool isListening() const noexcept { return listening; }

private:
    /** A LISTEN press in the clip area: the request for the item under it, if any. */
    void pressListen (juce::Point<int> point);
    /** The release of a press that made a request: the mark cleared, `onListenStop`. */
    bool releaseListen();

    bool listening = false;

private:
    double now() const;
    void focusSelectedPad();
    /** The rows the project and this view's state give now; `rebuildRows` takes them. */
    TimelineRowBuild buildRows() const;
    /** Same rows, in the same order, with the same texts and heights. */
    static bool sameRowStack (const std::vector<TimelineRow>& a, const std::vector<TimelineRow>& b);
    /** Repaints the visible rows the focus mark of that group and pad covers. */
    void repaintFocusedRows (std::uint16_t groupId, const domain::PadTrackId& padId);
    std::set<int> collectShownPadIndices() const;
    std::uint64_t audioLaneOfTrack (std::uint64_t trackId) const;
    project::ProjectAssetRoots assetRoots() const;
    bool ensureSongTargetForRecordArm (std::uint64_t trackId);
    void forgetEngineState();

    void paintAudioLanes (juce::Graphics& g, juce::Rectangle<int> lanes);
    /** How strongly clips and blocks are drawn: at a quarter in automation mode. */
    TimelineClipInk clipInk() const noexcept { return TimelineClipInk::forAutomationMode (view.showAutomation); }
    void drawPatternClipNotes (juce::Graphics& g, const sequencer::PadClip& clip, sequencer::Tick spanStart,
                               sequencer::Tick spanLength, sequencer::Tick sourceStart, juce::Rectangle<int> box,
                               juce::Rectangle<int> lanes, bool onPadRow, TimelineClipInk ink) const;
    void drawMidiClipNotes (juce::Graphics& g, const sequencer::MidiClip& clip, sequencer::Tick spanStart,
                            sequencer::Tick spanLength, sequencer::Tick sourceStart, juce::Rectangle<int> noteArea,
                            juce::Rectangle<int> lanes, juce::Colour colour) const;
    void drawAudioClipContent (juce::Graphics& g, juce::Rectangle<int> content, juce::Rectangle<int> layout,
                               const sequencer::AudioClip& clip, const AudioClipDisplaySpan& span, juce::Colour colour,
                               const TimelineWaveformPaintState& waveformState);
    std::optional<juce::Rectangle<int>> findRowBounds (const std::function<bool (const TimelineRow&)>& matches) const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    TimelineViewState& view;
    audio::PadAuditionEngine* engine = nullptr;

    TimelineSidebarMeterOverlay meterOverlay;
    DesktopTimelineInteractionOverlays interactionOverlay;
    TimelineSongPlayheadOverlay playheadOverlay;

    std::unique_ptr<juce::VBlankAttachment> vblank;
    audio::EngineMeterSnapshot meters{};
    bool playheadHeldAtStart = false;

    std::vector<TimelineRow> rows;
    std::set<std::uint16_t> expandedGroups;
    std::set<int> dragPreviewPads;
    std::map<std::uint64_t, int> customTrackHeights;
    float rowHeightScale = 1.0f;
    int trackHeaderWidth = 220;
    std::uint64_t armedInstrumentTrack = 0;
    std::set<std::uint64_t> armedAudioTracks;
    std::uint16_t focusedGroupId = 0;
    domain::PadTrackId focusedPadId;

    ui::DropdownMenuOverlay* menuOverlay = nullptr;
    /** Where a track list menu hangs: the pressed point or the header cell it belongs to. */
    juce::Component menuAnchor;
    /** Each audio track's input source as the timeline knows it. */
    std::map<std::uint64_t, juce::String> trackInputSources;
    std::vector<audio::RecordingInputSourceChoice> inputChoices;
    struct ColourPreview
    {
        TimelineRowTarget target;
        juce::Colour colour;
    };
    std::optional<ColourPreview> colourPreview;
    std::uint64_t nameEditTrack = 0;
    juce::TextEditor nameEditor;

    void placeMenuAnchor (juce::Rectangle<int> area);
    std::optional<juce::Colour> previewColourFor (const TimelineRowTarget& target) const;
    void chooseTrackListItem (const TimelineRow& row, const TimelineRowTarget& target, const juce::String& label,
                              int itemId);

    mutable TimelineArrangementIndex index;
    mutable int indexBuildCount = 0;
    TimelineSelection selection;

    TimelineWaveformModels waveformModels;
    TimelineWaveformLodSwitches lodSwitches;
    juce::File waveformProjectLocation;

    struct TimelineClipboardEntry
    {
        SelectedTimelineItem item;
        sequencer::Tick offsetTicks = 0;
        bool isPrimary = false;
    };

    // Mouse routing helpers (TimelineTrackAreaMouse.cpp).
    bool pressOnScrollBars (const juce::MouseEvent& event, juce::Point<int> point);
    bool pressWithTool (const juce::MouseEvent& event, juce::Point<int> point);
    void pressOnItemOrSpace (const juce::MouseEvent& event, juce::Point<int> point);
    void dragScrollBar (juce::Point<int> point);
    void releaseInTrackList (juce::Point<int> point);
    void stampInteraction();
    void setCursorType (juce::MouseCursor::StandardCursorType type);

    // Gesture helpers (TimelineTrackAreaGestures.cpp).
    std::vector<int> audioRowsWithLane (std::vector<std::uint64_t>* lanes = nullptr) const;
    int audioRowIndexOfLane (std::uint64_t laneId) const;
    int audioRowIndexAt (juce::Point<int> point) const;
    std::optional<std::pair<sequencer::Tick, sequencer::Tick>>
    padClipContentExtent (const sequencer::PadClip& clip) const;
    void finishMove (juce::Point<int> position, juce::ModifierKeys modifiers);
    void finishResize (juce::Point<int> position, juce::ModifierKeys modifiers);
    void finishFadeDrag (int x);
    void finishGainDrag (juce::Point<int> position);
    /** Hands a fade or gain drag's preview to the engine's published clip when it lags behind
        and the last hand-over is at least a thirtieth of a second old, so the change is heard
        while the pointer moves; the arrangement still changes only on release. */
    void sendLiveClipSoundToEngine (double nowMilliseconds);
    /** Gives the published clip back the values of the press after a drag that was heard
        live but ends without an edit (refused or cancelled). */
    void restoreLiveClipSound();

    // Tool helpers (TimelineTrackAreaTools.cpp).
    void pressCut (juce::Point<int> point, juce::ModifierKeys modifiers);
    std::optional<AutomationPointHit> hitAutomationPoint (juce::Point<int> position) const;
    void beginAutomationDrag (const AutomationPointHit& hit, juce::Point<int> press, bool changed);
    /** Ends a point drag without storing: its step cancelled, the working copy dropped. */
    void cancelAutomationDrag();
    void beginMidiClipDraw (juce::Point<int> point);
    void updateMidiClipDraw (juce::Point<int> point);
    void commitMidiClipDraw();
    void pressErase (juce::Point<int> point);
    void beginMarqueeSelection (juce::Point<int> point, bool additive);
    void commitMarqueeSelection();
    void updateEditModeCursor (juce::Point<int> position);
    void paintInteractionOverlay (juce::Graphics& g, juce::Rectangle<int> bounds);

    TimelineMoveState moveState;
    TimelineResizeState resizeState;
    TimelineFadeState fadeState;
    TimelineGainState gainState;
    TimelineMarqueeState marqueeState;
    TimelineScrollDragState scrollDrag;
    TimelineRowResizeState rowResize;
    TimelineMidiDrawState drawState;
    TimelineAutomationDragState automationDrag;
    std::optional<PatternDropPreview> patternDropPreview;
    /** Target key -> parameter id chosen for it; lives as long as the area, over row rebuilds. */
    std::map<juce::String, std::string> shownAutomationParameters;
    std::optional<TimelineCutPreview> cutPreview;
    std::optional<SelectedTimelineItem> pendingShiftPress;
    bool dragOutStarted = false;
    std::optional<SelectedTimelineItem> deferredCtrlPress;
    bool headerControlMark = false;
    bool rangeSelectionActive = false;
    sequencer::Tick rangeAnchor = 0;
    sequencer::Tick rangeStart = 0;
    sequencer::Tick rangeEnd = 0;
    juce::Point<int> pressPosition;
    std::map<std::uint64_t, TimelinePendingAudioJob> pendingAudioJobs;
    std::vector<TimelineClipboardEntry> clipboard;
    bool clipboardValid = false;
    juce::MouseCursor::StandardCursorType cursorType = juce::MouseCursor::NormalCursor;

    /** Time stamps (ms) of the last zoom or scroll and of the last interaction; -1 for none. */
    double lastViewChangeMs = -1.0;
    double lastInteractionMs = -1.0;
    /** Set by every view change, cleared by the tick that finds the view at rest: exactly one
        full repaint follows each burst of movement. */
    bool settlePending = false;

public:
    //=======================================================================    // Waveform tiles
    //(TimelineTrackAreaWaveforms.cpp). Clips draw their waveforms from tiles of
    // at most 512 columns rendered by the tile service's worker and kept in the tile cache;
    // what no tile covers yet is drawn directly. Tiles of the previous zoom bucket stand in
    // while the new ones render. Message thread.

    using WaveformPaintState = TimelineWaveformPaintState;
    WaveformPaintState computeWaveformPaintState (double nowMilliseconds) const;
    /** An audio clip edit runs: an audio clip resized, faded or given gain, or a job pending. */
    bool isAudioClipEditActive() const noexcept;

    /** The waveform source key of an arrangement asset's resolved file. */
    static std::string makeWaveformSourceKey (const sequencer::ArrangementAudioAsset& asset,
                                              const juce::File& resolvedFile);
    /** The source key of the audio clip an item names; empty without an engine, a clip or a
        resolution. */
    std::string waveformSourceKeyForItem (const SelectedTimelineItem& item);

    /** A clip's peaks from a ready model: from tiles, the previous bucket's tiles or directly. */
    void drawClipWaveform (juce::Graphics& g, const ResolvedTimelineAudioAssetEntry& entry,
                           const AudioClipDisplaySpan& span, juce::Rectangle<int> content, juce::Rectangle<int> layout,
                           const audio::WaveformPreviewModel& model, const sequencer::AudioClip& clip,
                           juce::Colour colour, const WaveformPaintState& state);

    /** Stores delivered tiles of the current epoch and repaints the areas that wanted them. */
    void handleCompletedWaveformTiles (std::vector<TimelineWaveformCompletedTile> tiles);
    /** Drops the pending repaint areas of a source's tiles. */
    void dropPendingTileRequests (const std::string& sourceKey);
    /** Drops a source's cached tiles and pending areas. */
    void dropCachedTiles (const std::string& sourceKey);
    /** The service drops a source's queued, running and finished tiles; pending areas go. */
    void invalidateAudioClipWaveform (const std::string& sourceKey);
    /** Every tile, queued, running or cached, goes; a new epoch is given to the service, so
        tiles in flight come back stale and are dropped. */
    void resetWaveformTiles();
    /** After a zoom or scroll: the zoom bucket (the old one stands in), the scroll direction,
        a new ticket (older requests are dropped). */
    void updateWaveformZoomState();

    TimelineWaveformTileRenderService& getWaveformTileService() noexcept { return *waveformTileService; }
    TimelineWaveformTileCache& getWaveformTileCache() noexcept { return waveformTileCache; }
    std::size_t getPendingWaveformTileCount() const noexcept { return pendingTileRequests.size(); }
    std::uint64_t getWaveformTileEpoch() const noexcept { return tileEpoch; }
    int getWaveformZoomStep() const noexcept { return waveformZoom; }
    int getPreviousWaveformZoomStep() const noexcept { return previousWaveformZoom; }

private:
    struct WaveformTileDraw;
    /** The zoom bookkeeping from the view, and the service's callback. Constructor. */
    void initialiseWaveformTiles();
    bool drawWaveformTile (juce::Graphics& g, const WaveformTileDraw& draw, int tileIndex, bool drawing, int priority);
    bool drawPreviousLevelTile (juce::Graphics& g, const WaveformTileDraw& draw, int firstColumn);
    void drawWaveformDirectly (juce::Graphics& g, const WaveformTileDraw& draw, juce::Rectangle<int> area);
    TimelineWaveformTileKey makeTileKey (const WaveformTileDraw& draw, int zoomStep, int stripColumns, int tileIndex,
                                         int tileWidth) const;
    void requestWaveformTile (const WaveformTileDraw& draw, const TimelineWaveformTileKey& key, int firstColumn,
                              juce::Rectangle<int> repaintArea, int priority);

    static constexpr std::uint64_t waveformTileCacheBytes = 50331648;
    static constexpr std::uint64_t waveformTileCacheEntries = 256;
    static constexpr std::size_t waveformRenderQueueCapacity = 128;
    TimelineWaveformTileCache waveformTileCache{waveformTileCacheBytes, waveformTileCacheEntries};
    /** Tile -> up to 8 areas to repaint when it arrives. */
    std::unordered_map<TimelineWaveformTileKey, std::vector<juce::Rectangle<int>>, TimelineWaveformTileKeyHash>
        pendingTileRequests;
    std::uint64_t tileEpoch = 1;
    std::uint64_t tileTicket = 1;
    int waveformZoom = 0;
    int previousWaveformZoom = 0;
    int lastWaveformScrollX = 0;
    int waveformScrollDirection = 1;
    /** Shut down first in the destructor: its worker must end before anything it calls into. */
    std::unique_ptr<TimelineWaveformTileRenderService> waveformTileService;
    //==============================================================================
    // Clip context menu (TimelineTrackAreaClipMenu.cpp); audio clip bend and time-stretch
    // (TimelineTrackAreaBend.cpp)
public:
    /** A sequencer step only its owner closes (other commits leave it open): a bend or stretch
        keeps its step open across its job with it, so the next gesture's commit cannot close
        the step before the job's change lands. The begin answers the owner (0: none opened).
        Without them the plain begin and commit are used. */
    std::function<std::uint64_t (const juce::String& stepName)> onBeginOwnedSequencerEdit;
    std::function<void (std::uint64_t owner)> onCommitOwnedSequencerEdit;
    /** Audio-to-MIDI extraction of clips (mode 0 drums, 1 chords, 2 melody) and whether one runs
        for a clip; EXTRACT is offered only while the first is installed. */
    std::function<void (const std::set<std::uint64_t>& audioClipIds, int mode)> onStartAudioClipToMidiExtraction;
    std::function<bool (std::uint64_t audioClipId)> isAudioClipExtractionRunning;
    /** BOUNCE TO NEW TRACK, BOUNCE HERE (onto the pressed clip's lane) and SEPARATE STEMS hand
        their selection to the host; each entry is offered only while its handler is installed. */
    std::function<void (const TimelineBounceSelection& selection)> onBounceToNewTrack;
    /** When set, BOUNCE TO NEW TRACK is offered only for a selection it accepts. */
    std::function<bool (const TimelineBounceSelection& selection)> canBounceSelectionToNewTrack;
    std::function<void (const TimelineBounceSelection& selection, std::uint64_t audioLaneId)> onBounceHere;
    std::function<void (const TimelineBounceSelection& selection, ui::StemSeparationTarget target)> onSeparateStems;

    /** The right press's menu of an item: the entries that apply to it and to the selection,
        against a 1 x 1 anchor at the press. Nothing without a menu layer or an engine. */
    void showClipContextMenu (juce::Point<int> position, const SelectedTimelineItem& item);
    /** A problem for the user (the host's problem overlay through `onAudioImportFailed`). */
    void showTimelineMessage (const juce::String& message);
    /** An engine, the clip in the arrangement and no bend or stretch job for it. */
    bool isAudioClipIdle (std::uint64_t audioClipId) const;
    /** "Change MUTE to ON for 3 timeline audio clips" as one step; whether a flag changed. */
    bool setAudioClipsMuted (const std::set<std::uint64_t>& audioClipIds, bool muted);
    /** An idle clip with source on a STEREO track whose asset has two or more channels and
        covers the clip's source range. */
    bool canSeparateAudioClipChannels (std::uint64_t audioClipId) const;
    /** SEPARATE L/R: the clip's channels on two new mono tracks, one project step; a failure is
        rolled back and reported. */
    bool separateAudioClipChannels (std::uint64_t audioClipId);

    /** The BEND tool's left press on an audio clip; false when no bend starts. */
    bool beginBendDrag (juce::Point<int> position, juce::ModifierKeys modifiers);
    void updateBendDrag (juce::Point<int> position, juce::ModifierKeys modifiers);
    /** The release: the step "Bend AUDIO CLIP n from tick a to b" and the job; true when it started. */
    bool commitTimelineAudioBendDrag();
    /** The release of a SHIFT edge drag: the stretch job; true when it started (the step stays open). */
    bool commitTimelineAudioStretchResize();
    /** 0 without a bend; else (target - clip start, at least 0) + the ticks after the anchor. */
    sequencer::Tick bendPreviewLengthTicks() const noexcept { return bendPreviewLength (bendState); }
    const TimelineBendState& getBendState() const noexcept { return bendState; }
    /** A bend or stretch job's completion as the session delivers it (the area's completion
        callback calls it while the area exists): the clip is idle again, refreshed on success,
        the failure reported ("BEND FAILED" / "TIMESTRETCH FAILED" without a message), and the
        job's step closed. */
    void completeAudioClipJob (std::uint64_t audioClipId, bool bend,
                               const runtime::TimelineAudioStretchCompletion& completion);
    /** The running job of a clip: its announced range (length 0: none announced). */
    std::optional<TimelinePendingAudioJob> getPendingAudioJob (std::uint64_t audioClipId) const;

private:
    /** What an open clip menu acts on, copied at the press; later selection changes do not
        alter it. */
    struct ClipMenuContext
    {
        SelectedTimelineItem item;
        std::uint64_t bounceLaneId = 0;
        std::set<std::uint64_t> muteTargets;
        std::set<std::uint64_t> reverseTargets;
        std::uint64_t reverseTarget = 0;
        std::set<std::uint64_t> holdTempoTargets;
        std::uint64_t holdTempoTarget = 0;
        std::uint64_t separateChannelsClipId = 0;
        std::set<std::uint64_t> extractionTargets;
        std::optional<TimelineBounceSelection> stemSelection;
    };
    ClipMenuContext makeClipMenuContext (const SelectedTimelineItem& item) const;
    void runClipMenuEntry (const ClipMenuContext& context, int id);
    void focusPressedItem (const SelectedTimelineItem& item);
    bool toggleMidiClipMute (std::uint64_t midiClipId);

    /** Starts the job's undo step, owned when the host offers it (taking over the plain step a
        stretch opened at its press). */
    void openJobStep (std::uint64_t audioClipId, const juce::String& name, bool plainStepOpen);
    /** Closes the step a job (or a refused request) holds for the clip. */
    void closeJobStep (std::uint64_t audioClipId);
    std::function<void (runtime::TimelineAudioStretchCompletion)> makeJobCompletion (std::uint64_t audioClipId,
                                                                                     bool bend);
    void finishBendDrag (juce::Point<int> position);
    /** Gives back every step the area still owns (its jobs outlive it). */
    void releaseOwnedJobSteps();

    TimelineBendState bendState;
    /** Clip id -> the owner of the step its job holds open (0 for a plain step). */
    std::map<std::uint64_t, std::uint64_t> jobStepOwners;

    //==============================================================================
    // Audio-to-MIDI extraction runs (TimelineTrackAreaExtraction.cpp; the job, the queue and the
    // overlay are in desktop/timeline/extraction/). The selected clips are analysed one after
    // another on the area's one-thread pool while the overlay shows the progress; each result
    // is applied on the message thread as one project step. Message thread, but for the job.
public:
    using TimelineMidiExtractionJob = qo::desktop::TimelineMidiExtractionJob;
    using TimelineMidiExtractionOverlay = qo::desktop::TimelineMidiExtractionOverlay;

    /** Starts a run over the clips that can be analysed now, in ascending id order; false when
        nothing was started (no engine, a run busy, no such clip, the first one not prepared). */
    bool startAudioClipToMidiExtraction (const std::set<std::uint64_t>& audioClipIds,
                                         runtime::TimelineAudioMidiExtractionMode mode);
    /** An engine, a clip with source and length, no stretch or bend job for it, no run busy. */
    bool canExtractMidiFromAudioClip (std::uint64_t audioClipId) const;
    /** Prepares the queue's next clip and hands its job to the pool; false when none was queued. */
    bool startNextMidiExtraction();
    /** A job's result on the message thread: applied as one step when its serial is still the
        current one, then the next clip or the end of the run. */
    void finishAudioClipToMidiExtraction (std::uint64_t serial,
                                          const runtime::TimelineAudioMidiExtractionSource& source,
                                          const runtime::TimelineAudioMidiExtractionAnalysisResult& result);

    /** What the pool thread runs for a clip (`runtime::analyzeTimelineAudioMidiExtraction`); a
        test hands in its own before the run starts. */
    TimelineMidiExtractionAnalysis extractionAnalysis;

    TimelineMidiExtractionOverlay& getMidiExtractionOverlay() noexcept { return extractionOverlay; }
    const TimelineMidiExtractionQueue& getMidiExtractionQueue() const noexcept { return extractionQueue; }
    std::uint64_t getMidiExtractionSerial() const noexcept { return extractionSerial; }
    /** A run holds its cancel flag from its start to its end. */
    bool isMidiExtractionRunActive() const noexcept { return extractionCancelFlag != nullptr; }

private:
    /** The run ends: its flag dropped, the queue cleared. */
    void endMidiExtractionRun();
    /** The success result hides itself 850 ms after it showed (the area's clock) unless another
        job started or the overlay became busy meanwhile. Called by `upkeepTick`. */
    void upkeepMidiExtraction (double nowMilliseconds);
    /** The destructor's part: the flag set, the pool's jobs removed (waiting at most 1000 ms). */
    void shutDownMidiExtraction();

    TimelineMidiExtractionQueue extractionQueue;
    std::shared_ptr<std::atomic<bool>> extractionCancelFlag;
    std::uint64_t extractionSerial = 0;
    /** When the success result hides (ms of the area's clock) and the serial it belongs to. */
    std::optional<std::pair<double, std::uint64_t>> extractionHide;
    TimelineMidiExtractionOverlay extractionOverlay{theme};
    /** Made at the first run; one thread. */
    std::unique_ptr<juce::ThreadPool> extractionPool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineTrackArea)
};

} // namespace qo::desktop
