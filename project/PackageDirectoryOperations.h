#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*
    Folder operations on project packages: creating the package layout,
    copying, moving and deleting package folders, and telling whether a path
    stays inside a folder.

    Symbolic links are never followed: a package copy skips them, a delete
    removes the link and not its target, and a path that reaches outside its
    folder through a link does not count as inside it. A package handed over by
    someone else can therefore not make these operations read or change files
    elsewhere. Every file is copied through `copyFileAtomically`.

    Any thread; no state.
*/
namespace qo::project
{

/** Creates the folder, then its "assets", "previews" and "renders", stopping at the first
    failure; true when all four exist as folders (existing ones count). */
bool createPackageDirectories (const juce::File& folder);

/**
    Copies the content of `source` into `destination` (created when missing). Sub-folders are
    copied by recursion, regular files through `copyFileAtomically` (replacing a file of the
    same name), links and special files are skipped. False when the source is not a folder, the
    destination cannot be created, or a child fails; what was copied before stays.
*/
bool copyDirectoryRecursively (const juce::File& source, const juce::File& destination);

/**
    The walk of `copyDirectoryRecursively` with its two steps given: `makeFolder` creates each
    destination folder (`destination` first), `copyFile` carries each regular file to its
    destination name. Links and special files are skipped; false when the source is not a real
    folder or a step failed.
*/
bool copyDirectoryRecursively (const juce::File& source, const juce::File& destination,
                               const std::function<bool (const juce::File& folder)>& makeFolder,
                               const std::function<bool (const juce::File& from, const juce::File& to)>& copyFile);

/** Removes a file, a link (not its target) or a folder with everything in it, without following
    links. True when nothing is left at the path. */
bool deleteRecursively (const juce::File& path);

/**
    Moves a file or folder to a name where nothing exists yet: a rename, or, when the two
    names lie on different file systems, a copy followed by the removal of the source (a
    failed copy is removed again and the source stays). The destination's folder is synced.
*/
bool movePath (const juce::File& source, const juce::File& destination);

/** True when a real folder (not a link to one) exists at the path. */
bool isRealDirectory (const juce::File& path);

/**
    True when `file`, with every link in its path resolved, lies inside `folder` (also
    resolved). For a path that does not exist yet, its nearest existing ancestor is tested, so
    a file created there would land inside the folder.
*/
bool isWithinDirectory (const juce::File& file, const juce::File& folder);

} // namespace qo::project
