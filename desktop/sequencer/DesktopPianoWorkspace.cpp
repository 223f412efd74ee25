/*
 * Turns gestures in the piano roll and velocity lane into edits of the session's current pattern,
 * then reloads both views from that pattern. Callbacks wired in the constructor lead to the
 * session's event calls, and refreshFromProject() or refreshPianoRoll() brings the stored result
 * back, so the views show what the session accepted. The roll owns tool, zoom and scroll, which
 * are copied out to the toolbar and the lane. rowOffset, 0 or 8, decides which half of a group's
 * pads is edited. A display callback moves the playhead while the page is active and showing with
 * an engine.
 */
#include "desktop/sequencer/DesktopPianoWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/PatternPlayheadStep.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "ui/sequencer/PianoRollLaneLayout.h"

#include <algorithm>
#include <vector>

namespace qo::desktop
{

// Construction, the edited pad, the note edits, feeding the roll and lane, the layout and the
// playhead.

namespace
{
    // Timing NO places notes freely: the roll does not snap.
    constexpr int unquantizedTiming = 8;
    // Both the bar length and the total length of the timeline shown while there is no current
    // pattern, so the empty roll is one bar long.
    constexpr sequencer::Tick defaultBarTicks = 384;
    constexpr int newNoteVelocity = 100;

    // Seconds, because updatePlayhead() takes seconds while the JUCE counter gives milliseconds.
    double nowInSeconds()
    {
        return juce::Time::getMillisecondCounterHiRes() / 1000.0;
    }

    // The clamp comes before the narrowing cast: a key of -1 would otherwise wrap to 255. A note
    // at key 125 moved up by 5 asks for 130 and gets 127.
    std::uint8_t clampKey (int key)
    {
        return static_cast<std::uint8_t> (std::clamp (key, 0, 127));
    }
} // namespace

DesktopPianoWorkspace::DesktopPianoWorkspace (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                              ui::UiClockFactory clocks)
    : PatternEditorFrame (themeToUse, sessionToUse, std::move (clocks))
    , pianoRoll (theme)
    , velocityLane (theme)
    , velocityToggle (theme)
    , toolbar (theme, DesktopPianoRollToolbar::Variant::pianoPage)
{
    setName ("PIANO");
    addAndMakeVisible (pianoRoll);
    // Added hidden to match velocityLaneVisible, which starts false; resized() shows it once the
    // toggle has flipped that flag.
    addChildComponent (velocityLane);
    addAndMakeVisible (velocityToggle);
    addAndMakeVisible (toolbar);

    wirePianoRoll();
    wireVelocityLane();
    wireToolbar();
    velocityToggle.onClick = [this] { toggleVelocityLane(); };
    velocityToggle.setExpanded (velocityLaneVisible);

    finishConstruction();
}

DesktopPianoWorkspace::~DesktopPianoWorkspace()
{
    // The display callback captures this and draws through the roll, so it is dropped before
    // anything it uses is torn down.
    playheadAttachment.reset();
}

void DesktopPianoWorkspace::setPageActive (bool active)
{
    // updateTimerState() below reads pageActive, which is not set here, so the base call has to
    // come first.
    PatternEditorFrame::setPageActive (active);
    getPads().setWorkspaceVisible (active && isShowing() && engine != nullptr);
    updateTimerState();
}

//==============================================================================
void DesktopPianoWorkspace::wirePianoRoll()
{
    pianoRoll.onCreateNote = [this] (std::int64_t tick, int key) { return addNote (tick, key); };
    pianoRoll.onDeleteNote = [this] (std::uint64_t id)
    {
        editNotes ([id, this] (audio::PadAuditionEngine& live, std::uint64_t pattern)
                   { session.removePatternEvent (live, pattern, id); });
    };
    pianoRoll.onMoveNote = [this] (std::uint64_t id, std::int64_t tick, int key)
    {
        // moveNote() does not refresh by itself, so the refresh is done here, once per request
        // from the roll.
        moveNote (id, tick, key);
        refreshFromProject();
    };
    pianoRoll.onResizeNote = [this] (std::uint64_t id, std::int64_t length)
    {
        editNotes ([id, length, this] (audio::PadAuditionEngine& live, std::uint64_t pattern)
                   { session.setPatternEventLength (live, pattern, id, length); });
    };
    pianoRoll.onSetNoteSpan = [this] (std::uint64_t id, std::int64_t start, std::int64_t length)
    {
        editNotes (
            [id, start, length, this] (audio::PadAuditionEngine& live, std::uint64_t pattern)
            {
                // A length of zero or less leaves the stored event alone; editNotes() still
                // refreshes, which puts the roll back to the stored span.
                if (length > 0)
                    session.updatePatternEventStartAndLength (live, pattern, id, start, length);
            });
    };
    pianoRoll.onMoveNotes = [this] (const std::uint64_t* ids, int count, std::int64_t deltaTicks, int deltaKeys)
    {
        moveNotes (ids, count, deltaTicks, deltaKeys);
        refreshFromProject();
    };
    pianoRoll.onEditStarted = [this] { beginEdit(); };
    pianoRoll.onEditFinished = [this] { commitEdit(); };
    pianoRoll.onViewChanged = [this]
    {
        // The lane has no scroll or zoom of its own, so a change of the roll's view has to be
        // copied for its items to stay under their notes.
        syncVelocityLaneView();
        syncToolbar();
    };
}

void DesktopPianoWorkspace::wireVelocityLane()
{
    velocityLane.onVelocitiesChanged = [this] (const std::uint64_t* ids, int count, int velocity)
    {
        // Copied: the session's notifications refresh the lane, which owns the ids.
        const std::vector<std::uint64_t> changed (ids, ids + std::max (0, count));
        // The edit runs before editNotes() returns, so capturing the local list by reference
        // holds. The whole selection is changed first and refreshed once afterwards.
        editNotes (
            [&changed, velocity, this] (audio::PadAuditionEngine& live, std::uint64_t pattern)
            {
                // Id 0 stands for no event, as in addNote()'s result, and is skipped.
                for (const auto id : changed)
                    if (id != 0)
                        session.setPatternEventVelocity (live, pattern, id, velocity);
            });
    };
    velocityLane.onEditStarted = [this] { beginEdit(); };
    velocityLane.onEditFinished = [this] { commitEdit(); };
}

void DesktopPianoWorkspace::wireToolbar()
{
    toolbar.onToolSelected = [this] (Tool tool)
    {
        // The roll keeps the chosen tool; the toolbar is then set from the roll and not from the
        // click.
        pianoRoll.setTool (tool);
        syncToolbar();
        refreshPianoRoll();
    };
    toolbar.onZoomClicked = [this]
    {
        pianoRoll.cycleZoom();
        syncToolbar();
        refreshPianoRoll();
    };
    toolbar.onPadRangeClicked = [this] { setPadHalf (rowOffset > 7 ? 0 : 8); };
}

void DesktopPianoWorkspace::beginEdit()
{
    if (beginSequencerEdit)
        beginSequencerEdit();
}

void DesktopPianoWorkspace::commitEdit()
{
    if (commitSequencerEdit)
        commitSequencerEdit();
}

//==============================================================================
int DesktopPianoWorkspace::targetGlobalPadIndex() const
{
    // The selected pad counts if it lies in the shown half: pad 11 has index 10, which fits
    // rowOffset 8 (8 to 15) but not rowOffset 0 (0 to 7).
    const auto& pad = session.getSelectedPadTrackId();
    const auto index = static_cast<int> (pad.pad()) - 1;

    if (pad.pad() != 0 && index >= rowOffset && index < rowOffset + 8)
        return std::clamp (static_cast<int> (pad.toGlobalPadIndex()), 0, 127);

    // Groups count from 1 and 0 means none. With 16 pads per group, group 3 and rowOffset 8 give 2
    // * 16 + 8 = 40; without a group the result is the first group's pad at rowOffset.
    const auto group = static_cast<int> (session.getSelectedGroupIndex());
    return group > 0 ? (group - 1) * sequencer::padsPerGroup + rowOffset : rowOffset;
}

void DesktopPianoWorkspace::setRowOffset (int offset)
{
    setPadHalf (offset);
}

void DesktopPianoWorkspace::setPadHalf (int half)
{
    // Any number is accepted and reduced to one of the two halves: 5 becomes 0 and 12 becomes 8.
    // The rest of the class relies on rowOffset being 0 or 8.
    half = half < 8 ? 0 : 8;

    if (half == rowOffset)
        return;

    // Stored before the pad is selected, so code run by the session's notification already reads
    // the new half.
    rowOffset = half;

    // Pad numbers start at 1, so half 8 selects pad 9. Without a selected group the session is
    // left alone and just the view changes.
    if (const auto group = session.getSelectedGroupIndex(); group > 0)
        session.selectPadTrack (domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group),
                                                                     static_cast<std::uint16_t> (half + 1)));

    syncToolbar();
    refreshValueSteppers();
    refreshPianoRoll();
    repaint();
}

//==============================================================================
std::uint64_t DesktopPianoWorkspace::addNote (sequencer::Tick startTick, int key)
{
    // The refresh on failure clears whatever the roll drew for the attempted note; 0 tells the
    // roll that no event exists.
    if (engine == nullptr || ! ensureGroupPattern())
    {
        refreshFromProject();
        return 0;
    }

    sequencer::PhraseEventSettings settings;
    settings.velocity = newNoteVelocity;
    settings.key = clampKey (key);
    settings.lengthTicks = stepTicks();
    // currentPatternId is read after ensureGroupPattern() has succeeded, not before.
    const auto id = session.addPatternEvent (*engine, currentPatternId, targetGlobalPadIndex(), startTick, settings);
    refreshFromProject();
    return id;
}

void DesktopPianoWorkspace::moveNote (std::uint64_t eventId, sequencer::Tick startTick, int key)
{
    if (engine == nullptr || eventId == 0 || currentPatternId == 0)
        return;

    // Kept in a local so that both calls address the same pattern, even if a notification from the
    // first one changes currentPatternId.
    const auto pattern = currentPatternId;
    session.updatePatternEvent (*engine, pattern, eventId, startTick);
    session.setPatternEventKey (*engine, pattern, eventId, clampKey (key));
}

void DesktopPianoWorkspace::moveNotes (const std::uint64_t* eventIds, int count, sequencer::Tick deltaTicks,
                                       int deltaKeys)
{
    // Every event is read before the first move: the moves refresh the roll, whose ids these are.
    std::vector<sequencer::PhraseEvent> events;

    // Ids that are not in the current pattern are dropped here, so the remaining events still
    // move.
    for (int i = 0; i < count; ++i)
        if (const auto event = findEvent (eventIds[i]))
            events.push_back (*event);

    // Offsets apply to the values read above. The key limit works on each note separately: keys
    // 120 and 125 moved up by 5 become 125 and 127.
    for (const auto& event : events)
        moveNote (event.eventId, event.startTick + deltaTicks, static_cast<int> (event.key) + deltaKeys);
}

// Searches the phrases of all pads, not just the edited one. It returns a copy, which stays valid
// while later edits change the pattern.
std::optional<sequencer::PhraseEvent> DesktopPianoWorkspace::findEvent (std::uint64_t eventId) const
{
    const auto* pattern = currentPattern();

    if (pattern == nullptr || eventId == 0)
        return std::nullopt;

    for (const auto& phrase : pattern->padPhrases)
        for (const auto& event : phrase.events)
            if (event.eventId == eventId)
                return event;

    return std::nullopt;
}

// The edit is skipped without an engine or a pattern, but the refresh runs either way, so the roll
// falls back to the stored notes.
void DesktopPianoWorkspace::editNotes (const std::function<void (audio::PadAuditionEngine&, std::uint64_t)>& edit)
{
    if (engine != nullptr && currentPatternId != 0)
        edit (*engine, currentPatternId);

    refreshFromProject();
}

//==============================================================================
void DesktopPianoWorkspace::refreshPage()
{
    syncToolbar();
    refreshPianoRoll();
    repaint();
}

void DesktopPianoWorkspace::refreshPianoRoll()
{
    pianoRoll.setKeyRange (0, 127);

    const auto* pattern = currentPattern();
    auto barTicks = defaultBarTicks;
    auto lengthTicks = defaultBarTicks;
    auto snapTicks = defaultStepTicks;

    if (pattern != nullptr)
    {
        const auto geometry = pattern->geometry();
        barTicks = geometry.barTicks;
        lengthTicks = geometry.lengthTicks;
        // A snap of 0 means free placement; otherwise notes snap to the pattern's step.
        snapTicks = pattern->timing == unquantizedTiming ? 0 : geometry.stepTicks;
    }

    // The timeline is set before the lane is synced, because syncVelocityLaneView() reads length,
    // snap and bar ticks back from the roll.
    pianoRoll.setTimeline (lengthTicks, snapTicks, barTicks);
    syncVelocityLaneView();

    std::vector<ui::sequencer::PianoRollNote> notes;
    std::vector<ui::sequencer::PianoRollVelocityItem> items;

    if (pattern != nullptr)
    {
        const auto pad = targetGlobalPadIndex();

        for (const auto& phrase : pattern->padPhrases)
        {
            if (phrase.globalPadIndex != pad)
                continue;

            // Each event feeds both lists with the same id and start, which ties a lane item to
            // its note.
            for (const auto& event : phrase.events)
            {
                notes.push_back ({event.eventId, event.startTick, event.lengthTicks, static_cast<int> (event.key),
                                  static_cast<int> (event.velocity)});
                items.push_back ({event.eventId, event.startTick, static_cast<int> (event.velocity)});
            }
        }
    }

    pianoRoll.setNotes (std::move (notes));
    velocityLane.setItems (std::move (items));

    // No pattern clears the playhead at once. With one, the line is redrawn here if the display
    // callback is running, so it fits the new timeline without waiting for the next frame.
    if (pattern == nullptr)
        pianoRoll.setPlayheadTick (std::nullopt);
    else if (playheadAttachment != nullptr)
        updatePlayhead (nowInSeconds());
}

void DesktopPianoWorkspace::syncToolbar()
{
    toolbar.setTool (pianoRoll.getTool());
    toolbar.setLabel (DesktopPianoRollToolbar::zoomButtonLabel, "ZOOM " + pianoRoll.getZoomLabel());
    toolbar.setLabel (DesktopPianoRollToolbar::padRangeLabel, rowOffset == 0 ? "1-8" : "9-16");
    toolbar.syncButtons();
}

void DesktopPianoWorkspace::syncVelocityLaneView()
{
    velocityLane.setView (pianoRoll.getLengthTicks(), pianoRoll.getSnapTicks(), pianoRoll.getTicksPerBar(),
                          pianoRoll.getScrollTick(), pianoRoll.getPixelsPerTick());
}

void DesktopPianoWorkspace::toggleVelocityLane()
{
    velocityLaneVisible = ! velocityLaneVisible;
    velocityToggle.setExpanded (velocityLaneVisible);
    // The split between roll and lane depends on the flag, so the layout is run again; it also
    // sets the lane's visibility.
    resized();
    repaint();
}

//==============================================================================
void DesktopPianoWorkspace::paint (juce::Graphics& g)
{
    paintFrame (g);
}

void DesktopPianoWorkspace::resized()
{
    regions = computePatternEditorRegions (getLocalBounds());
    layoutFrame (regions);
    toolbar.setBounds (regions.functionRow);

    const auto editor =
        ui::sequencer::computePianoRollLaneLayout (regions.editorPanel, regions.functionRow, velocityLaneVisible);
    pianoRoll.setBounds (editor.roll);
    velocityLane.setBounds (editor.lane);
    velocityLane.setVisible (velocityLaneVisible);
    velocityToggle.setBounds (editor.toggle);
    // Raised above the roll and lane without taking keyboard focus.
    velocityToggle.toFront (false);
    syncVelocityLaneView();
}

//==============================================================================
void DesktopPianoWorkspace::updatePlayhead (double nowSeconds)
{
    const auto* pattern = currentPattern();

    // Without a positive pattern length there is no position to show, so the line is hidden.
    if (engine == nullptr || pattern == nullptr || pattern->lengthTicks() <= 0)
    {
        pianoRoll.setPlayheadTick (std::nullopt);
        return;
    }

    pianoRoll.setPlayheadTick (patternPlayheadPosition (session, *engine, currentPatternId, nowSeconds));
}

void DesktopPianoWorkspace::updateTimerState()
{
    // May be called repeatedly: a running attachment is kept, and once one condition fails it is
    // dropped and the line is hidden, so no stale playhead stays on the roll.
    if (engine != nullptr && pageActive && isShowing())
    {
        if (playheadAttachment == nullptr)
            playheadAttachment =
                std::make_unique<juce::VBlankAttachment> (this, [this] { updatePlayhead (nowInSeconds()); });

        return;
    }

    playheadAttachment.reset();
    pianoRoll.setPlayheadTick (std::nullopt);
}

void DesktopPianoWorkspace::visibilityChanged()
{
    // isShowing() also depends on the parents, so it is asked again here and not remembered from
    // setPageActive().
    getPads().setWorkspaceVisible (pageActive && isShowing() && engine != nullptr);
    updateTimerState();

    if (isShowing())
        updatePlayhead (nowInSeconds());
    else
        pianoRoll.setPlayheadTick (std::nullopt);
}

} // namespace qo::desktop
