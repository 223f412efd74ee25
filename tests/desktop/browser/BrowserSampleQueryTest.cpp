#include "desktop/browser/BrowserSampleQuery.h"
#include "desktop/browser/BrowserEntry.h"

#include <gtest/gtest.h>

TEST (BrowserSampleQuery, FindsAudioFilesWhoseNameHoldsTheQueryWhateverTheCase)
{
    struct Case
    {
        const char* query;
        const char* name;
        bool found;
    };

    // Names beyond ASCII take the string path; each answer must be the same as the one the
    // browser's audio-name rule and a lower-cased juce::String search give (which lowers
    // letters beyond ASCII as the C library's locale says, so the table pairs them unchanged).
    const Case cases[] = {
        {"kick", "808 Kick Hard.wav", true},
        {"kick", "808 KICK.WAV", true},
        {"", "take 1.aiff", true},
        {"", "notes.txt", false},
        {"kick", "kick.txt", false},
        {"kick", "kick", false},
        {"kick", "kick.wav.bak", false},
        {"wav", "loop.WAV", true},
        {"kick 808", "Kick 808.flac", true},
        {"kick 808", "Kick  808.flac", false},
        {"zzz", "take 12.wav", false},
        {"é", "Café Loop.wav", true},
        {"caf", "Café Loop.wav", true},
        {"e", "Café Loop.wav", false},
        {"é", "Cafe Loop.wav", false},
        {"CAFÉ", "CAFÉ.M4A", true},
        {"loop", "Ünïcode loop.ogg", true},
        {"x", "Ünïcode.txt", false},
        {"", ".wav", true},
        {"", "a.Mp3", true},
    };

    for (const auto& c : cases)
    {
        const auto query = juce::String::fromUTF8 (c.query);
        const auto name = juce::String::fromUTF8 (c.name);
        EXPECT_EQ (qo::desktop::BrowserSampleQuery (query).matches (c.name), c.found) << c.query << " / " << c.name;
        EXPECT_EQ (qo::desktop::isBrowserAudioFileName (name) && name.toLowerCase().contains (query.toLowerCase()),
                   c.found)
            << "the table itself: " << c.query << " / " << c.name;
    }
}
