#include "desktop/browser/BrowserTagStorage.h"

namespace qo::desktop
{

bool isStorableTag (const juce::String& tag)
{
    return tag.isNotEmpty() && ! tag.containsAnyOf (",\t\n\r");
}

bool isStorableTagPath (const juce::String& path)
{
    return path.isNotEmpty() && ! path.containsAnyOf ("\t\n\r");
}

juce::StringArray storedTagLines (const juce::String& stored)
{
    // JUCE's own line split keeps a lone carriage return inside a line.
    juce::StringArray lines;
    lines.addTokens (stored.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'), "\n", {});
    return lines;
}

juce::StringArray readRemovedDefaultTags (const juce::String& stored)
{
    juce::StringArray removed;

    for (const auto& line : storedTagLines (stored))
    {
        const auto tag = normaliseBrowserTag (line);

        for (const auto& known : defaultAudioTags())
            if (tag == known && ! containsTagIgnoringCase (removed, tag))
                removed.add (tag);
    }

    return removed;
}

std::vector<juce::String> readCustomTags (const juce::String& stored, const juce::StringArray& removedDefaultTags)
{
    std::vector<juce::String> custom;

    for (const auto& line : storedTagLines (stored))
    {
        const auto tag = normaliseBrowserTag (line);

        if (isStorableTag (tag) && ! containsTagIgnoringCase (availableAudioTags (removedDefaultTags, custom), tag))
            custom.push_back (tag);
    }

    return custom;
}

std::vector<TagAssignment> readAudioTagAssignments (const juce::String& stored)
{
    std::vector<TagAssignment> assignments;

    for (const auto& line : storedTagLines (stored))
    {
        const auto tab = line.indexOfChar ('\t');

        if (tab <= 0)
            continue;

        TagAssignment assignment{line.substring (0, tab), {}};
        juce::StringArray items;
        items.addTokens (line.substring (tab + 1), ",", {});

        for (const auto& item : items)
        {
            const auto tag = normaliseBrowserTag (item);

            if (assignment.tags.size() < maximumTagsPerFile && isStorableTag (tag) &&
                ! containsTagIgnoringCase (assignment.tags, tag))
                assignment.tags.add (tag);
        }

        if (! assignment.tags.isEmpty())
            assignments.push_back (std::move (assignment));
    }

    return assignments;
}

juce::String writeAudioTagAssignments (const std::vector<TagAssignment>& assignments)
{
    juce::StringArray lines;

    for (const auto& assignment : assignments)
        if (isStorableTagPath (assignment.path) && ! assignment.tags.isEmpty())
            lines.add (assignment.path + "\t" + assignment.tags.joinIntoString (","));

    return lines.joinIntoString ("\n");
}

} // namespace qo::desktop
