/*
 * Turns the project into a flat list of mixer strips holding copies of names, inserts, mix values
 * and meter levels. One walk goes through the groups with a loaded pad, their pads where expanded,
 * and then the tracks. Each strip gets its identity first, because the meter lookup calls
 * stripChannel, which reads that identity back from the half-built strip. The caller's set of
 * expanded groups is read during the walk and pruned after it, so a build can change the caller's
 * state.
 */
#include "desktop/mixer/MixerStripDescriptors.h"

#include "desktop/mixer/MixerChannelOperations.h"
#include "desktop/mixer/MixerChannelValues.h"
#include "desktop/mixer/MixerParameters.h"
#include "desktop/mixer/MixerStripNames.h"
#include "domain/Project.h"

namespace qo::desktop
{

namespace
{
    // Group, pad and track strips share this step because all three supply a MixState; a pad
    // reaches its own through mixState().
    void takeMix (MixerStripDescriptor& strip, const domain::MixState& mix)
    {
        strip.sendALevel = static_cast<float> (mix.sendALevel);
        strip.sendBLevel = static_cast<float> (mix.sendBLevel);
        strip.pan = static_cast<float> (mix.pan);
        strip.levelDecibels = static_cast<float> (mix.levelDecibels);
        strip.muted = mix.muted;
        strip.soloed = mix.soloed;
    }

    // Needs the strip's kind and the id field that goes with it already set. A strip still holding
    // its defaults would be looked up as group 0.
    void takeMeters (MixerStripDescriptor& strip, const audio::EngineMeterSnapshot& meters)
    {
        const auto pair = channelMeterPair (meters, stripChannel (strip));
        strip.meterLeft = pair.left;
        strip.meterRight = pair.right;
    }
} // namespace

bool isLoadedForMixer (const domain::PadTrack& pad)
{
    if (pad.audioSampleSource().has_value() || pad.instrumentPlugin().has_value())
        return true;

    // A MIDI source alone does not count: without an audio input nothing comes back for a strip to
    // carry.
    const auto midi = pad.midiInstrumentSource();
    return midi.has_value() && midi->hasAudioInput();
}

runtime::MixerInsertTarget stripChannel (const MixerStripDescriptor& strip)
{
    switch (strip.kind)
    {
    case ChannelStripKind::group:
        return runtime::MixerInsertTarget::forGroup (strip.groupNumber);
    case ChannelStripKind::pad:
        return runtime::MixerInsertTarget::forPad (strip.padTrackId);
    case ChannelStripKind::audioTrack:
    case ChannelStripKind::send:
    case ChannelStripKind::master:
        break;
    }

    // Track strips end up here. Send and master kinds do too, with whatever audioTrackId they hold
    // (0 by default), but the builder below makes no strips of those kinds.
    return audioTrackInsertTarget (strip.audioTrackId);
}

std::vector<MixerStripDescriptor> buildMixerStripDescriptors (const domain::Project& project,
                                                              std::set<std::uint16_t>& expandedGroups,
                                                              const domain::PadTrackId& selectedPad,
                                                              const audio::EngineMeterSnapshot& meters)
{
    std::vector<MixerStripDescriptor> strips;
    std::set<std::uint16_t> shown;

    for (const auto& group : project.groups())
    {
        std::vector<const domain::PadTrack*> loaded;

        for (const auto& pad : group.padTracks())
            if (isLoadedForMixer (pad))
                loaded.push_back (&pad);

        // Leaving before the number enters `shown` is what makes an expanded group without loaded
        // pads lose its expansion at the end.
        if (loaded.empty())
            continue;

        const auto number = group.id();
        shown.insert (number);
        const auto expanded = expandedGroups.count (number) > 0;

        MixerStripDescriptor groupStrip;
        groupStrip.kind = ChannelStripKind::group;
        groupStrip.groupNumber = number;
        groupStrip.name = groupDisplayName (group);
        groupStrip.label = formatGroupLabel (number);
        groupStrip.insertSlots = makeInsertSlotViews (group.insertChain());
        takeMix (groupStrip, group.mix());
        groupStrip.expanded = expanded;
        takeMeters (groupStrip, meters);
        strips.push_back (std::move (groupStrip));

        // The group strip is already in the list at this point, so its pads land directly behind
        // it.
        if (! expanded)
            continue;

        for (const auto* pad : loaded)
        {
            MixerStripDescriptor padStrip;
            padStrip.kind = ChannelStripKind::pad;
            padStrip.groupNumber = number;
            padStrip.padTrackId = pad->id();
            padStrip.name = padDisplayName (*pad);
            padStrip.label = formatPadStripLabel (number, pad->index());
            padStrip.insertSlots = makeInsertSlotViews (pad->insertChain());
            takeMix (padStrip, pad->mix().mixState());
            padStrip.selected = pad->id() == selectedPad;
            takeMeters (padStrip, meters);
            strips.push_back (std::move (padStrip));
        }
    }

    // Runs after the whole group loop, once `shown` is complete. With {1, 3} expanded and loaded
    // pads only in groups 1 and 2, `shown` is {1, 2} and the set shrinks to {1}. Numbers of groups
    // no longer in the project go the same way.
    std::erase_if (expandedGroups, [&shown] (std::uint16_t number) { return shown.count (number) == 0; });

    for (const auto& track : project.audioTracks())
    {
        MixerStripDescriptor trackStrip;
        trackStrip.kind = ChannelStripKind::audioTrack;
        trackStrip.audioTrackId = track.id();
        trackStrip.name = audioTrackDisplayName (track);
        trackStrip.instrumentTrack = track.isInstrument();
        trackStrip.label = formatAudioTrackLabel (track.id(), trackStrip.instrumentTrack);
        trackStrip.insertSlots = makeInsertSlotViews (track.insertChain());
        takeMix (trackStrip, track.mix());
        trackStrip.mono = track.channelMode() == domain::AudioTrackChannelMode::mono;
        takeMeters (trackStrip, meters);
        strips.push_back (std::move (trackStrip));
    }

    return strips;
}

} // namespace qo::desktop
