#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

/*
    The temporary 32-bit float WAV file that an offline sample routine writes
    its result into.

    Construct it with the output's sample rate and channel count, check
    getStatus(), write through writeFromReader() / writeBuffer(), then call
    finish(), which completes the WAV header, checks the file and hands it
    over. A file that was not finished is deleted when the object goes away,
    so an early return on any failure leaves nothing behind.

    The file lives in a private folder (mode 0700, created once per process
    with an unpredictable name under the temporary directory) and gets an
    unpredictable name, created exclusively with mode 0600, so no other local
    user can read or swap it between write and store.

    Any thread but the audio thread (it creates files and writes to disk);
    one object is used by one thread.
*/
namespace qo::audio
{

class TemporarySampleFile
{
public:
    enum class Status
    {
        ready,        ///< file and writer exist; write and finish
        fileFailed,   ///< the temporary file or its stream could not be created
        writerFailed, ///< the WAV writer could not be created (the file is already deleted)
        finished,     ///< handed over by finish()
        discarded     ///< deleted after a failure
    };

    TemporarySampleFile (double sampleRate, int numChannels);
    ~TemporarySampleFile();

    TemporarySampleFile (const TemporarySampleFile&) = delete;
    TemporarySampleFile& operator= (const TemporarySampleFile&) = delete;

    Status getStatus() const noexcept { return status; }
    bool isReady() const noexcept { return status == Status::ready; }

    /** The file being written; empty when it could not be created. */
    const juce::File& getFile() const noexcept { return file; }

    /** Copies [start, start + count) of every reader channel; false on a failed read or write or when not ready. */
    bool writeFromReader (juce::AudioFormatReader& reader, std::int64_t start, std::int64_t count);

    /** Writes the first numFrames frames of the buffer (channel count = the file's); false on failure or when not
     * ready. */
    bool writeBuffer (const juce::AudioBuffer<float>& buffer, int numFrames);

    /**
        Closes the writer, which completes the header, and checks that the
        file reads back with the expected frame count. Returns the file, now
        owned by the caller, or an empty file (and the file deleted) when the
        object was not ready or the check failed.
    */
    juce::File finish (std::int64_t expectedFrames);

    /** Destroys the writer and deletes the file; used after a failed write. */
    void discard();

    /** The process's private folder for these files (created on demand); empty when it cannot be made. */
    static juce::File getPrivateFolder();

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    double sampleRate = 0.0;
    int numChannels = 0;
    Status status = Status::fileFailed;
};

} // namespace qo::audio
