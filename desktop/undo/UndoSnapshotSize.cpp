/*
 * Adds up roughly how much memory a project, an insert chain or a pad source occupies and converts
 * bytes into undo units. The estimates work bottom-up: helpers for texts, plug-ins, automation
 * lanes and samples feed the pad, group and track sums, which feed the project. Saved plug-in
 * states are left out of these sums because copies share them; visitPluginStates() hands them to
 * the caller, who can count each once. The two sides have to cover the same places: a new holder
 * of plug-ins needs both an estimate and a visit, or part of its memory goes uncounted.
 */
#include "desktop/undo/UndoSnapshotSize.h"

#include <algorithm>
#include <limits>

namespace qo::desktop
{

namespace
{
    // Uses capacity, since that is what the string has reserved. A short text stored inside the
    // string object can be counted here and again in a sizeof, which a rough estimate tolerates.
    std::size_t textBytes (const std::string& text) noexcept
    {
        return text.capacity();
    }

    // Counts just the texts outside the saved state. The plug-in object itself belongs to the
    // sizeof of whatever contains it, and stateBase64 is left to visitPluginStates().
    std::size_t pluginBytes (const domain::ExternalPluginInsertState& plugin) noexcept
    {
        return textBytes (plugin.name) + textBytes (plugin.descriptiveName) + textBytes (plugin.formatName) +
               textBytes (plugin.identifier) + textBytes (plugin.fileOrIdentifier) +
               textBytes (plugin.manufacturerName) + textBytes (plugin.category) + textBytes (plugin.version) +
               textBytes (plugin.sharedInstanceId);
    }

    std::size_t lanesBytes (const domain::AutomationLaneList& lanes) noexcept
    {
        // Unused slots take memory too: a list with room for 8 lanes and 3 in use counts 8 lane
        // objects, but the texts and points of 3.
        auto bytes = lanes.capacity() * sizeof (domain::AutomationLane);

        for (const auto& lane : lanes)
            bytes += textBytes (lane.parameterId) + lane.points.capacity() * sizeof (domain::AutomationPoint);

        return bytes;
    }

    std::size_t sampleBytes (const domain::AudioSampleSource& sample) noexcept
    {
        const auto& asset = sample.asset;
        return textBytes (asset.assetId) + textBytes (asset.packageRelativeAssetPath) + textBytes (asset.displayName) +
               textBytes (asset.fileExtension) + textBytes (asset.contentHash);
    }

    std::size_t padTrackBytes (const domain::PadTrack& pad) noexcept
    {
        return sizeof (domain::PadTrack) + textBytes (pad.name()) + estimatePadTrackSourceBytes (pad.source()) +
               estimateInsertChainBytes (pad.insertChain()) + lanesBytes (pad.automationLanes());
    }

    std::size_t groupBytes (const domain::PadGroup& group) noexcept
    {
        auto bytes = sizeof (domain::PadGroup) + textBytes (group.name()) +
                     estimateInsertChainBytes (group.insertChain()) + lanesBytes (group.automationLanes());

        for (const auto& pad : group.padTracks())
            bytes += padTrackBytes (pad);

        return bytes;
    }

    // Not noexcept, unlike the pad and group helpers: copying the instrument may allocate and
    // throw, and an exception leaving a noexcept function would end the program.
    std::size_t audioTrackBytes (const domain::AudioTrack& track)
    {
        auto bytes = sizeof (domain::AudioTrack) + textBytes (track.name()) +
                     estimateInsertChainBytes (track.insertChain()) + lanesBytes (track.automationLanes()) +
                     textBytes (track.instrumentMidiInputSourceId());

        if (const auto plugin = track.instrumentPlugin())
            bytes += pluginBytes (*plugin);

        return bytes;
    }
} // namespace

std::size_t estimateInsertChainBytes (const domain::InsertChain& chain) noexcept
{
    // Covers the chain's elements but not the chain object, which is part of its owner's sizeof.
    auto bytes = chain.capacity() * sizeof (domain::InsertEffectState);

    for (const auto& insert : chain)
        bytes += textBytes (insert.id) + pluginBytes (insert.plugin);

    return bytes;
}

std::size_t estimatePadTrackSourceBytes (const domain::PadTrackSource& source) noexcept
{
    auto bytes = sizeof (domain::PadTrackSource);

    // An optional stores its value inside itself, so the sizeof above already includes the sample,
    // plug-in and MIDI objects; what is added here is the text they hold elsewhere.
    if (source.audioSample.has_value())
        bytes += sampleBytes (*source.audioSample);

    if (source.plugin.has_value())
        bytes += pluginBytes (*source.plugin);

    if (source.midiInstrument.has_value())
        bytes += textBytes (source.midiInstrument->midiOutputIdentifier);

    return bytes;
}

std::size_t estimateProjectBytes (const domain::Project& project)
{
    auto bytes = sizeof (domain::Project) + textBytes (project.projectId()) + textBytes (project.projectName()) +
                 estimateInsertChainBytes (project.masterInsertChain()) +
                 estimateInsertChainBytes (project.sendAInsertChain()) +
                 estimateInsertChainBytes (project.sendBInsertChain());

    for (const auto& group : project.groups())
        bytes += groupBytes (group);

    // instrumentPlugin() copies; the estimate may allocate only there.
    for (const auto& track : project.audioTracks())
        bytes += audioTrackBytes (track);

    for (const auto& mapping : project.midiMappings())
        bytes += sizeof (domain::MidiMapping) + textBytes (mapping.parameter.parameterId) +
                 textBytes (mapping.parameter.targetLabel) + textBytes (mapping.parameter.parameterLabel);

    return bytes;
}

// Visits once per place, not once per text: two inserts sharing one state lead to two calls, so
// the visitor has to recognise repeats if it wants to count a text once.
void visitPluginStates (const domain::PadTrackSource& source, const domain::InsertChain& chain,
                        const std::function<void (const domain::SharedText&)>& visit)
{
    if (source.plugin.has_value())
        visit (source.plugin->stateBase64);

    for (const auto& insert : chain)
        visit (insert.plugin.stateBase64);
}

void visitPluginStates (const domain::Project& project, const std::function<void (const domain::SharedText&)>& visit)
{
    // The loop runs over addresses, so the three chains are not copied just to be walked.
    for (const auto* chain : {&project.masterInsertChain(), &project.sendAInsertChain(), &project.sendBInsertChain()})
        for (const auto& insert : *chain)
            visit (insert.plugin.stateBase64);

    for (const auto& group : project.groups())
    {
        for (const auto& insert : group.insertChain())
            visit (insert.plugin.stateBase64);

        for (const auto& pad : group.padTracks())
            visitPluginStates (pad.source(), pad.insertChain(), visit);
    }

    for (const auto& track : project.audioTracks())
    {
        for (const auto& insert : track.insertChain())
            visit (insert.plugin.stateBase64);

        // The state passed here belongs to a temporary copy of the plug-in that ends with this
        // block, so a visitor may copy the shared text but must not keep the reference.
        if (const auto plugin = track.instrumentPlugin())
            visit (plugin->stateBase64);
    }
}

int undoUnitsForBytes (std::size_t bytes, int fixedUnits) noexcept
{
    // The limit is applied while the value is still a std::size_t, before the narrowing cast. With
    // 16 fixed units it is 2147483631, so the sum reaches at most 2147483647. fixedUnits must not
    // be negative, or this subtraction would overflow.
    const auto limit = static_cast<std::size_t> (std::numeric_limits<int>::max() - fixedUnits);
    // Whole KiB only: 1023 bytes add nothing and 1024 add one, so a tiny step still weighs its
    // fixed units.
    return static_cast<int> (std::min (bytes / 1024, limit)) + fixedUnits;
}

} // namespace qo::desktop
