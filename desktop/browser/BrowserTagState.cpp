/*
 * Holds the rules that decide which audio tags exist, which files carry them and whether two
 * snapshots differ. The default table less the removed defaults, followed by the custom tags,
 * forms the available list, and pruning measures each assignment against that list. After a tag is
 * removed, the new list must therefore be built first and pruned with second. Tag look-ups ignore
 * case, while snapshots are compared by exact text.
 */
#include "desktop/browser/BrowserTagState.h"

#include <algorithm>

namespace qo::desktop
{

const std::array<juce::String, 5>& defaultAudioTags()
{
    // Built on the first call and once only, even when two threads arrive together; the returned
    // reference stays valid afterwards.
    static const std::array<juce::String, 5> tags{"KICK", "SNARE", "HIHAT", "BASS", "PIANO"};
    return tags;
}

juce::String normaliseBrowserTag (const juce::String& text)
{
    return text.trim().toUpperCase();
}

bool containsTagIgnoringCase (const juce::StringArray& tags, const juce::String& tag)
{
    return tags.contains (tag, true);
}

juce::StringArray availableAudioTags (const juce::StringArray& removedDefaultTags,
                                      const std::vector<juce::String>& customTags)
{
    juce::StringArray tags;

    for (const auto& tag : defaultAudioTags())
        if (! containsTagIgnoringCase (removedDefaultTags, tag))
            tags.add (tag);

    for (const auto& tag : customTags)
        tags.add (tag);

    return tags;
}

bool passesTagFilter (const juce::StringArray& fileTags, const juce::StringArray& activeTagFilters)
{
    if (activeTagFilters.isEmpty())
        return true;

    // One match is enough: with KICK and BASS switched on, a file tagged only BASS passes.
    return std::any_of (activeTagFilters.begin(), activeTagFilters.end(),
                        [&fileTags] (const juce::String& filter)
                        { return containsTagIgnoringCase (fileTags, filter); });
}

bool removeEmptyTagAssignments (std::vector<TagAssignment>& assignments)
{
    const auto before = assignments.size();
    // The survivors move forward in order and the leftover tail is cut off. Nothing is added, so a
    // differing size is proof that something went.
    assignments.erase (std::remove_if (assignments.begin(), assignments.end(),
                                       [] (const TagAssignment& assignment) { return assignment.tags.isEmpty(); }),
                       assignments.end());
    return assignments.size() != before;
}

bool pruneTagAssignmentsTo (std::vector<TagAssignment>& assignments, const juce::StringArray& availableTags)
{
    auto listChanged = false;

    for (auto& assignment : assignments)
    {
        // Most lists hold only available tags, each once: they are left as they are.
        const auto& tags = assignment.tags;
        // An empty list counts as clean here and is dropped by the sweep after the loop.
        const auto clean = tags.size() <= 2 &&
                           std::all_of (tags.begin(), tags.end(),
                                        [&availableTags] (const juce::String& tag)
                                        { return containsTagIgnoringCase (availableTags, tag); }) &&
                           (tags.size() < 2 || ! tags[0].equalsIgnoreCase (tags[1]));

        if (clean)
            continue;

        juce::StringArray kept;

        // The first spelling met is kept: KICK, kick, FOO against an available KICK leaves KICK
        // alone.
        for (const auto& tag : assignment.tags)
            if (containsTagIgnoringCase (availableTags, tag) && ! containsTagIgnoringCase (kept, tag))
                kept.add (tag);

        if (kept.joinIntoString (",") != assignment.tags.joinIntoString (","))
        {
            assignment.tags = kept;
            listChanged = true;
        }
    }

    // Runs after the loop, because pruning can empty a list. It has its own statement since inside
    // the || below it would be skipped whenever a list had changed.
    const auto countChanged = removeEmptyTagAssignments (assignments);
    return listChanged || countChanged;
}

bool folderSlotStatesEqual (const BrowserFolderSlotState& a, const BrowserFolderSlotState& b)
{
    return a.paths == b.paths;
}

bool tagStatesEqual (const BrowserTagState& a, const BrowserTagState& b)
{
    if (a.customTags != b.customTags ||
        a.removedDefaultTags.joinIntoString (",") != b.removedDefaultTags.joinIntoString (",") ||
        a.activeTagFilters.joinIntoString (",") != b.activeTagFilters.joinIntoString (",") ||
        a.tagAssignments.size() != b.tagAssignments.size())
        return false;

    // The sizes are known to be equal by now, so one index serves both lists. The same assignments
    // in another order count as different.
    for (std::size_t i = 0; i < a.tagAssignments.size(); ++i)
    {
        const auto& left = a.tagAssignments[i];
        const auto& right = b.tagAssignments[i];

        if (left.path != right.path || left.tags.joinIntoString (",") != right.tags.joinIntoString (","))
            return false;
    }

    return true;
}

} // namespace qo::desktop
