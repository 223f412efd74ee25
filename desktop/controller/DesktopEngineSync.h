#pragma once

#include "audio/engine/PadPlaybackPreparer.h"
#include "audio/mixer/EngineMixState.h"
#include "audio/voices/PadPlaybackSource.h"
#include "domain/PadTrackId.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
    Keeps the live engine's copy of the mix true to the project: one
    synchronisation fills the controller's mix-state record from the session
    (with automation at the playhead while playing automated material) and
    publishes it to the engine.

    Two speeds: `requestSync` coalesces any number of requests made in one
    message-loop turn into one synchronisation (pad, mix and insert-parameter
    changes, a fader or knob drag); `syncNow` cancels a pending request and
    synchronises at once (project, chain and mixer changes, device recovery).

        sync.requestSync();            // twenty level changes ...
        // ... publish once, on the next loop turn

    The playhead follow of the controller's 30 Hz timer (`followPlayhead`)
    pushes the playhead while the engine plays automated material; otherwise
    it resynchronises only when it hides a playhead that was shown, so an idle
    engine is not republished 30 times a second.

    Message thread only; the session and the engine outlive it.
*/
class DesktopEngineSync final : private juce::AsyncUpdater
{
public:
    DesktopEngineSync (runtime::ProjectSession& session, audio::PadAuditionEngine& engine);
    ~DesktopEngineSync() override;

    /** On a synchronisation with plug-in refresh: hands the live plug-in slot keys to the
        plug-in host, which frees every other slot. */
    std::function<void()> refreshPluginSlots;
    /** Fills the recording inputs of armed audio tracks into the record before it goes out. */
    std::function<void (audio::EngineMixState&)> fillTrackInputRouting;
    /** The playhead the editors show: a tick while shown, nothing when hidden. */
    std::function<void (std::optional<std::int64_t>)> onPlayheadChanged;
    /** What the engine plays for a pad's sequenced notes: its sample, instrument plug-in or
        MIDI instrument; nothing for an empty pad or one whose sample cannot be found. */
    std::function<std::optional<audio::PadPlaybackSource> (const domain::PadTrackId&)> buildPadPlaybackSource;

    //==============================================================================
    /** Coalesced: one synchronisation at the next message-loop turn, without instrument
        preparation and keeping a plug-in refresh asked for before. */
    void requestSync();
    /** Cancels a pending request and synchronises at once. */
    void syncNow (bool refreshPlugins, bool prepareInstruments);
    /** A pending request is dropped (teardown). */
    void cancelPendingSync();
    bool isSyncPending() const noexcept { return pending.requested; }

    //==============================================================================
    /** Publishes the mix with automation at the tick (0 below 1) and shows the playhead. */
    void pushPlayheadPosition (std::int64_t tick, bool prepareInstruments);
    /** Hides the playhead; with `resync`, synchronises at once. */
    void clearPlayheadPosition (bool resync);
    bool isPlayheadShown() const noexcept { return playhead.shown || playhead.shownWhileStopped; }
    /** Keeps the playhead shown while stopped. */
    void setPlayheadHold (bool hold) noexcept { playheadHold = hold; }

    /** The 30 Hz timer's duty. */
    void followPlayhead();

    /** Whether an enabled automation lane with a point exists on a group, a pad or an audio
        track; cached until `invalidateAutomationPresence`. */
    bool hasActiveAutomation();
    void invalidateAutomationPresence() noexcept { automation.known = false; }

    //==============================================================================
    /** The engine's stored settings of one pad (0..127), which its sequenced notes play:
        rebuilt from the pad's source (a sample is read off the message thread first when the
        engine does not hold it yet), reset for an empty pad. */
    void refreshPadPlaybackSource (int globalPadIndex, const domain::PadTrackId& pad);
    void rebuildAllPadPlaybackSources();
    /** Before playback starts: builds every pad once and waits for samples still being read,
        so the first notes of every pad sound. */
    void ensurePadPlaybackSources();

    /** Pads whose sample is still being read. */
    int getPadSamplesBeingRead() const noexcept { return padPreparer.getPendingCount(); }

    const audio::EngineMixState& getMixStateSnapshot() const noexcept { return *mixStateSnapshot; }

private:
    void handleAsyncUpdate() override;
    void syncWithSession (bool refreshPlugins, bool prepareInstruments);
    void publish (bool prepareInstruments);

    struct PendingSync
    {
        bool requested = false;
        bool refreshPlugins = false;
        bool prepareInstruments = true;
    };

    struct PlayheadState
    {
        bool shown = false;
        bool shownWhileStopped = false;
        std::int64_t tick = 0;
    };

    struct AutomationPresence
    {
        bool known = false;
        bool present = false;
    };

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    std::unique_ptr<audio::EngineMixState> mixStateSnapshot;
    PendingSync pending;
    PlayheadState playhead;
    AutomationPresence automation;
    audio::PadPlaybackPreparer padPreparer;
    bool playheadHold = false;
    bool padSourcesBuilt = false;
};

} // namespace qo::desktop
