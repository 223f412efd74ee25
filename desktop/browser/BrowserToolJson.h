#pragma once

#include "desktop/browser/BrowserEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

/*
    The sample browser as the AI browser commands describe it: its rows, the previewed file
    with its audio facts, the folder slots and the tags. Objects keep their keys in the order
    written here. Pure functions of their arguments, except the two that read a file's header
    (metadata, selected audio); message thread in practice.
*/
namespace qo::desktop
{

class DesktopBrowserWorkspace;

/** {"index", "type" ("instrument", "parent", "folder" or "audio"), "name", "path",
    "selected", "tags" (a listed file's tags, else empty), "plugin" (instrument rows' object,
    else null)}. A folder is a row the listing read as a directory, whatever its name: a state of a
    folder of thousands of files asks the disk nothing per row. */
juce::var browserRowToJson (const BrowserEntry& row, int index, bool selected, const juce::StringArray& tags);

/** {"sampleRate", "channels", "lengthSamples", "durationSeconds", "detectedExtension"} of the
    file's header; null when no reader opens it. */
juce::var browserAudioMetadataToJson (const juce::File& file);

/** {"name", "path", "tags", "metadata"}; null when the file does not exist as a file. */
juce::var browserSelectedAudioToJson (const juce::File& file, const juce::StringArray& tags);

/** One {"slotIndex", "buttonLabel" (the folder's name, else "EMPTY"), "path", "assigned"} per
    slot button 3..10, from the folders of those slots in order; a slot counts as assigned only
    while its folder is an existing directory. */
juce::var browserFolderSlotsToJson (const std::vector<juce::File>& slotFolders);

/** {"tags", "activeTagFilters"}, without "ok". */
juce::var browserTagStateToJson (const juce::StringArray& availableTags, const juce::StringArray& activeFilters);

/** {"ok": true, "analyzeTagsInProgress"}. */
juce::var browserAnalyzeStatusResult (bool inProgress);

/** {"ok": false, "error"}: a refused command. */
juce::var browserErrorResult (const juce::String& error);

/** {"ok": true, "category", "currentFolder", "search", "tagState", "folderSlots",
    "selectedAudio", "analyzeTagsInProgress", "items"} of the page as it stands. */
juce::var browserStateToJson (const DesktopBrowserWorkspace& page);

} // namespace qo::desktop
