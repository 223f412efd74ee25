/*
 * Decides which files and instruments the list can show, how they are labelled and in what order
 * they stand. A search is normalised once when it is built, then tested against many rows: file
 * names as raw UTF-8 bytes, instruments as text, field by field. Callers lower-case file names
 * beforehand, while instrument fields are lower-cased during the test.
 */
#include "desktop/browser/BrowserEntry.h"

#include "project/Utf8Text.h"

#include <algorithm>
#include <array>

namespace qo::desktop
{

bool isBrowserAudioFileName (const juce::String& fileName)
{
    static const std::array<const char*, 7> extensions{".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg", ".m4a"};
    const auto dot = fileName.lastIndexOfChar ('.');

    if (dot < 0)
        return false;

    // Only the part from the last dot counts: "Loop.v2.WAV" gives ".wav" and passes,
    // "take.wav.bak" gives ".bak" and fails.
    const auto extension = fileName.substring (dot).toLowerCase();
    return std::any_of (extensions.begin(), extensions.end(),
                        [&extension] (const char* known) { return extension == known; });
}

bool isBrowserAudioFile (const juce::File& file)
{
    return isBrowserAudioFileName (file.getFileName());
}

bool browserNameLess (const juce::String& a, const juce::String& b)
{
    if (const auto ignoringCase = a.compareIgnoreCase (b); ignoringCase != 0)
        return ignoringCase < 0;

    // "Kick.wav" comes before "kick.wav", as K has the lower code. Equal names give false both
    // ways, which sorting requires.
    return a.compare (b) < 0;
}

juce::String makeBrowserInstrumentKey (const domain::ExternalPluginInsertState& plugin)
{
    // The format name alone could not tell two plug-ins apart, so there is no key.
    if (plugin.identifier.empty() && plugin.fileOrIdentifier.empty())
        return {};

    // Both separators stay when one field is empty: "VST3|abc|" and "VST3||abc" are different
    // keys.
    return project::toJuceString (plugin.formatName) + "|" + project::toJuceString (plugin.identifier) + "|" +
           project::toJuceString (plugin.fileOrIdentifier);
}

juce::String browserInstrumentDisplayName (const domain::ExternalPluginInsertState& plugin)
{
    return project::toJuceString (plugin.displayName());
}

juce::String browserEntryDisplayName (const BrowserEntry& entry)
{
    if (entry.isInstrument)
    {
        auto label = browserInstrumentDisplayName (entry.plugin);

        // The order is fixed, as in "Keys  Maker  VST3"; a blank maker leaves "Keys  VST3".
        for (const auto& part : {entry.plugin.manufacturerName, entry.plugin.formatName})
            if (const auto trimmed = project::toJuceString (part).trim(); trimmed.isNotEmpty())
                label << "  " << trimmed;

        return label;
    }

    if (entry.isParent)
        return "..";

    return entry.file.getFileName();
}

//==============================================================================
BrowserSearch::BrowserSearch (const juce::String& searchText)
    : text (searchText.trim().toLowerCase())
    , textUtf8 (text.toStdString())
{
    juce::StringArray words;
    words.addTokens (text, " \t\r\n", {});
    words.removeEmptyStrings();

    for (const auto& word : words)
        wordsUtf8.push_back (word.toStdString());
}

bool BrowserSearch::matchesFileName (const juce::String& lowerCaseName) const
{
    // The view borrows the string's bytes for this call only.
    return matchesFileName (std::string_view (lowerCaseName.toRawUTF8()));
}

bool BrowserSearch::matchesFileName (std::string_view lowerCaseUtf8) const
{
    // Both sides are lower-cased by the same rule, so a byte match is a character match.
    if (textUtf8.empty() || lowerCaseUtf8.find (textUtf8) != std::string_view::npos)
        return true;

    // Words may stand in any order: "808 kick" is not in "kick_808.wav" as a whole, but both words
    // are, so it passes.
    return std::all_of (wordsUtf8.begin(), wordsUtf8.end(),
                        [lowerCaseUtf8] (const std::string& word)
                        { return lowerCaseUtf8.find (word) != std::string_view::npos; });
}

bool BrowserSearch::matchesInstrument (const domain::ExternalPluginInsertState& plugin) const
{
    if (text.isEmpty())
        return true;

    if (browserInstrumentDisplayName (plugin).toLowerCase().contains (text))
        return true;

    // Fields are tested one at a time, so a search that spans name and maker, such as "keys
    // maker", finds neither.
    for (const auto& field : {plugin.manufacturerName, plugin.formatName, plugin.category})
        if (project::toJuceString (field).toLowerCase().contains (text))
            return true;

    return false;
}

} // namespace qo::desktop
