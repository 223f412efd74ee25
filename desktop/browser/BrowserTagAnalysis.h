#pragma once

#include "desktop/browser/BrowserTagState.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace qo::desktop
{

/** What a walk of a folder found: the audio files whose names carry tags. */
struct FolderTagAnalysis
{
    std::vector<TagAssignment> found;
    /** The walk was asked to stop before it saw every file. */
    bool interrupted = false;
};

/**
    Walks a folder and its subfolders (hidden ones and links to folders
    included, each folder once however the links lead back into the tree)
    and gives every audio file whose name carries up to two of `tags` those
    tags, in the order the walk meets the files (POSIX `readdir` order, a
    folder's own files before its subfolders', which are walked once the
    folder is closed again, so a deep tree holds one open directory at a
    time). Only names are read; no file is
    opened. `shouldStop` is asked before every entry, so a walk of a huge
    tree ends as soon as it is asked to. A path that could not be stored
    (holding a tab or line break) is left untagged.

    Any thread; the tag analysis job runs it on the browser's worker.
*/
FolderTagAnalysis analyseFolderTags (const juce::File& folder, const juce::StringArray& tags,
                                     const std::function<bool()>& shouldStop);

} // namespace qo::desktop
