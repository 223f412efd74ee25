#pragma once

#include "audio/effects/EngineInsertChainState.h"
#include "audio/mixer/EngineMixState.h"
#include "domain/AutomationLane.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectState.h"
#include "domain/MixState.h"
#include "domain/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/*
    The one builder that turns the project's mixer into what the engine plays:
    every channel's linear gain, pan, sends, mute, solo and insert chain, with
    the automation lanes evaluated at a song position when one is given. The
    lane evaluation lives here too, so that the mixer's displayed values (read
    through the session) and the engine's can never disagree.

    Message thread (or an offline render's thread), on a record the caller keeps
    and fills again on every playhead push; the engine receives it only through
    `EngineMixer::publishMixState`. Nothing here fails: channels and inserts
    that do not fit are skipped.
*/
namespace qo::audio
{

/** Song ticks per quarter note, the unit of automation beats. */
inline constexpr double automationTicksPerBeat = 96.0;

/** The beat at which lanes are read for a song tick: max(0, tick) / 96. */
double automationBeatForTick (std::int64_t tick) noexcept;

/** Whether one build reads the lanes, and at which beat. */
struct AutomationEvaluation
{
    double beat = 0.0;
    bool evaluate = false;
};

/**
    The value of the lane driving `parameterId` at `beat`, in the parameter's
    own unit (no range applied): the first point's value at or before it, the
    last point's at or after it, in between the value of the point before
    (step) or the straight line between the two neighbours (linear). Nothing
    for a missing, disabled or empty lane or a beat that is not finite.
*/
std::optional<double> evaluateAutomationLane (const domain::AutomationLaneList& lanes, std::string_view parameterId,
                                              double beat);

/**
    Overwrites each of level, pan, send A, send B, mute and solo whose "mix.*"
    lane yields a value at `beat`: level clamped to -96..12 dB, pan to -1..1,
    sends to 0..1; mute and solo are on from 0.5. Other fields keep their values.
*/
void applyMixAutomation (domain::MixState& mix, const domain::AutomationLaneList& lanes, double beat);

/**
    The key under which an instrument track's plug-in instance is prepared:
    "pad-instrument:" + sharedInstanceId, or "pad-instrument:instrument-track:"
    + the track id when the plug-in has none. Pads key their instrument the
    same way, so a pad and a track with one sharedInstanceId share an instance.
*/
std::string instrumentTrackPluginSlotKey (std::uint64_t audioTrackId, const domain::ExternalPluginInsertState& plugin);

/**
    Fills `target` with the chain's active inserts, in order. Invalid inserts
    are skipped; a bypassed one takes no slot (with lanes and evaluation on,
    the lane "insert:<id>:bypass" decides where it yields a value: bypassed at
    0.5 or more). Each placed insert takes the running count as its engine slot
    and raises it; the chain stops at `maxSlots` (at most 32) or once the
    running count reached 32, which also leaves every later chain of the same
    build empty. With lanes and evaluation on, an internal insert's parameter n
    is replaced by the lane "insert:<id>:param:<n>" where it yields a value,
    clamped to 0..1.
*/
void buildEngineInsertChain (const domain::InsertChain& chain, int maxSlots, std::int32_t& runningCount,
                             EngineInsertChainState& target, const domain::AutomationLaneList* lanes,
                             AutomationEvaluation evaluation);

/** The same, evaluating at `automationBeatForTick` of the tick when one is given. */
void buildEngineInsertChain (const domain::InsertChain& chain, int maxSlots, std::int32_t& runningCount,
                             EngineInsertChainState& target, const domain::AutomationLaneList* lanes,
                             std::optional<std::int64_t> tick);

/**
    Rebuilds the whole record from the project: send A and send B returns (from
    the session's return mixes, which the project does not keep), the master,
    each group 1..8 followed by its pads, then the audio tracks in project order
    (at most 64). With a tick every lane of a group, pad or track is evaluated
    at max(0, tick) / 96 beats; without one the stored values are used. All
    chains share one running count of active inserts, in that order, so that
    order decides which inserts get the 32 engine slots. Track input routing
    is left off: the caller fills the armed tracks afterwards.
*/
void applyAutomationToEngine (const domain::Project& project, audio::EngineMixState& state,
                              std::optional<std::int64_t> tick, const domain::MixState& sendAReturn = {},
                              const domain::MixState& sendBReturn = {});

} // namespace qo::audio
