/*
 * Keeps a list of what the live undo snapshots point to and searches it for a sample asset. A
 * Registration adds its entry on construction and removes it on destruction, so the list follows
 * the snapshots' lifetimes without further calls. Separately, chargeText() remembers which shared
 * texts have been counted, through weak pointers that do not keep a text alive.
 */
#include "desktop/undo/UndoSnapshotRegistry.h"

#include "runtime/PadAssetUsage.h"

#include <algorithm>

namespace qo::desktop
{

UndoSnapshotRegistry::Registration::Registration (std::shared_ptr<UndoSnapshotRegistry> registryToUse,
                                                  const domain::Project* project, const std::string* sequencerState,
                                                  const domain::PadTrackSource* padSource)
    : registry (std::move (registryToUse))
{
    // The registration's own address identifies the entry for removal, which works because a
    // Registration cannot be copied or moved. The other pointers are not owned, and each may be
    // null if the snapshot has no such part.
    if (registry != nullptr)
        registry->entries.push_back ({this, project, sequencerState, padSource});
}

UndoSnapshotRegistry::Registration::~Registration()
{
    if (registry != nullptr)
        std::erase_if (registry->entries, [this] (const Entry& entry) { return entry.owner == this; });
}

std::size_t UndoSnapshotRegistry::chargeText (const std::shared_ptr<const std::string>& text)
{
    if (text == nullptr)
        return 0;

    // Forgets freed texts first, so the list does not grow with every text ever charged.
    std::erase_if (chargedTexts, [] (const std::weak_ptr<const std::string>& charged) { return charged.expired(); });

    for (const auto& charged : chargedTexts)
        if (charged.lock() == text)
            return 0;

    chargedTexts.push_back (text);
    // Counts the allocated capacity, which can exceed the text's length.
    return text->capacity();
}

bool UndoSnapshotRegistry::namesAsset (const domain::AudioAssetReference& asset) const
{
    // An asset without an id or a path cannot be matched, so the answer is false without looking
    // at any snapshot.
    if (asset.assetId.empty() || asset.packageRelativeAssetPath.empty())
        return false;

    const auto& path = asset.packageRelativeAssetPath;

    // Stops at the first snapshot that names the asset. A project is searched twice, in its pads
    // and in its sequencer text, since either can refer to the sample on its own.
    return std::any_of (entries.begin(), entries.end(),
                        [&] (const Entry& entry)
                        {
                            if (entry.project != nullptr &&
                                (runtime::isAssetReferencedByPads (*entry.project, asset) ||
                                 runtime::isAssetPathNamedBySequencerState (entry.project->sequencerStateJson(), path)))
                                return true;

                            if (entry.sequencerState != nullptr &&
                                runtime::isAssetPathNamedBySequencerState (*entry.sequencerState, path))
                                return true;

                            return entry.padSource != nullptr && entry.padSource->audioSample.has_value() &&
                                   runtime::isSameAsset (entry.padSource->audioSample->asset, asset);
                        });
}

} // namespace qo::desktop
