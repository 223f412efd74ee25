/*
 * Turns the tag settings into text and back. Every reader splits its value with the same line
 * splitter, normalises each tag and keeps what passes its checks, so a damaged line costs only
 * itself. The removed defaults have to be read before the custom tags, which need them to tell
 * which default names are taken.
 */
#include "desktop/browser/BrowserTagStorage.h"

#include <string>
#include <string_view>

namespace qo::desktop
{

bool isStorableTag (const juce::String& tag)
{
    // A comma parts the tags, a tab ends the path and a line break ends the record, so a tag
    // holding one would be read back as something else.
    return tag.isNotEmpty() && ! tag.containsAnyOf (",\t\n\r");
}

bool isStorableTagPath (const juce::String& path)
{
    // On the UTF-8 bytes: a tab or line break is one byte there and never part of another
    // character.
    const std::string_view bytes (path.toRawUTF8());
    return ! bytes.empty() && bytes.find_first_of ("\t\n\r") == std::string_view::npos;
}

juce::String customTagLines (const std::vector<juce::String>& customTags)
{
    // Joins the tags unchecked: the caller must have kept out those that fail isStorableTag.
    return juce::StringArray (customTags.data(), static_cast<int> (customTags.size())).joinIntoString ("\n");
}

juce::StringArray storedTagLines (const juce::String& stored)
{
    // JUCE's own line split keeps a lone carriage return inside a line.
    juce::StringArray lines;
    // The pair is replaced first; otherwise its two characters would become two line feeds and add
    // an empty line.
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

        // The available list is rebuilt with the tags read so far, which also drops repeats. A
        // stored KICK is kept as a custom tag only when the default KICK was removed.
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

        // The index is -1 without a tab and 0 when the line starts with one; neither leaves a
        // path.
        if (tab <= 0)
            continue;

        // The path is not trimmed, since files are found by its exact text.
        TagAssignment assignment{line.substring (0, tab), {}};
        juce::StringArray items;
        items.addTokens (line.substring (tab + 1), ",", {});

        for (const auto& item : items)
        {
            const auto tag = normaliseBrowserTag (item);

            // From "kick, KICK,,snare,bass" this keeps KICK and SNARE: the second item is a
            // repeat, the third is empty and the last finds the list full.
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
    // Built as UTF-8 bytes in one buffer: the key of ten thousand files is written at every change.
    std::string text;

    for (const auto& assignment : assignments)
    {
        if (! isStorableTagPath (assignment.path) || assignment.tags.isEmpty())
            continue;

        // Tests the text and not the position, because the first assignments may have been skipped
        // and must not leave an empty line behind.
        if (! text.empty())
            text += '\n';

        text += assignment.path.toRawUTF8();
        text += '\t';

        for (int i = 0; i < assignment.tags.size(); ++i)
        {
            if (i > 0)
                text += ',';

            text += assignment.tags[i].toRawUTF8();
        }
    }

    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

} // namespace qo::desktop
