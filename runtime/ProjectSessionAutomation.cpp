/*
 * Reads, edits and samples the automation of one audio track, group or pad, looked up by id in the
 * open project. The readers hand out a pointer to the stored lanes or a list of parameters, and an
 * unknown channel comes back as null, an empty list or nullopt. The editors leave the decision to
 * the channel's own setter and, only if it accepts, record a model change and then send the insert
 * chain notification. Values and mixes are worked out for the given tick on request, and the
 * result is never written back to the project.
 */
#include "runtime/ProjectSession.h"

#include "domain/AudioTrack.h"

#include <juce_events/juce_events.h>

/*
    Automation lanes of pads, groups and tracks, and their evaluation at a song
    position. Message thread. The lane rules themselves (which parameters a
    channel offers, point order and merging, value ranges) belong to the
    domain's lane setters; the evaluation is the engine build's own, so the
    values read here are the values the engine plays at that tick.
*/
namespace qo::runtime
{
namespace
{
    // Linear search for the const methods here; the editing methods use findAudioTrack, which
    // gives them a track they can change. The result points into the project's own track list, so
    // don't keep it across a change to that list.
    const domain::AudioTrack* findTrackIn (const domain::Project& project, std::uint64_t audioTrackId)
    {
        // The loop variable has to stay a reference: with a copy, the returned address would
        // dangle as soon as the loop moved on.
        for (const auto& track : project.audioTracks())
            if (track.id() == audioTrackId)
                return &track;

        return nullptr;
    }

    // A null list stands for a channel that was not found, so the three value getters can pass
    // their lookup result straight in without testing it.
    std::optional<double> valueAt (const domain::AutomationLaneList* lanes, std::string_view parameterId,
                                   std::int64_t tick)
    {
        if (lanes == nullptr)
            return std::nullopt;

        // Lanes are evaluated in beats, so the tick is converted first. mixAt converts the same
        // way, which keeps single values and whole mixes at the same song position.
        return audio::evaluateAutomationLane (*lanes, parameterId, audio::automationBeatForTick (tick));
    }

    // The mix arrives by value, so the automation is applied to a copy and the channel's stored
    // mix keeps its own settings.
    domain::MixState mixAt (domain::MixState mix, const domain::AutomationLaneList& lanes, std::int64_t tick)
    {
        audio::applyMixAutomation (mix, lanes, audio::automationBeatForTick (tick));
        return mix;
    }
} // namespace

//==============================================================================
const domain::AutomationLaneList* ProjectSession::findAudioTrackAutomation (std::uint64_t audioTrackId) const
{
    const auto* track = findTrackIn (project, audioTrackId);
    // Null means the track does not exist. A track that exists but has no lanes still gives a
    // pointer, to an empty list.
    return track != nullptr ? &track->automationLanes() : nullptr;
}

const domain::AutomationLaneList* ProjectSession::findGroupAutomation (std::uint16_t groupId) const
{
    const auto* group = findGroup (groupId);
    return group != nullptr ? &group->automationLanes() : nullptr;
}

const domain::AutomationLaneList* ProjectSession::findPadTrackAutomation (const domain::PadTrackId& padTrackId) const
{
    const auto* pad = findPadTrack (padTrackId);
    return pad != nullptr ? &pad->automationLanes() : nullptr;
}

//==============================================================================
domain::AutomationParameterList ProjectSession::getAudioTrackAutomationParameters (std::uint64_t audioTrackId) const
{
    const auto* track = findTrackIn (project, audioTrackId);
    // The list is built from the insert chain as it stands now, so fetch it again after the chain
    // changes.
    return track != nullptr ? domain::listChannelAutomationParameters (track->insertChain())
                            : domain::AutomationParameterList{};
}

domain::AutomationParameterList ProjectSession::getGroupAutomationParameters (std::uint16_t groupId) const
{
    const auto* group = findGroup (groupId);
    return group != nullptr ? domain::listChannelAutomationParameters (group->insertChain())
                            : domain::AutomationParameterList{};
}

domain::AutomationParameterList
ProjectSession::getPadTrackAutomationParameters (const domain::PadTrackId& padTrackId) const
{
    const auto* pad = findPadTrack (padTrackId);
    // Pads have a parameter list of their own, while tracks and groups share the channel list.
    return pad != nullptr ? domain::listPadAutomationParameters (pad->insertChain())
                          : domain::AutomationParameterList{};
}

//==============================================================================
std::optional<double> ProjectSession::getAudioTrackAutomationValue (std::uint64_t audioTrackId,
                                                                    std::string_view parameterId,
                                                                    std::int64_t tick) const
{
    return valueAt (findAudioTrackAutomation (audioTrackId), parameterId, tick);
}

std::optional<double> ProjectSession::getGroupAutomationValue (std::uint16_t groupId, std::string_view parameterId,
                                                               std::int64_t tick) const
{
    return valueAt (findGroupAutomation (groupId), parameterId, tick);
}

std::optional<double> ProjectSession::getPadTrackAutomationValue (const domain::PadTrackId& padTrackId,
                                                                  std::string_view parameterId, std::int64_t tick) const
{
    return valueAt (findPadTrackAutomation (padTrackId), parameterId, tick);
}

//==============================================================================
bool ProjectSession::setAudioTrackAutomationLane (std::uint64_t audioTrackId, domain::AutomationLane lane)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);

    // The null test must come first, since the setter is called through the pointer. If the track
    // is unknown or refuses the lane, the method returns before anything is recorded or announced.
    if (track == nullptr || ! track->setAutomationLane (std::move (lane)))
        return false;

    recordModelChange();
    // Lane edits share the notification used for insert chain edits, so its listeners also hear
    // about automation. It follows recordModelChange, when the new lane is already stored.
    notifyInsertChainChanged();
    return true;
}

bool ProjectSession::setGroupAutomationLane (std::uint16_t groupId, domain::AutomationLane lane)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* group = findGroup (groupId);

    if (group == nullptr || ! group->setAutomationLane (std::move (lane)))
        return false;

    recordModelChange();
    notifyInsertChainChanged();
    return true;
}

bool ProjectSession::setPadTrackAutomationLane (const domain::PadTrackId& padTrackId, domain::AutomationLane lane)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    // The lane was taken by value and is moved into the pad here, so it must not be read after
    // this test.
    if (pad == nullptr || ! pad->setAutomationLane (std::move (lane)))
        return false;

    recordModelChange();
    notifyInsertChainChanged();
    return true;
}

//==============================================================================
bool ProjectSession::removeAudioTrackAutomationLane (std::uint64_t audioTrackId, std::string_view parameterId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);

    // A false result covers both an unknown track and a removal the track reports as not done; the
    // caller cannot tell the two apart.
    if (track == nullptr || ! track->removeAutomationLane (parameterId))
        return false;

    recordModelChange();
    notifyInsertChainChanged();
    return true;
}

bool ProjectSession::removeGroupAutomationLane (std::uint16_t groupId, std::string_view parameterId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* group = findGroup (groupId);

    if (group == nullptr || ! group->removeAutomationLane (parameterId))
        return false;

    recordModelChange();
    notifyInsertChainChanged();
    return true;
}

bool ProjectSession::removePadTrackAutomationLane (const domain::PadTrackId& padTrackId, std::string_view parameterId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->removeAutomationLane (parameterId))
        return false;

    recordModelChange();
    notifyInsertChainChanged();
    return true;
}

//==============================================================================
std::optional<domain::MixState> ProjectSession::audioTrackMixAtTick (std::uint64_t audioTrackId,
                                                                     std::int64_t tick) const
{
    const auto* track = findTrackIn (project, audioTrackId);

    if (track == nullptr)
        return std::nullopt;

    // The stored mix is the starting point and the track's lanes are applied on top of it at the
    // tick.
    return mixAt (track->mix(), track->automationLanes(), tick);
}

std::optional<domain::MixState> ProjectSession::groupMixAtTick (std::uint16_t groupId, std::int64_t tick) const
{
    const auto* group = findGroup (groupId);

    if (group == nullptr)
        return std::nullopt;

    return mixAt (group->mix(), group->automationLanes(), tick);
}

std::optional<domain::MixState> ProjectSession::padTrackMixAtTick (const domain::PadTrackId& padTrackId,
                                                                   std::int64_t tick) const
{
    const auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr)
        return std::nullopt;

    // A pad's mix wraps the plain mix state, so that part is taken out first; only it is evaluated
    // and returned, not the rest of the pad's mix.
    return mixAt (pad->mix().mixState(), pad->automationLanes(), tick);
}

} // namespace qo::runtime
