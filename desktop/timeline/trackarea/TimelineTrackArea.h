#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "desktop/timeline/index/TimelineArrangementIndex.h"
#include "desktop/timeline/painting/AudioClipDisplaySpan.h"
#include "desktop/timeline/rows/TimelineRow.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "desktop/timeline/selection/TimelineSelection.h"
#include "desktop/timeline/trackarea/TimelineTrackAreaOverlays.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "desktop/timeline/waveforms/TimelineWaveformModels.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectSessionListener.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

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

namespace qo::desktop
{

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
    arming, and the press that picks an item.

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

    juce::Colour getAudioTrackColour (std::uint64_t trackId) const;
    juce::Colour getPadTrackColour (const domain::PadTrackId& pad) const;

    //==============================================================================
    // Painting (TimelineTrackAreaPaint.cpp)

    void paint (juce::Graphics& g) override;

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
    // Picking (TimelineTrackAreaMouse.cpp)

    /** A plain left press with the SELECT tool selects the item under it, or clears the
        selection where there is none. */
    void mouseDown (const juce::MouseEvent& event) override;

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

private:
    double now() const;
    void focusSelectedPad();
    std::set<int> collectShownPadIndices() const;
    std::uint64_t audioLaneOfTrack (std::uint64_t trackId) const;
    project::ProjectAssetRoots assetRoots() const;
    bool ensureSongTargetForRecordArm (std::uint64_t trackId);
    void forgetEngineState();

    void paintPatternClipBodies (juce::Graphics& g, juce::Rectangle<int> lanes) const;
    void paintAudioLanes (juce::Graphics& g, juce::Rectangle<int> lanes);
    void paintMidiClipBodies (juce::Graphics& g, juce::Rectangle<int> lanes) const;
    void paintSequenceBlockBodies (juce::Graphics& g, juce::Rectangle<int> band) const;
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

    mutable TimelineArrangementIndex index;
    mutable int indexBuildCount = 0;
    TimelineSelection selection;

    TimelineWaveformModels waveformModels;
    TimelineWaveformLodSwitches lodSwitches;
    juce::File waveformProjectLocation;

    /** Time stamps (ms) of the last zoom or scroll and of the last interaction; -1 for none. */
    double lastViewChangeMs = -1.0;
    double lastInteractionMs = -1.0;
    /** Set by every view change, cleared by the tick that finds the view at rest: exactly one
        full repaint follows each burst of movement. */
    bool settlePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineTrackArea)
};

} // namespace qo::desktop
