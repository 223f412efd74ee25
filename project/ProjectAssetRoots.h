#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <string_view>

/*
    Where the asset files of the open project live, and how an asset reference
    becomes a file.

    A project that was never saved keeps its imported audio in the "assets"
    folder of the session's working folder; once it has a package, the
    package's "assets" folder is used. The session builds the pair for every
    resolve and import:

        qo::project::ProjectAssetRoots roots (workingFolder, packageFolder);
        const juce::File sample = roots.resolveAssetFile (pad.audioSampleSource()->asset);
        if (sample == juce::File()) ... treat as a missing asset

    Resolution refuses any reference that could leave the asset folder, so a
    hostile document can never point the caller at another file. Any thread;
    the pair is a plain value.
*/
namespace qo::project
{

/** True for a path that names a file below "assets/" of a package: it starts with "assets/",
    contains no "..", no backslash and no NUL, and holds at least one more character. */
bool isSafeAssetPath (std::string_view packageRelativePath) noexcept;

/** The rule validation applies to a stored reference: `isSafeAssetPath` and at least
    9 characters long. */
bool isAcceptableStoredAssetPath (std::string_view packageRelativePath) noexcept;

struct ProjectAssetRoots
{
    ProjectAssetRoots (juce::File workingDirectory, juce::File packageDirectory);

    /** The session's working folder. */
    juce::File workingDirectory;
    /** The project's package folder; empty for a project never saved. */
    juce::File packageDirectory;

    /** The package folder when anything exists at its path, else the working folder. */
    juce::File winningRoot() const;

    /** The "assets" child of the winning root. */
    juce::File assetsDirectory() const;

    /**
        The winning root's child at the reference's package-relative path, or an empty file when
        the path is not a safe asset path or the file reaches outside the root through a link.
    */
    juce::File resolveAssetFile (const domain::AudioAssetReference& reference) const;
};

} // namespace qo::project
