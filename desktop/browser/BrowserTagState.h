#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/*
    The values behind the sample browser's audio tags and folder slots: a
    file's tag assignment, the snapshots an undo step keeps, the five default
    tags and the rules every tag edit shares (a tag is trimmed, upper-case
    text; tags compare ignoring case; a file holds at most two). Pure
    functions of their arguments; the browser page calls them on the message
    thread, a tag analysis job on its worker.
*/
namespace qo::desktop
{

/** The tags of one file, found by exact (case-sensitive) equality of its full path. */
struct TagAssignment
{
    juce::String path;
    /** One or two tags, no two equal ignoring case. */
    juce::StringArray tags;
};

/** The browser's tag state, copied by value before and after an edit for its undo step. */
struct BrowserTagState
{
    std::vector<juce::String> customTags;
    juce::StringArray removedDefaultTags;
    juce::StringArray activeTagFilters;
    std::vector<TagAssignment> tagAssignments;
};

/** The ten tab paths (FILES and INSTRUMENTS included, always empty); empty text is an empty slot. */
struct BrowserFolderSlotState
{
    std::vector<juce::String> paths;
};

inline constexpr int maximumTagsPerFile = 2;

/** "KICK", "SNARE", "HIHAT", "BASS", "PIANO", in this order. */
const std::array<juce::String, 5>& defaultAudioTags();

/** The text trimmed and upper-cased, as every tag is stored and compared. */
juce::String normaliseBrowserTag (const juce::String& text);

/** Whether the list holds the tag, ignoring case. */
bool containsTagIgnoringCase (const juce::StringArray& tags, const juce::String& tag);

/** The defaults not removed, in table order, then the custom tags in order. */
juce::StringArray availableAudioTags (const juce::StringArray& removedDefaultTags,
                                      const std::vector<juce::String>& customTags);

/** A file passes the filter when no filter is on or its tags hold one of the filters (ignoring
    case); an untagged file fails every filter. */
bool passesTagFilter (const juce::StringArray& fileTags, const juce::StringArray& activeTagFilters);

/** Keeps in every assignment only the available tags, each once, then drops the assignments left
    without tags (the others keep their order). True when a tag list or the count changed. */
bool pruneTagAssignmentsTo (std::vector<TagAssignment>& assignments, const juce::StringArray& availableTags);

/** Drops the assignments without tags, keeping the order of the others; true when one went. */
bool removeEmptyTagAssignments (std::vector<TagAssignment>& assignments);

/** Same length and, position by position, the same path text. */
bool folderSlotStatesEqual (const BrowserFolderSlotState& a, const BrowserFolderSlotState& b);

/** Custom tags equal element by element; removed defaults and filters equal when joined with
    ","; assignments of the same count with, position by position, the same path and the same
    tags joined with ",". */
bool tagStatesEqual (const BrowserTagState& a, const BrowserTagState& b);

} // namespace qo::desktop
