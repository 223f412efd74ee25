/*
 * Stores mix settings for audio tracks, groups, pads, the master and two send returns, and passes
 * mixer news on to the listeners. A setter records the model change before it notifies; when its
 * target is missing or the mix is not taken, it returns false and does neither. The send returns
 * are held by the session itself and not by the project document, so their validation and equality
 * test are done here.
 */
#include "runtime/ProjectSession.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace qo::runtime
{

namespace
{
    bool hasFiniteValues (const domain::MixState& mix) noexcept
    {
        return std::isfinite (mix.levelDecibels) && std::isfinite (mix.pan) && std::isfinite (mix.sendALevel) &&
               std::isfinite (mix.sendBLevel);
    }

    // The comparison is exact, so the smallest step of a fader counts as a change. A NaN is
    // unequal even to itself and would make each repeat look new, which is why the finite test has
    // to come first.
    bool sameValues (const domain::MixState& a, const domain::MixState& b) noexcept
    {
        return a.levelDecibels == b.levelDecibels && a.pan == b.pan && a.sendALevel == b.sendALevel &&
               a.sendBLevel == b.sendBLevel && a.muted == b.muted && a.soloed == b.soloed;
    }
} // namespace

bool ProjectSession::setAudioTrackMix (std::uint64_t audioTrackId, const domain::MixState& mix)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);

    if (track == nullptr || ! track->setMix (mix))
        return false;

    recordModelChange();
    notifyMixStateChanged();
    return true;
}

bool ProjectSession::setGroupMix (std::uint16_t groupId, const domain::MixState& mix)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* group = findGroup (groupId);

    if (group == nullptr || ! group->setMix (mix))
        return false;

    recordModelChange();
    notifyMixStateChanged();
    return true;
}

bool ProjectSession::setPadTrackMix (const domain::PadTrackId& padTrackId, const domain::PadTrackMixState& mix)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->setMix (mix))
        return false;

    recordModelChange();
    notifyMixStateChanged();
    return true;
}

bool ProjectSession::setMasterMix (const domain::MixState& mix)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! project.setMasterMix (mix))
        return false;

    recordModelChange();
    notifyMixStateChanged();
    return true;
}

bool ProjectSession::setSendReturnMix (std::int32_t index, const domain::MixState& mix)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // The returns take any level the mixer sends (no range), but a NaN or infinity would reach
    // the engine's gain and pan laws and silence or blow up the bus.
    if (static_cast<std::uint32_t> (index) > 1u || ! hasFiniteValues (mix))
        return false;

    // The unsigned cast in the test above turns -1 into 4294967295, so one comparison refuses
    // negative indexes as well as those past 1.
    auto& stored = sendReturnMixes[static_cast<std::size_t> (index)];

    if (sameValues (stored, mix))
        return false;

    stored = mix;
    recordModelChange();
    notifyMixStateChanged();
    return true;
}

const domain::MixState& ProjectSession::getSendReturnMix (std::int32_t index) const noexcept
{
    // Unlike the setter this refuses nothing: 1 reads the second return, and any other index, such
    // as -1 or 7, reads the first.
    return sendReturnMixes[index == 1 ? 1u : 0u];
}

//==============================================================================
void ProjectSession::notifyMixStateChanged()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixStateChanged (s); });
}

void ProjectSession::notifyInsertParameterChanged (const MixerInsertTarget& target, const std::string& insertId,
                                                   int parameterIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The arguments are captured by reference, which holds because the listeners run before this
    // method returns.
    callListeners ([&] (Listener& l, ProjectSession& s)
                   { l.insertParameterChanged (s, target, insertId, parameterIndex); });
}

void ProjectSession::notifyInsertChainChanged()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    callListeners ([] (Listener& l, ProjectSession& s) { l.insertChainChanged (s); });
}

void ProjectSession::notifyMixerChangedAsync()
{
    // The lambda keeps a bare `this` and runs later, so the alive flag goes with it to keep the
    // call from reaching a destroyed session.
    callAsyncWhileAlive (aliveFlag,
                         [this] { callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); }); });
}

} // namespace qo::runtime
