#pragma once

#include "domain/AudioAssetReference.h"
#include "domain/PadTrackSource.h"
#include "domain/Project.h"

#include <memory>
#include <string>
#include <vector>

namespace qo::desktop
{

/**
    Knows every undo snapshot alive (kept by the undo history, by an open edit
    or by a step the undo manager set aside) so that the project session can
    ask whether one of them still names a sample asset before it deletes the
    asset's file: undoing to that snapshot would otherwise bring back a pad
    whose sample is gone.

    The controller owns one through a shared pointer; each snapshot holds a
    `Registration` for as long as it lives, which keeps the registry alive too.
    Message thread only.
*/
class UndoSnapshotRegistry
{
public:
    /** Registers what one snapshot holds; the pointers must stay valid while it lives. */
    class Registration
    {
    public:
        Registration (std::shared_ptr<UndoSnapshotRegistry> registry, const domain::Project* project,
                      const std::string* sequencerState, const domain::PadTrackSource* padSource);
        ~Registration();

        Registration (const Registration&) = delete;
        Registration& operator= (const Registration&) = delete;

    private:
        std::shared_ptr<UndoSnapshotRegistry> registry;
    };

    /** True when a live snapshot holds a pad sample of the same asset or a sequencer state
        (its own or its project's) that names the asset's path. */
    bool namesAsset (const domain::AudioAssetReference& asset) const;

    int getLiveSnapshotCount() const noexcept { return static_cast<int> (entries.size()); }

    /** A text several snapshots share counts once: its bytes the first time it is charged
        while alive, 0 afterwards. */
    std::size_t chargeText (const std::shared_ptr<const std::string>& text);

private:
    struct Entry
    {
        const Registration* owner = nullptr;
        const domain::Project* project = nullptr;
        const std::string* sequencerState = nullptr;
        const domain::PadTrackSource* padSource = nullptr;
    };

    std::vector<Entry> entries;
    std::vector<std::weak_ptr<const std::string>> chargedTexts;
};

} // namespace qo::desktop
