/*
 * Fills a scrolling row of channel strips from the session's project and wires each strip's
 * callbacks back to the session. Value drags go into pending mixes that are committed later, while
 * insert, automation, rename and MIDI-map actions run at once as calls on the page or on
 * operations. Session notices come back in two strengths: a rebuild destroys and recreates the
 * row's strips, and a refresh updates those that exist. Two flags keep these paths apart:
 * committingMixerEdits mutes notices caused by the page's own writes, and dynamicGestureOpen
 * tracks an undo step that a rebuild may have to close early. Meter ticks run beside this and
 * touch only the displayed levels.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mixer/MixerPageLayout.h"
#include "desktop/mixer/MixerStripNames.h"
#include "desktop/workspace/LowerWorkspaceLayout.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

// The page itself: construction, what the host hands it, layout, the strip list and its
// wiring, session notices and the meter timer. Message thread.

namespace qo::desktop
{

using runtime::MixerInsertTarget;

DesktopMixerWorkspace::DesktopMixerWorkspace (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , scrollBarLook (themeToUse)
    , outputSection (themeToUse)
{
    theme.addListener (this);
    session.addListener (this);

    // An opaque component must cover all its pixels itself, which the fillAll in paint does.
    setOpaque (true);
    addAndMakeVisible (viewport);
    addAndMakeVisible (outputSection);
    // Wired once, because the output strips live as long as the page; the row's strips are wired
    // anew at each rebuild.
    wireOutputSection();

    // The false leaves ownership with the page: content is a member, and a viewport that owned it
    // would delete it a second time.
    viewport.setViewedComponent (&content, false);
    // nonHover limits drag scrolling to touch-like input, so a mouse drag on a fader moves the
    // fader and not the row.
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
    // No vertical bar; the horizontal one only while the row is wider than the view. Wheels
    // scroll the row sideways even without a bar (X11 wheels are vertical only).
    viewport.setScrollBarsShown (false, true, false, true);
    viewport.setScrollBarThickness (8);
    viewport.getHorizontalScrollBar().setLookAndFeel (&scrollBarLook);

    // Runs before connectToHost and before anyone can set offeredRequests, so these first strips
    // offer none of the controller's requests yet.
    rebuildDynamicStrips();
    refreshStripsFromSession();
}

DesktopMixerWorkspace::~DesktopMixerWorkspace()
{
    // An edit of the last 33 ms is written, not lost.
    commitPendingMixerEdits();
    stopTimer();
    // The bar drops its pointer to scrollBarLook while both still exist.
    viewport.getHorizontalScrollBar().setLookAndFeel (nullptr);
    // The session and the theme outlive the page, so both must forget it here or their next notice
    // would call a destroyed listener.
    session.removeListener (this);
    theme.removeListener (this);
}

//==============================================================================
void DesktopMixerWorkspace::connectToHost (const DesktopWorkspaceHostCallbacks& forwarders)
{
    controller = forwarders;
    // The new record can change which requests are offered, and the refresh brings the existing
    // strips in line without rebuilding them.
    refreshStripsFromSession();
}

void DesktopMixerWorkspace::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    // The parameter's static type selects the engine overload, even when the pointer is null.
    setMeterSource (engine);
}

void DesktopMixerWorkspace::setAutomationPreviewTick (std::optional<std::int64_t> tick)
{
    setAutomationPreviewPosition (tick);
}

void DesktopMixerWorkspace::setPageActive (bool active)
{
    if (active == pageActive)
        return;

    pageActive = active;
    // Must follow the assignment above, since isMeteringActive reads pageActive to decide whether
    // the timer runs.
    updateMeterTimer();

    if (active)
        refreshStripsFromSession();
}

void DesktopMixerWorkspace::setMeterSource (audio::PadAuditionEngine* engine)
{
    // The order of these steps matters. source.get() selects the MixerMeterSource overload, which
    // moves meterSource to the new object; only then does the move into engineMeters destroy the
    // old one. Storing first would leave meterSource pointing at a deleted object until the next
    // call. A null engine gives a null source and ends metering.
    auto source = engine != nullptr ? std::make_unique<EngineMixerMeterSource> (*engine) : nullptr;
    setMeterSource (source.get());
    engineMeters = std::move (source);
}

void DesktopMixerWorkspace::setMeterSource (MixerMeterSource* source)
{
    meterSource = source;

    // With no source the timer stops and no later tick would let the meters fall, so they are
    // zeroed here. When one source replaces another, the shown levels stay and smoothing goes on
    // from them.
    if (source == nullptr)
        displayedMeters = {};

    updateMeterTimer();
    refreshStripsFromSession();
}

void DesktopMixerWorkspace::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    dropdownOverlay = overlay;

    for (auto* strip :
         {&outputSection.getSendAStrip(), &outputSection.getSendBStrip(), &outputSection.getMasterStrip()})
        strip->setDropdownMenuOverlay (overlay);

    // Only the strips that exist now are reached here; a later rebuild hands the stored
    // dropdownOverlay to the new ones.
    for (auto& strip : strips)
        strip->setDropdownMenuOverlay (overlay);
}

void DesktopMixerWorkspace::setAutomationPreviewPosition (std::optional<std::int64_t> tick)
{
    // Two empty optionals compare equal, so repeated "no preview" calls cost nothing. Tick 480
    // sent twice refreshes once; 480 followed by an empty value refreshes again.
    if (tick == automationPreviewPosition)
        return;

    automationPreviewPosition = tick;
    refreshStripsFromSession();
}

OfferedMixerRequests DesktopMixerWorkspace::currentOfferedRequests() const
{
    if (offeredRequests != nullptr)
        return offeredRequests();

    return OfferedMixerRequests::of (controller);
}

//==============================================================================
bool DesktopMixerWorkspace::isMeteringActive() const
{
    // isVisible reports only this component's own flag, not whether its parents are showing, so
    // pageActive has to be tested as well.
    return meterSource != nullptr && pageActive && isVisible();
}

void DesktopMixerWorkspace::updateMeterTimer()
{
    if (isMeteringActive())
    {
        // Starting a running timer again resets its countdown, so frequent calls would keep
        // putting off the next tick. At 24 Hz a tick comes about every 41 ms.
        if (! isTimerRunning())
            startTimerHz (meterTimerHz);
    }
    else
    {
        stopTimer();
    }
}

void DesktopMixerWorkspace::visibilityChanged()
{
    updateMeterTimer();

    if (isVisible())
        refreshStripsFromSession();
}

void DesktopMixerWorkspace::timerCallback()
{
    // timerCallback is public and can be called without the timer; this test also guarantees that
    // meterSource is not null below.
    if (! isMeteringActive())
        return;

    audio::EngineMeterSnapshot snapshot;
    meterSource->readMeters (snapshot);
    // displayedMeters persists between ticks and carries the smoothed levels, while snapshot holds
    // just this tick's raw reading.
    smoothPadAndGroupMeters (displayedMeters, snapshot);
    updateMeters();
}

//==============================================================================
void DesktopMixerWorkspace::resized()
{
    // The content width depends on the number of strips, so rebuildDynamicStrips calls resized
    // itself even though the page's bounds have not changed.
    const auto layout = layoutMixerPage (getLocalBounds(), static_cast<int> (strips.size()));
    viewport.setBounds (layout.viewport);
    outputSection.setBounds (layout.outputSection);
    outputSection.toFront (false);
    content.setSize (layout.contentWidth, layout.contentHeight);

    for (std::size_t i = 0; i < strips.size(); ++i)
        strips[i]->setBounds (layout.strip (static_cast<int> (i)));
}

void DesktopMixerWorkspace::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::desktopLowerWorkspaceBackground));
}

void DesktopMixerWorkspace::themeChanged()
{
    repaint();
    content.repaint();

    for (auto& strip : strips)
        strip->repaint();
}

//==============================================================================
void DesktopMixerWorkspace::closeOrphanedGesture()
{
    if (! dynamicGestureOpen)
        return;

    // The strip of a running gesture is about to go (an undo or a tool call during a drag):
    // its values land in its own step, which closes now, so no later edit joins it.
    dynamicGestureOpen = false;
    // The flag is already down at this point, so if the commit's notices lead back into a rebuild,
    // the nested call returns early and does not commit again.
    commitMixerProjectEdit();
}

void DesktopMixerWorkspace::rebuildDynamicStrips()
{
    // Read before the row is emptied and resized, because the viewport may move its position when
    // the content shrinks.
    const auto viewPosition = viewport.getViewPosition();
    // Closing the gesture comes before reading the project, so the new descriptors already hold
    // the values that were being dragged.
    closeOrphanedGesture();

    auto built = buildMixerStripDescriptors (session.getProject(), expandedGroups, session.getSelectedPadTrackId(),
                                             displayedMeters);

    content.removeAllChildren();
    strips.clear();
    descriptors.clear();
    strips.reserve (built.size());
    descriptors.reserve (built.size());

    const auto offered = currentOfferedRequests();

    for (std::size_t i = 0; i < built.size(); ++i)
    {
        const auto& descriptor = built[i];
        auto strip = std::make_unique<DesktopChannelStripComponent> (theme);
        strip->setDropdownMenuOverlay (dropdownOverlay);
        strip->setStripKind (descriptor.kind);
        strip->setStripName (descriptor.name);
        strip->setAutomationTargetName (descriptor.label);
        strip->setInsertSlots (descriptor.insertSlots);
        strip->setSendLevels (descriptor.sendALevel, descriptor.sendBLevel);
        // Out-of-range project values are limited for display only: a level of 20 dB shows as 12,
        // one of -130 dB as -96, and the project keeps its own value.
        strip->setPan (std::clamp (descriptor.pan, -1.0f, 1.0f));
        strip->setLevel (std::clamp (descriptor.levelDecibels, -96.0f, 12.0f));
        strip->setMergedMeter (descriptor.mono);
        strip->setMeterLevels (descriptor.meterLeft, descriptor.meterRight);
        strip->setSelected (descriptor.selected);
        strip->setGroupExpanded (descriptor.expanded);
        strip->setMuteSolo (descriptor.muted, descriptor.soloed);
        // Every strip but the last has a divider: with three strips, indexes 0 and 1 show one and
        // index 2 does not.
        strip->setShowsRightDivider (i + 1 < built.size());
        offered.applyTo (*strip);
        wireStrip (*strip, descriptor);
        content.addAndMakeVisible (*strip);
        strips.push_back (std::move (strip));
        // strips and descriptors are filled in step, so index i means the same channel in both;
        // any change to one must be made to the other.
        descriptors.push_back (descriptor);
    }

    resized();
    // Comes after resized because the viewport limits the position to the content's current size.
    // If the row got shorter, the view ends up at its new right end.
    viewport.setViewPosition (viewPosition);
    // The descriptors are built without a tick, so automation at the preview position reaches the
    // new strips through this refresh.
    refreshStripsFromSession();
    repaint();
}

// Runs inside the clicked strip's onNameClicked, and the rebuild destroys that strip with its
// callback. The number is therefore taken by value, and nothing follows the rebuild.
void DesktopMixerWorkspace::toggleGroupExpanded (std::uint16_t groupNumber)
{
    if (expandedGroups.count (groupNumber) > 0)
        expandedGroups.erase (groupNumber);
    else
        expandedGroups.insert (groupNumber);

    rebuildDynamicStrips();
}

void DesktopMixerWorkspace::stripGestureStarted (const juce::String& stepName)
{
    // Only the row's strips raise this flag. Gestures in the output section call
    // beginMixerProjectEdit directly, since a rebuild leaves those strips alone.
    dynamicGestureOpen = true;
    beginMixerProjectEdit (stepName);
}

void DesktopMixerWorkspace::stripGestureEnded()
{
    // A gesture whose step a rebuild closed already has nothing left to close.
    if (! std::exchange (dynamicGestureOpen, false))
        return;

    commitMixerProjectEdit();
}

void DesktopMixerWorkspace::wireStrip (DesktopChannelStripComponent& strip, const StripDescriptor& descriptor)
{
    // The callbacks capture the page and the channel, never the strip or the descriptor: a
    // rebuild inside a callback destroys both.
    const auto channel = stripChannel (descriptor);
    strip.setInsertTarget (channel);
    // The gesture title is fixed at wiring time and copied into the callback, so building a step
    // name needs no lookup in the session.
    const auto title = mixerStripTitle (descriptor.kind, descriptor.name, descriptor.instrumentTrack);

    strip.onPanChanged = [this, channel] (float value) { setPendingMixValue (channel, EditKind::pan, value); };
    strip.onLevelChanged = [this, channel] (float value) { setPendingMixValue (channel, EditKind::volume, value); };
    strip.onSendAChanged = [this, channel] (float value) { setPendingMixValue (channel, EditKind::sendA, value); };
    strip.onSendBChanged = [this, channel] (float value) { setPendingMixValue (channel, EditKind::sendB, value); };
    // Mute and solo travel as 1.0 or 0.0, which lets one setter carry all six kinds of edit.
    strip.onMuteChanged = [this, channel] (bool muted)
    { setPendingMixValue (channel, EditKind::mute, muted ? 1.0f : 0.0f); };
    strip.onSoloChanged = [this, channel] (bool soloed)
    { setPendingMixValue (channel, EditKind::solo, soloed ? 1.0f : 0.0f); };
    strip.onEditGestureStarted = [this, title] (EditKind kind)
    { stripGestureStarted (mixerGestureName (kind, title)); };
    strip.onEditGestureEnded = [this] { stripGestureEnded(); };

    // Evaluated at the moment of the call, so an audio track's current name is used, with "AUDIO"
    // if the session no longer finds the track. The explicit return type is needed because the
    // branches return both literals and strings.
    const auto insertTitle = [this, channel, kind = descriptor.kind]() -> juce::String
    {
        if (kind == ChannelStripKind::group)
            return "GROUP";

        if (kind == ChannelStripKind::pad)
            return "PAD";

        const auto* track = session.findAudioTrack (channel.audioTrackId);
        return track != nullptr ? audioTrackDisplayName (*track).toUpperCase() : juce::String ("AUDIO");
    };

    strip.onAddInsert = [this, channel, insertTitle] { operations.requestAddInsert (channel, insertTitle()); };
    strip.onOpenInsert = [this, channel, insertTitle] (int slot)
    { operations.requestOpenInsertEditor (channel, insertTitle(), slot); };
    strip.onChangeInsert = [this, channel, insertTitle] (int slot)
    { operations.requestReplaceInsert (channel, insertTitle(), slot); };
    strip.onToggleInsertBypass = [this, channel] (int slot) { operations.toggleInsertBypass (channel, slot); };
    strip.onRemoveInsert = [this, channel] (int slot) { operations.removeInsert (channel, slot); };
    strip.onMoveInsert = [this, channel] (int from, int to) { operations.reorderInsert (channel, from, to); };
    // The payload names the insert being dragged and channel is where it lands; the drop goes to
    // duplicateInsert, not to reorderInsert.
    strip.onInsertDropped = [this, channel] (InsertDragPayload payload, int position)
    { operations.duplicateInsert (payload, channel, position); };

    strip.onEditAutomation = [this, channel] (EditKind kind) { operations.editAutomation (channel, kind); };
    strip.isParameterAutomated = [this, channel] (EditKind kind)
    { return operations.isParameterAutomated (channel, kind); };
    strip.onRemoveAutomation = [this, channel] (EditKind kind) { operations.removeAutomation (channel, kind); };

    // A click on a group's name opens or closes its pads, so group strips get no rename callback;
    // the other kinds get one.
    switch (descriptor.kind)
    {
    case ChannelStripKind::group:
        strip.onNameClicked = [this, number = descriptor.groupNumber] { toggleGroupExpanded (number); };
        strip.onMapMidi = [this, number = descriptor.groupNumber] (EditKind kind)
        { mapGroupParameterToMidi (number, kind); };
        break;
    case ChannelStripKind::pad:
        strip.onNameCommitted = [this, pad = descriptor.padTrackId] (juce::String name) { renamePad (pad, name); };
        strip.onMapMidi = [this, pad = descriptor.padTrackId] (EditKind kind) { mapPadParameterToMidi (pad, kind); };
        break;
    case ChannelStripKind::audioTrack:
    // Send and master strips sit in the output section and get their callbacks from
    // wireOutputSection, not from this branch.
    case ChannelStripKind::send:
    case ChannelStripKind::master:
        strip.onNameCommitted = [this, id = descriptor.audioTrackId] (juce::String name)
        { renameAudioTrack (id, name); };
        strip.onMapMidi = [this, id = descriptor.audioTrackId] (EditKind kind)
        { mapAudioTrackParameterToMidi (id, kind); };
        break;
    }
}

void DesktopMixerWorkspace::wireOutputSection()
{
    auto& section = outputSection;
    // Index 0 is send A, and any other value reads as "SEND B".
    const auto sendTitle = [] (int send) { return juce::String (send == 0 ? "SEND A" : "SEND B"); };
    const auto sendTarget = [] (int send) { return sendInsertTarget (send); };
    // A default-constructed target stands for the master channel. The callbacks below copy it, so
    // none of them refers to this local.
    const MixerInsertTarget master;

    section.onMasterPanChanged = [this] (float value)
    {
        // The master mix comes back as a reference and needs no test, whereas pendingSendMix
        // returns a pointer that may be null; in that case the value is dropped and no commit is
        // requested.
        pendingMasterMix().pan = value;
        requestPendingMixerCommit();
    };
    section.onMasterLevelChanged = [this] (float value)
    {
        pendingMasterMix().levelDecibels = value;
        requestPendingMixerCommit();
    };
    section.onMasterMuteChanged = [this] (bool muted)
    {
        pendingMasterMix().muted = muted;
        requestPendingMixerCommit();
    };
    section.onSendPanChanged = [this] (int send, float value)
    {
        if (auto* mix = pendingSendMix (send))
        {
            mix->pan = value;
            requestPendingMixerCommit();
        }
    };
    section.onSendLevelChanged = [this] (int send, float value)
    {
        if (auto* mix = pendingSendMix (send))
        {
            mix->levelDecibels = value;
            requestPendingMixerCommit();
        }
    };
    section.onSendMuteChanged = [this] (int send, bool muted)
    {
        if (auto* mix = pendingSendMix (send))
        {
            mix->muted = muted;
            requestPendingMixerCommit();
        }
    };
    section.onSendEditGestureStarted = [this, sendTitle] (int send, EditKind kind)
    { beginMixerProjectEdit (mixerGestureName (kind, sendTitle (send))); };
    section.onMasterEditGestureStarted = [this] (EditKind kind)
    { beginMixerProjectEdit (mixerGestureName (kind, "MASTER")); };
    section.onEditGestureEnded = [this] { commitMixerProjectEdit(); };

    section.onSendAddInsert = [this, sendTitle, sendTarget] (int send)
    { operations.requestAddInsert (sendTarget (send), sendTitle (send)); };
    section.onSendOpenInsert = [this, sendTitle, sendTarget] (int send, int slot)
    { operations.requestOpenInsertEditor (sendTarget (send), sendTitle (send), slot); };
    section.onSendChangeInsert = [this, sendTitle, sendTarget] (int send, int slot)
    { operations.requestReplaceInsert (sendTarget (send), sendTitle (send), slot); };
    section.onSendToggleInsertBypass = [this, sendTarget] (int send, int slot)
    { operations.toggleInsertBypass (sendTarget (send), slot); };
    section.onSendRemoveInsert = [this, sendTarget] (int send, int slot)
    { operations.removeInsert (sendTarget (send), slot); };
    section.onSendMoveInsert = [this, sendTarget] (int send, int from, int to)
    { operations.reorderInsert (sendTarget (send), from, to); };
    section.onSendInsertDropped = [this, sendTarget] (int send, InsertDragPayload payload, int position)
    { operations.duplicateInsert (payload, sendTarget (send), position); };
    section.onSendMapMidi = [this] (int send, EditKind kind) { mapSendParameterToMidi (send, kind); };

    section.onMasterAddInsert = [this, master] { operations.requestAddInsert (master, "MASTER"); };
    section.onMasterOpenInsert = [this, master] (int slot)
    { operations.requestOpenInsertEditor (master, "MASTER", slot); };
    section.onMasterChangeInsert = [this, master] (int slot)
    { operations.requestReplaceInsert (master, "MASTER", slot); };
    section.onMasterToggleInsertBypass = [this, master] (int slot) { operations.toggleInsertBypass (master, slot); };
    section.onMasterRemoveInsert = [this, master] (int slot) { operations.removeInsert (master, slot); };
    section.onMasterMoveInsert = [this, master] (int from, int to) { operations.reorderInsert (master, from, to); };
    section.onMasterInsertDropped = [this, master] (InsertDragPayload payload, int position)
    { operations.duplicateInsert (payload, master, position); };
    section.onMasterMapMidi = [this] (EditKind kind) { mapMasterParameterToMidi (kind); };
}

//==============================================================================
void DesktopMixerWorkspace::selectionChanged (runtime::ProjectSession&)
{
    // The selected state is part of the descriptors, so a new selection needs them built again.
    rebuildDynamicStrips();
}

void DesktopMixerWorkspace::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId)
{
    // Without this test, a commit in the middle of a drag would destroy the strip under the mouse
    // and close its undo step early.
    if (! committingMixerEdits)
        rebuildDynamicStrips();
}

void DesktopMixerWorkspace::projectChanged (runtime::ProjectSession&)
{
    // Not guarded by committingMixerEdits, because channels may have come or gone. If this lands
    // during a drag, the rebuild first closes that drag's step.
    rebuildDynamicStrips();
}

void DesktopMixerWorkspace::mixerChanged (runtime::ProjectSession&)
{
    // A refresh keeps the strips alive, so a running gesture is not cut off.
    refreshStripsFromSession();
}

void DesktopMixerWorkspace::mixStateChanged (runtime::ProjectSession&)
{
    // The page's own commits are ignored; another writer's mix (the pads strips, a tool) shows.
    if (! committingMixerEdits)
        refreshStripsFromSession();
}

void DesktopMixerWorkspace::insertParameterChanged (runtime::ProjectSession&, MixerInsertTarget, const std::string&,
                                                    int)
{
}

} // namespace qo::desktop
