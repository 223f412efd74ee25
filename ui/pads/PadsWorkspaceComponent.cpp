/*
 * Builds the pads page and wires its children together: requests from the grid and the details go
 * on to the host, the mode code or the drag handling, and session changes come back as control
 * refreshes. One timer serves two jobs, the short voice flashes on the grid and a pad drag that
 * rests over another group. reevaluateTimer() decides whether it runs, so a change of engine,
 * visibility or drag state has to pass through it. During a drag the last point is kept in page
 * coordinates, where both the timer and the final drop read it.
 */
#include "ui/pads/PadsWorkspaceComponent.h"

#include "ui/layout/UiLayout.h"
#include "ui/pads/PadMode.h"
#include "ui/pads/PadsWorkspaceLayout.h"
#include "ui/widgets/DropdownMenuOverlay.h"

namespace qo::ui
{
namespace
{
    // Casts by number, so PadInteractionPlatform has to keep the values 0 to 2 in step with
    // LayoutMode: desktop is 2 and becomes platform 2. A number outside that range falls back to
    // touch.
    PadInteractionPlatform platformFor (PadsWorkspaceComponent::LayoutMode mode)
    {
        const auto value = static_cast<int> (mode);
        return value >= 0 && value <= 2 ? static_cast<PadInteractionPlatform> (value) : PadInteractionPlatform::touch;
    }
} // namespace

PadsWorkspaceComponent::PadsWorkspaceComponent (ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                                LayoutMode mode, bool wide, UiClockFactory clocks)
    : theme (themeToUse)
    , session (sessionToUse)
    , layoutMode (mode)
    , wideLayout (wide)
    , clock (makeUiClock (clocks))
    , shiftKeyDown ([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); })
    , groupSelector (themeToUse, sessionToUse, 1)
    , padGrid (themeToUse, sessionToUse, platformFor (mode))
{
    theme.addListener (this);
    session.addListener (this);

    addAndMakeVisible (groupSelector);
    addAndMakeVisible (padGrid);
    installGridCallbacks();
    // The true also delivers the mouse events of nested children, so mouseUp() sees the release of
    // a drag that began inside the grid.
    addMouseListener (this, true);

    padDetails = std::make_unique<PadDetailsComponent> (theme, session, wideLayout, clocks);
    installDetailsCallbacks();
    addAndMakeVisible (*padDetails);

    // Only one of the two control sets is built. modeButtons stays empty in the compact layouts,
    // and modeSelectorButton and shiftButton stay null on desktop, so later code has to check the
    // layout before using them.
    if (layoutMode == LayoutMode::desktop)
    {
        for (int m = 0; m <= 4; ++m)
        {
            auto& button = *modeButtons.emplace_back (std::make_unique<SelectorButton> (theme, padModeLabel (m), m));
            button.onClick = [this, m] { setPadMode (m); };
            addAndMakeVisible (button);
        }
    }
    else
    {
        modeSelectorButton =
            std::make_unique<SelectorButton> (theme, padModeLabel (padMode) + juce::String::fromUTF8 (" \xe2\x8c\x84"));
        modeSelectorButton->onClick = [this] { showPadModeMenu(); };
        addAndMakeVisible (*modeSelectorButton);

        // SHIFT has two roles, chosen at the moment it is used. In mode 0 it latches for as long
        // as it is held and the click is ignored; in the other modes press and release are ignored
        // and a click returns to the pads.
        shiftButton = std::make_unique<SelectorButton> (theme, "SHIFT");
        shiftButton->onPress = [this]
        {
            if (padMode == 0)
                setShiftLatched (true);
        };
        shiftButton->onRelease = [this]
        {
            if (padMode == 0)
                setShiftLatched (false);
        };
        shiftButton->onClick = [this]
        {
            if (padMode != 0)
                returnToPads();
        };
        addAndMakeVisible (*shiftButton);
        padGrid.setShiftActive (false);
    }

    // All four buttons are created whatever the mode, and addChildComponent() adds them without
    // making them visible.
    for (int i = 0; i < 4; ++i)
    {
        auto& button = *navButtons.emplace_back (std::make_unique<SelectorButton> (theme, groupLetterForIndex (i)));
        button.onClick = [this, i] { handleNavigation (i); };
        addChildComponent (button);
    }

    // Hand the starting mode and octaves to the grid, so that it and the page begin from the same
    // state.
    padGrid.setMode (static_cast<PadMode> (padMode));
    padGrid.setNoteOctave (noteOctave);
    padGrid.setChordOctave (chordOctave);
    refreshModeButtons();
}

PadsWorkspaceComponent::~PadsWorkspaceComponent()
{
    // The timer stops first, so no tick reaches a page that is being taken apart. Clearing the
    // hover still uses the selector, the buttons and the session, all of which exist at this
    // point.
    stopTimer();
    clearGroupHover();
    removeMouseListener (this);

    // The overlay is not owned here: the pointer must still be valid, or have been reset to null
    // through setDropdownMenuOverlay().
    if (dropdownMenuOverlay != nullptr)
        dropdownMenuOverlay->dismiss();

    session.removeListener (this);
    theme.removeListener (this);
}

// The forwarding lambdas look at the host callback when they fire, not when they are installed, so
// a host can assign or replace its callbacks after construction.
void PadsWorkspaceComponent::installGridCallbacks()
{
    padGrid.onPadContextRequest = [this] (const PadContextRequest& request)
    {
        if (onPadContextRequest)
            onPadContextRequest (request);
    };
    padGrid.onPadAuditionRequest = [this] (const PadAuditionRequest& request)
    {
        if (onPadAuditionRequest)
            onPadAuditionRequest (request);
    };
    padGrid.onPadChopSliceTrigger = [this] (const PadChopSliceTriggerRequest& request)
    { handleSliceRequest (request); };
    padGrid.onPadCopyBegin = [this] (juce::String name)
    {
        if (beginProjectEdit)
            beginProjectEdit (name);
    };
    padGrid.onPadCopyCommit = [this]
    {
        if (commitProjectEdit)
            commitProjectEdit();
    };
    padGrid.onPadCopyCancel = [this]
    {
        if (cancelProjectEdit)
            cancelProjectEdit();
    };
    // Besides answering whether the point lies on the page, this call tracks the group under the
    // dragged pad. Hovering over a group therefore works only as long as the grid asks it while
    // the drag moves.
    padGrid.isPadDragInsideOwner = [this] (juce::Point<int> point) { return handlePadDragPoint (point); };
    // A drag keeps the timer running even without an engine, so its end has to decide again
    // whether the timer is still needed.
    padGrid.onPadDragEnded = [this]
    {
        clearGroupHover();
        reevaluateTimer();
    };
}

void PadsWorkspaceComponent::installDetailsCallbacks()
{
    auto& details = *padDetails;
    details.onBrowseSample = [this] (domain::PadTrackId pad)
    {
        if (onLoadPadSampleRequest)
            onLoadPadSampleRequest (pad);
    };
    details.onOpenInstrument = [this] (domain::PadTrackId pad)
    {
        if (onOpenPadInstrumentEditor)
            onOpenPadInstrumentEditor (pad);
    };
    details.onParameterGestureStarted = [this]
    {
        if (onPadWaveformEditBegin)
            onPadWaveformEditBegin();
    };
    details.onParameterGestureEnded = [this]
    {
        if (onPadWaveformEditEnd)
            onPadWaveformEditEnd();
    };
    details.onEditAutomation = [this] (const juce::String& name)
    {
        if (onEditAutomation)
            onEditAutomation (name);
    };
    // Without a host callback the answer is false, so no automation is reported. canMapMidi below
    // has the opposite default: mapping is allowed unless the host says no.
    details.hasAutomation = [this] (const juce::String& name) { return hasAutomation ? hasAutomation (name) : false; };
    details.onRemoveAutomation = [this] (const juce::String& name)
    {
        if (onRemoveAutomation)
            onRemoveAutomation (name);
    };
    details.canMapMidi = [this] (const juce::String& name) { return canMapMidi ? canMapMidi (name) : true; };
    details.onMapMidi = [this] (const juce::String& name)
    {
        if (onMapMidi)
            onMapMidi (name);
    };
    details.onSeparateStems = [this] (domain::PadTrackId pad, StemSeparationTarget target)
    {
        if (onPadStemSeparationRequest)
            onPadStemSeparationRequest (pad, target);
    };
    // Evaluated on each query, so the offer follows whether the host has set the callback that
    // would receive the request.
    details.offersStemSeparation = [this] { return onPadStemSeparationRequest != nullptr; };
    details.onChopRequested = [this] (domain::PadTrackId pad) { handleChopRequested (pad); };
    details.onSliceSelected = [this] (domain::PadTrackId pad, int slice)
    {
        // A slice counts only in mode 4 and only for the pad being sliced. Without the test, a
        // selection on another pad would move the grid's selected slice.
        if (padMode != 4 || ! sliceSourcePad.has_value() || sliceSourcePad->text() != pad.text())
            return;

        selectedSlice = slice;
        padGrid.setSelectedSlice (selectedSlice);
        padDetails->setSelectedSlice (pad, selectedSlice);
        refreshControls();
    };
    details.onChopCreationTypeChanged = [this] (PadDetailsComponent::ChopCreationType type)
    {
        chopCreationType = static_cast<int> (type);
        // Only creation type 0 lets the grid offer a next slice.
        padGrid.setOfferNextSlice (chopCreationType == 0);
        refreshControls();
    };
}

//==============================================================================
void PadsWorkspaceComponent::setAudioAssetResolver (PadDetailsComponent::AudioAssetResolver resolver)
{
    padDetails->setAudioAssetResolver (std::move (resolver));
}

// The engine is borrowed, and timer ticks read through the pointer, so it has to be set to null
// before the engine goes away. Null also clears the voices shown on the grid, by way of
// reevaluateTimer().
void PadsWorkspaceComponent::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;
    padDetails->setAuditionEngine (engine);
    reevaluateTimer();
    refreshVoiceIndications();
}

void PadsWorkspaceComponent::setPadsInverted (bool inverted)
{
    if (padsInverted == inverted)
        return;

    padsInverted = inverted;
    padGrid.setPadsInverted (inverted);
}

// Page and details share one borrowed overlay, so both have to be given the new pointer together.
void PadsWorkspaceComponent::setDropdownMenuOverlay (DropdownMenuOverlay* overlay)
{
    dropdownMenuOverlay = overlay;
    padDetails->setDropdownOverlay (overlay);
}

void PadsWorkspaceComponent::setSourceChoiceProviders (PadDetailsComponent::MidiOutputChoicesProvider midiOutputs,
                                                       PadDetailsComponent::AudioInputChoicesProvider audioInputs)
{
    padDetails->setChoiceProviders (std::move (midiOutputs), std::move (audioInputs));
}

void PadsWorkspaceComponent::setWorkspaceVisible (bool visible)
{
    const auto changed = workspaceVisible != visible;
    workspaceVisible = visible;
    // The details count as visible only if the host has switched the page on and it is really
    // showing on screen. visibilityChanged() applies the same rule when the component's own
    // visibility changes.
    padDetails->setWorkspaceVisible (visible && isShowing());
    reevaluateTimer();

    // A page that comes back shows its sounding pads at once instead of on the next tick. For a
    // page being hidden the call returns early, reevaluateTimer() having already cleared the
    // voices.
    if (changed)
        refreshVoiceIndications();
}

void PadsWorkspaceComponent::visibilityChanged()
{
    padDetails->setWorkspaceVisible (workspaceVisible && isShowing());
    reevaluateTimer();
}

std::optional<std::uint64_t> PadsWorkspaceComponent::beginStemSeparationOverlay (const domain::PadTrackId& pad)
{
    return padDetails->beginStemSeparationOverlay (pad);
}

void PadsWorkspaceComponent::finishStemSeparationOverlay (const domain::PadTrackId& pad, std::uint64_t token,
                                                          int result, const juce::String& text)
{
    padDetails->finishStemSeparationOverlay (pad, token, result, text);
}

void PadsWorkspaceComponent::showStemSeparationStatus (const domain::PadTrackId& pad, int state,
                                                       const juce::String& text)
{
    padDetails->showStemSeparationStatus (pad, state, text);
}

//==============================================================================
void PadsWorkspaceComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (layoutMode == LayoutMode::desktop ? ThemeColourRole::desktopLowerWorkspaceBackground
                                                                  : ThemeColourRole::appBackground));
}

void PadsWorkspaceComponent::resized()
{
    if (layoutMode == LayoutMode::desktop)
        layoutDesktop();
    else
        layoutCompact();
}

void PadsWorkspaceComponent::layoutDesktop()
{
    auto area = getLocalBounds().reduced (14, 12);
    area.setSize (std::max (0, area.getWidth()), std::max (0, area.getHeight()));
    const auto layout = computePadsWorkspaceLayout (area, wideLayout);

    groupSelector.setBounds (layout.topRowArea);

    // Mode 2 uses all four navigation buttons and the other modes use two, so the desktop layout
    // has to run again when the mode moves into or out of mode 2.
    const auto navCount = padMode == 2 ? 4 : 2;
    const auto navRects = computePadsNavButtonRow (layout.topRowArea, navCount);

    // Buttons without a rectangle get empty bounds: with two rectangles, buttons 2 and 3 shrink to
    // nothing instead of keeping their place from an earlier layout.
    for (size_t i = 0; i < navButtons.size(); ++i)
        navButtons[i]->setBounds (i < navRects.size() ? navRects[i] : juce::Rectangle<int>());

    padGrid.setBounds (layout.padGridArea);

    const auto modeRects = computePadsModeButtonRow (layout.bottomRowArea, static_cast<int> (modeButtons.size()));

    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setBounds (modeRects[i]);

    padDetails->setBounds (layout.middleColumn);
}

void PadsWorkspaceComponent::layoutCompact()
{
    const auto layout = computeCompactPadsWorkspaceLayout (getLocalBounds());
    padDetails->setBounds (layout.details);
    // Set before the bounds, because setBounds() runs the grid's resized() at once when the size
    // changes.
    padGrid.setStretchCells (layout.stretchCells);
    padGrid.setBounds (layout.grid);
    groupSelector.setBounds (layout.controlRow);

    for (size_t i = 0; i < navButtons.size(); ++i)
        navButtons[i]->setBounds (layout.navButtons[i]);

    modeSelectorButton->setBounds (layout.modeSelector);
    shiftButton->setBounds (layout.shiftButton);
}

//==============================================================================
void PadsWorkspaceComponent::selectionChanged (runtime::ProjectSession&)
{
    // The page's own paint is its background alone; the grid, the details and the buttons repaint
    // what the selection changed in them, so a pad click does not repaint the whole page.
    refreshControls();
}

void PadsWorkspaceComponent::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId padTrackId)
{
    const auto isPad = [&padTrackId] (const std::optional<domain::PadTrackId>& pad)
    { return pad.has_value() && pad->text() == padTrackId.text(); };

    // While slicing, the source pad must keep a sample. If it has lost it, the page falls back to
    // mode 0 and brings the grid, the buttons and the layout in line; if the sample is still
    // there, the change needs nothing from the page.
    if (padMode == 4 && isPad (sliceSourcePad))
    {
        const auto* pad = session.findPadTrack (padTrackId);

        if (PadDetailsComponent::findSample (pad) == nullptr)
        {
            padDetails->setChopMode (false);
            padMode = 0;
            padGrid.setMode (PadMode::pads);
            padGrid.setNoteOctave (noteOctave);
            refreshModeButtons();
            resized();

            // The pad itself may be gone, hence the null test. The message is meant for a pad that
            // still exists but now plays an instrument.
            if (pad != nullptr && PadDetailsComponent::playsInstrument (*pad))
                padDetails->showStatusText ("SLICES NEED SAMPLE");
        }

        return;
    }

    // Otherwise only the remembered slice and chord source pads concern the page; changes to other
    // pads are ignored here.
    if (isPad (sliceSourcePad) || isPad (chordSourcePad))
    {
        refreshControls();
        repaint();
    }
}

//==============================================================================
bool PadsWorkspaceComponent::indicationsAnimated() const
{
    // The null test matters beyond the timer: refreshVoiceIndications() relies on it before it
    // uses the engine.
    return workspaceVisible && isShowing() && auditionEngine != nullptr;
}

// The one place that starts the timer. Either reason is enough: a drag needs ticks on a page
// without an engine, and voices need them without a drag.
void PadsWorkspaceComponent::reevaluateTimer()
{
    const auto animated = indicationsAnimated();

    if (padGrid.isDragging() || animated)
    {
        startTimer (timerPeriodMs);
    }
    else
    {
        stopTimer();
    }

    // With no more voice updates to come, anything still lit would stay lit, so the entries are
    // dropped. The grid is told only if it was showing something.
    if (! animated)
    {
        voiceIndications.clear();

        if (! shownVoices.empty())
        {
            shownVoices.clear();
            padGrid.setActivePadVoices ({});
        }
    }
}

void PadsWorkspaceComponent::timerCallback()
{
    refreshVoiceIndications();

    if (padGrid.isDragging())
    {
        // The desktop layout asks for the real keyboard state on each tick, since letting go of
        // Shift moves no mouse; the compact layouts use the latch of the SHIFT button. Once Shift
        // is up, the pad is dropped at the last known point.
        const auto shiftHeld = layoutMode == LayoutMode::desktop ? (shiftKeyDown && shiftKeyDown()) : shiftLatched;

        if (! shiftHeld)
        {
            dropDraggedPadAtLastPoint();
        }
        else if (dragHoverGroup.has_value())
        {
            // The pointer may be resting, so no drag event would report that a different group now
            // lies under it. The point is therefore looked up again before the wait is trusted.
            const auto under = groupAtPagePoint (lastDragPoint);

            if (under == dragHoverGroup)
            {
                // The wait is measured from when the pointer came onto the group. Entered at 1000
                // ms, the group is selected on the first tick at or after 1500 ms.
                if (clock->nowMilliseconds() - dragHoverSince >= groupHoverSwitchMs &&
                    *dragHoverGroup != session.getSelectedGroupIndex())
                {
                    session.selectGroup (*dragHoverGroup);
                    clearGroupHover();
                }
            }
            else
            {
                clearGroupHover();
            }
        }
        return;
    }

    // No drag is left: remove a leftover highlight and let the timer stop if no voices need it.
    clearGroupHover();
    reevaluateTimer();
}

void PadsWorkspaceComponent::refreshVoiceIndications()
{
    if (! indicationsAnimated())
        return;

    // The clock gives milliseconds and voiceHoldSeconds is in seconds.
    const auto now = clock->nowMilliseconds() / 1000.0;
    std::vector<std::string> counted;

    // Pads of every group are asked, not just those of the selected one.
    for (const auto& group : session.getProject().groups())
    {
        for (const auto& pad : group.padTracks())
        {
            const auto status = auditionEngine->getPadPlaybackStatus (pad.id());

            if (! status.valid || ! status.active)
                continue;

            // The status board reports the pad's newest voice: one sounding voice counts.
            const PadVoiceIndication voice{pad.id(), status.note, status.velocity, status.slice, status.voiceKey, 1};
            counted.push_back (pad.id().text());

            auto existing = std::find_if (voiceIndications.begin(), voiceIndications.end(),
                                          [&] (const VoiceEntry& e) { return e.voice.padTrackId == pad.id(); });

            // Only a new or changed voice starts the hold time; an unchanged one keeps its old
            // expiry. A note first seen at 10.00 s expires at 10.12 s and goes dark then, even if
            // it sounds on.
            if (existing == voiceIndications.end())
                voiceIndications.push_back ({voice, now + voiceHoldSeconds});
            else if (! (existing->voice == voice))
                *existing = {voice, now + voiceHoldSeconds};
        }
    }

    // An entry goes only when it has expired and its pad is silent. If a sounding pad lost its
    // entry at 10.12 s, the next tick would take it for a new voice and light it again.
    std::erase_if (voiceIndications,
                   [&] (const VoiceEntry& e)
                   {
                       return e.expirySeconds <= now &&
                              std::find (counted.begin(), counted.end(), e.voice.padTrackId.text()) == counted.end();
                   });

    std::vector<PadVoiceIndication> live;

    // A voice that ended early is still included until its time is up, so a very short hit stays
    // visible for the full 0.12 s.
    for (const auto& entry : voiceIndications)
        if (entry.expirySeconds > now)
            live.push_back (entry.voice);

    // Keep a copy first, because the list itself is moved into the grid on the next line.
    shownVoices = live;
    padGrid.setActivePadVoices (std::move (live));
}

//==============================================================================
std::optional<std::uint16_t> PadsWorkspaceComponent::groupAtPagePoint (juce::Point<int> pagePoint) const
{
    // On desktop the group selector is asked. In the compact layouts navigation button i stands
    // for group i, and hidden or disabled buttons and those beyond the last group do not count.
    std::optional<std::uint16_t> group;

    if (layoutMode == LayoutMode::desktop)
    {
        group = groupSelector.getGroupAt (groupSelector.getLocalPoint (this, pagePoint));
    }
    else
    {
        const auto& groups = session.getProject().groups();

        for (size_t i = 0; i < navButtons.size(); ++i)
        {
            const auto& button = *navButtons[i];

            if (button.isVisible() && button.isEnabled() && button.getBounds().contains (pagePoint) &&
                i < groups.size())
            {
                group = groups[i].id();
                break;
            }
        }
    }

    // The selected group is no target, as there is nothing to switch to.
    if (group.has_value() && *group == session.getSelectedGroupIndex())
        return std::nullopt;

    return group;
}

// Takes a point in grid coordinates and returns whether it lies on the page. Outside mode 0, or
// without a drag, it drops the hover and answers false.
bool PadsWorkspaceComponent::handlePadDragPoint (juce::Point<int> gridPoint)
{
    if (padMode != 0 || ! padGrid.isDragging())
    {
        clearGroupHover();
        return false;
    }

    lastDragPoint = getLocalPoint (&padGrid, gridPoint);
    reevaluateTimer();
    const auto group = groupAtPagePoint (lastDragPoint);

    // The wait restarts only when the group changes, so small movements over the same group do not
    // delay the switch.
    if (group != dragHoverGroup)
    {
        showGroupHover (group);

        if (group.has_value())
            dragHoverSince = clock->nowMilliseconds();
    }

    return getLocalBounds().contains (lastDragPoint);
}

// An empty group removes the highlight. The compact branch sets all the buttons, so the previous
// target goes dark in the same pass.
void PadsWorkspaceComponent::showGroupHover (std::optional<std::uint16_t> group)
{
    dragHoverGroup = group;

    if (layoutMode == LayoutMode::desktop)
    {
        groupSelector.setDropTargetGroup (group);
        return;
    }

    const auto& groups = session.getProject().groups();

    for (size_t i = 0; i < navButtons.size(); ++i)
        navButtons[i]->setDropHighlighted (group.has_value() && i < groups.size() && groups[i].id() == *group);
}

void PadsWorkspaceComponent::clearGroupHover()
{
    dragHoverSince = 0.0;

    if (dragHoverGroup.has_value())
        showGroupHover (std::nullopt);
}

void PadsWorkspaceComponent::dropDraggedPadAtLastPoint()
{
    // lastDragPoint is in page coordinates and the grid expects its own. Both endings of a drag,
    // releasing Shift and releasing the mouse, come through here.
    padGrid.dropDraggedPadAt (padGrid.getLocalPoint (this, lastDragPoint));
    clearGroupHover();
}

void PadsWorkspaceComponent::mouseUp (const juce::MouseEvent& event)
{
    if (! padGrid.isDragging())
        return;

    // The event may come from a child and carry that child's coordinates, so it is converted to
    // the page's before it is stored.
    lastDragPoint = event.getEventRelativeTo (this).getPosition();
    dropDraggedPadAtLastPoint();
}

} // namespace qo::ui
