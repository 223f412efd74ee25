/*
 * Finds the tags a file name carries and merges such findings into a list of assignments. A name
 * is cut into upper-cased words, tags are turned into keywords of the same form, and one matching
 * keyword is enough for a tag. TagNameMatcher prepares the keywords once for many names, while the
 * free functions prepare them on every call. The order of the tags matters, since matching stops
 * at maximumTagsPerFile.
 */
#include "desktop/browser/BrowserTagMatching.h"

#include <algorithm>
#include <unordered_map>

namespace qo::desktop
{

namespace
{
    // Keys are still compared as whole strings after hashing, so paths that differ in case stay
    // apart and a hash collision only costs time.
    struct PathHash
    {
        std::size_t operator() (const juce::String& text) const noexcept
        {
            return static_cast<std::size_t> (text.hashCode64());
        }
    };

    /** A name as matching reads it: its runs of letters and digits, upper-cased, and all of them
        run together. */
    struct NameWords
    {
        // "Kick_01-HiHat" gives the words KICK, 01 and HIHAT and the compact form KICK01HIHAT. A
        // change between letters and digits does not split, so "Kick01" stays one word.
        explicit NameWords (const juce::String& name)
        {
            std::u32string word;

            for (auto c : name)
            {
                if (juce::CharacterFunctions::isLetterOrDigit (c))
                {
                    const auto upper = static_cast<char32_t> (juce::CharacterFunctions::toUpperCase (c));
                    word += upper;
                    compact += upper;
                }
                else if (! word.empty())
                {
                    tokens.push_back (std::move (word));
                    // A moved-from string has no defined content, so it is emptied for the next
                    // word.
                    word.clear();
                }
            }

            if (! word.empty())
                tokens.push_back (std::move (word));
        }

        bool carries (const std::u32string& keyword) const
        {
            if (keyword.empty())
                return false;

            if (std::find (tokens.begin(), tokens.end(), keyword) != tokens.end())
                return true;

            // Longer keywords may also lie inside a word or across several: KICK is found in
            // "Kick01" and HIHAT in "Hi-Hat". Shorter ones must be a whole word, or HAT would be
            // found in "Chatter".
            return keyword.size() >= 4 && compact.find (keyword) != std::u32string::npos;
        }

        std::vector<std::u32string> tokens;
        std::u32string compact;
    };

    std::u32string toU32 (const juce::String& text)
    {
        std::u32string result;

        for (auto c : text)
            result += static_cast<char32_t> (c);

        return result;
    }

    std::vector<std::u32string> normalisedKeywords (const juce::String& tag)
    {
        std::vector<std::u32string> keywords;

        for (const auto& keyword : tagKeywords (tag))
            keywords.push_back (toU32 (normaliseTagText (keyword)));

        return keywords;
    }

    bool carriesAny (const NameWords& words, const std::vector<std::u32string>& keywords)
    {
        return std::any_of (keywords.begin(), keywords.end(),
                            [&words] (const std::u32string& keyword) { return words.carries (keyword); });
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

    // The comparison is exact, so a tag spelled "hihat" gets no extra keyword.
    if (tag == "HIHAT")
        keywords.add ("HAT");

    return keywords;
}

bool fileNameMatchesTag (const juce::String& nameWithoutExtension, const juce::String& tag)
{
    return carriesAny (NameWords (nameWithoutExtension), normalisedKeywords (tag));
}

juce::StringArray tagsForFileName (const juce::String& nameWithoutExtension, const juce::StringArray& tags)
{
    return TagNameMatcher (tags).tagsFor (nameWithoutExtension);
}

TagNameMatcher::TagNameMatcher (const juce::StringArray& given)
{
    for (const auto& each : given)
        if (const auto tag = normaliseBrowserTag (each); tag.isNotEmpty())
            tags.push_back ({tag, normalisedKeywords (tag)});
}

juce::StringArray TagNameMatcher::tagsFor (const juce::String& nameWithoutExtension) const
{
    juce::StringArray found;
    const NameWords words (nameWithoutExtension);

    for (const auto& tag : tags)
    {
        if (found.size() >= maximumTagsPerFile)
            break;

        // The given tags may repeat; one already found is not tested again.
        if (! found.contains (tag.text) && carriesAny (words, tag.keywords))
            found.add (tag.text);
    }

    return found;
}

bool mergeFoundTags (std::vector<TagAssignment>& assignments, const std::vector<TagAssignment>& found)
{
    // One pass to index the paths, so merging costs the same however many files are tagged.
    std::unordered_map<juce::String, std::size_t, PathHash> indexOfPath;
    indexOfPath.reserve (assignments.size() + found.size());

    // The first index of a path is kept, so with a repeated path the found tags go to its first
    // assignment.
    for (std::size_t i = 0; i < assignments.size(); ++i)
        indexOfPath.emplace (assignments[i].path, i);

    auto changed = false;

    for (const auto& entry : found)
    {
        // The current size is the index a new path will have after the push_back below.
        auto [at, added] = indexOfPath.emplace (entry.path, assignments.size());

        if (added)
            assignments.push_back ({entry.path, {}});

        // Taken only after the push_back, which can move the whole vector and would leave an
        // earlier reference dangling.
        auto& tags = assignments[at->second].tags;

        for (const auto& tag : entry.tags)
        {
            // Tags already there come first and are not displaced; found ones only fill the room
            // that is left.
            if (tags.size() >= maximumTagsPerFile)
                break;

            if (! tags.contains (tag))
            {
                tags.add (tag);
                changed = true;
            }
        }
    }

    // The call stands first so that it runs even when `changed` is true; the other way round, ||
    // would skip it.
    return removeEmptyTagAssignments (assignments) || changed;
}

} // namespace qo::desktop
