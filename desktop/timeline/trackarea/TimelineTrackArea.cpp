/*
 * Builds the SONG page's track area, stacks its child overlays and keeps their bounds in step with
 * its size and header width. The other methods take their geometry from getRegions and the view
 * state, and most tick conversions add the engine's bar length to that. Engine-bound state such as
 * meters, selection, index and running gestures is dropped in forgetEngineState before
 * setAuditionEngine rebuilds the rows against the new engine. The destructor stops background work
 * and drivers first and leaves the session and theme last, so both must outlive the area.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/headers/TimelineMeterLevels.h"
#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

// Frame and lifecycle: construction in the order the children stack, the engine hand-over,
// the geometry every other file uses, the meter poll and the overlays' layout.

TimelineTrackArea::TimelineTrackArea (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                      TimelineViewState& viewToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , view (viewToUse)
    , playheadOverlay (themeToUse)
    , waveformModels (
          [safe = juce::Component::SafePointer<TimelineTrackArea> (this)]
          {
              // The models may call back after the area is gone; the SafePointer then yields null
              // and the repaint is skipped.
              if (auto* area = safe.getComponent())
                  area->repaint();
          })
    , waveformProjectLocation (sessionToUse.getProjectLocation())
    , waveformTileService (std::make_unique<TimelineWaveformTileRenderService> (waveformRenderQueueCapacity))
{
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    initialiseWaveformTiles();

    // JUCE does not paint what lies beneath an opaque component, so paintSidebarMeters must fill
    // its whole bounds.
    meterOverlay.setOpaque (true);
    meterOverlay.onPaint = [this] (juce::Graphics& g, juce::Rectangle<int> bounds) { paintSidebarMeters (g, bounds); };
    interactionOverlay.onPaint = [this] (juce::Graphics& g, juce::Rectangle<int> bounds)
    { paintInteractionOverlay (g, bounds); };

    theme.addListener (this);
    session.addListener (this);
    setWantsKeyboardFocus (true);

    // The anchor only gives menus a position; if it took clicks, it would swallow presses meant
    // for the area.
    menuAnchor.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (menuAnchor);
    addAndMakeVisible (meterOverlay);
    addChildComponent (nameEditor);
    applyInlineEditorTheme();
    nameEditor.onReturnKey = [this] { commitTrackRename(); };
    nameEditor.onFocusLost = [this] { commitTrackRename(); };
    nameEditor.onEscapeKey = [this] { cancelTrackRename(); };
    addAndMakeVisible (interactionOverlay);
    addChildComponent (playheadOverlay);
    addChildComponent (extractionOverlay);
    extractionOverlay.onCancel = [this]
    {
        // The pointer is null while no run is active. CANCEL only raises the flag; the run itself
        // ends later.
        if (extractionCancelFlag != nullptr)
            extractionCancelFlag->store (true);
    };
    startTimerHz (timerHz);

    // Focus is settled before the first rows are built, and the overlays are placed after them.
    focusSelectedPad();
    rebuildRows();
    layoutSidebarMeterOverlay();
    layoutInteractionOverlay();
    updatePlayheadAnimationState();
}

TimelineTrackArea::~TimelineTrackArea()
{
    // Whatever can call into the area ends in this body, while all members still exist; member
    // destruction starts only after it.
    shutDownMidiExtraction();
    releaseOwnedJobSteps();
    waveformTileService->shutdown();
    vblank.reset();
    waveformModels.reset();
    stopTimer();
    session.removeListener (this);
    theme.removeListener (this);
}

double TimelineTrackArea::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void TimelineTrackArea::setAuditionEngine (audio::PadAuditionEngine* engineToUse)
{
    // The pointer is swapped first, since the rebuild and the playhead sync below read the new
    // engine.
    engine = engineToUse;
    forgetEngineState();
    rebuildRows();
    updatePlayheadAnimationState();
    // The clock counts milliseconds and the playhead takes seconds, so 1500.0 becomes 1.5.
    syncSongPlayheadOverlay (now() / 1000.0);
    repaint();
}

void TimelineTrackArea::forgetEngineState()
{
    meters = {};
    waveformModels.reset();
    resetWaveformTiles();
    waveformProjectLocation = session.getProjectLocation();
    invalidateArrangementIndex();
    // A bend or a MIDI clip being drawn was measured against the previous engine's clips and
    // tracks: it ends here, and its release then finds no gesture to finish.
    bendState = {};
    drawState = {};

    // clear() stands first in the condition so the selection is emptied even when no callback is
    // installed.
    if (selection.clear() && onSelectionChanged != nullptr)
        onSelectionChanged();
}

void TimelineTrackArea::setTrackHeaderWidth (int width)
{
    // Clamping comes before the comparison, so a negative width counts as 0 and repeating it does
    // nothing.
    width = std::max (0, width);

    if (width == trackHeaderWidth)
        return;

    trackHeaderWidth = width;
    updateScrollLimits();
    layoutSidebarMeterOverlay();
    syncSongPlayheadOverlay (now() / 1000.0);
    repaint();
}

TimelineAreaRegions TimelineTrackArea::getRegions() const noexcept
{
    return computeTimelineAreaRegions (getWidth(), getHeight(), trackHeaderWidth);
}

int TimelineTrackArea::tickToX (juce::Rectangle<int> origin, sequencer::Tick tick) const noexcept
{
    // The namespace must be spelled out: inside the class, the member tickToX hides the free
    // function of that name.
    return qo::desktop::tickToX (view, getBarTicks(), origin.getX(), tick);
}

int TimelineTrackArea::ticksToWidth (sequencer::Tick ticks) const noexcept
{
    return qo::desktop::ticksToWidth (view, getBarTicks(), ticks);
}

sequencer::Tick TimelineTrackArea::tickAtX (int x) const noexcept
{
    return qo::desktop::tickAtX (view, getBarTicks(), getLanesViewport().getX(), x);
}

sequencer::Tick TimelineTrackArea::tickAtPoint (juce::Point<int> point, bool noSnap) const noexcept
{
    // One bar length serves both the conversion and the snap step, so the two cannot disagree
    // within a call.
    const auto barTicks = getBarTicks();
    return qo::desktop::tickAtPoint (view, barTicks, getLanesViewport().getX(), point.x,
                                     sequencer::songGridStepTicks (getSongGrid(), barTicks), noSnap);
}

sequencer::Tick TimelineTrackArea::songLengthTicks() const noexcept
{
    return timelineSongLengthTicks (view, getBarTicks());
}

void TimelineTrackArea::layoutSidebarMeterOverlay()
{
    const auto regions = getRegions();
    const auto list = regions.trackList.getWidth();
    const auto body = regions.trackListBody;

    if (list <= 0 || body.getHeight() <= 0)
    {
        meterOverlay.setBounds ({});
        return;
    }

    // A 220 px list with the 36 px column puts the overlay at x 184; a 20 px list gives x 0 and
    // width 20.
    const auto width = std::min (list, timelineMeterColumnWidth);
    meterOverlay.setBounds (list - width, body.getY(), width, body.getHeight());
}

void TimelineTrackArea::layoutInteractionOverlay()
{
    interactionOverlay.setBounds (getLocalBounds());
    syncSongPlayheadOverlay (now() / 1000.0);
}

std::set<int> TimelineTrackArea::padsWithEventsInPattern (std::uint64_t patternId) const
{
    std::set<int> pads;

    if (engine == nullptr)
        return pads;

    const auto* pattern = engine->getPatternEngine().findPattern (patternId);

    if (pattern == nullptr || pattern->groupIndex > 7)
        return pads;

    // Pads come 16 to a group: pad 35 gives 35 / 16 = 2 and counts only for a pattern of group
    // index 2. Phrases on other groups' pads are left out.
    for (const auto& phrase : pattern->padPhrases)
        if (! phrase.events.empty() && phrase.globalPadIndex < 128 && phrase.globalPadIndex / 16 == pattern->groupIndex)
            pads.insert (phrase.globalPadIndex);

    return pads;
}

bool TimelineTrackArea::pollMeters()
{
    // Taken before the merge, so the poll in which the meters fall silent still returns true and
    // the last level gets painted away.
    const auto hadLevel = meterSnapshotHasSignal (meters);

    if (engine == nullptr || ! isShowing())
    {
        meters = {};
        return hadLevel;
    }

    // Rises show at once, falls ease towards the new level (the overlay's ballistics).
    audio::EngineMeterSnapshot latest;
    engine->getMeterSnapshot (latest);
    mergeMeterSnapshot (meters, latest);
    return hadLevel || meterSnapshotHasSignal (meters);
}

project::ProjectAssetRoots TimelineTrackArea::assetRoots() const
{
    // Both an absent callback and one that answers nothing lead to the session's own folders.
    if (getAssetRoots != nullptr)
        if (auto roots = getAssetRoots())
            return *roots;

    return {session.getSessionDirectory(), session.getProjectLocation()};
}

void TimelineTrackArea::themeChanged()
{
    applyInlineEditorTheme();
    repaint();
    meterOverlay.repaint();
    interactionOverlay.repaint();
    playheadOverlay.repaint();
}

void TimelineTrackArea::resized()
{
    // Rows come first because rebuilding them also clamps the view to the new size, which the
    // playhead placement below relies on.
    rebuildRows();
    layoutSidebarMeterOverlay();
    layoutInteractionOverlay();
    extractionOverlay.setBounds (getLocalBounds());
    updatePlayheadAnimationState();
}

} // namespace qo::desktop
