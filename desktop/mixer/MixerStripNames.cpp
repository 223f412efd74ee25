/*
 * Builds the texts the mixer shows or uses as targets for its channels. Display names come from
 * the user's own naming with fallbacks, titles are display names upper-cased and given a channel
 * prefix, and labels are made from numbers alone, so renaming a channel changes its title but not
 * its label.
 */
#include "desktop/mixer/MixerStripNames.h"

#include "desktop/mixer/MixerParameters.h"
#include "domain/AudioTrack.h"
#include "domain/InsertEffectCatalogue.h"
#include "domain/PadGroup.h"
#include "domain/PadTrack.h"

namespace qo::desktop
{

juce::String padDisplayName (const domain::PadTrack& pad)
{
    const auto name = juce::String (pad.name()).trim();

    // "EMPTY" counts as no name, so a pad called that still shows what it plays.
    if (name.isNotEmpty() && ! name.equalsIgnoreCase ("EMPTY"))
        return name;

    // Each source is tried in turn, and one whose name is blank after trimming falls through to
    // the next instead of ending the search.
    if (const auto source = pad.audioSampleSource())
        if (const auto sample = juce::String (source->asset.displayName).trim(); sample.isNotEmpty())
            return sample;

    if (const auto plugin = pad.instrumentPlugin())
        if (const auto pluginName = juce::String (plugin->displayName()).trim(); pluginName.isNotEmpty())
            return pluginName;

    if (const auto midi = pad.midiInstrumentSource())
        if (const auto output = juce::String (midi->midiOutputName).trim(); output.isNotEmpty())
            return output;

    // Only the number is padded, as the member call binds before the +: index 3 gives "PAD 03" and
    // 12 gives "PAD 12".
    return "PAD " + juce::String (static_cast<int> (pad.index())).paddedLeft ('0', 2);
}

juce::String groupDisplayName (const domain::PadGroup& group)
{
    const auto name = juce::String (group.name()).trim();
    return name.isNotEmpty() ? name : "GROUP " + juce::String (static_cast<int> (group.groupIndex()));
}

juce::String audioTrackDisplayName (const domain::AudioTrack& track)
{
    const auto name = juce::String (track.name()).trim();
    return name.isNotEmpty() ? name : "AUDIO " + juce::String (static_cast<juce::uint64> (track.id()));
}

juce::String mixerStripTitle (ChannelStripKind kind, const juce::String& displayName, bool instrumentTrack)
{
    const auto title = displayName.trim().toUpperCase();
    // Compares against the upper-cased title, so the match ignores the case the user typed. The
    // test may be shorter than the prefix. "PAD " includes its space: "Pad 5" stays "PAD 5", while
    // "Pads" becomes "PAD PADS".
    const auto prefixed = [&title] (const char* prefix, const char* test)
    { return title.startsWith (test) ? title : juce::String (prefix) + title; };

    switch (kind)
    {
    case ChannelStripKind::pad:
        return prefixed ("PAD ", "PAD ");
    case ChannelStripKind::group:
        return prefixed ("GROUP ", "GROUP ");
    case ChannelStripKind::audioTrack:
        // The tests have no trailing space, so "Audiobook" becomes "AUDIOBOOK" without a prefix,
        // while "Vocals" becomes "AUDIO TRACK VOCALS".
        return instrumentTrack ? prefixed ("MIDI TRACK ", "MIDI") : prefixed ("AUDIO TRACK ", "AUDIO");
    case ChannelStripKind::send:
    case ChannelStripKind::master:
        break;
    }

    return title;
}

std::vector<InsertSlotView> makeInsertSlotViews (const domain::InsertChain& chain)
{
    std::vector<InsertSlotView> views;
    views.reserve (chain.size());

    // The rows keep the chain's order and carry each insert's id, so a row can be matched to its
    // insert by id as well as by position.
    for (const auto& insert : chain)
        views.push_back ({insert.isExternalPlugin()
                              ? juce::String (insert.plugin.displayName())
                              : juce::String (std::string (domain::insertEffectTypeLabel (insert.type))),
                          insert.bypassed, insert.id});

    return views;
}

juce::String formatPadStripLabel (int groupNumber, int padNumber)
{
    return formatGroupLabel (groupNumber) + " PAD " + juce::String (padNumber);
}

juce::String formatAudioTrackLabel (std::uint64_t trackId, bool instrumentTrack)
{
    return (instrumentTrack ? "MIDI TRACK " : "AUDIO TRACK ") + juce::String (static_cast<juce::uint64> (trackId));
}

juce::String audioTrackStripTitle (const domain::AudioTrack& track)
{
    return mixerStripTitle (ChannelStripKind::audioTrack, audioTrackDisplayName (track), track.isInstrument());
}

} // namespace qo::desktop
