#pragma once

#include "desktop/browser/BrowserTagState.h"

#include <juce_core/juce_core.h>

#include <vector>

/*
    The browser's three tag settings as text: "desktopBrowser.removedDefaultTags"
    and "desktopBrowser.customTags" hold one tag a line, "desktopBrowser.audioTags"
    one file a line (its path, a tab, its tags joined with ","). Reading is
    forgiving (a line ends at a line feed, a carriage return or both, items are
    trimmed and upper-cased, what makes no sense is skipped); what could not
    come back as written is never stored: a tag holding a comma, tab, line feed
    or carriage return, and a path holding a tab, line feed or carriage return.
    Pure functions.
*/
namespace qo::desktop
{

inline constexpr const char* customTagsKey = "desktopBrowser.customTags";
inline constexpr const char* removedDefaultTagsKey = "desktopBrowser.removedDefaultTags";
inline constexpr const char* audioTagsKey = "desktopBrowser.audioTags";

/** Not empty, and no comma, tab, line feed or carriage return. */
bool isStorableTag (const juce::String& tag);
/** Not empty, and no tab, line feed or carriage return. */
bool isStorableTagPath (const juce::String& path);

/** The custom tags as their key's value, one a line. */
juce::String customTagLines (const std::vector<juce::String>& customTags);

/** The lines of a stored value; a line ends at a line feed, a carriage return or both. */
juce::StringArray storedTagLines (const juce::String& stored);

/** The default tags named by the lines, each once. */
juce::StringArray readRemovedDefaultTags (const juce::String& stored);

/** The lines as tags, skipping empty ones, ones not storable and ones the available tags (the
    defaults not removed, then those read so far) hold already. */
std::vector<juce::String> readCustomTags (const juce::String& stored, const juce::StringArray& removedDefaultTags);

/** One assignment a line: the path before the first tab (as it is), then up to two tags from
    the items after it; a line without a tab, starting with one or yielding no tag is skipped. */
std::vector<TagAssignment> readAudioTagAssignments (const juce::String& stored);

/** One line per assignment with a storable path and tags. */
juce::String writeAudioTagAssignments (const std::vector<TagAssignment>& assignments);

} // namespace qo::desktop
