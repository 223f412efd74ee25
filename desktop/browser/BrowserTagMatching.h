#pragma once

#include "desktop/browser/BrowserTagState.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/*
    How tag analysis reads a file name: the name's words and its letters and
    digits run together are compared with each tag's keywords. A keyword of
    four or more characters also matches inside a longer word (KICKDRUM,
    BASSLINE, OPENHIHAT); a shorter one (HAT, FX) only as a whole word. Pure
    functions; the analysis job calls them on its worker thread.
*/
namespace qo::desktop
{

/** The text trimmed, upper-cased and reduced to its letters and digits. */
juce::String normaliseTagText (const juce::String& text);

/** The words a tag is known by: the tag itself, and "HAT" for "HIHAT". */
juce::StringArray tagKeywords (const juce::String& tag);

/** Whether a file name (without its extension) carries the tag. */
bool fileNameMatchesTag (const juce::String& nameWithoutExtension, const juce::String& tag);

/** The first two tags of the list (in its order) the name carries, each once. */
juce::StringArray tagsForFileName (const juce::String& nameWithoutExtension, const juce::StringArray& tags);

/**
    `tagsForFileName` for many names against one list: the tags' keywords are
    prepared once, and each name is read once however many tags there are.
*/
class TagNameMatcher
{
public:
    explicit TagNameMatcher (const juce::StringArray& tags);

    juce::StringArray tagsFor (const juce::String& nameWithoutExtension) const;

private:
    struct Tag
    {
        juce::String text;
        std::vector<std::u32string> keywords;
    };

    std::vector<Tag> tags;
};

/** Adds found tags to the assignments: each file's tags fill its free places (two at most) in the
    found order, tags it has stay; a file without an assignment gets one at the end. True when
    anything changed. */
bool mergeFoundTags (std::vector<TagAssignment>& assignments, const std::vector<TagAssignment>& found);

} // namespace qo::desktop
