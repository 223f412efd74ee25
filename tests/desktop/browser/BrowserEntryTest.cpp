/*
 * Pins down how browser rows are recognised, ordered, searched, labelled and keyed, by calling the
 * functions and BrowserSearch directly on made-up names and plugin states. The tests share no
 * state and can run in any order. Those about instruments build their input with the plugin()
 * helper and change single fields afterwards where a case needs it.
 */
#include "desktop/browser/BrowserEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using qo::desktop::BrowserEntry;
using qo::desktop::BrowserSearch;

namespace qo::test::browser
{
// The identifier is fixed to "id" and fileOrIdentifier keeps its default, so a test that depends
// on either must set it itself.
inline domain::ExternalPluginInsertState plugin (std::string name, std::string descriptive, std::string vendor,
                                                 std::string format, std::string category = {})
{
    domain::ExternalPluginInsertState state;
    state.name = std::move (name);
    state.descriptiveName = std::move (descriptive);
    state.manufacturerName = std::move (vendor);
    state.formatName = std::move (format);
    state.category = std::move (category);
    state.identifier = "id";
    return state;
}
} // namespace qo::test::browser

TEST (BrowserEntry, AudioFilesAreKnownByTheirLowerCasedExtensionOnly)
{
    // The rejected names mark the limits: "wav" has no dot, in "a.wav.txt" the last extension
    // decides, and "tone.wave" and "a.m4" show that the extension must match as a whole, not by
    // its beginning.
    const std::pair<const char*, bool> names[]{
        {"a.wav", true},      {"A.WAV", true},      {"b.aif", true}, {"b.AIFF", true},     {"c.mp3", true},
        {"d.Flac", true},     {"e.ogg", true},      {"x.m4a", true}, {"notes.txt", false}, {"wav", false},
        {"a.wav.txt", false}, {"tone.wave", false}, {"a.m4", false},
    };

    for (const auto& [name, audio] : names)
        EXPECT_EQ (qo::desktop::isBrowserAudioFileName (name), audio) << name;
}

TEST (BrowserEntry, NamesSortIgnoringCaseAndNamesEqualButForCaseKeepOneOrder)
{
    // std::sort is not stable, so names equal but for case need a tie-break in the comparison
    // itself: the capital goes first, "A.WAV" before "a.wav" and "B.wav" before "b.wav".
    std::vector<juce::String> names{"b.wav", "Zeta", "A.WAV", "alpha", "a.wav", "link", "B.wav"};
    std::sort (names.begin(), names.end(), qo::desktop::browserNameLess);
    EXPECT_EQ (names, (std::vector<juce::String>{"A.WAV", "a.wav", "alpha", "B.wav", "b.wav", "link", "Zeta"}));

    // Whichever order the disk gave them in, the same sorted order.
    std::vector<juce::String> reversed (names.rbegin(), names.rend());
    std::sort (reversed.begin(), reversed.end(), qo::desktop::browserNameLess);
    EXPECT_EQ (reversed, names);
}

TEST (BrowserEntry, ASearchMatchesTheWholeTextOrElseEveryWord)
{
    struct Case
    {
        const char* search;
        const char* name;
        bool listed;
    };

    // "kick 808" is not a stretch of "808 kick hard.wav", yet both words occur in it, so it is
    // listed; "Kick Soft.wav" lacks "808" and is not. "hardkick" is one word and is not taken
    // apart.
    const Case cases[]{
        {"kick 808", "808 Kick Hard.wav", true},
        {"kick 808", "Kick Soft.wav", false},
        {"KICK", "808 kick hard.wav", true},
        {"   ", "anything.wav", true},
        {"", "anything.wav", true},
        {" soft ", "Kick Soft.wav", true},
        {"k s", "Kick Soft.wav", true},
        {"hard kick", "808 Kick Hard.wav", true},
        {"hardkick", "808 Kick Hard.wav", false},
    };

    // The name is lower-cased here, before the call, while the search text goes in as typed,
    // capitals and outer spaces included.
    for (const auto& c : cases)
        EXPECT_EQ (BrowserSearch (c.search).matchesFileName (juce::String (c.name).toLowerCase()), c.listed)
            << c.search << " / " << c.name;
}

TEST (BrowserEntry, AnInstrumentSearchTriesNameThenVendorFormatAndCategoryWithoutSplittingWords)
{
    const auto synth = qo::test::browser::plugin ("synth", "Big Synth", "Acme Audio", "VST3", "Instrument|Synth");

    // "big synth" is found as one stretch of the descriptive name. "acme big" fails because its
    // words lie in different fields, and a search of blanks lists the plugin.
    const std::pair<const char*, bool> searches[]{
        {"big", true},       {"ACME", true},      {"vst3", true}, {"instrument|", true},
        {"acme big", false}, {"big synth", true}, {"  ", true},   {"drum", false},
    };

    for (const auto& [search, listed] : searches)
        EXPECT_EQ (BrowserSearch (search).matchesInstrument (synth), listed) << search;
}

TEST (BrowserEntry, RowLabelsAndInstrumentKeys)
{
    BrowserEntry instrument;
    instrument.isInstrument = true;
    // With no descriptive name, the label falls back to the plain name.
    instrument.plugin = qo::test::browser::plugin ("Synth", "", "Acme", "VST3");
    EXPECT_EQ (qo::desktop::browserEntryDisplayName (instrument), "Synth  Acme  VST3");

    instrument.plugin = qo::test::browser::plugin ("synth", "Big Synth", "  ", "");
    EXPECT_EQ (qo::desktop::browserEntryDisplayName (instrument), "Big Synth") << "no trailing spaces";

    BrowserEntry parent;
    parent.isParent = true;
    parent.file = juce::File ("/samples");
    EXPECT_EQ (qo::desktop::browserEntryDisplayName (parent), "..");

    BrowserEntry file;
    file.file = juce::File ("/samples/Kick 808.WAV");
    EXPECT_EQ (qo::desktop::browserEntryDisplayName (file), "Kick 808.WAV");

    // The key joins format, identifier and fileOrIdentifier with bars. An empty identifier keeps
    // its place, hence the two bars in a row, but once both are empty the key is empty too,
    // despite the format.
    auto keyed = qo::test::browser::plugin ("Synth", "", "", "VST3");
    keyed.identifier = "com.acme.synth";
    keyed.fileOrIdentifier = "/usr/lib/vst3/Synth.vst3";
    EXPECT_EQ (qo::desktop::makeBrowserInstrumentKey (keyed), "VST3|com.acme.synth|/usr/lib/vst3/Synth.vst3");
    keyed.identifier.clear();
    EXPECT_EQ (qo::desktop::makeBrowserInstrumentKey (keyed), "VST3||/usr/lib/vst3/Synth.vst3");
    keyed.fileOrIdentifier.clear();
    EXPECT_EQ (qo::desktop::makeBrowserInstrumentKey (keyed), "");
}
