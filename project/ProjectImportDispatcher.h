#pragma once

#include "project/ProjectOperationOutcome.h"

#include <juce_core/juce_core.h>

/*
    The one entry point for everything the user (or the phone transfer
    service) opens that is not a package folder to be opened in place.

    `classifyProjectSource` tells what a chosen path is; the project session
    opens a package folder (kind 1) in place and hands every other path to
    `importProjectFromPath`, which sends ".ostra", ".koala" and ".espi" files
    to their importers, copies a package folder into the project library and
    treats any other regular file as a portable archive. Every import that
    succeeds ends in a new, loaded and validated package in the library,
    reported with operation "load".

    No state, no locks, never throws; runs on the caller's thread.
*/
namespace qo::project
{

/** What `classifyProjectSource` finds at a path. Links are followed. */
enum ProjectSourceKind : int
{
    /** Nothing exists at the path (a dangling link included). */
    missingProjectSource = 0,
    /** A folder in which "manifest.json" and "project.json" both exist as files. */
    packageProjectSource = 1,
    /** A regular file. */
    fileProjectSource = 2,
    /** Anything else: a folder without those two files, or a special file (a FIFO, a device,
        a socket), which no importer could read without blocking. */
    otherProjectSource = 3
};

/** One of the `ProjectSourceKind` values. */
int classifyProjectSource (const juce::File& path);

/**
    Loads and validates the package where it is, copies it (links left out) into a private work
    folder, loads and validates the copy and moves it into the project library, named after the
    source folder without a final ".qostudio" (any letter case). The source is never changed.
*/
ProjectOperationOutcome importProjectPackage (const juce::File& sourceDirectory);

/** Routes `path` to the importer that fits it; failures "missing-project" and
    "unsupported-project", else the chosen importer's outcome unchanged. */
ProjectOperationOutcome importProjectFromPath (const juce::File& path);

} // namespace qo::project
