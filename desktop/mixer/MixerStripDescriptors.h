#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/mixer/InsertDragPayload.h"
#include "domain/PadTrackId.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>
#include <vector>

namespace qo::domain
{
class Project;
class PadTrack;
} // namespace qo::domain

namespace qo::desktop
{

/** One dynamic strip of the mixer page as built from the project: which channel, its names,
    inserts, mix values and meters at build time. */
struct MixerStripDescriptor
{
    ChannelStripKind kind = ChannelStripKind::group;
    /** Group and pad strips: the group's number (its id, 1-based). */
    std::uint16_t groupNumber = 0;
    domain::PadTrackId padTrackId;
    std::uint64_t audioTrackId = 0;
    juce::String name;
    /** The automation target: "GROUP A", "GROUP A PAD 3", "AUDIO TRACK 2". */
    juce::String label;
    std::vector<InsertSlotView> insertSlots;
    float sendALevel = 0.0f, sendBLevel = 0.0f, pan = 0.0f, levelDecibels = 0.0f;
    float meterLeft = 0.0f, meterRight = 0.0f;
    bool selected = false;
    bool expanded = false;
    bool mono = false;
    /** A track strip whose track plays an instrument (a MIDI track on the song page). */
    bool instrumentTrack = false;
    bool muted = false, soloed = false;
};

/** Whether a pad gets a strip: it holds a sample, a complete instrument plug-in, or a MIDI
    instrument whose audio comes back through an input. */
bool isLoadedForMixer (const domain::PadTrack& pad);

/**
    The page's strips in display order: each group with loaded pads, followed by its loaded
    pads while its number is in `expandedGroups`, then every audio and instrument track.
    Removes from `expandedGroups` the groups that got no strip, so a group that lost its last
    loaded pad comes back collapsed. Message thread (reads the project).
*/
std::vector<MixerStripDescriptor> buildMixerStripDescriptors (const domain::Project& project,
                                                              std::set<std::uint16_t>& expandedGroups,
                                                              const domain::PadTrackId& selectedPad,
                                                              const audio::EngineMeterSnapshot& meters);

/** The group, pad or track channel the strip shows. */
runtime::MixerInsertTarget stripChannel (const MixerStripDescriptor& strip);

} // namespace qo::desktop
