#pragma once

#include "domain/AudioAssetReference.h"
#include "project/ProjectAssetRoots.h"

#include <juce_core/juce_core.h>

/*
    Copying audio into a project's asset storage, and gathering the audio the
    session imported into its working folder into a package that is being
    saved.

    Asset files are never changed once stored: every import and every sample
    edit result becomes a new file under a generated name ("assets/" T "-" R
    "." extension), so a pad can keep its previous sample for undo. Called on
    the message thread and on the session's job thread; no state.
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
    Copies every regular file directly in the working folder's "assets" (sub-folders and links
    ignored) into destination/"assets", skipping names already there. True when there was
    nothing to gather or every copy succeeded; files copied before a failure stay.
*/
bool copyPackageAssets (const ProjectAssetRoots& roots, const juce::File& destinationPackage);

} // namespace qo::project
