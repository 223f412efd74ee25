/*
 * Decides whether a file name is that of an audio file and contains the search text. The query is
 * lower-cased once in the constructor; each name then takes one of two paths, raw bytes for ASCII
 * names and juce::String for the rest. Both paths test the extension as well as the text.
 */
#include "desktop/browser/BrowserSampleQuery.h"

#include "desktop/browser/BrowserEntry.h"

#include <algorithm>
#include <array>

namespace qo::desktop
{

namespace
{
    char lowerAscii (char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
    }

    bool isAscii (std::string_view text)
    {
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there
        // and pass as ASCII.
        return std::all_of (text.begin(), text.end(), [] (char c) { return static_cast<unsigned char> (c) < 0x80; });
    }

    bool equalsLowerAscii (std::string_view text, std::string_view lower)
    {
        return text.size() == lower.size() && std::equal (text.begin(), text.end(), lower.begin(),
                                                          [] (char a, char b) { return lowerAscii (a) == b; });
    }

    bool isAsciiAudioFileName (std::string_view name)
    {
        // These must be the extensions isBrowserAudioFileName accepts, in lower case, or the two
        // paths would disagree.
        static constexpr std::array<std::string_view, 7> extensions{".wav",  ".aif", ".aiff", ".mp3",
                                                                    ".flac", ".ogg", ".m4a"};
        const auto dot = name.rfind ('.');

        if (dot == std::string_view::npos)
            return false;

        const auto extension = name.substr (dot);
        return std::any_of (extensions.begin(), extensions.end(),
                            [extension] (std::string_view known) { return equalsLowerAscii (extension, known); });
    }

    bool containsLowerAscii (std::string_view name, std::string_view lower)
    {
        // An empty query is found at the start of a non-empty name, so it lets each one through.
        return std::search (name.begin(), name.end(), lower.begin(), lower.end(),
                            [] (char a, char b) { return lowerAscii (a) == b; }) != name.end();
    }
} // namespace

// lowerQuery must stay declared before lowerQueryUtf8, which is made from it: members are
// initialised in the order of their declaration.
BrowserSampleQuery::BrowserSampleQuery (const juce::String& query)
    : lowerQuery (query.toLowerCase())
    , lowerQueryUtf8 (lowerQuery.toStdString())
{
}

bool BrowserSampleQuery::matches (std::string_view utf8Name) const
{
    if (! isAscii (utf8Name))
    {
        const auto name = juce::String::fromUTF8 (utf8Name.data(), static_cast<int> (utf8Name.size()));
        return isBrowserAudioFileName (name) && name.toLowerCase().contains (lowerQuery);
    }

    // A query with letters beyond ASCII never lies inside a name of ASCII letters only: its bytes
    // from 0x80 up match none of the name's.
    return isAsciiAudioFileName (utf8Name) && containsLowerAscii (utf8Name, lowerQueryUtf8);
}

} // namespace qo::desktop
