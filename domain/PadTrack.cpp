/*
 * Keeps a pad's source, automatic name and sample settings consistent while they are edited.
 * Sources arriving whole pass through one normalising step, while the setters for a single kind
 * build a fresh source with one part and then may offer a name, which sticks only under automatic
 * naming. Sample setters reach the stored sample through one private accessor and edit it in
 * place, so replacing the source replaces those settings too. Lanes are set against the current
 * insert chain, and a new chain prunes them.
 */
#include "domain/PadTrack.h"

#include "domain/AutomationLaneEdits.h"
#include "domain/AutomationParameterCatalogue.h"

#include <algorithm>
#include <utility>

namespace qo::domain
{
namespace
{
    // True for the kinds 1 to 3 only. `empty` (0) is left out on purpose of the range, so the
    // caller treats it like an unknown number and resets the source.
    bool isKnownSourceKind (PadTrackSourceKind kind) noexcept
    {
        const auto value = static_cast<std::int32_t> (kind);
        return value >= static_cast<std::int32_t> (PadTrackSourceKind::audioSample) &&
               value <= static_cast<std::int32_t> (PadTrackSourceKind::midiInstrument);
    }

    /** The normalisation both the constructor and `setSource` apply; only `setSource` also
        gives a MIDI kind its missing part. */
    void normaliseSource (PadTrackSource& source, bool supplyMidiInstrument)
    {
        // The reset drops all the parts, not just the one of the kind. A source of kind `empty`
        // that still carries a sample ends up with no sample.
        if (! isKnownSourceKind (source.kind) ||
            (source.kind == PadTrackSourceKind::audioSample && ! source.audioSample.has_value()))
        {
            source = PadTrackSource{};
            return;
        }

        // Only the part goes; the kind stays `instrumentPlugin`, so the pad still counts as a
        // plug-in pad. An incomplete plug-in part under another kind is not touched.
        if (source.kind == PadTrackSourceKind::instrumentPlugin && source.plugin.has_value() &&
            ! source.plugin->isValid())
            source.plugin.reset();

        if (supplyMidiInstrument && source.kind == PadTrackSourceKind::midiInstrument &&
            ! source.midiInstrument.has_value())
            source.midiInstrument = MidiInstrumentSource{};
    }
} // namespace

PadTrack::PadTrack (PadTrackId id, std::uint16_t index, std::string name, PadTrackNameMode nameMode,
                    PadTrackSource source, PadTrackMixState mix, InsertChain insertChain, TrackColour trackColour)
    : id_ (std::move (id))
    , index_ (index)
    , name_ (std::move (name))
    , nameMode_ (nameMode)
    , source_ (std::move (source))
    , mix_ (mix)
    , insertChain_ (std::move (insertChain))
    , trackColour_ (trackColour)
{
    // With false, a MIDI kind that arrives without its part stays that way instead of receiving a
    // default instrument.
    normaliseSource (source_, false);
}

void PadTrack::setCustomName (std::string name)
{
    name_ = std::move (name);
    nameMode_ = PadTrackNameMode::custom;
}

bool PadTrack::setTrackColour (TrackColour colour) noexcept
{
    trackColour_ = colour;
    return true;
}

std::optional<AudioSampleSource> PadTrack::audioSampleSource() const
{
    return source_.audioSample;
}

std::optional<ExternalPluginInsertState> PadTrack::instrumentPlugin() const
{
    // Validity is tested again here because `setInstrumentPlugin` stores an incomplete plug-in
    // without normalising it.
    if (source_.plugin.has_value() && source_.plugin->isValid())
        return source_.plugin;
    return std::nullopt;
}

std::optional<MidiInstrumentSource> PadTrack::midiInstrumentSource() const
{
    return source_.midiInstrument;
}

std::int32_t PadTrack::pitchSemitones() const noexcept
{
    return source_.audioSample.has_value() ? source_.audioSample->playback.pitchSemitones : 0;
}

void PadTrack::setSource (PadTrackSource source)
{
    normaliseSource (source, true);
    source_ = std::move (source);
}

void PadTrack::clearSource()
{
    source_ = PadTrackSource{};
    renameAutomatically ("EMPTY");
}

void PadTrack::setAudioSampleSource (AudioSampleSource sample)
{
    // Copied before the move below, which leaves the strings inside `sample` in an unspecified
    // state.
    auto displayName = sample.asset.displayName;
    source_ = PadTrackSource::fromAudioSample (std::move (sample));
    renameAutomatically (displayName.empty() ? std::string ("AUDIO SAMPLE") : std::move (displayName));
}

void PadTrack::setInstrumentPlugin (ExternalPluginInsertState plugin)
{
    // Completeness and name are both read before the plug-in is moved away. An incomplete plug-in
    // is still stored, but the pad keeps its previous name.
    const bool complete = plugin.isValid();
    auto displayName = plugin.displayName();
    source_ = PadTrackSource::fromInstrumentPlugin (std::move (plugin));
    if (complete)
        renameAutomatically (std::move (displayName));
}

void PadTrack::setMidiInstrumentSource (MidiInstrumentSource midiInstrument)
{
    // A root note of 20 is stored as 36 and one of 120 as 96; the setter never refuses.
    midiInstrument.rootNoteMidi =
        std::clamp (midiInstrument.rootNoteMidi, minMidiInstrumentRootNote, maxMidiInstrumentRootNote);
    const bool hasOutput = ! midiInstrument.midiOutputIdentifier.empty();
    source_ = PadTrackSource::fromMidiInstrument (std::move (midiInstrument));
    renameAutomatically (hasOutput ? "MIDI INSTRUMENT" : "EMPTY");
}

bool PadTrack::setSampleRegion (const SampleRegion& region)
{
    auto* sample = this->sample();
    if (sample == nullptr || ! region.isValid())
        return false;

    // The new region is stored first and the existing loop is then refitted to it, so a loop set
    // for the old region is not kept as it was.
    sample->playback.region = region;
    sample->playback.loop = clampLoopToRegion (sample->playback.loop, region, sample->metadata.durationSeconds);
    return true;
}

bool PadTrack::setAdsr (const AdsrEnvelope& envelope)
{
    auto* sample = this->sample();
    if (sample == nullptr || ! envelope.isValid())
        return false;

    sample->playback.adsr = envelope;
    return true;
}

bool PadTrack::setLoopSettings (SampleLoopSettings& loop)
{
    auto* sample = this->sample();
    if (sample == nullptr)
        return false;

    // The result is written to the caller's object before the check, so a refusal changes `loop`
    // but not the pad.
    loop = clampLoopToRegion (loop, sample->playback.region, sample->metadata.durationSeconds);
    if (! loop.isValid())
        return false;

    sample->playback.loop = loop;
    // Works one way only: storing an inactive loop leaves the trigger mode as it is, so gate stays
    // after the loop is switched off.
    if (loop.loopActive)
        sample->playback.triggerMode = SampleTriggerMode::gate;
    return true;
}

void PadTrack::setPitchSemitones (std::int32_t semitones)
{
    if (auto* sample = this->sample())
        sample->playback.pitchSemitones = semitones;
}

void PadTrack::setReverse (bool reverse)
{
    if (auto* sample = this->sample())
        sample->playback.reverse = reverse;
}

void PadTrack::setMuteGroup (std::int32_t muteGroup)
{
    // Out-of-range numbers move to the nearest limit: -3 becomes 0 and 40 becomes 32.
    if (auto* sample = this->sample())
        sample->playback.muteGroup = std::clamp (muteGroup, 0, maxMuteGroup);
}

bool PadTrack::setVoiceSettings (const SampleVoiceSettings& voice)
{
    auto* sample = this->sample();
    if (sample == nullptr || ! voice.isValid())
        return false;

    sample->playback.voice = voice;
    return true;
}

void PadTrack::setCharacterSettings (SampleCharacterSettings& character)
{
    // Clamping comes before the sample test so that the caller gets usable values back even from a
    // pad without a sample.
    character.clampToRanges();
    if (auto* sample = this->sample())
        sample->playback.character = character;
}

bool PadTrack::setSampleChop (const SampleChop& chop)
{
    auto* sample = this->sample();
    if (sample == nullptr || ! chop.isValid())
        return false;

    sample->chop = chop;
    return true;
}

bool PadTrack::setMix (const PadTrackMixState& mix)
{
    if (! mix.isValid())
        return false;
    mix_ = mix;
    return true;
}

bool PadTrack::setInsertChain (InsertChain chain)
{
    if (! isValidInsertChain (chain))
        return false;
    insertChain_ = std::move (chain);
    // Prunes against the member, since `chain` has been moved from by now.
    prunePadAutomationLanes (automation_, insertChain_);
    return true;
}

bool PadTrack::setInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value)
{
    return qo::domain::setInsertParameter (insertChain_, insertId, parameterIndex, value);
}

bool PadTrack::setAutomationLane (AutomationLane lane)
{
    return setPadAutomationLane (automation_, insertChain_, std::move (lane));
}

bool PadTrack::setAutomationLanes (AutomationLaneList lanes)
{
    return setPadAutomationLanes (automation_, insertChain_, std::move (lanes));
}

bool PadTrack::removeAutomationLane (std::string_view parameterId)
{
    return qo::domain::removeAutomationLane (automation_, parameterId);
}

// Looks at the part, not the kind, so the setters also edit a sample that `setSource` kept beside
// another kind. The pointer is null without a sample and must not be held across a change of
// source.
AudioSampleSource* PadTrack::sample() noexcept
{
    return source_.audioSample.has_value() ? &*source_.audioSample : nullptr;
}

void PadTrack::renameAutomatically (std::string name)
{
    // A custom name is left alone, so source setters can call this without checking the mode.
    if (nameMode_ == PadTrackNameMode::automatic)
        name_ = std::move (name);
}

} // namespace qo::domain
