/*
 * Connects the pads page to the session's sample files and opens the "..." menu of an editor page;
 * both functions only hand over callbacks and keep no state between calls.
 */
#include "desktop/sequencer/EditorPageWiring.h"

#include "runtime/ProjectAssetResolution.h"
#include "runtime/ProjectSession.h"
#include "ui/widgets/DropdownMenuOverlay.h"

namespace qo::desktop
{

void resolvePadAssetsFromSession (ui::PadsWorkspaceComponent& pads, runtime::ProjectSession& session)
{
    // The session is captured by reference, so it has to outlive the resolver. Its asset folder is
    // read on each call, so a folder changed later is picked up without wiring the page again.
    pads.setAudioAssetResolver (
        [&session] (const domain::AudioSampleSource& sample)
        { return runtime::resolveAudioAsset (session.getAssetRootDirectory(), sample.asset).file; });
}

void showEditorOptionsMenu (ui::DropdownMenuOverlay& overlay, juce::Component& optionsButton, bool spacedLabels,
                            std::function<void (int)> onChoice)
{
    std::vector<ui::DropdownMenuItem> items;

    for (const auto& [id, text] : {std::pair{1, "RENAME"}, {3, "DUPLICATE"}, {4, "DOUBLE"}, {5, "CLEAR"}})
    {
        ui::DropdownMenuItem item;
        item.id = id;
        item.text = text;
        item.spacedText = spacedLabels;
        items.push_back (item);
    }

    const ui::DropdownPlacementOptions placement{
        .verticalPreference = 0,
        .horizontalAlignment = 1,
        .preferredWidth = 0,
        .minWidth = 128,
        .maxWidth = 180,
        .gap = 6,
        .cornerRadius = 6.0f,
    };
    overlay.showSimpleMenu (optionsButton, std::move (items), std::move (onChoice), placement);
}

} // namespace qo::desktop
