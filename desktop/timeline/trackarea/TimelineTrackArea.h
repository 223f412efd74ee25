#pragma once

#include "audio/devices/RecordingInputSources.h"
#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/sequencer/PatternDragDescription.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "desktop/timeline/automation/TimelineAutomationDrag.h"
#include "desktop/timeline/automation/TimelineAutomationRules.h"
#include "desktop/timeline/clips/TimelineClipPainters.h"
#include "desktop/timeline/gestures/TimelineGestureStates.h"
#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/index/TimelineArrangementIndex.h"
#include "desktop/timeline/painting/AudioClipDisplaySpan.h"
#include "desktop/timeline/rows/TimelineRow.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "desktop/timeline/selection/TimelineSelection.h"
#include "desktop/timeline/trackarea/TimelineListenRequest.h"
#include "desktop/timeline/trackarea/TimelineTrackAreaOverlays.h"
#include "desktop/timeline/trackmenus/TimelineRowTarget.h"
#include "desktop/timeline/trackmenus/TimelineTrackMenuItems.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "desktop/timeline/waveforms/TimelineWaveformModels.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/AudioTrack.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectSessionListener.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class DropdownMenuOverlay;
}

namespace qo::desktop
{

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

    /** Stores the engine and forgets what belonged to the previous one: meters, waveform
        models, selection and index. */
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
    /** Starts the external drag of the items out of the program; false refuses it. Until the
        bounce and clip drags exist nothing answers, so every drag out is refused. */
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

    /** Rebuilds the song schedule in place while the transport plays or records, otherwise makes
        the song the engine's target. */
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
    std::set<int> collectShownPadIndices() const;
    std::uint64_t audioLaneOfTrack (std::uint64_t trackId) const;
    project::ProjectAssetRoots assetRoots() const;
    bool ensureSongTargetForRecordArm (std::uint64_t trackId);
    void forgetEngineState();

    void paintAudioLanes (juce::Graphics& g, juce::Rectangle<int> lanes);
    void drawPatternClipNotes (juce::Graphics& g, const sequencer::PadClip& clip, sequencer::Tick spanStart,
                               sequencer::Tick spanLength, sequencer::Tick sourceStart, juce::Rectangle<int> box,
                               juce::Rectangle<int> lanes, bool onPadRow) const;
    void drawMidiClipNotes (juce::Graphics& g, const sequencer::MidiClip& clip, sequencer::Tick spanStart,
                            sequencer::Tick spanLength, sequencer::Tick sourceStart, juce::Rectangle<int> noteArea,
                            juce::Rectangle<int> lanes, juce::Colour colour) const;
    void drawAudioClipContent (juce::Graphics& g, juce::Rectangle<int> content, juce::Rectangle<int> layout,
                               const sequencer::AudioClip& clip, juce::Colour colour, int detailLevel);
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
    std::set<std::uint64_t> pendingAudioJobs;
    std::vector<TimelineClipboardEntry> clipboard;
    bool clipboardValid = false;
    juce::MouseCursor::StandardCursorType cursorType = juce::MouseCursor::NormalCursor;

    /** Time stamps (ms) of the last zoom or scroll and of the last interaction; -1 for none. */
    double lastViewChangeMs = -1.0;
    double lastInteractionMs = -1.0;
    /** Set by every view change, cleared by the tick that finds the view at rest: exactly one
        full repaint follows each burst of movement. */
    bool settlePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineTrackArea)
};

} // namespace qo::desktop
