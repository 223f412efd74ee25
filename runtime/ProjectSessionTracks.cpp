/*
 * Adds, removes, duplicates, renames and recolours the tracks of the session's project, and
 * recolours its groups. A track lives in the project while its lanes and clips live in the
 * engine's arrangement, tied to it by the track id. Edits that touch both sides end in
 * commitTrackArrangementEdit, which stores the engine's state in the project before listeners hear
 * of the change. Refusals come before a model change is recorded, so a failed call notifies
 * nobody. Duplication first prepares the new track on local copies, then changes both sides with a
 * rollback at hand.
 */
#include "runtime/ProjectSession.h"

#include "domain/InsertEffectState.h"
#include "runtime/InsertParameterIdRemap.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <limits>

namespace qo::runtime
{

namespace
{
    /** The failure texts of a track duplication, as the song page shows them. */
    namespace duplicateMessage
    {
        constexpr const char* trackUnavailable = "Selected track is not available.";
        constexpr const char* noTrackId = "Could not allocate a duplicated track id.";
        constexpr const char* insertsNotCopied = "Selected track inserts could not be duplicated.";
        constexpr const char* insertLimit = "Duplicating this track would exceed the active insert limit.";
        constexpr const char* automationNotCopied = "Selected track automation could not be duplicated.";
        constexpr const char* instrumentNotShared = "Selected instrument could not be prepared for sharing.";
        constexpr const char* laneNotCreated = "Could not create an audio lane for the duplicated track.";
        constexpr const char* audioClipNotCopied = "Could not duplicate an audio clip for the track.";
        constexpr const char* midiClipNotCopied = "Could not duplicate a MIDI clip for the track.";
    } // namespace duplicateMessage

    // Starts from default mix and colour, an empty insert chain and no instrument plug-in, so the
    // callers choose only the id, name, kind and channel mode.
    domain::AudioTrack makeEmptyTrack (std::uint64_t id, std::string name, domain::AudioTrackKind kind,
                                       domain::AudioTrackChannelMode channelMode)
    {
        return domain::AudioTrack (id, std::move (name), domain::MixState{}, domain::InsertChain{},
                                   domain::TrackColour{}, channelMode, kind, std::nullopt, std::string{});
    }

    /** A lane of the source track as it was before anything was copied. */
    struct SourceLane
    {
        bool autoRemoveWhenEmpty = false;
        // Ids rather than pointers, because adding lanes and clips later may move what the
        // arrangement holds.
        std::vector<std::uint64_t> audioClipIds;
    };

    // Only the source id and the text are filled in; the other fields stay at their defaults, so
    // the caller gets no new ids from a failure.
    AudioTrackDuplicateResult failedDuplicate (std::uint64_t sourceAudioTrackId, const char* message)
    {
        AudioTrackDuplicateResult result;
        result.sourceAudioTrackId = sourceAudioTrackId;
        result.message = message;
        return result;
    }
} // namespace

// One more than the largest id in use, so gaps are not filled: ids 1, 4 and 2 give 5, and a
// project without tracks gives 1. The answer 0 means that no id is left, which is why callers
// treat 0 as a refusal.
std::uint64_t ProjectSession::nextAudioTrackId() const noexcept
{
    std::uint64_t largest = 0;

    for (const auto& track : project.audioTracks())
        largest = std::max (largest, track.id());

    // Adding one to the largest 64-bit value would wrap round to 0 anyway; the explicit test makes
    // that the stated answer for a full range.
    return largest == std::numeric_limits<std::uint64_t>::max() ? 0 : largest + 1;
}

// The last step of an edit that changed both the tracks and the arrangement. Call it only once
// both sides agree, since it records the change and tells the listeners.
void ProjectSession::commitTrackArrangementEdit (audio::PadAuditionEngine& engine)
{
    // The state text is refreshed first, so that the recorded change and the listeners below find
    // the project in step with the engine.
    project.setSequencerStateJson (engineStateText.of (engine));
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.sequencerStateChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
}

//==============================================================================
bool ProjectSession::addAudioTrack (audio::PadAuditionEngine& engine, std::uint64_t afterAudioTrackId,
                                    std::uint64_t& newAudioTrackId, domain::AudioTrackChannelMode channelMode)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Cleared before the first test, so the caller reads 0 after a refusal.
    newAudioTrackId = 0;
    const auto id = nextAudioTrackId();

    // The track to follow is looked up before the lane is made, so a refusal leaves the
    // arrangement exactly as it was, its lane counter included.
    if (id == 0 || (afterAudioTrackId != 0 && findAudioTrack (afterAudioTrackId) == nullptr))
        return false;

    // The lane is made before the track, because it is the step that can still fail: on 0 the
    // project's track list has not been touched. The lane carries the track's id, by which
    // removeAudioTrack and duplicateAudioTrack find it again.
    if (engine.getArrangement().addAudioLane (id, false) == 0)
        return false;

    auto track = makeEmptyTrack (id, "AUDIO " + std::to_string (id), domain::AudioTrackKind::audio, channelMode);
    auto& tracks = project.audioTracks();

    if (afterAudioTrackId == 0)
    {
        // An id of 0 asks for no particular neighbour, so the track goes to the end;
        // appendAudioTrack relies on this.
        tracks.push_back (std::move (track));
    }
    else
    {
        // std::next needs a track that was found, which rests on the lookup of the same id at the
        // top of the method.
        const auto after = std::find_if (tracks.begin(), tracks.end(),
                                         [afterAudioTrackId] (const auto& t) { return t.id() == afterAudioTrackId; });
        tracks.insert (std::next (after), std::move (track));
    }

    commitTrackArrangementEdit (engine);
    newAudioTrackId = id;
    return true;
}

bool ProjectSession::appendAudioTrack (audio::PadAuditionEngine& engine, std::uint64_t& newAudioTrackId,
                                       domain::AudioTrackChannelMode channelMode)
{
    return addAudioTrack (engine, 0, newAudioTrackId, channelMode);
}

bool ProjectSession::addInstrumentTrack (audio::PadAuditionEngine&, std::uint64_t& newAudioTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    newAudioTrackId = 0;
    const auto id = nextAudioTrackId();

    if (id == 0)
        return false;

    // An instrument track plays MIDI clips, which name the track themselves: it needs no lane.
    project.addAudioTrack (makeEmptyTrack (id, "INSTRUMENT " + std::to_string (id), domain::AudioTrackKind::instrument,
                                           domain::AudioTrackChannelMode::stereo));
    // The arrangement has not changed here, so neither the sequencer state text nor the sequencer
    // listeners are involved.
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
    newAudioTrackId = id;
    return true;
}

bool ProjectSession::removeAudioTrack (audio::PadAuditionEngine& engine, std::uint64_t audioTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (audioTrackId == 0 || findAudioTrack (audioTrackId) == nullptr)
        return false;

    auto& arrangement = engine.getArrangement();
    // The ids are gathered first because removing a lane changes the very list being walked.
    std::vector<std::uint64_t> laneIds;

    for (const auto& lane : arrangement.audioLanes())
        if (lane.outputRouteId == audioTrackId)
            laneIds.push_back (lane.audioLaneId);

    for (const auto laneId : laneIds)
        arrangement.removeAudioLane (laneId, true);

    // MIDI clips name their track directly and belong to no lane, so removing the lanes does not
    // reach them.
    arrangement.removeMidiClipsForAudioTrack (audioTrackId);

    // The track goes last, after its lanes and clips, and the commit then stores an arrangement
    // that no longer refers to it.
    auto& tracks = project.audioTracks();
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(),
                                  [audioTrackId] (const auto& t) { return t.id() == audioTrackId; }),
                  tracks.end());

    commitTrackArrangementEdit (engine);
    return true;
}

//==============================================================================
AudioTrackDuplicateResult ProjectSession::duplicateAudioTrack (audio::PadAuditionEngine& engine,
                                                               std::uint64_t sourceAudioTrackId)
{
    // Runs in two stages. Up to the rollback point everything is built in local copies, so a
    // failure can simply return; after it, each failure has to go through rollBack.
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* source = sourceAudioTrackId != 0 ? findAudioTrack (sourceAudioTrackId) : nullptr;

    if (source == nullptr)
        return failedDuplicate (sourceAudioTrackId, duplicateMessage::trackUnavailable);

    const auto newId = nextAudioTrackId();

    if (newId == 0)
        return failedDuplicate (sourceAudioTrackId, duplicateMessage::noTrackId);

    // The copy's inserts run on their own: new ids, and new plug-in instances.
    auto chain = source->insertChain();
    // Maps each old insert id to its new one, so the automation copied further down can be pointed
    // at the copy's inserts. With inserts A and B renamed C and D, a lane that drove a parameter
    // of A ends up driving the same parameter of C.
    std::map<std::string, std::string> newInsertIds;

    for (auto& insert : chain)
    {
        auto newInsertId = domain::makeInsertEffectId();
        // The old id has to be noted before the next statement overwrites it.
        newInsertIds.emplace (insert.id, newInsertId);
        insert.id = std::move (newInsertId);

        if (insert.isExternalPlugin())
            insert.plugin.sharedInstanceId = domain::makeInsertEffectId();
    }

    if (! domain::isValidInsertChain (chain))
        return failedDuplicate (sourceAudioTrackId, duplicateMessage::insertsNotCopied);

    // The source keeps its inserts, so the copy's active ones come on top of the project's total.
    // Reaching the limit exactly is allowed: two below it, a chain with two active inserts passes
    // and one with three is refused.
    if (project.countActiveInserts() + domain::countActiveInserts (chain) > domain::maxActiveInsertEffects)
        return failedDuplicate (sourceAudioTrackId, duplicateMessage::insertLimit);

    auto& arrangement = engine.getArrangement();
    // Lanes and MIDI clips are listed before anything is added, so the copying loops walk a fixed
    // list and never meet their own results.
    std::vector<SourceLane> sourceLanes;
    std::vector<std::uint64_t> sourceMidiClipIds;

    for (const auto& lane : arrangement.audioLanes())
        if (lane.outputRouteId == sourceAudioTrackId)
            sourceLanes.push_back ({lane.autoRemoveWhenEmpty, lane.audioClipIds});

    for (int i = 0; i < arrangement.midiClipCount(); ++i)
        if (const auto* clip = arrangement.midiClipAt (i); clip != nullptr && clip->audioTrackId == sourceAudioTrackId)
            sourceMidiClipIds.push_back (clip->midiClipId);

    // Both tracks play one instrument instance; a plug-in without an instance id of its own
    // gets one that the source must take too.
    auto instrument = source->instrumentPlugin();
    // Remembered as a flag, because the id is given to the local copy on the next lines and the
    // source track itself changes only once a rollback is possible.
    const bool sourceTakesInstanceId = instrument.has_value() && instrument->sharedInstanceId.empty();

    if (sourceTakesInstanceId)
        instrument->sharedInstanceId = domain::makeInsertEffectId();

    // A source named "  Bass " gives "Bass COPY". A name of blanks alone falls back to the track's
    // kind and new id, such as "AUDIO 7".
    const auto trimmedName = juce::String (source->name()).trim().toStdString();
    std::string name;

    if (! trimmedName.empty())
        name = trimmedName + " COPY";
    else
        name = (source->isInstrument() ? "INSTRUMENT " : "AUDIO ") + std::to_string (newId);

    domain::AudioTrack copy (newId, name, source->mix(), std::move (chain), source->trackColour(),
                             source->channelMode(), source->kind(), instrument, source->instrumentMidiInputSourceId());

    domain::AutomationLaneList lanes = source->automationLanes();

    // Without this the copied lanes would still name the source track's inserts, whose ids do not
    // occur in the new chain.
    for (auto& lane : lanes)
        lane.parameterId = remapInsertParameterId (lane.parameterId, newInsertIds);

    if (! copy.setAutomationLanes (std::move (lanes)))
        return failedDuplicate (sourceAudioTrackId, duplicateMessage::automationNotCopied);

    AudioTrackDuplicateResult result;
    result.sourceAudioTrackId = sourceAudioTrackId;
    result.instrumentSharedInstanceId = instrument.has_value() ? instrument->sharedInstanceId : std::string{};
    // Both facts are read now, because inserting the copy may move the tracks and leave `source`
    // pointing at the wrong place.
    const bool sourceIsInstrument = source->isInstrument();
    const bool sourceHasLanes = ! sourceLanes.empty();

    // From here on the project and the arrangement change step by step; any failure puts
    // both back as they were, so the caller sees all or nothing.
    const auto tracksBefore = project.audioTracks();
    // A full copy, not a reference: `arrangement` is the engine's own object and is changed in
    // place below.
    const auto arrangementBefore = arrangement;

    // Assigns the saved copies back into the live objects and returns the failure in one step.
    // Pointers and iterators into either one must not be used after it.
    const auto rollBack = [&] (const char* message)
    {
        project.audioTracks() = tracksBefore;
        arrangement = arrangementBefore;
        return failedDuplicate (sourceAudioTrackId, message);
    };

    if (sourceTakesInstanceId)
    {
        // Looked up again because `source` is read-only.
        auto* sourceTrack = findAudioTrack (sourceAudioTrackId);

        if (sourceTrack == nullptr)
            return rollBack (duplicateMessage::instrumentNotShared);

        // Copied by value before the plug-in is set, then put back, so that the user's track keeps
        // its name whatever setting the plug-in does to it.
        const auto previousName = sourceTrack->name();

        if (! sourceTrack->setInstrumentPlugin (*instrument))
            return rollBack (duplicateMessage::instrumentNotShared);

        if (! previousName.empty())
            sourceTrack->setName (previousName);
    }

    auto& tracks = project.audioTracks();
    // Searched for only now and used at once, since an insertion may invalidate iterators into the
    // list.
    const auto sourcePosition = std::find_if (
        tracks.begin(), tracks.end(), [sourceAudioTrackId] (const auto& t) { return t.id() == sourceAudioTrackId; });

    if (sourcePosition == tracks.end())
        return rollBack (duplicateMessage::trackUnavailable);

    tracks.insert (std::next (sourcePosition), std::move (copy));

    // An audio track without lanes still gets one, as in addAudioTrack. An instrument track
    // without lanes stays without, as in addInstrumentTrack.
    if (! sourceHasLanes && ! sourceIsInstrument)
    {
        const auto laneId = arrangement.addAudioLane (newId, false);

        if (laneId == 0)
            return rollBack (duplicateMessage::laneNotCreated);

        result.audioLaneIds.push_back (laneId);
    }

    for (const auto& sourceLane : sourceLanes)
    {
        const auto laneId = arrangement.addAudioLane (newId, sourceLane.autoRemoveWhenEmpty);

        if (laneId == 0)
            return rollBack (duplicateMessage::laneNotCreated);

        result.audioLaneIds.push_back (laneId);

        for (const auto clipId : sourceLane.audioClipIds)
        {
            const auto* clip = arrangement.findAudioClip (clipId);

            // A lane entry that leads to no clip is passed over, since there is nothing to copy.
            if (clip == nullptr)
                continue;

            // The copy starts at the same tick as the original, in the lane that matches its own.
            const auto newClipId = arrangement.duplicateAudioClip (clipId, laneId, clip->timelineStartTick);

            if (newClipId == 0)
                return rollBack (duplicateMessage::audioClipNotCopied);

            result.audioClipIds.push_back (newClipId);
        }
    }

    for (const auto clipId : sourceMidiClipIds)
    {
        // Here a clip that cannot be found counts as a failed copy: the id stays 0 and everything
        // is rolled back.
        const auto* clip = arrangement.findMidiClip (clipId);
        const auto newClipId = clip != nullptr
                                   ? arrangement.duplicateMidiClipToTrack (clipId, newId, clip->timelineStartTick)
                                   : std::uint64_t{0};

        if (newClipId == 0)
            return rollBack (duplicateMessage::midiClipNotCopied);

        result.midiClipIds.push_back (newClipId);
    }

    // Reached only when every copy succeeded, so listeners never see a half-copied track.
    commitTrackArrangementEdit (engine);
    result.success = true;
    result.audioTrackId = newId;
    result.isInstrument = sourceIsInstrument;
    return result;
}

//==============================================================================
bool ProjectSession::renameAudioTrack (std::uint64_t audioTrackId, const juce::String& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);
    const auto trimmed = name.trim().toStdString();

    // The comparison uses the trimmed name, so " Lead " on a track called "Lead" returns false,
    // with no change recorded and no listener called.
    if (track == nullptr || trimmed.empty() || trimmed == track->name())
        return false;

    track->setName (trimmed);
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
    return true;
}

bool ProjectSession::setAudioTrackColour (std::uint64_t audioTrackId, domain::TrackColour colour)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);

    // The equality test comes first so that choosing the present colour records no change. The
    // setter runs last because it is the part that alters the track, and it may refuse the colour.
    if (track == nullptr || track->trackColour() == colour || ! track->setTrackColour (colour))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

bool ProjectSession::setGroupColour (std::uint16_t groupId, domain::TrackColour colour)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* group = findGroup (groupId);

    // Same order as for a track: found, different, then accepted by the setter.
    if (group == nullptr || group->trackColour() == colour || ! group->setTrackColour (colour))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

} // namespace qo::runtime
