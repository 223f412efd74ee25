#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/*
    MP3 files through Debian's `lame` command, run as a child process of our
    own (fork, exec, waitpid with a time limit; see PluginChildRunner.h): the
    samples go to it as a 16-bit WAV file and come back as a constant bit rate
    MP3 file.

    JUCE's LAME writer is not used: it waits ten seconds for the encoder and
    then keeps whatever part of the MP3 exists, where a render must fail
    instead.

    Any thread but a rendering one (the render flow's thread); the call blocks
    while the encoder runs.
*/
namespace qo::desktop
{

/**
    The LAME program: the file named by "QOSTUDIO_LAME_PATH" (trimmed) when that is an existing
    file, else "lame" beside `executableFolder`, else "lame" in the first folder of `pathVariable`
    (split at ":", entries trimmed, empty ones skipped) that holds it; an empty file when none.
*/
juce::File findLameExecutableIn (const juce::String& lamePathVariable, const juce::File& executableFolder,
                                 const juce::String& pathVariable);

/** `findLameExecutableIn` with this process's environment and executable. */
juce::File findLameExecutable();

/** How long an encode of that much audio may run before it counts as hung. */
int lameTimeLimitMilliseconds (double audioSeconds) noexcept;

/**
    Encodes the 16-bit WAV file into the MP3 file at the bit rate: `lame --quiet --cbr -b <kbps> <wav>
    <mp3>`. True when the program ended on its own with status 0 and left a non-empty MP3 file;
    otherwise the MP3 file is deleted. `stop`, when given, is polled while it runs and ends it.
*/
bool runLameEncoder (const juce::File& lame, const juce::File& wav, const juce::File& mp3, int kbps,
                     double audioSeconds, const std::atomic<bool>* stop = nullptr);

} // namespace qo::desktop
