#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/*
    The process-wide audio format manager through which the waveform peak
    scan, the offline sample routines and audio import open audio files.

    It is created on first use (thread-safe) with JUCE's basic formats
    registered (WAV, AIFF, FLAC, Ogg Vorbis and MP3 in this build) and is only
    read afterwards, so readers can be created from any thread without a lock.
    Never call these on the audio thread: opening a file blocks.
*/
namespace qo::audio
{

/** The one shared manager; destroyed at process exit. Never fails. */
juce::AudioFormatManager& getSharedAudioFormatManager();

/** A reader from the first registered format that accepts the file, or null (missing file, folder, unknown format). */
std::unique_ptr<juce::AudioFormatReader> createReaderForFile (juce::AudioFormatManager& manager,
                                                              const juce::File& file);

/**
    A file-chooser pattern of every registered format's extensions, in
    registration order, each once (case-sensitive), each starting with "*",
    joined with ";".
*/
juce::String buildWildcardForFormats (juce::AudioFormatManager& manager);

/** `buildWildcardForFormats` of the shared manager, plus "*.m4a", which the FFmpeg decoder reads. */
juce::String supportedAudioFileWildcard();

} // namespace qo::audio
