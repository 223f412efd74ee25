#pragma once

#include "desktop/overlays/SettingsProjectListItem.h"

#include <juce_core/juce_core.h>

#include <vector>

/*
    The project library as the project flows see it: its packages for the
    settings modal and the "Load Recent" menu, what the load chooser's answer
    names, and the one safe way to delete a listed project. Message thread
    (file-system queries only, no state).
*/
namespace qo::desktop
{

/** The direct child folders of the library (links followed) whose name ends ".qostudio" and
    that hold "manifest.json" and "project.json", in the order of the folder listing. */
std::vector<SettingsProjectListItem> listLibraryProjects (const juce::File& library);

/** The same list sorted by last modification time, newest first. */
std::vector<SettingsProjectListItem> sortNewestFirst (std::vector<SettingsProjectListItem> items);

/**
    What a load chooser's answer names: a package is a folder, so a chooser that returns its
    "manifest.json" or "project.json" means the package around it. Any other file or folder
    is returned as it is.
*/
juce::File projectSourceForChosenFile (const juce::File& chosen);

/**
    True when `folder` may be deleted from the library: a real folder (not a link) that is a
    direct child of `library`, whose name ends ".qostudio", that holds "manifest.json" and
    "project.json" and that is not `openProject`.
*/
bool isDeletableLibraryProject (const juce::File& folder, const juce::File& library, const juce::File& openProject);

/** Deletes the folder with its contents, never following links, when
    `isDeletableLibraryProject` allows it; true when it is gone. */
bool deleteLibraryProject (const juce::File& folder, const juce::File& library, const juce::File& openProject);

} // namespace qo::desktop
