/*
 * Compares each hosted plug-in's live state with the project's copy and stores those that differ.
 * One pass walks the send, master, group, pad and audio track chains and the instruments, asking
 * the host by slot key: an insert's own id, or a key made from the instrument and its pad or
 * track. The differing states wait as copies in three lists, one for each kind of session setter,
 * and are written after the walk.
 */
#include "desktop/plugins/LivePluginStates.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "runtime/ProjectSession.h"

#include <optional>
#include <utility>
#include <vector>

namespace qo::desktop
{

namespace
{
    /** The stored plug-in with the state the host holds for `key`, when that differs. */
    std::optional<domain::ExternalPluginInsertState> withLiveState (audio::ExternalPluginInsertProcessor& host,
                                                                    const std::string& key,
                                                                    const domain::ExternalPluginInsertState& stored)
    {
        const auto live = host.captureInsertState (key);

        // An invalid answer counts as no news, so the stored state is never replaced by an empty
        // capture.
        if (! live.isValid() || live.stateBase64 == stored.stateBase64)
            return std::nullopt;

        auto updated = stored;
        updated.stateBase64 = live.stateBase64;
        return updated;
    }
} // namespace

bool writeLivePluginStates (runtime::ProjectSession& session, audio::ExternalPluginInsertProcessor& host)
{
    struct ChangedInsert
    {
        // The setter finds an insert by its chain and its id, so both are kept with the new state.
        runtime::MixerInsertTarget target;
        std::string insertId;
        domain::ExternalPluginInsertState plugin;
    };

    std::vector<ChangedInsert> inserts;
    std::vector<std::pair<domain::PadTrackId, domain::ExternalPluginInsertState>> padInstruments;
    std::vector<std::pair<std::uint64_t, domain::ExternalPluginInsertState>> trackInstruments;

    const auto readChain = [&] (const runtime::MixerInsertTarget& target, const domain::InsertChain& chain)
    {
        for (const auto& insert : chain)
            if (insert.isExternalPlugin())
                if (auto plugin = withLiveState (host, insert.id, insert.plugin))
                    inserts.push_back ({target, insert.id, std::move (*plugin)});
    };

    // Everything is read first: the session's setters change the project being walked.
    const auto& project = session.getProject();
    // One target serves the three chains in turn; the kind alone tells them apart.
    runtime::MixerInsertTarget target;
    target.kind = runtime::MixerInsertTarget::sendA;
    readChain (target, project.sendAInsertChain());
    target.kind = runtime::MixerInsertTarget::sendB;
    readChain (target, project.sendBInsertChain());
    target.kind = runtime::MixerInsertTarget::master;
    readChain (target, project.masterInsertChain());

    for (const auto& group : project.groups())
    {
        readChain (runtime::MixerInsertTarget::forGroup (group.id()), group.insertChain());

        for (const auto& pad : group.padTracks())
        {
            readChain (runtime::MixerInsertTarget::forPad (pad.id()), pad.insertChain());

            // The key is built from the stored plug-in together with the pad's id, so it has to
            // match the key the slot was loaded under.
            if (const auto plugin = pad.instrumentPlugin(); plugin && plugin->isValid())
                if (auto updated = withLiveState (host, makePadInstrumentSlotKey (*plugin, pad.id()), *plugin))
                    padInstruments.emplace_back (pad.id(), std::move (*updated));
        }
    }

    for (const auto& track : project.audioTracks())
    {
        // Cleared first, so that nothing set for an earlier chain remains beside the track's kind
        // and id.
        target = {};
        target.kind = runtime::MixerInsertTarget::audioTrack;
        target.audioTrackId = track.id();
        readChain (target, track.insertChain());

        if (const auto plugin = track.instrumentPlugin())
            if (auto updated = withLiveState (host, makeInstrumentTrackPluginSlotKey (track.id(), *plugin), *plugin))
                trackInstruments.emplace_back (track.id(), std::move (*updated));
    }

    auto written = false;

    // The setter stands left of the || on purpose: with `written` first, the first success would
    // short-circuit and the remaining states would not be stored. The two loops below keep the
    // same order.
    for (auto& changed : inserts)
        written =
            session.updateExternalPluginInsertState (changed.target, changed.insertId, std::move (changed.plugin)) ||
            written;

    for (auto& [pad, plugin] : padInstruments)
        written = session.setPadInstrumentPlugin (pad, std::move (plugin)) || written;

    for (auto& [trackId, plugin] : trackInstruments)
        written = session.updateAudioTrackInstrumentPluginState (trackId, std::move (plugin)) || written;

    return written;
}

} // namespace qo::desktop
