/*
 * Turns the instrument state of a pad into stepper views, and a step by a delta into a changed
 * copy of that state. The two view builders pass every slot they use through shown() and leave the
 * rest of the array at its hidden default. The two stepped functions share steppedChoice(), which
 * puts NONE at position 0 ahead of the host's list, and return nothing when the position stays
 * put. No state is kept between calls, so a change shows only once the views are built again from
 * it.
 */
#include "ui/pads/details/PadInstrumentSteppers.h"

#include "ui/pads/details/PadDetailsTexts.h"

#include <algorithm>
#include <set>

namespace qo::ui
{
namespace
{
    PadStepperView shown (const juce::String& caption, const juce::String& value, bool previous, bool next)
    {
        return {true, caption, value, previous, next, false};
    }

    // The position of the last choice matching the current value, 1-based (0 for NONE), moved by
    // the delta within NONE..the last choice.
    template <typename Choices, typename Matches>
    std::optional<int> steppedChoice (const Choices& choices, Matches&& matches, int delta)
    {
        // 0 also stands for a value the list lacks, such as an output no longer offered: +1 then
        // picks the first choice and -1 changes nothing. With three choices and the second
        // current, +1 gives 3, and a further +1 is clamped to 3 and returns nothing.
        int current = 0;

        for (size_t i = 0; i < choices.size(); ++i)
            if (matches (choices[i]))
                current = static_cast<int> (i) + 1;

        const auto next = std::clamp (current + delta, 0, static_cast<int> (choices.size()));
        return next != current ? std::optional<int> (next) : std::nullopt;
    }
} // namespace

std::string instrumentInstanceKey (const domain::ExternalPluginInsertState& plugin)
{
    // Pads without a shared id that use the same plug-in get the same key and so count as one
    // instance.
    return plugin.sharedInstanceId.empty() ? plugin.identifier : plugin.sharedInstanceId;
}

std::vector<std::optional<domain::ExternalPluginInsertState>> sharedInstrumentChoices (const domain::Project& project)
{
    std::vector<std::optional<domain::ExternalPluginInsertState>> choices{std::nullopt};
    std::set<std::string> seenKeys;

    // The insert reports false for a key already present, so the state kept is that of the
    // earliest pad on the instance, its padNoteMidi included.
    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (const auto plugin = pad.instrumentPlugin())
                if (seenKeys.insert (instrumentInstanceKey (*plugin)).second)
                    choices.push_back (plugin);

    return choices;
}

PadStepperViews makeInstrumentPluginStepperViews (const std::optional<domain::ExternalPluginInsertState>& plugin,
                                                  int instanceCount)
{
    PadStepperViews views;
    const auto hasInstrument = plugin.has_value();
    const auto note = hasInstrument ? plugin->padNoteMidi : 60;

    // The count includes the pad's own instance: a pad with an instrument needs a second one to
    // step to, an empty pad just one.
    views[0] = shown ("INSTRUMENT", hasInstrument ? instrumentDisplayName (*plugin) : juce::String ("EMPTY"),
                      hasInstrument, instanceCount >= (hasInstrument ? 2 : 1));
    views[1] = shown ("PAD NOTE", midiNoteName (note), hasInstrument && note > domain::minMidiInstrumentRootNote,
                      hasInstrument && note < domain::maxMidiInstrumentRootNote);
    return views;
}

PadStepperViews makeMidiInstrumentStepperViews (const std::optional<domain::MidiInstrumentSource>& source,
                                                bool outputProviderSet, bool inputProviderSet)
{
    PadStepperViews views;
    const auto hasSource = source.has_value();
    // A pad without its part reads default values, and hasSource then keeps the next arrows off.
    const domain::MidiInstrumentSource defaults;
    const auto& midi = hasSource ? *source : defaults;

    const auto namesOutput = ! midi.midiOutputIdentifier.empty();
    // The identifier decides whether an output is chosen; the name is for display.
    const auto outputText = midi.midiOutputName.empty() ? midi.midiOutputIdentifier : midi.midiOutputName;
    views[0] = shown ("MIDI OUT", namesOutput ? juce::String (outputText) : juce::String ("NONE"), namesOutput,
                      hasSource && outputProviderSet);

    views[1] = shown ("ROOT NOTE", midiNoteName (midi.rootNoteMidi),
                      hasSource && midi.rootNoteMidi > domain::minMidiInstrumentRootNote,
                      hasSource && midi.rootNoteMidi < domain::maxMidiInstrumentRootNote);

    // Channels are stored from 0 and shown from 1: first channel 2 without a name reads "IN 3".
    const auto inputText = midi.audioInputName.empty() ? "IN " + juce::String (midi.audioInputFirstChannel + 1)
                                                       : juce::String (midi.audioInputName);
    views[2] = shown ("AUDIO IN", midi.hasAudioInput() ? inputText : juce::String ("NONE"), midi.hasAudioInput(),
                      hasSource && inputProviderSet);

    // The range is 0..100 ms: at 0 only next is on, at 100 only previous.
    views[3] = shown ("LATENCY", juce::String (midi.latencyCompensationMs) + " ms",
                      hasSource && midi.latencyCompensationMs >= 1, hasSource && midi.latencyCompensationMs < 100);
    views[3].editable = hasSource;
    return views;
}

std::optional<domain::MidiInstrumentSource> steppedMidiOutput (const domain::MidiInstrumentSource& source,
                                                               const std::vector<PadMidiOutputChoice>& choices,
                                                               int delta)
{
    const auto next = steppedChoice (
        choices,
        [&] (const PadMidiOutputChoice& c) { return c.identifier.toStdString() == source.midiOutputIdentifier; },
        delta);

    if (! next.has_value())
        return std::nullopt;

    auto changed = source;
    // The list has no NONE entry, so position 2 reads choices[1], while position 0 takes a default
    // choice whose empty strings clear both fields.
    const auto chosen = *next > 0 ? choices[static_cast<size_t> (*next - 1)] : PadMidiOutputChoice{};
    changed.midiOutputIdentifier = chosen.identifier.toStdString();
    changed.midiOutputName = chosen.name.toStdString();
    return changed;
}

std::optional<domain::MidiInstrumentSource> steppedMidiAudioInput (const domain::MidiInstrumentSource& source,
                                                                   const std::vector<PadAudioInputChoice>& choices,
                                                                   int delta)
{
    const auto next = steppedChoice (
        choices, [&] (const PadAudioInputChoice& c) { return c.firstChannel == source.audioInputFirstChannel; }, delta);

    if (! next.has_value())
        return std::nullopt;

    auto changed = source;
    // For NONE the default choice brings first channel -1 and an empty name.
    const auto chosen = *next > 0 ? choices[static_cast<size_t> (*next - 1)] : PadAudioInputChoice{};
    changed.audioInputFirstChannel = chosen.firstChannel;
    changed.audioInputName = chosen.name.toStdString();
    return changed;
}

} // namespace qo::ui
