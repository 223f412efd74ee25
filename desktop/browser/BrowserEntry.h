#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

/*
    One row of the sample browser's list and the rules that name, sort and
    filter rows. Pure functions of their arguments (`isBrowserAudioFile`
    reads the name only, never the disk); message thread in practice.
*/
namespace qo::desktop
{

struct BrowserEntry
{
    /** The file or folder; empty for an instrument. */
    juce::File file;
    /** An instrument's description; default values (`padNoteMidi` 60) for files and folders. */
    domain::ExternalPluginInsertState plugin;
    /** The ".." row: `file` is the parent folder. */
    bool isParent = false;
    bool isInstrument = false;
    /** Whether `file` was a folder when the listing read it; what acts on the row asks again. */
    bool isFolder = false;
};

/** The lower-cased extension is ".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg" or ".m4a". */
bool isBrowserAudioFileName (const juce::String& fileName);
bool isBrowserAudioFile (const juce::File& file);

/** The browser's order of names: ignoring case (each code point upper-cased), then by the exact
    text, so names that differ only in case keep one order from listing to listing. */
bool browserNameLess (const juce::String& a, const juce::String& b);

/** `formatName` | `identifier` | `fileOrIdentifier`, or empty when the last two are empty. */
juce::String makeBrowserInstrumentKey (const domain::ExternalPluginInsertState& plugin);

/** `descriptiveName`, else `name`. */
juce::String browserInstrumentDisplayName (const domain::ExternalPluginInsertState& plugin);

/** An instrument's display name, then its trimmed vendor and format, each after two spaces when
    not empty; ".." for the parent row; else the file name with its extension. */
juce::String browserEntryDisplayName (const BrowserEntry& entry);

/**
    The search box's text, prepared once for a listing: trimmed and lower-cased, and split into
    words at whitespace. A file name passes when it holds the whole text or, failing that,
    every word; an empty search passes everything.
*/
class BrowserSearch
{
public:
    explicit BrowserSearch (const juce::String& searchText);

    bool isEmpty() const noexcept { return text.isEmpty(); }
    const juce::String& getText() const noexcept { return text; }

    /** `lowerCaseName` is the file name already lower-cased. */
    bool matchesFileName (const juce::String& lowerCaseName) const;
    /** The same on the name's UTF-8 bytes (what a listing keeps, and compares fastest). */
    bool matchesFileName (std::string_view lowerCaseUtf8) const;

    /** The whole text (no word splitting) in the lower-cased display name, else in the vendor,
        format or category. */
    bool matchesInstrument (const domain::ExternalPluginInsertState& plugin) const;

private:
    juce::String text;
    std::string textUtf8;
    std::vector<std::string> wordsUtf8;
};

} // namespace qo::desktop
