/*
 * Applies edits to the project document and compares whole documents. Setters that validate check
 * first and store only on success, so a refused edit leaves the old value in place. The bus chains
 * share one replacement helper and one free parameter function, and the mapping rules are left to
 * free functions that work on the list held here. The sequencer text sits behind a shared pointer
 * to constant text: setters swap the pointer, copies share it, and comparison can use that
 * sharing.
 */
#include "domain/Project.h"

#include <utility>

namespace qo::domain
{

// None of the setters' checks run here, so a caller that needs a tempo in range or valid chains
// must check them before construction.
Project::Project (std::string projectId, std::string projectName, double tempo, ProjectFormatVersion formatVersion,
                  PlaybackTarget activePlaybackTarget, MixState masterMix, InsertChain sendAInsertChain,
                  InsertChain sendBInsertChain, InsertChain masterInsertChain, std::vector<AudioTrack> audioTracks,
                  MidiMappingList midiMappings)
    : projectId_ (std::move (projectId))
    , projectName_ (std::move (projectName))
    , tempo_ (tempo)
    , formatVersion_ (formatVersion)
    , activePlaybackTarget_ (activePlaybackTarget)
    , masterMix_ (masterMix)
    , sendAInsertChain_ (std::move (sendAInsertChain))
    , sendBInsertChain_ (std::move (sendBInsertChain))
    , masterInsertChain_ (std::move (masterInsertChain))
    , sequencerStateJson_ (std::make_shared<const std::string>())
    , audioTracks_ (std::move (audioTracks))
{
    // Goes through the setter so that a list that maps one control twice is already merged before
    // anything can read it.
    setMidiMappings (std::move (midiMappings));
}

void Project::setProjectName (std::string name)
{
    projectName_ = std::move (name);
}

// Both limits are accepted: 20 and 320 are stored, while 19.9 answers false and keeps the previous
// tempo.
bool Project::setTempo (double bpm) noexcept
{
    // Written so that NaN fails the check.
    if (! (bpm >= minProjectTempoBpm && bpm <= maxProjectTempoBpm))
        return false;
    tempo_ = bpm;
    return true;
}

void Project::setActivePlaybackTarget (PlaybackTarget target) noexcept
{
    activePlaybackTarget_ = target;
}

// The reference points into the shared text, so it lasts only while a project or another holder
// keeps that text; setting a new one may destroy it.
const std::string& Project::sequencerStateJson() const noexcept
{
    // A moved-from project holds no text; it reads as empty.
    static const std::string none;
    return sequencerStateJson_ != nullptr ? *sequencerStateJson_ : none;
}

void Project::setSequencerStateJson (std::string json)
{
    // Builds a new string instead of assigning into the old one, because copies of this project
    // may still point at the old text.
    sequencerStateJson_ = std::make_shared<const std::string> (std::move (json));
}

void Project::setSequencerStateJson (std::shared_ptr<const std::string> json)
{
    // Null is turned into an empty text, so neither setter can leave the pointer null.
    sequencerStateJson_ = json != nullptr ? std::move (json) : std::make_shared<const std::string>();
}

bool Project::operator== (const Project& other) const
{
    // Equal pointers settle the matter without reading a long text. The fallback uses the
    // accessor, so a null pointer compares equal to an empty text.
    const auto sameText =
        sequencerStateJson_ == other.sequencerStateJson_ || sequencerStateJson() == other.sequencerStateJson();

    return sameText && projectId_ == other.projectId_ && projectName_ == other.projectName_ && tempo_ == other.tempo_ &&
           formatVersion_ == other.formatVersion_ && activePlaybackTarget_ == other.activePlaybackTarget_ &&
           masterMix_ == other.masterMix_ && sendAInsertChain_ == other.sendAInsertChain_ &&
           sendBInsertChain_ == other.sendBInsertChain_ && masterInsertChain_ == other.masterInsertChain_ &&
           audioTracks_ == other.audioTracks_ && groups_ == other.groups_ && midiMappings_ == other.midiMappings_;
}

bool Project::setMasterMix (const MixState& mix)
{
    if (! mix.isValid())
        return false;
    masterMix_ = mix;
    return true;
}

namespace
{
    // Takes the chain by value and moves it into place only after the check, so a refusal cannot
    // leave the target half replaced.
    bool replaceChainWhenValid (InsertChain& target, InsertChain chain)
    {
        if (! isValidInsertChain (chain))
            return false;
        target = std::move (chain);
        return true;
    }
} // namespace

bool Project::setMasterInsertChain (InsertChain chain)
{
    return replaceChainWhenValid (masterInsertChain_, std::move (chain));
}

bool Project::setSendAInsertChain (InsertChain chain)
{
    return replaceChainWhenValid (sendAInsertChain_, std::move (chain));
}

bool Project::setSendBInsertChain (InsertChain chain)
{
    return replaceChainWhenValid (sendBInsertChain_, std::move (chain));
}

bool Project::setMasterInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value)
{
    // Edits the stored chain in place, and the answer is passed on unchanged.
    return setInsertParameter (masterInsertChain_, insertId, parameterIndex, value);
}

bool Project::setSendAInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value)
{
    return setInsertParameter (sendAInsertChain_, insertId, parameterIndex, value);
}

bool Project::setSendBInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value)
{
    return setInsertParameter (sendBInsertChain_, insertId, parameterIndex, value);
}

std::int32_t Project::countActiveInserts() const noexcept
{
    // The calls are qualified because the member of the same name hides the free function inside
    // this class.
    auto count = qo::domain::countActiveInserts (sendAInsertChain_) +
                 qo::domain::countActiveInserts (sendBInsertChain_) +
                 qo::domain::countActiveInserts (masterInsertChain_);
    for (const auto& group : groups_)
    {
        // A group's own chain counts besides those of its pads: 2 active inserts on the group and
        // 1 on each of 16 pads add 18.
        count += qo::domain::countActiveInserts (group.insertChain());
        for (const auto& pad : group.padTracks())
            count += qo::domain::countActiveInserts (pad.insertChain());
    }
    for (const auto& track : audioTracks_)
        count += qo::domain::countActiveInserts (track.insertChain());
    return count;
}

void Project::addAudioTrack (AudioTrack track)
{
    audioTracks_.push_back (std::move (track));
}

void Project::addGroup (PadGroup group)
{
    groups_.push_back (std::move (group));
}

bool Project::setMidiMappings (MidiMappingList mappings)
{
    // Only the incoming list is merged. The previous mappings play no part, so those missing from
    // the new list are gone.
    midiMappings_ = mergeMidiMappings (std::move (mappings));
    return true;
}

bool Project::upsertMidiMapping (MidiMapping mapping)
{
    // Qualified for the same reason as the insert count: the unqualified name would find this
    // member, not the list function.
    return qo::domain::upsertMidiMapping (midiMappings_, std::move (mapping));
}

bool Project::removeMidiMappingsForParameter (const MidiMappedParameter& parameter)
{
    return qo::domain::removeMidiMappingsForParameter (midiMappings_, parameter);
}

} // namespace qo::domain
