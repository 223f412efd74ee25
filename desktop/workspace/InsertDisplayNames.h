#pragma once

#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    How inserts and their channels are named in undo steps and choosers.
    Message thread (they read the session).
*/

/** "GROUP A PAD 01", "GROUP B", a track's strip title ("AUDIO TRACK DRUMS", "AUDIO 2"), "SEND A",
    "SEND B", "MASTER"; "PAD", "GROUP" or "AUDIO TRACK" for a channel that does not exist,
    "INSERT TARGET" for an unknown kind. */
juce::String getInsertTargetDisplayName (const runtime::ProjectSession& session,
                                         const runtime::MixerInsertTarget& target);

/** The insert's name upper-cased: a plug-in's descriptive name (else its name), an internal
    effect's type label; "INSERT" when the chain or the slot does not exist. */
juce::String getInsertDisplayName (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                                   int slot);

} // namespace qo::desktop
