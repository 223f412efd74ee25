#include "desktop/browser/BrowserTagMatching.h"

#include <unordered_map>

namespace qo::desktop
{

namespace
{
    struct PathHash
    {
        std::size_t operator() (const juce::String& text) const noexcept
        {
            return static_cast<std::size_t> (text.hashCode64());
        }
    };

    /** Upper-cased, every character that is no letter or digit a space. */
    juce::String lettersAndDigitsAsWords (const juce::String& name)
    {
        juce::String words;
        words.preallocateBytes (name.getNumBytesAsUTF8());

        for (auto c : name.toUpperCase())
            words += juce::CharacterFunctions::isLetterOrDigit (c) ? c : static_cast<juce::juce_wchar> (' ');

        return words;
    }
} // namespace

juce::String normaliseTagText (const juce::String& text)
{
    juce::String result;

    for (auto c : text.trim().toUpperCase())
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            result += c;

    return result;
}

juce::StringArray tagKeywords (const juce::String& tag)
{
    juce::StringArray keywords (tag);

    if (tag == "HIHAT")
        keywords.add ("HAT");

    return keywords;
}

bool fileNameMatchesTag (const juce::String& nameWithoutExtension, const juce::String& tag)
{
    juce::StringArray tokens;
    tokens.addTokens (lettersAndDigitsAsWords (nameWithoutExtension), " \t\r\n", {});
    tokens.removeEmptyStrings();
    const auto compact = normaliseTagText (nameWithoutExtension);

    for (const auto& keyword : tagKeywords (tag))
    {
        const auto key = normaliseTagText (keyword);

        if (key.isEmpty())
            continue;

        for (const auto& token : tokens)
            if (normaliseTagText (token) == key)
                return true;

        if (key.length() >= 4 && compact.contains (key))
            return true;
    }

    return false;
}

juce::StringArray tagsForFileName (const juce::String& nameWithoutExtension, const juce::StringArray& tags)
{
    juce::StringArray found;

    for (const auto& given : tags)
    {
        if (found.size() >= maximumTagsPerFile)
            break;

        const auto tag = normaliseBrowserTag (given);

        if (tag.isNotEmpty() && ! found.contains (tag) && fileNameMatchesTag (nameWithoutExtension, tag))
            found.add (tag);
    }

    return found;
}

bool mergeFoundTags (std::vector<TagAssignment>& assignments, const std::vector<TagAssignment>& found)
{
    // One pass to index the paths, so merging costs the same however many files are tagged.
    std::unordered_map<juce::String, std::size_t, PathHash> indexOfPath;
    indexOfPath.reserve (assignments.size() + found.size());

    for (std::size_t i = 0; i < assignments.size(); ++i)
        indexOfPath.emplace (assignments[i].path, i);

    auto changed = false;

    for (const auto& entry : found)
    {
        auto [at, added] = indexOfPath.emplace (entry.path, assignments.size());

        if (added)
            assignments.push_back ({entry.path, {}});

        auto& tags = assignments[at->second].tags;

        for (const auto& tag : entry.tags)
        {
            if (tags.size() >= maximumTagsPerFile)
                break;

            if (! tags.contains (tag))
            {
                tags.add (tag);
                changed = true;
            }
        }
    }

    return removeEmptyTagAssignments (assignments) || changed;
}

} // namespace qo::desktop
