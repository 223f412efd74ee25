#pragma once

#include "domain/AutomationLane.h"
#include "domain/InsertEffectState.h"
#include "domain/MixState.h"
#include "domain/PadTrackId.h"
#include "domain/PadTrackSource.h"
#include "domain/TrackColour.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qo::domain
{

/** Whether a pad's name follows its source. The values are stored in project files. */
enum class PadTrackNameMode : std::int32_t
{
    /** Source changes rename the pad ("EMPTY", the sample's name, the plug-in's name ...). */
    automatic = 0,
    /** The user chose the name; source changes leave it alone. */
    custom = 1,
};

/**
    One pad of a pad group: its identity, name, source, mix, insert chain,
    automation and colour.

    Lives inside a `PadGroup` of the project document and is edited only on the
    message thread, through the project session. Setters that validate answer
    false and leave the pad unchanged when they refuse; setters that change one
    sample setting do nothing on a pad without a sample. A pad always feeds its
    parent group: `setMix` refuses any other output route.
*/
class PadTrack
{
public:
    /** Takes the values as given, starts with no automation and normalises the
        source: an unknown kind or a sample kind without its sample becomes an
        empty source, an incomplete plug-in part is dropped. */
    PadTrack (PadTrackId id, std::uint16_t index, std::string name, PadTrackNameMode nameMode, PadTrackSource source,
              PadTrackMixState mix, InsertChain insertChain, TrackColour trackColour);

    PadTrackId id() const { return id_; }
    /** 1-based position in the group (1..16). */
    std::uint16_t index() const noexcept { return index_; }
    std::uint16_t indexInGroup() const noexcept { return index_; }

    const std::string& name() const noexcept { return name_; }
    PadTrackNameMode nameMode() const noexcept { return nameMode_; }
    /** Stores the name and switches to custom naming for good. */
    void setCustomName (std::string name);

    const TrackColour& trackColour() const noexcept { return trackColour_; }
    bool setTrackColour (TrackColour colour) noexcept;

    //==============================================================================
    // Source. The part readers test whether the part is present, not the kind.

    const PadTrackSource& source() const noexcept { return source_; }
    PadTrackSourceKind sourceKind() const noexcept { return source_.kind; }
    std::optional<AudioSampleSource> audioSampleSource() const;
    /** The plug-in part only when its name, format name and identifier are all set. */
    std::optional<ExternalPluginInsertState> instrumentPlugin() const;
    std::optional<MidiInstrumentSource> midiInstrumentSource() const;
    /** The sample's pitch; 0 without a sample. */
    std::int32_t pitchSemitones() const noexcept;

    /** Stores the source, normalised (a MIDI kind without its part gets the default
        MIDI instrument); never renames. */
    void setSource (PadTrackSource source);
    /** An empty source; automatic name "EMPTY". */
    void clearSource();
    /** Only this sample, as given; automatic name: the asset's display name, or "AUDIO SAMPLE". */
    void setAudioSampleSource (AudioSampleSource sample);
    /** Only this plug-in, as given; a complete one renames an automatically named pad. */
    void setInstrumentPlugin (ExternalPluginInsertState plugin);
    /** Only this MIDI instrument with its root note clamped into 36..96; automatic name
        "MIDI INSTRUMENT" with an output, else "EMPTY". */
    void setMidiInstrumentSource (MidiInstrumentSource midiInstrument);

    //==============================================================================
    // Sample settings: each needs the sample part and does nothing without it.

    /** Refused unless valid; the stored loop is then fitted into the new region. */
    bool setSampleRegion (const SampleRegion& region);
    bool setAdsr (const AdsrEnvelope& envelope);
    /** Fits `loop` into the current region and hands the fitted values back, even when
        they are then refused as invalid. An active loop switches the pad to gate. */
    bool setLoopSettings (SampleLoopSettings& loop);
    void setPitchSemitones (std::int32_t semitones);
    void setReverse (bool reverse);
    /** Clamped into 0..32. */
    void setMuteGroup (std::int32_t muteGroup);
    /** Refused unless maxVoices is 1..64 and a present choke group 1..16. */
    bool setVoiceSettings (const SampleVoiceSettings& voice);
    /** Clamps `character` into range in place (with or without a sample), then stores it. */
    void setCharacterSettings (SampleCharacterSettings& character);
    bool setSampleChop (const SampleChop& chop);

    //==============================================================================
    // Mix and inserts.

    const PadTrackMixState& mix() const noexcept { return mix_; }
    /** Refused unless valid, which includes the route parentGroup. */
    bool setMix (const PadTrackMixState& mix);

    const InsertChain& insertChain() const noexcept { return insertChain_; }
    /** Replaces a valid chain and prunes the automation against the pad catalogue of the new
        chain. The project-wide limit of active inserts is the caller's check. */
    bool setInsertChain (InsertChain chain);
    /** True only when a value changed (see `qo::domain::setInsertParameter`). */
    bool setInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value);

    //==============================================================================
    // Automation, against the pad catalogue of the current insert chain.

    const AutomationLaneList& automationLanes() const noexcept { return automation_; }
    /** False for a parameter the pad does not offer; otherwise the values are clamped to
        its range and the lane upserted. */
    bool setAutomationLane (AutomationLane lane);
    /** False for an invalid lane list; otherwise replaces the list and prunes it. */
    bool setAutomationLanes (AutomationLaneList lanes);
    bool removeAutomationLane (std::string_view parameterId);

    /** Every field equal: undo snapshots compare whole documents to share identical ones. */
    bool operator== (const PadTrack&) const = default;

private:
    AudioSampleSource* sample() noexcept;
    void renameAutomatically (std::string name);

    PadTrackId id_;
    std::uint16_t index_ = 0;
    std::string name_;
    PadTrackNameMode nameMode_ = PadTrackNameMode::automatic;
    PadTrackSource source_;
    PadTrackMixState mix_;
    InsertChain insertChain_;
    AutomationLaneList automation_;
    TrackColour trackColour_;
};

} // namespace qo::domain
