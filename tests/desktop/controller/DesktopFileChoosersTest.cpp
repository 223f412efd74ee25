#include "desktop/controller/DesktopFileChoosers.h"

#include <gtest/gtest.h>

// "Choose audio file" offers every file the import reads: JUCE's own readers and the formats
// only FFmpeg decodes.

TEST (DesktopFileChoosers, TheAudioChooserOffersEveryFormatTheImportReads)
{
    const juce::WildcardFileFilter filter (qo::desktop::DesktopFileChoosers::audioFilePatterns(), {}, "audio");

    for (const auto* name :
         {"kick.wav", "pad.aif", "pad.aiff", "loop.flac", "voice.ogg", "voice.oga", "song.mp3", "phone.m4a"})
        EXPECT_TRUE (filter.isFileSuitable (juce::File ("/tmp/" + juce::String (name)))) << name;

    for (const auto* name : {"notes.txt", "song.qostudio"})
        EXPECT_FALSE (filter.isFileSuitable (juce::File ("/tmp/" + juce::String (name)))) << name;
}
