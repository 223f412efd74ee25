/*
 * Edits the insert chains of pads, groups, audio tracks, the two sends and the master, all
 * addressed through a MixerInsertTarget. Structural edits follow one path: find the current chain,
 * change a copy, and hand the copy to setInsertChain, which validates it, checks the active insert
 * limit, stores it and announces the change. A refused edit therefore leaves the project as it
 * was. Parameter values take a shorter route, written straight to the channel and announced as a
 * single parameter change.
 */
#include "runtime/ProjectSession.h"

#include "domain/InsertEffectState.h"

#include <algorithm>
#include <iterator>

namespace qo::runtime
{

namespace
{
    /** Position of the first insert with the id, or -1. */
    std::int64_t indexOfInsert (const domain::InsertChain& chain, const std::string& insertId)
    {
        // Ids are compared exactly, and with duplicates the first match in chain order wins.
        const auto found =
            std::find_if (chain.begin(), chain.end(),
                          [&insertId] (const domain::InsertEffectState& insert) { return insert.id == insertId; });
        return found == chain.end() ? -1 : static_cast<std::int64_t> (std::distance (chain.begin(), found));
    }
} // namespace

// Gives the stored chain itself, not a copy, or null when the pad, group or track does not exist
// or the kind is unknown. Callers copy the chain before editing it, because the pointer refers to
// the very data that setInsertChain later replaces.
const domain::InsertChain* ProjectSession::findInsertChain (const MixerInsertTarget& target) const
{
    // The const is cast away only to reach the lookup methods; their results are held in const
    // pointers and nothing is changed through them.
    auto& self = const_cast<ProjectSession&> (*this);

    switch (target.kind)
    {
    case MixerInsertTarget::pad:
        if (const auto* pad = self.findPadTrack (target.padTrackId))
            return &pad->insertChain();
        return nullptr;

    case MixerInsertTarget::group:
        if (const auto* group = self.findGroup (target.groupId))
            return &group->insertChain();
        return nullptr;

    case MixerInsertTarget::audioTrack:
        if (const auto* track = self.findAudioTrack (target.audioTrackId))
            return &track->insertChain();
        return nullptr;

    // The sends and the master belong to the project itself, so these cases need no lookup and
    // never give null.
    case MixerInsertTarget::sendA:
        return &project.sendAInsertChain();
    case MixerInsertTarget::sendB:
        return &project.sendBInsertChain();
    case MixerInsertTarget::master:
        return &project.masterInsertChain();
    default:
        return nullptr;
    }
}

// The common end of every edit that alters a chain. It returns true only once the chain is stored
// and the listeners have been told; on false, no change is recorded and no listener is called.
bool ProjectSession::setInsertChain (const MixerInsertTarget& target, domain::InsertChain chain)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! domain::isValidInsertChain (chain))
        return false;

    // Also proves that the target exists. The switch below relies on this when it uses the lookup
    // results without a null test, so this check has to stay ahead of it.
    const auto* current = findInsertChain (target);

    // Counted against the chain it replaces, so a project loaded over the limit still takes
    // any edit that brings it back within.
    if (current == nullptr || ! domain::fitsActiveInsertLimit (project.countActiveInserts(), *current, chain))
        return false;

    // Stays false for an unknown kind, so the default case ends as a refusal.
    auto stored = false;

    switch (target.kind)
    {
    case MixerInsertTarget::pad:
        stored = findPadTrack (target.padTrackId)->setInsertChain (std::move (chain));
        break;

    case MixerInsertTarget::group:
        stored = findGroup (target.groupId)->setInsertChain (std::move (chain));
        break;

    case MixerInsertTarget::audioTrack:
        stored = findAudioTrack (target.audioTrackId)->setInsertChain (std::move (chain));
        break;

    case MixerInsertTarget::sendA:
        stored = project.setSendAInsertChain (std::move (chain));
        break;
    case MixerInsertTarget::sendB:
        stored = project.setSendBInsertChain (std::move (chain));
        break;
    case MixerInsertTarget::master:
        stored = project.setMasterInsertChain (std::move (chain));
        break;
    default:
        break;
    }

    // The channel's own setter can still refuse the chain; announcing before this test would
    // report a change that did not happen.
    if (! stored)
        return false;

    announceInsertChainChange (target);
    return true;
}

// Shorthand that builds the target for a track; all checks and announcements are left to
// setInsertChain.
bool ProjectSession::setAudioTrackInsertChain (std::uint64_t audioTrackId, domain::InsertChain chain)
{
    MixerInsertTarget target;
    target.kind = MixerInsertTarget::audioTrack;
    target.audioTrackId = audioTrackId;
    return setInsertChain (target, std::move (chain));
}

bool ProjectSession::setPadTrackInsertChain (const domain::PadTrackId& padTrackId, domain::InsertChain chain)
{
    MixerInsertTarget target;
    target.kind = MixerInsertTarget::pad;
    target.padTrackId = padTrackId;
    return setInsertChain (target, std::move (chain));
}

void ProjectSession::announceInsertChainChange (const MixerInsertTarget& target)
{
    // A pad change is reported with the pad's id, while the other kinds record a general model
    // change. Either one runs before the listeners are called.
    if (target.kind == MixerInsertTarget::pad)
        markPadTrackChanged (target.padTrackId);
    else
        recordModelChange();

    // Synchronous, unlike the posted `notifyMixerChangedAsync`: listeners rebuild the engine's
    // mix state from the new chain before they hear of the chain itself.
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });

    // The buses have no pages listing their chains beyond the mixer itself.
    if (target.kind == MixerInsertTarget::pad || target.kind == MixerInsertTarget::group ||
        target.kind == MixerInsertTarget::audioTrack)
        notifyInsertChainChanged();
}

//==============================================================================
bool ProjectSession::addInsertEffect (const MixerInsertTarget& target, domain::InsertEffectType type)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* current = findInsertChain (target);

    // Testing for null here matters because the chain is copied through the pointer next.
    if (current == nullptr || ! domain::isAvailableInsertEffectType (type))
        return false;

    auto chain = *current;
    // New effects go to the end of the chain, so they come after the inserts already there.
    chain.push_back (domain::makeInternalInsertEffect (type));
    return setInsertChain (target, std::move (chain));
}

// Works like addInsertEffect, but the plug-in state is checked in place of the effect type. The
// state is moved into the new insert, so it is spent after that.
bool ProjectSession::addExternalPluginInsert (const MixerInsertTarget& target, domain::ExternalPluginInsertState plugin)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* current = findInsertChain (target);

    if (current == nullptr || ! plugin.isValid())
        return false;

    auto chain = *current;
    chain.push_back (domain::makeExternalPluginInsertEffect (std::move (plugin)));
    return setInsertChain (target, std::move (chain));
}

bool ProjectSession::duplicateInsert (const MixerInsertTarget& source, const std::string& insertId,
                                      const MixerInsertTarget& destination, std::int32_t index)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // Copies only between different channels; a source and destination that name the same channel
    // are refused.
    if (insertId.empty() || source.namesSameChannel (destination))
        return false;

    const auto* sourceChain = findInsertChain (source);
    const auto* destinationChain = findInsertChain (destination);

    // The index is a position in the destination chain, and its size is allowed and means append:
    // with 3 inserts, 0 to 3 are accepted and 4 is refused. The sign is tested before the cast,
    // which would turn a negative index into a huge number.
    if (sourceChain == nullptr || destinationChain == nullptr || index < 0 ||
        static_cast<std::size_t> (index) > destinationChain->size())
        return false;

    const auto* original = domain::findInsertEffect (*sourceChain, insertId);

    if (original == nullptr)
        return false;

    // Automation and mappings name inserts by id, and a hosted plug-in is shared by its
    // instance id: the copy needs both of its own.
    auto copy = *original;
    copy.id = domain::makeInsertEffectId();

    if (copy.isExternalPlugin())
        copy.plugin.sharedInstanceId = domain::makeInsertEffectId();

    if (! copy.isValid())
        return false;

    // Only the destination chain is rewritten; the source was read for the original and stays
    // untouched.
    auto chain = *destinationChain;
    chain.insert (chain.begin() + index, std::move (copy));
    return setInsertChain (destination, std::move (chain));
}

// The destination index names a gap in the chain as it is before the move, from 0 for the front to
// the chain's size for the end.
bool ProjectSession::reorderInsert (const MixerInsertTarget& target, const std::string& insertId,
                                    std::int32_t destinationIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* current = findInsertChain (target);

    if (current == nullptr || insertId.empty() || destinationIndex < 0 ||
        static_cast<std::size_t> (destinationIndex) > current->size())
        return false;

    const auto from = indexOfInsert (*current, insertId);
    auto to = static_cast<std::int64_t> (destinationIndex);

    // The gaps just before and just after an insert both leave it where it is. For an insert at 1,
    // destinations 1 and 2 change nothing, so the method returns false without storing or
    // announcing.
    if (from < 0 || to == from || to == from + 1)
        return false;

    auto chain = *current;
    // The insert is taken out before the erase, which destroys its old slot and shifts the later
    // ones down by one.
    auto moved = std::move (chain[static_cast<std::size_t> (from)]);
    chain.erase (chain.begin() + from);

    // Erasing an earlier insert moves the target gap down by one. Moving A to 3 in A B C D gives
    // from 0 and to 3; after the erase the chain is B C D, to becomes 2, and the result is B C A
    // D. Moving D to 1 needs no correction and gives A D B C.
    if (from < to)
        --to;

    to = std::clamp<std::int64_t> (to, 0, static_cast<std::int64_t> (chain.size()));
    chain.insert (chain.begin() + to, std::move (moved));
    return setInsertChain (target, std::move (chain));
}

bool ProjectSession::removeInsert (const MixerInsertTarget& target, const std::string& insertId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* current = findInsertChain (target);

    if (current == nullptr)
        return false;

    auto chain = *current;
    // Removes every insert with this id, not only the first, and counts them.
    const auto removed =
        std::erase_if (chain, [&insertId] (const domain::InsertEffectState& insert) { return insert.id == insertId; });

    // With no match the chain is unchanged, so storing it would announce an edit that never took
    // place.
    if (removed == 0)
        return false;

    return setInsertChain (target, std::move (chain));
}

bool ProjectSession::replaceInsert (const MixerInsertTarget& target, const std::string& insertId,
                                    domain::InsertEffectType type)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! domain::isAvailableInsertEffectType (type))
        return false;

    // The effect is created only after its type has passed the check; replaceInsertWith then gives
    // it a fresh id.
    return replaceInsertWith (target, insertId, domain::makeInternalInsertEffect (type));
}

bool ProjectSession::replaceExternalPluginInsert (const MixerInsertTarget& target, const std::string& insertId,
                                                  domain::ExternalPluginInsertState plugin)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! plugin.isValid())
        return false;

    return replaceInsertWith (target, insertId, domain::makeExternalPluginInsertEffect (std::move (plugin)));
}

// Shared end of both replace methods, which have already asserted the owner thread. The new insert
// takes over the old one's position, and the rest of the chain keeps its order.
bool ProjectSession::replaceInsertWith (const MixerInsertTarget& target, const std::string& insertId,
                                        domain::InsertEffectState replacement)
{
    const auto* current = findInsertChain (target);

    if (current == nullptr || insertId.empty())
        return false;

    // A new id, never the replaced one: the replaced insert's lanes and mappings must not
    // start driving a different effect.
    replacement.id = domain::makeInsertEffectId();
    // The bypass state of the replaced insert is not carried over: the replacement starts switched
    // on.
    replacement.bypassed = false;

    if (replacement.isExternalPlugin())
        replacement.plugin.sharedInstanceId = domain::makeInsertEffectId();

    // Checked after the ids are set, so the test covers the insert exactly as it will be stored.
    if (! replacement.isValid())
        return false;

    const auto position = indexOfInsert (*current, insertId);

    if (position < 0)
        return false;

    auto chain = *current;
    chain[static_cast<std::size_t> (position)] = std::move (replacement);
    return setInsertChain (target, std::move (chain));
}

// False means the channel or the insert was not found, or setInsertChain refused the result.
bool ProjectSession::setInsertBypassed (const MixerInsertTarget& target, const std::string& insertId, bool bypassed)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* current = findInsertChain (target);

    if (current == nullptr)
        return false;

    const auto position = indexOfInsert (*current, insertId);

    if (position < 0)
        return false;

    // Already in the requested state counts as success, but nothing is recorded and no listener is
    // called.
    if ((*current)[static_cast<std::size_t> (position)].bypassed == bypassed)
        return true;

    auto chain = *current;
    chain[static_cast<std::size_t> (position)].bypassed = bypassed;
    return setInsertChain (target, std::move (chain));
}

bool ProjectSession::setInsertParameter (const MixerInsertTarget& target, const std::string& insertId,
                                         std::uint32_t parameterIndex, float value)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // Checked while still unsigned, so a single upper bound is enough: the last accepted index is
    // one below the slot count. It also comes before the cast to a signed index.
    if (parameterIndex >= static_cast<std::uint32_t> (domain::insertEffectParameterSlots))
        return false;

    const auto index = static_cast<std::int32_t> (parameterIndex);
    auto stored = false;

    // Only a value changes, never the chain's shape: the active-insert limit is not asked.
    switch (target.kind)
    {
    case MixerInsertTarget::pad:
        // Unlike setInsertChain, nothing has proved that the target exists, so each lookup is
        // tested here; a missing channel leaves stored false.
        if (auto* pad = findPadTrack (target.padTrackId))
            stored = pad->setInsertParameter (insertId, index, value);
        break;

    case MixerInsertTarget::group:
        if (auto* group = findGroup (target.groupId))
            stored = group->setInsertParameter (insertId, index, value);
        break;

    case MixerInsertTarget::audioTrack:
        if (auto* track = findAudioTrack (target.audioTrackId))
            stored = track->setInsertParameter (insertId, index, value);
        break;

    case MixerInsertTarget::sendA:
        stored = project.setSendAInsertParameter (insertId, index, value);
        break;
    case MixerInsertTarget::sendB:
        stored = project.setSendBInsertParameter (insertId, index, value);
        break;
    case MixerInsertTarget::master:
        stored = project.setMasterInsertParameter (insertId, index, value);
        break;
    default:
        break;
    }

    if (! stored)
        return false;

    recordModelChange();
    // Names the one insert and parameter that changed, so this path calls neither mixerChanged nor
    // the chain notification itself.
    notifyInsertParameterChanged (target, insertId, index);
    return true;
}

// Replaces only the plug-in state of an existing insert. Its id, bypass state and position stay,
// so automation and mappings that name it by id still find it.
bool ProjectSession::updateExternalPluginInsertState (const MixerInsertTarget& target, const std::string& insertId,
                                                      domain::ExternalPluginInsertState plugin)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* current = findInsertChain (target);

    if (current == nullptr || ! plugin.isValid())
        return false;

    auto chain = *current;
    // The id alone is not enough: an internal effect with this id is not matched, so it cannot be
    // given a plug-in state.
    const auto found = std::find_if (chain.begin(), chain.end(),
                                     [&insertId] (const domain::InsertEffectState& insert)
                                     { return insert.id == insertId && insert.isExternalPlugin(); });

    if (found == chain.end())
        return false;

    // The state is stored as passed in, including its sharedInstanceId; no new one is made here,
    // unlike in replaceInsertWith.
    found->plugin = std::move (plugin);
    return setInsertChain (target, std::move (chain));
}

} // namespace qo::runtime
