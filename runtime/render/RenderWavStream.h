#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/*
    The 32-bit float stereo WAV file of an offline render, written block after
    block while the render runs: a render of any length holds a block of audio
    at a time instead of the whole song, and its samples are written while
    they are still in the cache.

        RenderWavStream file (createFreshRenderFile (folder, "timeline-render", ".wav"), rate);
        if (! file.isOpen()) ...                  // the file could not be opened
        file.append (block.getArrayOfReadPointers(), frames);   // for each block
        switch (file.finish()) ...                // the header is complete only now

    The bytes are those a single write of the whole buffer gives. A stream not
    finished (a cancelled or failed render) deletes its file when it goes, as
    does a failed write; after a failed write nothing more is written.

    One stream belongs to one render's thread. Appending performs file I/O: it
    is for offline renders, never for a device callback.
*/
namespace qo::runtime
{

enum class RenderWavOutcome
{
    written,
    noStream,
    writeFailed
};

class RenderWavStream
{
public:
    /** Opens the existing (empty) file, truncated, for a stereo WAV at the rate. */
    RenderWavStream (const juce::File& file, double sampleRate);
    ~RenderWavStream();

    RenderWavStream (const RenderWavStream&) = delete;
    RenderWavStream& operator= (const RenderWavStream&) = delete;

    /** False when the file could not be opened (the file is then already deleted). */
    bool isOpen() const noexcept { return writer != nullptr; }

    /** False once a write failed or the stream was never open. */
    bool isWriting() const noexcept { return writer != nullptr && ! failed; }

    /** Appends the first `frames` frames of the two channels. False when nothing could be written. */
    bool append (const float* const* channels, int frames);

    /** Completes the file. `noStream` when it never opened, `writeFailed` (file deleted) when any
        write failed; once finished, further calls answer the same. */
    RenderWavOutcome finish();

    const juce::File& getFile() const noexcept { return file; }
    std::int64_t getFramesWritten() const noexcept { return framesWritten; }

    /** The largest absolute sample written over both channels. */
    float getPeak() const noexcept { return peak; }

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::int64_t framesWritten = 0;
    float peak = 0.0f;
    bool failed = false;
    bool finished = false;
    RenderWavOutcome outcome = RenderWavOutcome::noStream;
};

} // namespace qo::runtime
