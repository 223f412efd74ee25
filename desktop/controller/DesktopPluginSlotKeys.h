#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    The keys by which the plug-in host holds hosted plug-ins, derived from
    the project: a plug-in insert by its insert id, an instrument by its
    owner or by its shared instance id (several owners then share one
    slot). Message thread (they read the session).
*/

/** "pad-instrument:" and the shared instance id, else "instrument-track:" and the track id. */
std::string makeInstrumentTrackPluginSlotKey (std::uint64_t trackId, const domain::ExternalPluginInsertState& plugin);

/** Every live key, in this order: the plug-in inserts of master, send A and send B; per group
    its chain's, then per pad its chain's and its instrument key (a complete instrument only);
    per audio track its chain's and its instrument key. Shared instances repeat their key. */
std::vector<std::string> collectExternalPluginInserts (const runtime::ProjectSession& session);

/** The first plug-in insert with that id anywhere in the project (same order); null when none
    (internal inserts are not searched). */
const domain::InsertEffectState* findExternalPluginInsertById (const runtime::ProjectSession& session,
                                                               const std::string& effectId);

/** The first insert of any kind with that id on the target's chain; null without the chain. */
const domain::InsertEffectState* findInsertEffect (const runtime::ProjectSession& session,
                                                   const runtime::MixerInsertTarget& target,
                                                   const std::string& effectId);

/** One row of the settings' list of scanned plug-ins. */
struct ScannedPluginRow
{
    juce::String identifier;
    juce::String displayName;
    juce::String details;
    juce::String formatName;
    bool enabled = true;

    bool operator== (const ScannedPluginRow&) const = default;
};

/** The row of a known plug-in: display name the descriptive name, else the name, else the
    identifier; details the non-empty manufacturer, category and file name joined by " / ". */
ScannedPluginRow makeScannedPluginRow (const domain::ExternalPluginInsertState& plugin, bool enabled);

} // namespace qo::desktop
