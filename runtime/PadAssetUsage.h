#pragma once

#include "domain/AudioAssetReference.h"
#include "domain/Project.h"

#include <string>

/*
    Which pads of a project use a sample asset. Two references name the same
    asset when both their assetId and packageRelativeAssetPath are equal; the
    other texts (display name, extension, content hash) do not matter. The
    session asks before it deletes the file of a replaced sample. Any thread
    that may read the project; no state.
*/
namespace qo::runtime
{

/** Both assetId and packageRelativeAssetPath equal. */
bool isSameAsset (const domain::AudioAssetReference& a, const domain::AudioAssetReference& b) noexcept;

/**
    False when the reference's assetId or packageRelativeAssetPath is empty; else true when some
    pad of some group holds a sample naming the same asset. Timeline assets are not looked at.
*/
bool isAssetReferencedByPads (const domain::Project& project, const domain::AudioAssetReference& reference);

/** The sequencer state (song arrangement and its audio assets) names the path, written plainly
    or with its slashes escaped as JSON may write them. False for an empty path. */
bool isAssetPathNamedBySequencerState (const std::string& sequencerStateJson, const std::string& path);

} // namespace qo::runtime
