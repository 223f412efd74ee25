/*
 * Builds the texts that name an insert's target and its plug-in, in one form for log lines and
 * another for undo steps. The functions look tracks and groups up in the session at each call, so
 * a text shows the names of that moment. A missing track or an empty name leads to a fallback
 * text, not an error.
 */
#include "desktop/controller/InsertLoadNames.h"

#include "desktop/mixer/InsertEffectNames.h"
#include "desktop/undo/UndoStepNames.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

using project::toJuceString;

namespace
{
    // Searches the tracks in order and returns a pointer to the project's own track, or null when
    // the id is unknown. Use the pointer at once, since a change to the track list may invalidate
    // it.
    const domain::AudioTrack* findTrack (const runtime::ProjectSession& session, std::uint64_t trackId)
    {
        for (const auto& track : session.getProject().audioTracks())
            if (track.id() == trackId)
                return &track;

        return nullptr;
    }

    /** The track's trimmed name upper-cased; empty without the track or a name. */
    juce::String trackLabel (const runtime::ProjectSession& session, std::uint64_t trackId)
    {
        const auto* track = findTrack (session, trackId);
        return track != nullptr ? toJuceString (track->name()).trim().toUpperCase() : juce::String();
    }
} // namespace

void writeInsertLoadLog (const juce::String& event)
{
    juce::Logger::writeToLog ("QO Studio insert load: " + event);
}

juce::String insertTargetShortLabel (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    using Target = runtime::MixerInsertTarget;

    switch (target.kind)
    {
    case Target::pad:
        return "PAD";
    case Target::group:
        return "GROUP";
    case Target::audioTrack:
    {
        // A name of spaces alone trims to nothing and so also ends up as "AUDIO".
        const auto name = trackLabel (session, target.audioTrackId);
        return name.isNotEmpty() ? name : juce::String ("AUDIO");
    }
    case Target::sendA:
        return "SEND A";
    case Target::sendB:
        return "SEND B";
    case Target::master:
        return "MASTER";
    default:
        return "INSERT";
    }
}

juce::String describeInsertTargetForLog (const runtime::ProjectSession& session,
                                         const runtime::MixerInsertTarget& target)
{
    using Target = runtime::MixerInsertTarget;
    // For an audio track the label is already its name, so track 7 called "Bass" is logged as
    // "BASS:7", and as "AUDIO:7" without a name. The id tells apart tracks that share a name.
    const auto label = insertTargetShortLabel (session, target);

    switch (target.kind)
    {
    case Target::pad:
        return label + ":" + toJuceString (target.padTrackId.text());
    case Target::group:
        return label + ":" + juce::String (static_cast<int> (target.groupId));
    case Target::audioTrack:
        return label + ":" + juce::String (static_cast<std::int32_t> (target.audioTrackId));
    default:
        return label;
    }
}

juce::String describeInsertTargetForUndo (const runtime::ProjectSession& session,
                                          const runtime::MixerInsertTarget& target)
{
    using Target = runtime::MixerInsertTarget;

    switch (target.kind)
    {
    case Target::pad:
        return describePad (session, target.padTrackId);
    case Target::group:
    {
        // The group may be gone; the formatter then gets an empty name and has the id alone to go
        // by.
        const auto* group = session.findGroup (target.groupId);
        return "GROUP " + formatGroupShortName (group != nullptr ? toJuceString (group->name()) : juce::String(),
                                                static_cast<int> (target.groupId));
    }
    case Target::audioTrack:
    {
        // An instrument track is a MIDI track wherever the song page names it.
        const auto* track = findTrack (session, target.audioTrackId);
        // The label is empty both for a missing track and for an unnamed one, so the id takes its
        // place: unnamed instrument track 7 gives "MIDI TRACK 7". A missing track counts as audio,
        // because its kind can't be read.
        const auto name = trackLabel (session, target.audioTrackId);
        return (track != nullptr && track->isInstrument() ? "MIDI TRACK " : "AUDIO TRACK ") +
               (name.isNotEmpty() ? name : juce::String (target.audioTrackId));
    }
    default:
        return insertTargetDisplayName (target);
    }
}

juce::String pluginStepName (const domain::ExternalPluginInsertState& plugin)
{
    // The identifier stands in for an empty display name; with both empty the step name is empty
    // too.
    const auto& name = plugin.displayName().empty() ? plugin.identifier : plugin.displayName();
    return toJuceString (name).toUpperCase();
}

juce::String describePluginForLog (const domain::ExternalPluginInsertState& plugin)
{
    // Unlike the undo step's name, this one keeps its upper and lower case, and gets a placeholder
    // when display name and identifier are both empty.
    auto name = toJuceString (plugin.displayName().empty() ? plugin.identifier : plugin.displayName());

    if (name.isEmpty())
        name = "<unnamed>";

    return name + " format=" + toJuceString (plugin.formatName) +
           " manufacturer=" + toJuceString (plugin.manufacturerName) +
           " file=" + toJuceString (plugin.fileOrIdentifier) + " id=" + toJuceString (plugin.identifier);
}

juce::String describeInstrumentTrackForLog (const runtime::ProjectSession& session, std::uint64_t trackId)
{
    // The id is used just when no track has it. The track's kind isn't checked here, so the caller
    // must pass an instrument track for the wording to fit.
    if (const auto* track = findTrack (session, trackId))
        return "MIDI TRACK " + toJuceString (track->name()).toUpperCase();

    return "MIDI TRACK " + juce::String (trackId);
}

} // namespace qo::desktop
