#pragma once

#include "domain/AutomationLane.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectState.h"
#include "domain/MixState.h"
#include "domain/TrackColour.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qo::domain
{

/** The values are stored in project files; any value other than instrument behaves as audio. */
enum class AudioTrackKind : std::int32_t
{
    audio = 0,
    instrument = 1,
};

/** The values are stored in project files; any value other than mono behaves as stereo. */
enum class AudioTrackChannelMode : std::int32_t
{
    stereo = 0,
    mono = 1,
};

/**
    A track of the song timeline: an audio track that plays clips, or an
    instrument track that plays MIDI clips through a hosted instrument.

    Lives in the project document and is edited only on the message thread.
    An audio track never holds an instrument plug-in or a MIDI input id; the
    constructor drops them and the setters refuse them.
*/
class AudioTrack
{
public:
    /** Takes the values as given, starts with no automation, then normalises: an instrument
        track drops an incomplete plug-in and is named "INSTRUMENT <id>" when unnamed; any
        other kind drops the plug-in and the MIDI input id. */
    AudioTrack (std::uint64_t id, std::string name, MixState mix, InsertChain insertChain, TrackColour trackColour,
                AudioTrackChannelMode channelMode, AudioTrackKind kind,
                std::optional<ExternalPluginInsertState> instrumentPlugin, std::string instrumentMidiInputSourceId);

    std::uint64_t id() const noexcept { return id_; }
    AudioTrackKind kind() const noexcept { return kind_; }
    bool isInstrument() const noexcept { return kind_ == AudioTrackKind::instrument; }
    AudioTrackChannelMode channelMode() const noexcept { return channelMode_; }

    const std::string& name() const noexcept { return name_; }
    void setName (std::string name);

    const TrackColour& trackColour() const noexcept { return trackColour_; }
    bool setTrackColour (TrackColour colour) noexcept;

    /** The hosted instrument of an instrument track, when complete. */
    std::optional<ExternalPluginInsertState> instrumentPlugin() const;
    /** Refused on an audio track or for an incomplete state; otherwise stores it and names the
        track after the plug-in. */
    bool setInstrumentPlugin (ExternalPluginInsertState plugin);
    /** False unless this instrument track holds a plug-in; an unnamed track is then named
        "INSTRUMENT <id>". */
    bool clearInstrumentPlugin();

    const std::string& instrumentMidiInputSourceId() const noexcept { return instrumentMidiInputSourceId_; }
    /** False on an audio track or when the id is unchanged. */
    bool setInstrumentMidiInputSourceId (std::string sourceId);

    const MixState& mix() const noexcept { return mix_; }
    /** Refused unless valid. */
    bool setMix (const MixState& mix);

    const InsertChain& insertChain() const noexcept { return insertChain_; }
    /** Replaces a valid chain and prunes the automation against the channel catalogue of the
        new chain. The project-wide limit of active inserts is the caller's check. */
    bool setInsertChain (InsertChain chain);
    /** True only when a value changed (see `qo::domain::setInsertParameter`). */
    bool setInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value);

    const AutomationLaneList& automationLanes() const noexcept { return automation_; }
    bool setAutomationLane (AutomationLane lane);
    bool setAutomationLanes (AutomationLaneList lanes);
    bool removeAutomationLane (std::string_view parameterId);

    /** Every field equal: undo snapshots compare whole documents to share identical ones. */
    bool operator== (const AudioTrack&) const = default;

private:
    void nameAfterIdWhenUnnamed();

    std::uint64_t id_ = 0;
    std::string name_;
    MixState mix_;
    InsertChain insertChain_;
    AutomationLaneList automation_;
    TrackColour trackColour_;
    AudioTrackChannelMode channelMode_ = AudioTrackChannelMode::stereo;
    AudioTrackKind kind_ = AudioTrackKind::audio;
    std::optional<ExternalPluginInsertState> instrumentPlugin_;
    std::string instrumentMidiInputSourceId_;
};

} // namespace qo::domain
