/*
 * Builds display texts for a mixer channel and for an insert in one of its slots by looking both
 * up in the session. Each lookup that finds nothing ends in a generic word, so callers get a text
 * even for a target that has since been removed. The two functions are independent: the insert's
 * name does not contain its channel's.
 */
#include "desktop/workspace/InsertDisplayNames.h"

#include "desktop/mixer/MixerParameters.h"
#include "desktop/mixer/MixerStripNames.h"
#include "domain/InsertEffectCatalogue.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

juce::String getInsertTargetDisplayName (const runtime::ProjectSession& session,
                                         const runtime::MixerInsertTarget& target)
{
    switch (target.kind)
    {
    case runtime::MixerInsertTarget::pad:
    {
        const auto* pad = session.findPadTrack (target.padTrackId);

        if (pad == nullptr)
            return "PAD";

        const auto* group = session.findGroup (target.padTrackId.group());
        // A pad whose group is not found loses just the prefix and is still named by its number.
        // The index is padded to two digits: 7 reads "PAD 07", 12 stays "PAD 12".
        const auto prefix = group != nullptr ? formatGroupLabel (group->id()) + " " : juce::String();
        return prefix + "PAD " + juce::String (static_cast<int> (pad->index())).paddedLeft ('0', 2);
    }

    case runtime::MixerInsertTarget::group:
        return session.findGroup (target.groupId) != nullptr ? formatGroupLabel (target.groupId) : "GROUP";

    case runtime::MixerInsertTarget::audioTrack:
        // Tracks are searched by id, so the name follows a track when its position in the project
        // changes.
        for (const auto& track : session.getProject().audioTracks())
            if (track.id() == target.audioTrackId)
                return audioTrackStripTitle (track);

        return "AUDIO TRACK";
    case runtime::MixerInsertTarget::sendA:
        return "SEND A";
    case runtime::MixerInsertTarget::sendB:
        return "SEND B";
    case runtime::MixerInsertTarget::master:
        return "MASTER";
    default:
        break;
    }

    return "INSERT TARGET";
}

juce::String getInsertDisplayName (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                                   int slot)
{
    const auto* chain = session.findInsertChain (target);

    // Checked before the indexing below; a negative slot would otherwise become a huge index in
    // the cast.
    if (chain == nullptr || slot < 0 || slot >= static_cast<int> (chain->size()))
        return "INSERT";

    const auto& insert = (*chain)[static_cast<std::size_t> (slot)];

    if (insert.isExternalPlugin())
        return juce::String (insert.plugin.displayName()).toUpperCase();

    return juce::String (std::string (domain::insertEffectTypeLabel (insert.type))).toUpperCase();
}

} // namespace qo::desktop
