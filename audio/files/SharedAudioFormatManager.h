#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/*
    The process-wide audio format manager: the formats it registers (JUCE's
    basic formats: WAV, AIFF, FLAC, Ogg Vorbis and MP3 in this build) are the
    formats the program reads and file choosers offer. Files themselves are
    opened through `openAudioFile` (AudioFileOpening.h), which reads these
    formats with checked headers and true lengths; `createReaderForFile`
    remains as its reader-only form.

    It is created on first use (thread-safe) and only read afterwards, so any
    thread may use it without a lock. Never call these on the audio thread:
    opening a file blocks.
*/
namespace qo::audio
{

/** The one shared manager; destroyed at process exit. Never fails. */
juce::AudioFormatManager& getSharedAudioFormatManager();

/** `openAudioFile`'s reader for the file, or null (missing file, folder, unknown format, refused header).
    `manager` must be the shared one: it names the formats read. */
std::unique_ptr<juce::AudioFormatReader> createReaderForFile (juce::AudioFormatManager& manager,
                                                              const juce::File& file);

/**
    A file-chooser pattern of every registered format's extensions, in
    registration order, each once (case-sensitive), each starting with "*",
    joined with ";".
*/
juce::String buildWildcardForFormats (juce::AudioFormatManager& manager);

/** `buildWildcardForFormats` of the shared manager, plus "*.oga" (Ogg Vorbis under its other name)
    and "*.m4a", which the FFmpeg decoder reads. */
juce::String supportedAudioFileWildcard();

} // namespace qo::audio
