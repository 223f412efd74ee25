#include "desktop/controller/DesktopEngineSync.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <array>

namespace qo::desktop
{

namespace
{
    bool hasActiveLane (const domain::AutomationLaneList& lanes)
    {
        return std::any_of (lanes.begin(), lanes.end(),
                            [] (const domain::AutomationLane& lane) { return lane.enabled && ! lane.points.empty(); });
    }
} // namespace

DesktopEngineSync::DesktopEngineSync (runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse)
    : session (sessionToUse)
    , engine (engineToUse)
    , mixStateSnapshot (std::make_unique<audio::EngineMixState>())
    , padPreparer (engineToUse)
{
}

DesktopEngineSync::~DesktopEngineSync()
{
    cancelPendingUpdate();
}

//==============================================================================
void DesktopEngineSync::requestSync()
{
    pending.requested = true;
    pending.prepareInstruments = false;
    triggerAsyncUpdate();
}

void DesktopEngineSync::handleAsyncUpdate()
{
    if (! pending.requested)
        return;

    const auto taken = pending;
    pending = {};
    syncWithSession (taken.refreshPlugins, taken.prepareInstruments);
}

void DesktopEngineSync::syncNow (bool refreshPlugins, bool prepareInstruments)
{
    cancelPendingSync();
    syncWithSession (refreshPlugins, prepareInstruments);
}

void DesktopEngineSync::cancelPendingSync()
{
    pending = {};
    cancelPendingUpdate();
}

void DesktopEngineSync::syncWithSession (bool refreshPlugins, bool prepareInstruments)
{
    if (refreshPlugins && refreshPluginSlots != nullptr)
        refreshPluginSlots();

    // The engine's state as its latest request leaves it: a play asked for but not yet taken by
    // the device thread already plays automated material, from its start tick.
    const auto transport = engine.readRequestedTransport();

    if ((transport.playing || engine.isCountInActive()) && hasActiveAutomation())
    {
        pushPlayheadPosition (transport.tick, prepareInstruments);
        return;
    }

    playhead.shown = false;
    playhead.shownWhileStopped = false;

    if (onPlayheadChanged != nullptr)
        onPlayheadChanged (std::nullopt);

    session.applyAutomationToEngine (*mixStateSnapshot);
    publish (prepareInstruments);
}

void DesktopEngineSync::publish (bool prepareInstruments)
{
    if (fillTrackInputRouting != nullptr)
        fillTrackInputRouting (*mixStateSnapshot);

    engine.publishMixState (*mixStateSnapshot, prepareInstruments);
}

//==============================================================================
void DesktopEngineSync::pushPlayheadPosition (std::int64_t tick, bool prepareInstruments)
{
    playhead.shown = true;
    playhead.shownWhileStopped = false;
    playhead.tick = std::max<std::int64_t> (tick, 0);

    session.applyAutomationToEngineAtTick (*mixStateSnapshot, playhead.tick);
    publish (prepareInstruments);

    if (onPlayheadChanged != nullptr)
        onPlayheadChanged (playhead.tick);
}

void DesktopEngineSync::clearPlayheadPosition (bool resync)
{
    if (onPlayheadChanged != nullptr)
        onPlayheadChanged (std::nullopt);

    if (isPlayheadShown())
        playhead = {};

    if (resync)
        syncNow (false, false);
}

void DesktopEngineSync::followPlayhead()
{
    // A shown playhead is hidden once, with one resynchronisation that puts the stored
    // (unautomated) mix back; while nothing is shown there is nothing to publish.
    if (! hasActiveAutomation())
    {
        if (isPlayheadShown())
            clearPlayheadPosition (true);

        return;
    }

    // Until the device thread takes a start or a move, the published playhead is the old one:
    // following it would put back the mix of the old position (or the unautomated mix after a
    // stop) over the one published for the start, and the first block would play it.
    const auto transport = engine.readRequestedTransport();

    if (transport.playing)
    {
        const auto tick = std::max<std::int64_t> (transport.tick, 0);

        if (! playhead.shown || tick != playhead.tick)
            pushPlayheadPosition (tick, false);

        return;
    }

    if (! engine.isCountInActive() && ! playheadHold && isPlayheadShown())
        clearPlayheadPosition (true);
}

bool DesktopEngineSync::hasActiveAutomation()
{
    if (automation.known)
        return automation.present;

    const auto& project = session.getProject();
    auto present = false;

    for (const auto& group : project.groups())
    {
        present = present || hasActiveLane (group.automationLanes());

        for (const auto& pad : group.padTracks())
            present = present || hasActiveLane (pad.automationLanes());
    }

    for (const auto& track : project.audioTracks())
        present = present || hasActiveLane (track.automationLanes());

    automation = {true, present};
    return present;
}

//==============================================================================
void DesktopEngineSync::refreshPadPlaybackSource (int globalPadIndex, const domain::PadTrackId& pad)
{
    if (globalPadIndex < 0 || globalPadIndex >= 128)
        return;

    const auto source = buildPadPlaybackSource != nullptr ? buildPadPlaybackSource (pad) : std::nullopt;

    if (source.has_value())
        padPreparer.setSource (globalPadIndex, *source);
    else
        padPreparer.clear (globalPadIndex);
}

void DesktopEngineSync::rebuildAllPadPlaybackSources()
{
    // One publication at the end: publishing an emptied table first would free every decoded
    // sample, which the pads of the same project then read again.
    std::array<std::optional<audio::PadPlaybackSource>, 128> sources;

    if (buildPadPlaybackSource != nullptr)
        for (const auto& group : session.getProject().groups())
            for (const auto& pad : group.padTracks())
                if (const auto index = pad.id().toGlobalPadIndex(); index >= 0 && index < 128)
                    sources[static_cast<std::size_t> (index)] = buildPadPlaybackSource (pad.id());

    for (int index = 0; index < 128; ++index)
    {
        if (const auto& source = sources[static_cast<std::size_t> (index)]; source.has_value())
            padPreparer.setSource (index, *source, false);
        else
            padPreparer.clear (index, false);
    }

    engine.publishPadPlaybackSettings();
    padSourcesBuilt = true;
}

void DesktopEngineSync::ensurePadPlaybackSources()
{
    if (! padSourcesBuilt)
        rebuildAllPadPlaybackSources();

    padPreparer.finishPending();
}

} // namespace qo::desktop
