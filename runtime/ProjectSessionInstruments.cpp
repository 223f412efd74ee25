#include "runtime/ProjectSession.h"

#include "domain/InsertEffectState.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace qo::runtime
{

namespace
{
    constexpr std::int32_t lowestPadNoteMidi = 36;
    constexpr std::int32_t highestPadNoteMidi = 96;

    /** The key under which pads and tracks share one plug-in instance. */
    const std::string& instanceKeyOf (const domain::ExternalPluginInsertState& plugin) noexcept
    {
        return plugin.sharedInstanceId.empty() ? plugin.identifier : plugin.sharedInstanceId;
    }

    /** What every assignment to a pad or track does to an incoming state: a state without
        an instance of its own gets one, and its note stays within what a pad can trigger. */
    void prepareForAssignment (domain::ExternalPluginInsertState& plugin)
    {
        if (plugin.sharedInstanceId.empty())
            plugin.sharedInstanceId = domain::makeInsertEffectId();

        plugin.padNoteMidi = std::clamp (plugin.padNoteMidi, lowestPadNoteMidi, highestPadNoteMidi);
    }
} // namespace

bool ProjectSession::setAudioTrackInstrumentPlugin (std::uint64_t audioTrackId,
                                                    domain::ExternalPluginInsertState plugin)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);

    if (track == nullptr || ! track->isInstrument() || ! plugin.isValid())
        return false;

    prepareForAssignment (plugin);

    if (! track->setInstrumentPlugin (std::move (plugin)))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
    return true;
}

bool ProjectSession::updateAudioTrackInstrumentPluginState (std::uint64_t audioTrackId,
                                                            domain::ExternalPluginInsertState plugin)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);

    if (track == nullptr || ! track->isInstrument() || ! track->instrumentPlugin().has_value() || ! plugin.isValid())
        return false;

    prepareForAssignment (plugin);

    // The controller syncs the host's state into every instrument track (before a save, for
    // instance); storing the plug-in renames the track, which would undo the user's own name.
    const auto previousName = track->name();

    if (! track->setInstrumentPlugin (std::move (plugin)))
        return false;

    if (! previousName.empty())
        track->setName (previousName);

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
    return true;
}

bool ProjectSession::setPadInstrumentPlugin (const domain::PadTrackId& padTrackId,
                                             domain::ExternalPluginInsertState plugin)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || ! plugin.isValid())
        return false;

    prepareForAssignment (plugin);
    discardPadSampleUndo (padTrackId);
    pad->setInstrumentPlugin (std::move (plugin));
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadAudioSampleSource (const domain::PadTrackId& padTrackId, domain::AudioSampleSource source)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr)
        return false;

    discardPadSampleUndo (padTrackId);
    pad->setAudioSampleSource (std::move (source));
    markPadTrackChanged (padTrackId);
    return true;
}

std::vector<domain::ExternalPluginInsertState> ProjectSession::getSharedInstrumentInstances() const
{
    std::vector<domain::ExternalPluginInsertState> instances;

    const auto addFirstUser = [&instances] (const domain::ExternalPluginInsertState& plugin)
    {
        const auto& key = instanceKeyOf (plugin);

        if (key.empty())
            return;

        const auto listed = std::any_of (instances.begin(), instances.end(),
                                         [&key] (const auto& entry) { return instanceKeyOf (entry) == key; });

        if (! listed)
            instances.push_back (plugin);
    };

    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (const auto plugin = pad.instrumentPlugin())
                addFirstUser (*plugin);

    for (const auto& track : project.audioTracks())
        if (const auto plugin = track.instrumentPlugin())
            addFirstUser (*plugin);

    return instances;
}

bool ProjectSession::setAudioTrackSharedInstrument (std::uint64_t audioTrackId, const std::string& instanceKey)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (instanceKey.empty())
        return false;

    if (const auto* track = findAudioTrack (audioTrackId); track == nullptr || ! track->isInstrument())
        return false;

    for (auto& instance : getSharedInstrumentInstances())
    {
        if (instanceKeyOf (instance) != instanceKey)
            continue;

        // An instance keyed by its identifier becomes an explicit shared instance, so the
        // track keeps playing through it even if the identifier's other users change.
        if (instance.sharedInstanceId.empty())
            instance.sharedInstanceId = instanceKey;

        return setAudioTrackInstrumentPlugin (audioTrackId, std::move (instance));
    }

    return false;
}

int ProjectSession::removeSharedInstrumentInstance (const std::string& instanceKey)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (instanceKey.empty())
        return 0;

    const auto usesInstance = [&instanceKey] (const std::optional<domain::ExternalPluginInsertState>& plugin)
    { return plugin.has_value() && instanceKeyOf (*plugin) == instanceKey; };

    // The users are listed first: the listeners told about one user may read the project,
    // and each user is looked up again before it changes.
    std::vector<domain::PadTrackId> padUsers;
    std::vector<std::uint64_t> trackUsers;

    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (usesInstance (pad.instrumentPlugin()))
                padUsers.push_back (pad.id());

    for (const auto& track : project.audioTracks())
        if (usesInstance (track.instrumentPlugin()))
            trackUsers.push_back (track.id());

    int removed = 0;

    for (const auto& padTrackId : padUsers)
    {
        auto* pad = findPadTrack (padTrackId);

        if (pad == nullptr || ! usesInstance (pad->instrumentPlugin()))
            continue;

        // The pad ends as an empty pad: an instrument source without a plug-in would still
        // count as loaded and be written to the project as an instrument pad.
        discardPadSampleUndo (padTrackId);
        pad->clearSource();
        markPadTrackChanged (padTrackId);
        ++removed;
    }

    for (const auto trackId : trackUsers)
    {
        auto* track = findAudioTrack (trackId);

        if (track == nullptr || ! usesInstance (track->instrumentPlugin()) || ! track->clearInstrumentPlugin())
            continue;

        recordModelChange();
        callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
        callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
        ++removed;
    }

    return removed;
}

bool ProjectSession::setInstrumentTrackMidiInputSource (std::uint64_t audioTrackId,
                                                        const std::string& midiInputSourceId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* track = findAudioTrack (audioTrackId);

    if (track == nullptr || ! track->isInstrument() || ! track->setInstrumentMidiInputSourceId (midiInputSourceId))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

} // namespace qo::runtime
