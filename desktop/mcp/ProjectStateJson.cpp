/*
 * Gathers the whole project into one JSON object: the session supplies the project, its name and
 * the selection, and the engine supplies tempo, patterns, sequences and the arrangement.
 * `projectStateToJson` drives it, handing each list to a small converter that turns one element
 * into one object. Elements refer to each other by id or number instead of being nested, except
 * pads within groups and notes within MIDI clips. Data that neither the session nor the engine
 * holds comes from callbacks in `sources`, which run during the call and may be left unset.
 */
#include "desktop/mcp/ProjectStateJson.h"

#include "desktop/chrome/TempoSignatureText.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/PadAnalysisJson.h"
#include "desktop/mcp/PatternSummaryJson.h"
#include "desktop/mcp/PluginDescriptionJson.h"
#include "desktop/mcp/SongTimelineJson.h"
#include "desktop/mcp/TimelineItemJson.h"
#include "desktop/mcp/TrackColourJson.h"
#include "desktop/mcp/TransportJson.h"
#include "project/ProjectValueJson.h"
#include "sequencer/TickRules.h"

namespace qo::desktop
{
namespace
{
    using project::JsonObjectWriter;

    // A kind without a name is shown as "empty", so the client does not get a blank text.
    juce::String sourceKindName (domain::PadTrackSourceKind kind)
    {
        const auto name = domain::padTrackSourceKindName (kind);
        return name.empty() ? juce::String ("empty") : juce::String (std::string (name));
    }

    // The pad knows only its index within its group, so the group is passed along to work out the
    // global index. The keys are the same for every pad: without a sample or an instrument, the
    // related texts are empty and the mute group is 0, and the "has" flags tell a missing source
    // from one with a blank name.
    juce::var padToJson (const domain::PadGroup& group, const domain::PadTrack& pad)
    {
        const auto& source = pad.source();
        const auto& sample = source.audioSample;
        const auto instrument = pad.instrumentPlugin();
        const auto& midiInstrument = source.midiInstrument;
        const int padIndex = pad.index();

        // Group and pad both count from 1, hence the 17 (16 + 1): group 1 pad 1 gives 16 + 1 - 17
        // = 0, and group 8 pad 16 gives 128 + 16 - 17 = 127.
        return JsonObjectWriter()
            .setInteger ("padIndex", padIndex)
            .setInteger ("globalPadIndex", group.id() * 16 + padIndex - 17)
            .setText ("name", pad.name())
            .setBoolean ("hasSample", sample.has_value())
            .setBoolean ("hasInstrument", instrument.has_value())
            .setBoolean ("hasMidiInstrument", midiInstrument.has_value())
            .set ("sourceKind", sourceKindName (pad.sourceKind()))
            .setText ("sampleName", sample ? sample->asset.displayName : std::string())
            .set ("sampleAnalysis", padAnalysisToJson (sample ? sample->analysis : std::nullopt))
            .setText ("instrumentName", instrument ? instrument->displayName() : std::string())
            .setText ("instrumentSharedInstanceId",
                      instrument ? pluginEffectiveInstanceId (*instrument) : std::string())
            .setText ("midiOutputName", midiInstrument ? midiInstrument->midiOutputName : std::string())
            .setText ("midiAudioInputName", midiInstrument ? midiInstrument->audioInputName : std::string())
            .setInteger ("muteGroup", sample ? sample->playback.muteGroup : 0)
            .set ("trackColour", trackColourToJson (pad.trackColour()))
            .toVar();
    }

    // The lambda captures the group by reference, which holds because the array is complete before
    // this function returns.
    juce::var groupToJson (const domain::PadGroup& group)
    {
        return JsonObjectWriter()
            .setInteger ("groupIndex", group.id())
            .setText ("name", group.name())
            .set ("trackColour", trackColourToJson (group.trackColour()))
            .set ("pads", jsonArrayOf (group.padTracks(),
                                       [&group] (const domain::PadTrack& pad) { return padToJson (group, pad); }))
            .toVar();
    }

    // Goes by position to get each id and then by id to get the pattern, so the list follows the
    // store's order.
    juce::var patternsToJson (const sequencer::SequencerPatternEngine& patterns)
    {
        return jsonArrayOfFound (
            patterns.patternCount(),
            [&patterns] (int index) { return patterns.findPattern (patterns.patternIdAt (index)); },
            patternSummaryToJson);
    }

    juce::var sequencesToJson (const sequencer::SequencerSequenceEngine& sequences)
    {
        juce::Array<juce::var> array;

        for (int index = 0; index < sequences.sequenceCount(); ++index)
        {
            const auto number = sequences.sequenceNumberAt (index);

            // A number that finds no sequence is skipped, so the array can be shorter than the
            // count, and a client should go by "sequenceNumber", not by array position.
            if (const auto* sequence = sequences.findSequence (number))
                array.add (JsonObjectWriter()
                               .setInteger ("sequenceNumber", number)
                               .setText ("name", sequence->name)
                               .setInteger ("bars", sequence->bars)
                               .toVar());
        }

        return array;
    }

    // Unlike pads, tracks leave out keys that do not apply, so clients must test for the key
    // itself.
    juce::var audioTrackToJson (const domain::AudioTrack& track)
    {
        JsonObjectWriter object;
        object.setInteger ("audioTrackId", jsonId (track.id()))
            .setText ("name", track.name())
            .set ("kind", juce::String (track.isInstrument() ? "instrument" : "audio"))
            .set ("channelMode",
                  juce::String (track.channelMode() == domain::AudioTrackChannelMode::mono ? "mono" : "stereo"))
            .set ("trackColour", trackColourToJson (track.trackColour()));

        // Written for every instrument track, even one whose input source id is empty.
        if (track.isInstrument())
            object.setText ("instrumentMidiInputSourceId", track.instrumentMidiInputSourceId());

        // Depends on the plug-in being there, not on the track kind: an instrument track with
        // nothing loaded has no "instrumentPlugin" key.
        if (const auto plugin = track.instrumentPlugin())
            object.set ("instrumentPlugin", pluginDescriptionToJson (*plugin));

        return object.toVar();
    }

    // A clip stores only its lane, so the arrangement is needed to find the track, which is the
    // lane's output route.
    juce::var audioClipToJson (const sequencer::AudioClip& clip, const sequencer::SequencerArrangement& arrangement)
    {
        // When the lane is not found the clip is still listed, with "audioTrackId" 0.
        const auto* lane = arrangement.findAudioLane (clip.audioLaneId);

        return JsonObjectWriter()
            .setInteger ("audioClipId", jsonId (clip.audioClipId))
            .setInteger ("audioTrackId", lane != nullptr ? jsonId (lane->outputRouteId) : 0)
            .setInteger ("audioLaneId", jsonId (clip.audioLaneId))
            .setInteger ("audioAssetId", jsonId (clip.audioAssetId))
            .setInteger ("timelineStartTick", clip.timelineStartTick)
            .setInteger ("timelineLengthTicks", clip.timelineLengthTicks)
            .setInteger ("sourceStartSample", clip.sourceStartSample)
            .setInteger ("sourceLengthSamples", clip.sourceLengthSamples)
            .setNumber ("gainDb", clip.gainDb)
            .setInteger ("panPercent", clip.panPercent)
            .setBoolean ("reverse", clip.reverse)
            .setBoolean ("holdTempo", clip.holdTempo)
            .setBoolean ("muted", clip.muted)
            .toVar();
    }

    // Shows each start twice: as stored, and relative to where the clip begins reading its source.
    // With a clip source start of 240, a note at 480 has the local start 240, and a note at 100
    // has -140, which lies before the part the clip plays.
    juce::var midiNoteToJson (const sequencer::MidiNote& note, sequencer::Tick clipSourceStartTick)
    {
        return JsonObjectWriter()
            .setInteger ("noteId", jsonId (note.noteId))
            .setInteger ("startTick", note.startTick)
            .setInteger ("clipLocalStartTick", note.startTick - clipSourceStartTick)
            .setInteger ("lengthTicks", note.lengthTicks)
            .setInteger ("key", note.key)
            .setInteger ("velocity", note.velocity)
            .toVar();
    }

    // The end is exclusive: a start of 960 and a length of 480 give 1440, the first tick after the
    // clip. All the clip's notes are listed, including those outside its source range.
    juce::var midiClipToJson (const sequencer::MidiClip& clip)
    {
        return JsonObjectWriter()
            .setInteger ("midiClipId", jsonId (clip.midiClipId))
            .setInteger ("audioTrackId", jsonId (clip.audioTrackId))
            .setInteger ("timelineStartTick", clip.timelineStartTick)
            .setInteger ("timelineLengthTicks", clip.timelineLengthTicks)
            .setInteger ("timelineEndTickExclusive",
                         sequencer::saturatingAddTicks (clip.timelineStartTick, clip.timelineLengthTicks))
            .setInteger ("sourceStartTick", clip.sourceStartTick)
            .setInteger ("sourceLengthTicks", clip.sourceLengthTicks)
            .setBoolean ("muted", clip.muted)
            .set ("notes", jsonArrayOf (clip.notes, [&clip] (const sequencer::MidiNote& note)
                                        { return midiNoteToJson (note, clip.sourceStartTick); }))
            .toVar();
    }

    // An unset callback leaves the key out altogether. The test is needed because calling an empty
    // std::function throws.
    void addOptionalSection (JsonObjectWriter& object, const char* key, const std::function<juce::var()>& source)
    {
        if (source)
            object.set (key, source());
    }
} // namespace

// Turns the group number into a letter by its character code: 1 + 64 is 65, "A", so group 2 pad 3
// reads "GROUP B PAD 3". Groups must count from 1, as 0 would give "@".
juce::String padLabel (int groupNumber, int padNumber)
{
    return "GROUP " + juce::String::charToString (static_cast<juce::juce_wchar> (groupNumber + 64)) + " PAD " +
           juce::String (padNumber);
}

// Builds a snapshot in one go and changes nothing itself. An exception from a callback in
// `sources` ends the call without a result.
juce::var projectStateToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                              const ProjectStateSources& sources)
{
    const auto& project = session.getProject();
    const auto& arrangement = engine.getArrangement();
    // Read once and used for the two numbers, the signature text and "ticksPerBar", so these four
    // keys agree with each other.
    const auto numerator = engine.getSignatureNumerator();
    const auto denominator = engine.getSignatureDenominator();
    // Both layout keys get their own object of the same extent, so no client sees one alias the other.
    const auto extent = engine.computeArrangementExtent();
    // Without this callback the list of devices is empty, but "midiInputSources" is still written,
    // unlike the optional sections at the end.
    const auto midiInputDevices =
        sources.midiInputDevices ? sources.midiInputDevices() : std::vector<audio::MidiPortChoice>();

    JsonObjectWriter object;
    object.setBoolean ("ok", true)
        .setInteger ("modelGeneration", session.getModelGeneration())
        .setText ("projectName", session.getProjectName())
        .setBoolean ("dirty", session.hasUnsavedChanges())
        .setNumber ("tempoBpm", engine.getTempoBpm())
        .setInteger ("signatureNumerator", numerator)
        .setInteger ("signatureDenominator", denominator)
        .set ("signature", formatSignature (numerator, denominator))
        .set ("transport", transportToJson (session, engine))
        .set ("selection", JsonObjectWriter()
                               .setInteger ("groupIndex", session.getSelectedGroupIndex())
                               .setInteger ("padIndex", session.getSelectedPadTrackId().pad())
                               .toVar())
        .set ("groups", jsonArrayOf (project.groups(), groupToJson))
        .set ("patterns", patternsToJson (engine.getPatternEngine()))
        .set ("sequences", sequencesToJson (engine.getSequenceEngine()))
        .set ("timelineItems", timelineItemsToJson (arrangement))
        .set ("sequenceBlocks",
              jsonArrayOfFound (
                  arrangement.sequenceBlockCount(),
                  [&arrangement] (int index) { return arrangement.sequenceBlockAt (index); }, sequenceBlockToJson))
        .set ("padClips", jsonArrayOfFound (
                              arrangement.padClipCount(),
                              [&arrangement] (int index) { return arrangement.padClipAt (index); }, padClipToJson))
        .set ("sequenceSongLayout", songLayoutToJson (extent))
        .set ("songLayout", songLayoutToJson (extent))
        .set ("audioTracks", jsonArrayOf (project.audioTracks(), audioTrackToJson))
        .set ("loadedInstruments", jsonArrayOf (session.getSharedInstrumentInstances(), pluginDescriptionToJson))
        .set ("midiInputSources", midiInputSourcesToJson (midiInputDevices))
        .set ("audioClips",
              jsonArrayOfFound (
                  arrangement.audioClipCount(), [&arrangement] (int index) { return arrangement.audioClipAt (index); },
                  [&arrangement] (const sequencer::AudioClip& clip) { return audioClipToJson (clip, arrangement); }))
        .set ("midiClips", jsonArrayOfFound (
                               arrangement.midiClipCount(),
                               [&arrangement] (int index) { return arrangement.midiClipAt (index); }, midiClipToJson))
        .setInteger ("ticksPerBar", sequencer::barTicksForSignature (numerator, denominator));

    // These three sections are present only if the caller supplied a callback for them, so a
    // client cannot count on the keys.
    addOptionalSection (object, "metronome", sources.metronome);
    addOptionalSection (object, "audioDeviceSettings", sources.audioDeviceSettings);
    addOptionalSection (object, "audioImportSettings", sources.audioImportSettings);
    return object.toVar();
}

} // namespace qo::desktop
