#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace qo::desktop
{

/**
    Which file names a sample search finds: audio files (`isBrowserAudioFileName`)
    whose lower-cased name contains the lower-cased query; an empty query finds
    every audio file. Names come as the file system's UTF-8 bytes: a name of
    plain ASCII (nearly all of them) is compared byte by byte without building
    a string, any other name as a `juce::String`, with the same answer.

    Pure; any thread.
*/
class BrowserSampleQuery
{
public:
    explicit BrowserSampleQuery (const juce::String& query);

    bool matches (std::string_view utf8Name) const;

private:
    juce::String lowerQuery;
    std::string lowerQueryUtf8;
};

} // namespace qo::desktop
