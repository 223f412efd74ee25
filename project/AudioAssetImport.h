#pragma once

#include "domain/AudioSampleSource.h"
#include "project/ProjectAssetRoots.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Audio import into managed copies: every audio file that enters the open
    project (a file dropped on a pad or the timeline, a sample operation's
    result) is probed, converted to the project's import sample rate and bit
    depth when a target is set, and copied into the project's asset storage
    under a generated name before anything refers to it.

        qo::project::AudioAssetImportOptions options;
        options.targetSampleRate = 48000.0;   // 0 keeps the file's rate
        options.bitDepth = 1;                 // 0 keeps the file's encoding

        const auto result = qo::project::importAudioFileAsAsset (file, roots, options);
        if (! result.succeeded) ... show result.message to the user ...
        else pad.setAudioSampleSource (result.source);

    Files are opened through `openAudioFile` (audio/files/AudioFileOpening.h):
    damaged or hostile files, and anything but regular files, are refused with
    the reason in the message, and lengths are the audio really present. Files
    of none of the shared format manager's formats (AAC in ".m4a" on Linux) are
    decoded with FFmpeg into a 32-bit float WAV at their own rate first; the
    managed copy of such a file is always a ".wav".

    Any thread except the audio thread (the session imports on the message
    thread for the user and on its job thread for sample operations). Nothing
    here keeps state: each call opens its own readers and writer and uses its
    own temporary files, which are deleted before it returns. None of these
    functions throws.
*/
namespace qo::project
{

/** Target of an import. The default keeps the file as it is. */
struct AudioAssetImportOptions
{
    /** Hz; used when above 0 and finite, clamped to 8000..192000; any other value keeps the file's rate. */
    double targetSampleRate = 0.0;
    /** 0 keeps the file's encoding; 1 16-bit PCM; 2 24-bit PCM; 3 32-bit float; any other value acts as 2. */
    int bitDepth = 0;
};

/** What a reader reports about an audio file. */
struct AudioFileInfo
{
    double sampleRate = 0.0;
    std::uint16_t numChannels = 0;
    std::int64_t lengthInSamples = 0;
    /** lengthInSamples / sampleRate, or 0 when the rate is not above 0. */
    double durationSeconds = 0.0;
    /** The file's extension without leading dots, lower-case; "" when it has none. */
    juce::String formatExtension;
    /** A reader could be opened; the other fields mean something only then. */
    bool valid = false;
    /** Why not, as the end of a sentence ("its sample rate of 1 Hz is outside 8000 to 384000 Hz"). */
    juce::String error;
    /** The file was recognised and refused as damaged or unsafe: no other decoder should try it. */
    bool refused = false;
};

/** A temporary WAV file made by a conversion; the caller stores it and deletes it. */
struct ConvertedAudio
{
    bool ok = false;
    juce::File file;
    double sampleRate = 0.0;
    int numChannels = 0;
    std::int64_t lengthInSamples = 0;
    double durationSeconds = 0.0;
    /** Empty on success. */
    juce::String message;
};

struct AudioAssetImportResult
{
    /** The managed copy exists and decodes. */
    bool succeeded = false;
    /** On success: the asset reference of the copy, displayName the file's name without extension,
        and the copy's metadata; every other setting at its default. */
    domain::AudioSampleSource source;
    /** The managed copy. */
    juce::File storedFile;
    /** A sentence for the user; empty on success. */
    juce::String message;
};

/** The most channels a converted copy keeps; further channels are dropped. */
inline constexpr int maxImportChannels = 64;

/**
    Copies `source` into the asset storage of `roots`, converted when `options` ask for a rate at
    least 1 Hz away from the file's or for a bit depth. On failure nothing stays in the assets
    folder except, at worst, a newly created empty one, and `message` says why.
*/
AudioAssetImportResult importAudioFileAsAsset (const juce::File& source, const project::ProjectAssetRoots& roots,
                                               const AudioAssetImportOptions& options);

/**
    Writes `source` as a WAV file in the system temporary folder at the target rate of `options`
    (the source's rate when none is set) with the bit depth of `options` (bitDepth 0 keeps the
    source's: float stays 32-bit float, integer data becomes the nearest of 16 and 24 bits).
    Channels beyond `maxImportChannels` are dropped. `sourceInfo` is the probe of `source`.
*/
ConvertedAudio convertAudioForImport (const juce::File& source, const AudioAssetImportOptions& options,
                                      const AudioFileInfo& sourceInfo);

/** Probes the file through `openAudioFile`; valid false (with the reason) when no reader opens it. */
AudioFileInfo readAudioFileInfo (const juce::File& file);

/** The rate a conversion writes: the option's rate when above 0 and finite (clamped to
    8000..192000), else `sourceSampleRate` when above 0, else 44100. */
double resolveImportSampleRate (const AudioAssetImportOptions& options, double sourceSampleRate) noexcept;

/** 16, 24 or 32: the bits per sample written for a non-zero `bitDepth` option. */
int importBitsPerSample (int bitDepth) noexcept;

} // namespace qo::project
