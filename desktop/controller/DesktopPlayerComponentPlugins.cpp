#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"

// The controller's side of the plug-in host: the engine's processor, the freeing of slots the
// project no longer names, and the plug-in states written into the project before a save.
namespace qo::desktop
{

void DesktopPlayerComponent::Impl::connectPluginHost()
{
    engine.setExternalPluginProcessor (&pluginHost);
    engineSync.refreshPluginSlots = [this]
    { pluginHost.releaseUnusedInserts (collectExternalPluginInserts (session)); };
}

void DesktopPlayerComponent::Impl::capturePluginStatesIntoProject()
{
    struct CapturedInsert
    {
        runtime::MixerInsertTarget target;
        std::string insertId;
        domain::ExternalPluginInsertState state;
    };

    std::vector<CapturedInsert> inserts;
    std::vector<std::pair<domain::PadTrackId, domain::ExternalPluginInsertState>> padInstruments;
    std::vector<std::pair<std::uint64_t, domain::ExternalPluginInsertState>> trackInstruments;

    // The host answers an empty state for a plug-in it does not hold (or could not ask); the
    // stored state then stays as it is.
    const auto captureChain = [&] (const runtime::MixerInsertTarget& target, const domain::InsertChain& chain)
    {
        for (const auto& insert : chain)
            if (insert.isExternalPlugin())
                if (auto state = pluginHost.captureInsertState (insert.id); state.isValid())
                    inserts.push_back ({target, insert.id, std::move (state)});
    };

    // Everything is read first: the session's setters change the project being walked.
    const auto& project = session.getProject();
    runtime::MixerInsertTarget target;
    target.kind = runtime::MixerInsertTarget::sendA;
    captureChain (target, project.sendAInsertChain());
    target.kind = runtime::MixerInsertTarget::sendB;
    captureChain (target, project.sendBInsertChain());
    target.kind = runtime::MixerInsertTarget::master;
    captureChain (target, project.masterInsertChain());

    for (const auto& group : project.groups())
        captureChain (runtime::MixerInsertTarget::forGroup (group.id()), group.insertChain());

    for (const auto& group : project.groups())
    {
        for (const auto& pad : group.padTracks())
        {
            captureChain (runtime::MixerInsertTarget::forPad (pad.id()), pad.insertChain());

            if (const auto plugin = pad.instrumentPlugin(); plugin && plugin->isValid())
                if (auto state = pluginHost.captureInsertState (makePadInstrumentSlotKey (*plugin, pad.id()));
                    state.isValid())
                    padInstruments.emplace_back (pad.id(), std::move (state));
        }
    }

    for (const auto& track : project.audioTracks())
    {
        target = {};
        target.kind = runtime::MixerInsertTarget::audioTrack;
        target.audioTrackId = track.id();
        captureChain (target, track.insertChain());

        if (const auto plugin = track.instrumentPlugin())
            if (auto state = pluginHost.captureInsertState (makeInstrumentTrackPluginSlotKey (track.id(), *plugin));
                state.isValid())
                trackInstruments.emplace_back (track.id(), std::move (state));
    }

    for (auto& captured : inserts)
        session.updateExternalPluginInsertState (captured.target, captured.insertId, std::move (captured.state));

    for (auto& [pad, state] : padInstruments)
        session.setPadInstrumentPlugin (pad, std::move (state));

    for (auto& [trackId, state] : trackInstruments)
        session.updateAudioTrackInstrumentPluginState (trackId, std::move (state));
}

} // namespace qo::desktop
