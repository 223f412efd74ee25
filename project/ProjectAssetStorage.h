#pragma once

#include "domain/AudioAssetReference.h"
#include "project/ProjectAssetRoots.h"
#include "project/StagedPackageWriter.h"

#include <juce_core/juce_core.h>

/*
    Copying audio into a project's asset storage, and gathering the audio the
    session imported into its working folder into a package that is being
    saved.

    Asset files are never changed once stored: every import and every sample
    edit result becomes a new file under a generated name ("assets/" T "-" R
    "." extension), so a pad can keep its previous sample for undo. Saves
    rely on it too: they hard-link the stored files into each new package
    (StagedPackageWriter), so one file on disk can belong to several
    packages, and writing into it in place would change them all. Write a
    new asset instead, as `copyAudioIntoAssetStorage` does. Called on the
    message thread and on the session's job thread; no state.
*/
namespace qo::project
{

/** A file copied into asset storage and the reference that names it. */
struct StoredAudioAsset
{
    /** assetId, path and extension filled; displayName and contentHash empty. */
    domain::AudioAssetReference reference;
    juce::File file;
};

/**
    Copies `source` into the "assets" folder of the winning root under a generated name. The
    extension is `extensionHint` when not empty, else the source's; trimmed, lower-cased,
    without a leading ".", only a-z and 0-9 kept. Throws std::runtime_error with a sentence for
    the user: "Selected audio file is not available.", "Selected audio file has no usable
    extension.", "Could not create project asset storage.", "Generated project asset path
    already exists." or "Could not copy audio into project asset storage.".
*/
StoredAudioAsset copyAudioIntoAssetStorage (const ProjectAssetRoots& roots, const juce::File& source,
                                            const juce::String& extensionHint);

/**
    Carries every regular file directly in the working folder's "assets" (sub-folders and links
    ignored) into destination/"assets", skipping names already there: a hard link where the
    file system makes one, else a copy, each flushed to disk with its folder. True when there
    was nothing to gather or every file was carried; files carried before a failure stay.
    The destination must be a folder nobody reads before it is complete (a save's staging
    folder): a file is written under its own name, not replaced through a temporary one.
*/
bool copyPackageAssets (const ProjectAssetRoots& roots, const juce::File& destinationPackage);

/** `copyPackageAssets` into the staging folder of `staging`, whose folders are flushed later
    with the rest of the package. */
bool copyPackageAssets (const ProjectAssetRoots& roots, StagedPackageWriter& staging);

} // namespace qo::project
