#include "audio/sample/TemporarySampleFile.h"

#include "audio/files/AudioFileOpening.h"

#include <mutex>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qo::audio
{
namespace
{
    constexpr int outputStreamBufferBytes = 32768;

    // The folder is made once per process and remembered; a folder that went
    // away (a cleaned temporary directory) is replaced by a new one. At exit it
    // is removed when empty; files that callers still own keep it.
    struct PrivateFolder
    {
        ~PrivateFolder()
        {
            if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
                folder.deleteFile();
        }

        juce::File folder;
    };

    std::mutex folderMutex;
    PrivateFolder privateFolder;

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    juce::File makePrivateFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("qo-samples-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            return {};

        return juce::File (juce::String (pattern));
    }

    juce::File createExclusiveFile (const juce::File& folder)
    {
        auto pattern = folder.getChildFile ("sample-XXXXXXXX.wav").getFullPathName().toStdString();
        const auto descriptor = ::mkstemps (pattern.data(), 4);

        if (descriptor < 0)
            return {};

        ::close (descriptor);
        return juce::File (juce::String (pattern));
    }
#else
    juce::File makePrivateFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qo-samples-" + juce::Uuid().toString(), {}, false);
        return folder.createDirectory().wasOk() ? folder : juce::File();
    }

    juce::File createExclusiveFile (const juce::File& folder)
    {
        auto candidate = folder.getChildFile ("sample-" + juce::Uuid().toString() + ".wav");
        return candidate.create().wasOk() ? candidate : juce::File();
    }
#endif
} // namespace

juce::File TemporarySampleFile::getPrivateFolder()
{
    const std::lock_guard<std::mutex> lock (folderMutex);

    if (privateFolder.folder == juce::File() || ! privateFolder.folder.isDirectory())
        privateFolder.folder = makePrivateFolder();

    return privateFolder.folder;
}

TemporarySampleFile::TemporarySampleFile (double rate, int channels)
    : sampleRate (rate)
    , numChannels (channels)
{
    const auto folder = getPrivateFolder();

    if (folder == juce::File() || numChannels <= 0)
        return;

    file = createExclusiveFile (folder);

    if (file == juce::File())
        return;

    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream (outputStreamBufferBytes);

    if (stream == nullptr)
    {
        file.deleteFile();
        file = juce::File();
        return;
    }

    // The writer takes the stream only when it is created; on failure the
    // stream is still ours and goes with the unique_ptr.
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int)numChannels, 32, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        file = juce::File();
        status = Status::writerFailed;
        return;
    }

    stream.release();
    status = Status::ready;
}

TemporarySampleFile::~TemporarySampleFile()
{
    if (status == Status::ready)
        discard();
}

bool TemporarySampleFile::writeFromReader (juce::AudioFormatReader& reader, std::int64_t start, std::int64_t count)
{
    if (! isReady() || count < 0 || (int)reader.numChannels != numChannels)
        return false;

    return count == 0 || writer->writeFromAudioReader (reader, start, count);
}

bool TemporarySampleFile::writeBuffer (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    if (! isReady() || numFrames < 0 || numFrames > buffer.getNumSamples() || buffer.getNumChannels() != numChannels)
        return false;

    return numFrames == 0 || writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
}

juce::File TemporarySampleFile::finish (std::int64_t expectedFrames)
{
    if (! isReady())
        return {};

    // Destroying the writer flushes the stream and writes the final header.
    writer.reset();

    // A full disk can cut the file short after the last successful write;
    // reading the header back is the only way to notice that.
    auto reader = openAudioFile (file).reader;

    if (reader == nullptr || reader->lengthInSamples != expectedFrames || (int)reader->numChannels != numChannels)
    {
        reader.reset();
        discard();
        return {};
    }

    status = Status::finished;
    return file;
}

void TemporarySampleFile::discard()
{
    writer.reset();

    if (file != juce::File())
        file.deleteFile();

    file = juce::File();
    status = Status::discarded;
}

} // namespace qo::audio
