/*
 * Builds the JSON picture of one pad from the session's current state. It looks the pad up, reads
 * its three possible sources, writes the fields that pads have in common, then adds the detail of
 * the source it shows. The local helpers turn a sample or a MIDI instrument into JSON, while mix,
 * analysis and plug-in description come from their own shared writers. The session is only read.
 */
#include "desktop/mcp/PadJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArgumentTargets.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/MixerJson.h"
#include "desktop/mcp/PadAnalysisJson.h"
#include "desktop/mcp/PluginDescriptionJson.h"
#include "domain/InsertEffectState.h"

namespace qo::desktop
{
namespace
{
    juce::String padSourceKindText (domain::PadTrackSourceKind kind)
    {
        switch (kind)
        {
        case domain::PadTrackSourceKind::audioSample:
            return "audioSample";
        case domain::PadTrackSourceKind::instrumentPlugin:
            return "instrumentPlugin";
        case domain::PadTrackSourceKind::midiInstrument:
            return "midiInstrument";
        // An empty pad and a kind without a case here both read "empty".
        case domain::PadTrackSourceKind::empty:
        default:
            return "empty";
        }
    }

    juce::var padSampleToJson (const domain::AudioSampleSource& sample)
    {
        const auto& playback = sample.playback;
        const auto& adsr = playback.adsr;
        juce::Array<juce::var> cues;

        // Stops at the stored cueCount or at maxChopCues, whichever comes first, so a larger count
        // never makes an index of maxChopCues or more. A count of zero or below gives an empty
        // list.
        for (int cue = 0; cue < sample.chop.cueCount && cue < domain::maxChopCues; ++cue)
            cues.add (sample.chop.cuePositionsNormalized[static_cast<std::size_t> (cue)]);

        // Only the gate mode is told apart; any other trigger mode reads "one_shot". Region,
        // envelope and loop values go out as stored, and the loop bounds are present even when
        // "active" is false.
        return makeJsonObject (
            {{"displayName", juce::String (sample.asset.displayName)},
             {"lengthInSamples", static_cast<juce::int64> (sample.metadata.lengthInSamples)},
             {"numChannels", static_cast<int> (sample.metadata.numChannels)},
             {"triggerMode", playback.triggerMode == domain::SampleTriggerMode::gate ? "gate" : "one_shot"},
             {"pitchSemitones", playback.pitchSemitones},
             {"reverse", playback.reverse},
             {"muteGroup", playback.muteGroup},
             {"region", makeJsonObject ({{"startNormalized", playback.region.startNormalized},
                                         {"endNormalized", playback.region.endNormalized}})},
             {"adsr", makeJsonObject ({{"attackFraction", adsr.attackFraction},
                                       {"attackLevel", adsr.attackLevel},
                                       {"decayFraction", adsr.decayFraction},
                                       {"sustainLevel", adsr.sustainLevel},
                                       {"releaseFraction", adsr.releaseFraction}})},
             {"loop", makeJsonObject ({{"active", playback.loop.loopActive},
                                       {"startNormalized", playback.loop.loopStartNormalized},
                                       {"endNormalized", playback.loop.loopEndNormalized}})},
             {"analysis", padAnalysisToJson (sample.analysis)},
             {"chopCuesNormalized", cues}});
    }

    juce::var midiInstrumentToJson (const domain::MidiInstrumentSource& instrument)
    {
        // "hasMidiOutput" looks at the identifier alone: a source with a stored output name but an
        // empty identifier reports false.
        return makeJsonObject ({{"midiOutputIdentifier", juce::String (instrument.midiOutputIdentifier)},
                                {"midiOutputName", juce::String (instrument.midiOutputName)},
                                {"rootNoteMidi", instrument.rootNoteMidi},
                                {"audioInputFirstChannel", instrument.audioInputFirstChannel},
                                {"audioInputName", juce::String (instrument.audioInputName)},
                                {"latencyCompensationMs", instrument.latencyCompensationMs},
                                {"hasMidiOutput", ! instrument.midiOutputIdentifier.empty()},
                                {"hasAudioInput", instrument.hasAudioInput()}});
    }
} // namespace

juce::var padToJson (const runtime::ProjectSession& session, int groupIndex, int padIndex)
{
    const auto& pad = requirePad (session, groupIndex, padIndex);
    // The three sources are held in locals, so the "has..." flags and the detail object further
    // down rest on the same reading of the pad.
    const auto sample = pad.audioSampleSource();
    const auto instrument = pad.instrumentPlugin();
    const auto midiInstrument = pad.midiInstrumentSource();

    // "globalPadIndex" is 0-based and advances by 16 per group, while groupIndex and padIndex
    // start at 1: group 1, pad 1 gives 1 + 16 - 17 = 0, and group 2, pad 3 gives 3 + 32 - 17 = 18.
    // The three "has..." flags don't depend on each other or on which detail is shown.
    auto object = makeJsonObject ({{"ok", true},
                                   {"modelGeneration", session.getModelGeneration()},
                                   {"groupIndex", groupIndex},
                                   {"padIndex", padIndex},
                                   {"globalPadIndex", padIndex + groupIndex * 16 - 17},
                                   {"name", juce::String (pad.name())},
                                   {"hasSample", sample.has_value()},
                                   {"hasInstrument", instrument.has_value()},
                                   {"hasMidiInstrument", midiInstrument.has_value()},
                                   {"sourceKind", padSourceKindText (pad.sourceKind())},
                                   {"mix", mixStateToJson (pad.mix().mixState())},
                                   {"insertEffectCount", domain::countActiveInserts (pad.insertChain())}});

    // At most one source part is shown, the sample first: a pad may keep a plug-in part
    // beside its sample, which "hasInstrument" still reports.
    auto* properties = object.getDynamicObject();

    // The order of these tests is the rule for what is shown: a plug-in appears only without a
    // sample, a MIDI instrument only without either. A pad with none of them gets no detail key,
    // so a client has to check the flags first.
    if (sample.has_value())
        properties->setProperty ("sample", padSampleToJson (*sample));
    else if (instrument.has_value())
        properties->setProperty ("instrument", pluginDescriptionToJson (*instrument));
    else if (midiInstrument.has_value())
        properties->setProperty ("midiInstrument", midiInstrumentToJson (*midiInstrument));

    return object;
}

} // namespace qo::desktop
