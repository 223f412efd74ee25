/*
 * Walks a project's insert chains and instruments to name the plug-in slots they need, and finds
 * inserts by id. One private walk, visitChains, fixes the order for both the key list and the
 * project-wide lookup, so the first match in one is the first in the other. The lookup on a single
 * mixer target bypasses that walk and asks the session for the chain. A separate helper turns a
 * plug-in's description into a row of display text.
 */
#include "desktop/controller/DesktopPluginSlotKeys.h"

#include "audio/mixer/EngineMixStateBuilder.h"

#include "desktop/controller/DesktopPadAudition.h"
#include "runtime/ProjectSession.h"

#include <functional>

namespace qo::desktop
{

namespace
{
    // Visits every chain of the project in the order the keys and the lookups use; the instrument
    // visitor sees a pad's or a track's instrument key after that owner's chain.
    void visitChains (const runtime::ProjectSession& session,
                      const std::function<void (const domain::InsertChain&)>& chainVisitor,
                      const std::function<void (const std::string&)>& instrumentVisitor)
    {
        // The order here is part of the result: changing it reorders the collected keys and can
        // change which insert wins when two share an id.
        const auto& project = session.getProject();
        chainVisitor (project.masterInsertChain());
        chainVisitor (project.sendAInsertChain());
        chainVisitor (project.sendBInsertChain());

        for (const auto& group : project.groups())
        {
            chainVisitor (group.insertChain());

            for (const auto& pad : group.padTracks())
            {
                chainVisitor (pad.insertChain());

                // An incomplete pad instrument gets no key. The visitor is tested because the
                // insert lookup passes an empty one, and calling an empty std::function throws.
                if (const auto plugin = pad.instrumentPlugin(); plugin && plugin->isValid() && instrumentVisitor)
                    instrumentVisitor (makePadInstrumentSlotKey (*plugin, pad.id()));
            }
        }

        for (const auto& track : project.audioTracks())
        {
            chainVisitor (track.insertChain());

            // Unlike for pads, a track's instrument is visited whenever one is set, without the
            // isValid check.
            if (const auto plugin = track.instrumentPlugin(); plugin && instrumentVisitor)
                instrumentVisitor (makeInstrumentTrackPluginSlotKey (track.id(), *plugin));
        }
    }
} // namespace

std::string makeInstrumentTrackPluginSlotKey (std::uint64_t trackId, const domain::ExternalPluginInsertState& plugin)
{
    // The engine's own key: the controller must name a slot exactly as the mix state does.
    return audio::instrumentTrackPluginSlotKey (trackId, plugin);
}

std::vector<std::string> collectExternalPluginInserts (const runtime::ProjectSession& session)
{
    // Keys are appended as they are met and duplicates stay, so the length counts uses, not
    // distinct slots.
    std::vector<std::string> keys;
    visitChains (
        session,
        [&keys] (const domain::InsertChain& chain)
        {
            for (const auto& insert : chain)
                if (insert.isExternalPlugin())
                    keys.push_back (insert.id);
        },
        [&keys] (const std::string& key) { keys.push_back (key); });
    return keys;
}

const domain::InsertEffectState* findExternalPluginInsertById (const runtime::ProjectSession& session,
                                                               const std::string& effectId)
{
    // The walk cannot be stopped early, so the null test below keeps the first match while the
    // remaining chains are still visited. The result points at the chain's own element, not a
    // copy; do not hold it across an edit of the project.
    const domain::InsertEffectState* found = nullptr;
    visitChains (session,
                 [&] (const domain::InsertChain& chain)
                 {
                     for (const auto& insert : chain)
                         if (found == nullptr && insert.isExternalPlugin() && insert.id == effectId)
                             found = &insert;
                 },
                 {});
    return found;
}

const domain::InsertEffectState* findInsertEffect (const runtime::ProjectSession& session,
                                                   const runtime::MixerInsertTarget& target,
                                                   const std::string& effectId)
{
    // Internal effects can be found here too, since only the id is compared within one chain.
    if (const auto* chain = session.findInsertChain (target))
        return domain::findInsertEffect (*chain, effectId);

    return nullptr;
}

ScannedPluginRow makeScannedPluginRow (const domain::ExternalPluginInsertState& plugin, bool enabled)
{
    ScannedPluginRow row;
    row.identifier = plugin.identifier;
    row.displayName = ! plugin.displayName().empty() ? plugin.displayName() : plugin.identifier;

    const auto source = juce::String (plugin.fileOrIdentifier);
    // Cutting at both separators handles paths from either kind of system. JUCE returns the whole
    // string when the separator is absent, so a plain identifier without slashes passes through
    // unchanged.
    const auto fileName = source.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    juce::StringArray parts;

    // Empty parts are left out so that no stray separator appears: no manufacturer, category
    // "Synth" and file "Lead.vst3" give "Synth / Lead.vst3".
    for (const auto& part : {juce::String (plugin.manufacturerName), juce::String (plugin.category), fileName})
        if (part.isNotEmpty())
            parts.add (part);

    row.details = parts.joinIntoString (" / ");
    row.formatName = plugin.formatName;
    row.enabled = enabled;
    return row;
}

} // namespace qo::desktop
