#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Turns an asset reference of a pad sample or a timeline clip into the file
    it names under one root folder, refusing every reference that could reach
    outside the root's "assets" folder. A project document may come from
    anywhere (an archive, the phone, an AI tool), so its paths are untrusted.

        const auto resolved = qo::runtime::resolveAudioAsset (session.getAssetRootDirectory(), reference);
        if (resolved.status == qo::runtime::ResolvedAudioAsset::invalid) ... unusable source ...
        if (resolved.status == qo::runtime::ResolvedAudioAsset::missing) ... missing file ...

    The root is the package folder while the project has one, otherwise the
    session's working folder (`ProjectSession::getAssetRootDirectory`). Any
    thread; one file-system query, no state.
*/
namespace qo::runtime
{

struct ResolvedAudioAsset
{
    enum Status : std::int32_t
    {
        /** Acceptable, and a regular file exists at its path. */
        resolved = 0,
        /** Acceptable, but nothing or a folder is at its path. */
        missing = 1,
        /** Empty asset id, or a path that is not a safe path under "assets/". */
        invalid = 2
    };

    Status status = invalid;
    /** The reference that was resolved. */
    domain::AudioAssetReference reference;
    /** The file under the root; empty for an invalid reference. */
    juce::File file;
};

/**
    Accepts a reference whose asset id is not empty and whose path begins with "assets/"
    (exact case) and contains no "..", no backslash and no NUL byte anywhere; the content
    hash is never compared.
*/
ResolvedAudioAsset resolveAudioAsset (const juce::File& root, const domain::AudioAssetReference& reference);

} // namespace qo::runtime
