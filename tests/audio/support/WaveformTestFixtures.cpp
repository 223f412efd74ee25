/*
 * Supplies the waveform tests with input files and with the process log. Audio files come from
 * JUCE's WAV writer, from a header built byte by byte for integer PCM, or from the ffmpeg program
 * for compressed media. Log lines travel from the installed logger into one process-wide list,
 * which a mutex guards against threads that log while a test reads. Capturing starts with the
 * first call of `get()`, so a test has to make that call before the code whose lines it wants to
 * see.
 */
#include "tests/audio/support/WaveformTestFixtures.h"

#include "audio/logging/ProcessLog.h"
#include "tests/support/BoundedCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <mutex>

namespace qo::test
{
namespace
{
    std::mutex& logLock()
    {
        static std::mutex mutex;
        return mutex;
    }

    juce::StringArray& logLines()
    {
        static juce::StringArray captured;
        return captured;
    }

    // Writes the low `bytes` bytes of the value, lowest first, as RIFF needs: 36 in four bytes
    // becomes 24 00 00 00 in hex.
    void appendLittleEndian (juce::MemoryOutputStream& out, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.writeByte (static_cast<char> ((value >> (8 * i)) & 0xff));
    }
} // namespace

class WaveformLogCapture::Logger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard (logLock());
        logLines().add (message);
    }
};

WaveformLogCapture& WaveformLogCapture::get()
{
    static WaveformLogCapture capture;
    // The static's initialiser runs once, even when threads race to the first call, so only one
    // logger is installed.
    static const bool installed = []
    {
        qo::audio::setProcessLogDestination (new Logger());
        return true;
    }();
    juce::ignoreUnused (installed);
    return capture;
}

void WaveformLogCapture::clear()
{
    const std::lock_guard<std::mutex> guard (logLock());
    logLines().clear();
}

// The copy is made while the lock is held, so the caller can walk it while other threads go on
// logging.
juce::StringArray WaveformLogCapture::lines() const
{
    const std::lock_guard<std::mutex> guard (logLock());
    return logLines();
}

// Searches the copy from `lines()` and takes no lock itself: a `std::mutex` must not be locked
// twice by one thread.
bool WaveformLogCapture::contains (const juce::String& text) const
{
    for (const auto& line : lines())
        if (line.contains (text))
            return true;

    return false;
}

juce::File makeScratchFolder (const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("waveform-tests")
                            .getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

juce::File writeFloatWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate)
{
    // A JUCE file stream appends to an existing file, so old content has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    const auto numChannels = static_cast<unsigned int> (channels.size());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, numChannels, 32, {}, 0));

    if (writer == nullptr)
        return file;

    // The writer now owns the stream; keeping it here too would delete it twice. The writer
    // completes the header when it is destroyed on return.
    stream.release();
    // The first channel sets the length for all, so a shorter one would be read past its end.
    const int frames = channels.empty() ? 0 : static_cast<int> (channels.front().size());
    std::vector<const float*> pointers;

    for (const auto& channel : channels)
        pointers.push_back (channel.data());

    writer->writeFromFloatArrays (pointers.data(), static_cast<int> (numChannels), frames);
    return file;
}

juce::File writeMonoFloatWav (const juce::File& file, int frames, const std::function<float (int)>& generator,
                              double sampleRate)
{
    std::vector<float> samples (static_cast<size_t> (frames));

    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t> (i)] = generator (i);

    return writeFloatWav (file, {samples}, sampleRate);
}

juce::File writeRawPcmWav (const juce::File& file, int bitsPerSample, int channels, int sampleRate,
                           const std::vector<std::uint8_t>& data)
{
    juce::MemoryOutputStream out;
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400.
    const auto blockAlign = static_cast<std::uint32_t> (channels * bitsPerSample / 8);
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    appendLittleEndian (out, static_cast<std::uint32_t> (36 + data.size()), 4);
    out.write ("WAVEfmt ", 8);
    appendLittleEndian (out, 16, 4);
    appendLittleEndian (out, 1, 2);
    appendLittleEndian (out, static_cast<std::uint32_t> (channels), 2);
    appendLittleEndian (out, static_cast<std::uint32_t> (sampleRate), 4);
    appendLittleEndian (out, static_cast<std::uint32_t> (sampleRate) * blockAlign, 4);
    appendLittleEndian (out, blockAlign, 2);
    appendLittleEndian (out, static_cast<std::uint32_t> (bitsPerSample), 2);
    out.write ("data", 4);
    appendLittleEndian (out, static_cast<std::uint32_t> (data.size()), 4);
    out.write (data.data(), data.size());
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

namespace
{
    bool runFfmpeg (const juce::StringArray& arguments, const juce::File& output)
    {
        // Without this, a file left by an earlier run could pass the size check below.
        output.deleteFile();
        juce::StringArray command{"ffmpeg", "-nostdin", "-y", "-v", "error"};
        command.addArray (arguments);
        command.add (output.getFullPathName());
        return qo::test::runBoundedCommand (command, {std::chrono::seconds (60), 2, {}}).succeeded() &&
               output.getSize() > 0;
    }
} // namespace

bool writeAacM4a (const juce::File& file, double seconds, int sampleRate)
{
    const auto source =
        "sine=frequency=440:duration=" + juce::String (seconds) + ":sample_rate=" + juce::String (sampleRate);
    return runFfmpeg ({"-f", "lavfi", "-i", source, "-c:a", "aac"}, file);
}

bool writeVideoOnlyMp4 (const juce::File& file)
{
    return runFfmpeg ({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=10:duration=0.5", "-c:v", "mpeg4"}, file);
}

std::vector<std::uint8_t> readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    // Pointers do not convert to bytes, so the braces pick the range constructor. An unreadable
    // file gives an empty vector.
    return {data, data + block.getSize()};
}

} // namespace qo::test
