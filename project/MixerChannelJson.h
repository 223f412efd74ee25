#pragma once

#include "domain/AutomationLane.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectState.h"
#include "domain/MixState.h"
#include "domain/TrackColour.h"

#include <juce_core/juce_core.h>

/*
    The objects every mixer channel of "project.json" carries (master, send A,
    send B, each group, pad and audio track): the mix, an optional custom
    colour, the insert chain and the automation lanes, plus the hosted plug-in
    description used by inserts and instruments.

    Each writer takes the model value and returns a JSON value with its keys in
    the document's order; each reader takes a JSON value that may be missing
    or of the wrong kind and returns the model value with defaults filled in.
    Readers never fail: entries that cannot be made valid are dropped. Ranges
    the model checks later (mix levels, duplicate insert ids) are left alone
    here for validation after load. Stateless; any thread.
*/
namespace qo::project
{

/** {"levelDecibels", "pan", "sendALevel", "sendBLevel", "muted", "soloed"}. */
juce::var writeMixState (const domain::MixState& mix);
/** No key is clamped; a value that is not an object gives the zero mix. */
domain::MixState readMixState (const juce::var& value);

/** Call only for a custom colour (the document omits the key otherwise). */
juce::var writeTrackColour (const domain::TrackColour& colour);
/** Not custom unless "custom" is true; components clamped into 0..255. */
domain::TrackColour readTrackColour (const juce::var& value);

/** The inserts in chain order; internal parameters clamped into 0..1. */
juce::var writeInsertChain (const domain::InsertChain& chain);
/**
    The valid inserts in array order. Left-over empty slots and internal types
    that are unknown or not offered are dropped; a missing id becomes
    "insert-<n>-<type>" (or "insert-<n>-external-plugin") with n counting the
    ids generated in this chain.
*/
domain::InsertChain readInsertChain (const juce::var& value);

/** All thirteen keys, always. */
juce::var writeExternalPluginState (const domain::ExternalPluginInsertState& plugin);
/**
    The state with defaults filled in, possibly incomplete (the caller decides
    whether to keep it). A complete state without a shared instance id gets a
    new random one, so instances saved by older versions stay distinguishable.
*/
domain::ExternalPluginInsertState readExternalPluginState (const juce::var& value);

/** {"lanes": [...]} with every lane and point; call only when there is a lane. */
juce::var writeAutomationLanes (const domain::AutomationLaneList& lanes);
/**
    The lanes merged one by one through `qo::domain::upsertAutomationLane`,
    which sorts and merges their points and drops lanes it refuses. The owner
    then applies the list with its own setter, which prunes lanes for
    parameters it does not offer.
*/
domain::AutomationLaneList readAutomationLanes (const juce::var& value);

} // namespace qo::project
