#pragma once

#include "audio/EngineInsertChainState.h"
#include "audio/EngineMixState.h"
#include "domain/AutomationLane.h"
#include "domain/InsertEffectState.h"
#include "domain/MixState.h"
#include "domain/Project.h"

#include <cstdint>
#include <optional>

/*
    The one builder that turns the project's mixer into what the engine plays:
    every channel's linear gain, pan, sends, mute, solo and insert chain, with
    the automation lanes evaluated at a song position when one is given.

    Message thread (or an offline render's thread), on a record the caller keeps
    and fills again on every playhead push; the engine receives it only through
    `EngineMixer::publishMixState`. Nothing here fails: channels and inserts
    that do not fit are skipped.
*/
namespace qo::runtime
{

/** Song ticks per quarter note, the unit of automation beats. */
inline constexpr double automationTicksPerBeat = 96.0;

/**
    Fills `target` with the chain's active inserts, in order. Invalid inserts
    are skipped; a bypassed one (the lane "insert:<id>:bypass" decides when a
    tick is given and it yields a value: bypassed at 0.5 or more) takes no slot.
    Each placed insert takes the running count as its global index and raises
    it; the chain stops at `maxSlots` (at most 32) or when the running count
    reached 32. With a tick, an internal insert's parameter n is replaced by
    the lane "insert:<id>:param:<n>" where it yields a value, clamped to 0..1.
*/
void buildEngineInsertChain (const domain::InsertChain& chain, int maxSlots, std::int32_t& runningCount,
                             EngineInsertChainState& target, const domain::AutomationLaneList* lanes,
                             std::optional<std::int64_t> tick);

/**
    Rebuilds the whole record from the project: send A and send B returns (from
    the session's return mixes, which the project does not keep), the master,
    each group 1..8 followed by its pads, then the audio tracks in project order
    (at most 64). With a tick every "mix.*" lane of a group, pad or track is
    evaluated at max(0, tick) / 96 beats. All chains share one running count of
    active inserts, in that order. Track input routing is left off: the caller
    fills the armed tracks afterwards.
*/
void applyAutomationToEngine (const domain::Project& project, audio::EngineMixState& state,
                              std::optional<std::int64_t> tick, const domain::MixState& sendAReturn = {},
                              const domain::MixState& sendBReturn = {});

} // namespace qo::runtime
