// The pad details panel's stepper row for pads that play an instrument plug-in (INSTRUMENT,
// PAD NOTE) or an external MIDI instrument (MIDI OUT, ROOT NOTE, AUDIO IN, LATENCY). Message
// thread.

#include "ui/pads/details/PadDetailsComponent.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    // Stores a stepped choice in the record; false when stepping changed nothing.
    bool takeChange (domain::MidiInstrumentSource& midi, std::optional<domain::MidiInstrumentSource> changed)
    {
        if (! changed.has_value())
            return false;

        // The stepped record replaces the whole old one, so the step functions must carry over the
        // fields they don't change.
        midi = std::move (*changed);
        return true;
    }
} // namespace

void PadDetailsComponent::updateInstrumentSteppers (const domain::PadTrack& pad)
{
    if (pad.sourceKind() == domain::PadTrackSourceKind::midiInstrument)
    {
        showStepperViews (makeMidiInstrumentStepperViews (
            pad.midiInstrumentSource(), midiOutputChoicesProvider != nullptr, audioInputChoicesProvider != nullptr));
        return;
    }

    // The first entry is the choice of no instrument and isn't counted: a list of three choices
    // gives 2 instances.
    const auto instanceCount = static_cast<int> (sharedInstrumentChoices (session.getProject()).size()) - 1;
    showStepperViews (makeInstrumentPluginStepperViews (pad.instrumentPlugin(), instanceCount));
}

// Slot numbers start at 1 and mean different things for each source kind, so the kind is checked
// first. On a pad without a MIDI record the steps below change nothing, because
// editSelectedMidiInstrument stops there.
void PadDetailsComponent::handleInstrumentStep (int slot, int delta)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    if (pad->sourceKind() == domain::PadTrackSourceKind::instrumentPlugin)
    {
        if (slot == 1)
            stepSharedInstrument (delta);
        else if (slot == 2)
            stepInstrumentNote (delta);
        return;
    }

    switch (slot)
    {
    case 1:
        stepMidiOutput (delta);
        break;
    case 2:
        stepMidiRootNote (delta);
        break;
    case 3:
        stepMidiAudioInput (delta);
        break;
    case 4:
        // Turns the step into an absolute value; setMidiLatency limits it, so 95 with a step of 10
        // is stored as 100.
        if (const auto midi = pad->midiInstrumentSource())
            setMidiLatency (midi->latencyCompensationMs + delta);
        break;
    default:
        break;
    }
}

void PadDetailsComponent::stepSharedInstrument (int delta)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    const auto choices = sharedInstrumentChoices (session.getProject());
    const auto plugin = pad->instrumentPlugin();
    // A pad with no plug-in, or with one that isn't in the list, counts as standing on the first
    // entry, so a step of 1 takes it to the first shared instance.
    int current = 0;

    if (plugin.has_value())
    {
        const auto key = instrumentInstanceKey (*plugin);
        // The search skips the first entry because the comparison dereferences each choice and
        // that one holds no plug-in. The list must therefore have at least one entry. The index
        // below is still counted from the beginning.
        const auto match =
            std::find_if (choices.begin() + 1, choices.end(),
                          [&key] (const auto& choice) { return instrumentInstanceKey (*choice) == key; });

        if (match != choices.end())
            current = static_cast<int> (match - choices.begin());
    }

    // Steps stop at the ends and don't wrap: with three choices, index 2 plus 1 stays 2, and index
    // 0 minus 1 stays 0.
    const auto chosen = std::clamp (current + delta, 0, static_cast<int> (choices.size()) - 1);
    const auto padTrackId = pad->id();

    // The choice is assigned even when it is the current one.
    if (const auto& choice = choices[static_cast<size_t> (chosen)])
    {
        // The instance is copied so that the pad keeps its own note: a pad at 64 stays at 64 on
        // the next instance, while a pad without a plug-in starts at 60.
        auto state = *choice;
        state.padNoteMidi = plugin.has_value() ? plugin->padNoteMidi : 60;
        session.setPadInstrumentNote (padTrackId, state);
    }
    else
    {
        session.setPadSource (padTrackId, domain::PadTrackSource::fromInstrumentPlugin ({}));
    }
}

void PadDetailsComponent::stepInstrumentNote (int delta)
{
    const auto* pad = session.findSelectedPadTrack();
    auto plugin = pad != nullptr ? pad->instrumentPlugin() : std::nullopt;

    if (! plugin.has_value())
        return;

    const auto note =
        std::clamp (plugin->padNoteMidi + delta, domain::minMidiInstrumentRootNote, domain::maxMidiInstrumentRootNote);

    // At either end of the range the clamped note equals the old one, and the session isn't called
    // for a step without effect.
    if (note == plugin->padNoteMidi)
        return;

    plugin->padNoteMidi = note;
    session.setPadInstrumentNote (pad->id(), *plugin);
}

// Hands the change function a copy of the selected pad's record and stores it only when the
// function returns true. A change function must therefore report truthfully whether it altered
// anything, or an edit is lost.
void PadDetailsComponent::editSelectedMidiInstrument (const std::function<bool (domain::MidiInstrumentSource&)>& change)
{
    const auto* pad = session.findSelectedPadTrack();
    auto midi = pad != nullptr ? pad->midiInstrumentSource() : std::nullopt;

    if (midi.has_value() && change (*midi))
        session.setPadMidiInstrument (pad->id(), *midi);
}

void PadDetailsComponent::stepMidiOutput (int delta)
{
    const auto choices = midiOutputChoicesProvider ? midiOutputChoicesProvider() : std::vector<MidiOutputChoice>();
    editSelectedMidiInstrument ([&] (domain::MidiInstrumentSource& midi)
                                { return takeChange (midi, steppedMidiOutput (midi, choices, delta)); });
}

void PadDetailsComponent::stepMidiRootNote (int delta)
{
    editSelectedMidiInstrument (
        [delta] (domain::MidiInstrumentSource& midi)
        {
            const auto root = std::clamp (midi.rootNoteMidi + delta, domain::minMidiInstrumentRootNote,
                                          domain::maxMidiInstrumentRootNote);
            // The exchange writes the new note and returns the old one, so the comparison tells
            // whether the step counted: 60 to 61 gives true, a step against the limit gives false.
            return std::exchange (midi.rootNoteMidi, root) != root;
        });
}

void PadDetailsComponent::stepMidiAudioInput (int delta)
{
    const auto choices = audioInputChoicesProvider ? audioInputChoicesProvider() : std::vector<AudioInputChoice>();
    editSelectedMidiInstrument ([&] (domain::MidiInstrumentSource& midi)
                                { return takeChange (midi, steppedMidiAudioInput (midi, choices, delta)); });
}

void PadDetailsComponent::setMidiLatency (int milliseconds)
{
    editSelectedMidiInstrument (
        [milliseconds] (domain::MidiInstrumentSource& midi)
        {
            const auto latency = std::clamp (milliseconds, 0, 100);
            return std::exchange (midi.latencyCompensationMs, latency) != latency;
        });
}

} // namespace qo::ui
