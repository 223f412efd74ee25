#pragma once

#include "domain/AudioTrack.h"
#include "domain/InsertEffectState.h"
#include "domain/MidiMapping.h"
#include "domain/MixState.h"
#include "domain/PadGroup.h"
#include "domain/PadTrack.h"
#include "domain/PlaybackTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qo::domain
{

inline constexpr double minProjectTempoBpm = 20.0;
inline constexpr double maxProjectTempoBpm = 320.0;

/** The document format version a project carries; the document never interprets it. */
struct ProjectFormatVersion
{
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;

    bool operator== (const ProjectFormatVersion&) const noexcept = default;
};

/**
    The document of one open project: identity, name, tempo, playback target,
    the master mix and the three bus insert chains, the serialized sequencer
    state, the song-timeline tracks, the pad groups and the MIDI mappings.

    The project session owns exactly one and makes every edit through it on
    the message thread; nothing here is thread-safe or takes a lock. The
    storage layer builds a document with the constructor and `addGroup`; a new
    one comes from `makeNewProject`. The sequencer model itself lives in the
    engine's stores: the document only keeps its serialized text, never parsed
    here. References into the lists are invalidated by any insertion.

    Setters that validate answer false and leave the document unchanged. None
    of them checks the project-wide limit of 32 active inserts: a caller that
    replaces a chain asks `fitsActiveInsertLimit` with `countActiveInserts` first.
*/
class Project
{
public:
    /** Takes the values as given; groups and the sequencer state start empty. The mappings
        are merged as `setMidiMappings` does, dropping invalid and displaced ones. */
    Project (std::string projectId, std::string projectName, double tempo, ProjectFormatVersion formatVersion,
             PlaybackTarget activePlaybackTarget, MixState masterMix, InsertChain sendAInsertChain,
             InsertChain sendBInsertChain, InsertChain masterInsertChain, std::vector<AudioTrack> audioTracks,
             MidiMappingList midiMappings);

    const std::string& projectId() const noexcept { return projectId_; }

    const std::string& projectName() const noexcept { return projectName_; }
    void setProjectName (std::string name);

    double tempo() const noexcept { return tempo_; }
    /** Stores a tempo in 20..320 BPM; refuses anything else, NaN included. */
    bool setTempo (double bpm) noexcept;

    ProjectFormatVersion formatVersion() const noexcept { return formatVersion_; }
    std::uint16_t formatMajor() const noexcept { return formatVersion_.majorVersion; }
    std::uint16_t formatMinor() const noexcept { return formatVersion_.minorVersion; }

    PlaybackTarget activePlaybackTarget() const noexcept { return activePlaybackTarget_; }
    void setActivePlaybackTarget (PlaybackTarget target) noexcept;

    const std::string& sequencerStateJson() const noexcept;
    void setSequencerStateJson (std::string json);
    /** The text itself, which copies of the project share (it is never changed in place, only
        replaced), so copying a project with a large song copies no song. */
    const std::shared_ptr<const std::string>& sharedSequencerStateJson() const noexcept { return sequencerStateJson_; }
    void setSequencerStateJson (std::shared_ptr<const std::string> json);

    //==============================================================================
    // Master and buses. The project keeps no automation for these channels.

    const MixState& masterMix() const noexcept { return masterMix_; }
    /** Refused unless valid. */
    bool setMasterMix (const MixState& mix);

    const InsertChain& masterInsertChain() const noexcept { return masterInsertChain_; }
    const InsertChain& sendAInsertChain() const noexcept { return sendAInsertChain_; }
    const InsertChain& sendBInsertChain() const noexcept { return sendBInsertChain_; }

    /** Each replaces the chain when it is valid. */
    bool setMasterInsertChain (InsertChain chain);
    bool setSendAInsertChain (InsertChain chain);
    bool setSendBInsertChain (InsertChain chain);

    /** True only when a value changed (see `qo::domain::setInsertParameter`). */
    bool setMasterInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value);
    bool setSendAInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value);
    bool setSendBInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value);

    /** Inserts not bypassed over the bus chains, every group, every pad and every audio
        track. Instruments are sources, not inserts, and do not count. */
    std::int32_t countActiveInserts() const noexcept;

    //==============================================================================
    // Tracks and groups, open for in-place editing.

    const std::vector<AudioTrack>& audioTracks() const noexcept { return audioTracks_; }
    std::vector<AudioTrack>& audioTracks() noexcept { return audioTracks_; }
    void addAudioTrack (AudioTrack track);

    const std::vector<PadGroup>& groups() const noexcept { return groups_; }
    std::vector<PadGroup>& groups() noexcept { return groups_; }
    void addGroup (PadGroup group);

    //==============================================================================
    // MIDI mappings: always valid, no control and no parameter mapped twice.

    const MidiMappingList& midiMappings() const noexcept { return midiMappings_; }
    /** Replaces the list by the merge of `mappings` in order; always true. */
    bool setMidiMappings (MidiMappingList mappings);
    /** False for an invalid mapping; otherwise displaces every mapping that uses its control
        or its parameter and appends it. */
    bool upsertMidiMapping (MidiMapping mapping);
    /** True when a mapping of the parameter was removed. */
    bool removeMidiMappingsForParameter (const MidiMappedParameter& parameter);

    /** Every field equal (the sequencer texts by content): undo snapshots compare whole
        documents to share identical ones. */
    bool operator== (const Project& other) const;

private:
    std::string projectId_;
    std::string projectName_;
    double tempo_ = 120.0;
    ProjectFormatVersion formatVersion_;
    PlaybackTarget activePlaybackTarget_;
    MixState masterMix_;
    InsertChain sendAInsertChain_;
    InsertChain sendBInsertChain_;
    InsertChain masterInsertChain_;
    std::shared_ptr<const std::string> sequencerStateJson_;
    std::vector<AudioTrack> audioTracks_;
    std::vector<PadGroup> groups_;
    MidiMappingList midiMappings_;
};

} // namespace qo::domain
