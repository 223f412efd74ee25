#pragma once

#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/mixer/InsertDragPayload.h"
#include "domain/InsertEffectState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace qo::domain
{
class AudioTrack;
class PadGroup;
class PadTrack;
} // namespace qo::domain

namespace qo::desktop
{

/**
    How the mixer names its channels on strips, in undo steps and in MIDI
    mappings. Pure functions of the project's values; message thread (they
    read the document).
*/

/** The pad's trimmed name unless it is empty or "EMPTY" (any case); else the first non-empty of
    its sample's display name, its instrument plug-in's name (descriptive name first) and its
    MIDI instrument's output name; else "PAD 03". */
juce::String padDisplayName (const domain::PadTrack& pad);

/** The group's trimmed name, or "GROUP " and its index number when that is empty. */
juce::String groupDisplayName (const domain::PadGroup& group);

/** The track's trimmed name, or "AUDIO " and its id when that is empty. */
juce::String audioTrackDisplayName (const domain::AudioTrack& track);

/** A channel's title in undo steps and MIDI labels: the display name trimmed and upper-cased,
    prefixed "PAD ", "GROUP " or "AUDIO TRACK " unless it starts with "PAD ", "GROUP " or
    "AUDIO" already ("AUDIO 2" stays); an instrument track's "MIDI TRACK " unless it starts with
    "MIDI", as the song page names it; send and master names as they are. */
juce::String mixerStripTitle (ChannelStripKind kind, const juce::String& displayName, bool instrumentTrack = false);

/** The title of a track's strip (`mixerStripTitle` of its display name and kind of track). */
juce::String audioTrackStripTitle (const domain::AudioTrack& track);

/** One row per insert of the chain, in order: a plug-in's descriptive name (else its name) or an
    internal effect's type label, its bypass flag and its id. */
std::vector<InsertSlotView> makeInsertSlotViews (const domain::InsertChain& chain);

/** "GROUP A PAD 3": a pad strip's automation target, the pad number without leading zeros. */
juce::String formatPadStripLabel (int groupNumber, int padNumber);

/** "AUDIO TRACK 7" ("MIDI TRACK 7" for an instrument track): a track strip's automation target. */
juce::String formatAudioTrackLabel (std::uint64_t trackId, bool instrumentTrack = false);

} // namespace qo::desktop
