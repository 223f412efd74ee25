/*
 * Turns an audio file chosen by the user into a checked copy in the project's asset storage, with
 * the metadata that describes it. importInto probes the file, falls back to an FFmpeg decode into
 * a float WAV when the ordinary readers do not take it, converts it when the options ask, stores
 * the outcome and opens the stored copy again; only a copy that passes this last read counts as
 * success. importAudioFileAsAsset runs these steps and turns exceptions into a message. Both the
 * decode and the conversion write through TemporaryWavWriter, and on success pass ownership of the
 * finished file to their caller.
 */
#include "project/AudioAssetImport.h"

#include "audio/files/AudioFileOpening.h"
#include "project/ProjectAssetStorage.h"
#include "project/ProjectNaming.h"
#include "project/Utf8Text.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace qo::project
{
namespace
{
    // Audio is handled in blocks of this many frames, so memory does not grow with the file's
    // length: a stereo float block takes 32768 * 2 * 4 = 262144 bytes.
    constexpr int blockFrames = 32768;
    constexpr int outputStreamBufferBytes = 32768;
    // Limits for a rate the options ask for; a source's own rate is not held to them.
    constexpr double minimumImportSampleRate = 8000.0;
    constexpr double maximumImportSampleRate = 192000.0;
    // Used only when neither the options nor the source give a positive rate.
    constexpr double fallbackSampleRate = 44100.0;

    void logImport (const juce::String& event)
    {
        juce::Logger::writeToLog ("QO Studio audio import: " + event);
    }

    juce::String extensionWithoutDots (const juce::File& file)
    {
        // "Kick.WAV" gives "wav"; a name without an extension gives an empty text.
        return file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    }

    double durationOf (std::int64_t frames, double sampleRate) noexcept
    {
        // A zero, negative or NaN rate gives 0 instead of a meaningless quotient; 88200 frames at
        // 44100 give 2.0 seconds.
        return sampleRate > 0.0 ? static_cast<double> (frames) / sampleRate : 0.0;
    }

    /** Deletes a file when it goes out of scope unless it was kept: every temporary file and
        every copy that did not pass its checks disappears on every path, exceptions included. */
    class FileRemover
    {
    public:
        FileRemover() = default;
        explicit FileRemover (juce::File fileToRemove)
            : file (std::move (fileToRemove))
        {
        }
        ~FileRemover() { removeNow(); }

        FileRemover (const FileRemover&) = delete;
        FileRemover& operator= (const FileRemover&) = delete;

        void watch (const juce::File& fileToRemove)
        {
            // The file watched so far is deleted before the new one takes its place, so one
            // remover can serve several files in turn. Watching the same file twice would
            // therefore delete it.
            removeNow();
            file = fileToRemove;
        }

        void removeNow()
        {
            if (file != juce::File())
                file.deleteFile();

            // Forgetting the file makes a second call do nothing, which the destructor relies on
            // after an early removeNow().
            file = juce::File();
        }

        // Gives up the file without deleting it; from here on somebody else must own it.
        void keep() noexcept { file = juce::File(); }

    private:
        juce::File file;
    };

    /**
        A WAV file being written in the system temporary folder. The writer owns the stream;
        it is closed before the file is removed, so a failed or abandoned write never leaves
        anything behind.
    */
    class TemporaryWavWriter
    {
    public:
        ~TemporaryWavWriter()
        {
            // Deleting the writer completes the header and closes the stream. After a successful
            // finish() both steps do nothing, because the writer is gone and the remover is empty.
            writer.reset();
            remover.removeNow();
        }

        /** Empty on success, else the sentence for the user. */
        juce::String open (double sampleRate, int numChannels, int bitsPerSample)
        {
            // Named from a thread-safe random source: juce::File::createTempFile draws from
            // juce::Random::getSystemRandom, which two imports on two threads would share unlocked.
            file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("QO Studio import " + project::makeTimeAndRandomStamp() + ".wav");

            // Checked before the remover watches the path, so a file that was already there is not
            // deleted.
            if (file.exists())
                return "Could not create a temporary file for converted audio.";

            auto stream = std::make_unique<juce::FileOutputStream> (file, outputStreamBufferBytes);
            // Watched as soon as the stream exists, because opening it may have created the file
            // even if a later step fails.
            remover.watch (file);

            if (! stream->openedOk())
                return "Could not create a temporary file for converted audio.";

            juce::WavAudioFormat wav;
            // createWriterFor takes over the stream only when it returns a writer. Until then the
            // unique_ptr keeps it, hence get() here and release() after the null check.
            writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels),
                                               bitsPerSample, {}, 0));

            if (writer == nullptr)
            {
                // The stream is closed first, so that the file is no longer open when it is
                // removed.
                stream.reset();
                remover.removeNow();
                return "Could not create an audio writer for converted audio.";
            }

            stream.release();
            channels = numChannels;
            // The size of one sample of one channel, 3 for 24 bits, for the size check in
            // finish().
            bytesPerSample = bitsPerSample / 8;
            return {};
        }

        bool write (const juce::AudioBuffer<float>& buffer, int numFrames)
        {
            // Needs a successful open() before it, since the writer is used without a null check.
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, numFrames))
                return false;

            // Counts only frames the writer accepted; finish() derives the expected size from this
            // sum.
            framesWritten += numFrames;
            return true;
        }

        /**
            Closes the file (the writer completes the header on deletion) and checks that all
            the sample data reached it, since the writer reports no error while closing. True
            when the file is complete; it is then the caller's to delete.
        */
        bool finish()
        {
            writer.reset();
            // For example, 1000 stereo frames of 24 bits need 1000 * 2 * 3 = 6000 bytes. The
            // header comes on top, so a complete file is larger and only a smaller one is refused.
            // All factors are 64-bit, so a long file does not overflow the product.
            const auto expectedBytes = framesWritten * channels * bytesPerSample;

            // The remover still watches the file here, so the destructor deletes the incomplete
            // one.
            if (file.getSize() < expectedBytes)
                return false;

            remover.keep();
            return true;
        }

        const juce::File& getFile() const noexcept { return file; }

    private:
        juce::File file;
        FileRemover remover;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::int64 framesWritten = 0;
        juce::int64 channels = 0;
        juce::int64 bytesPerSample = 0;
    };

    /**
        The bits a conversion without a bit-depth option writes: the closest WAV encoding of the
        source's own depth. Float data counts as 32 bits unless the reader names a smaller
        integer depth of its source (FLAC decodes to floats from 16 or 24 bits).
    */
    int bitsKeepingEncoding (const juce::AudioFormatReader& reader) noexcept
    {
        const bool integerSource = reader.bitsPerSample == 16 || reader.bitsPerSample == 24;

        // A 32-bit float or 32-bit integer source gives 32, and a FLAC whose reader reports float
        // data with 24 bits passes this test and gives 24.
        if ((reader.usesFloatingPointData && ! integerSource) || reader.bitsPerSample > 24)
            return 32;

        // Integer depths round up to the next size written: 8 bits become 16, and 20 bits become
        // 24.
        return reader.bitsPerSample > 16 ? 24 : 16;
    }

    /**
        Writes a file that only FFmpeg reads (AAC in ".m4a"...) as a temporary 32-bit float WAV
        at its own rate, block by block: the frames the decoder really delivers, the stream's
        first format only (see FfmpegAudioFormatReader). Samples that are not finite are
        silence, so a damaged file cannot feed NaN into the engine.
    */
    ConvertedAudio decodeToFloatWav (const juce::File& source)
    {
        ConvertedAudio result;
        audio::AudioFileOpenOptions anyContainer;
        // The one difference from the probe in readAudioFileInfo, which opens the file with
        // default options.
        anyContainer.anyAudioContainer = true;
        const auto opening = audio::openAudioFile (source, anyContainer);
        const auto& reader = opening.reader;

        if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1)
        {
            // importInto writes this text to the log only; the user sees a general sentence
            // instead.
            result.message = reader == nullptr ? opening.error : juce::String ("no audio frames");
            return result;
        }

        const auto streamRate = reader->sampleRate;
        // The smaller value is taken while still unsigned, so a huge channel count cannot turn
        // negative in the cast. Channels beyond the limit are left out.
        const int channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, maxImportChannels));
        const auto frames = reader->lengthInSamples;

        TemporaryWavWriter output;

        if (auto failure = output.open (streamRate, channels, 32); failure.isNotEmpty())
        {
            result.message = failure;
            return result;
        }

        juce::AudioBuffer<float> buffer (channels, blockFrames);

        for (std::int64_t position = 0; position < frames;)
        {
            // 100000 frames make three full blocks (98304 frames) and a last one of 1696. The
            // minimum is taken in 64 bits before narrowing to int.
            const auto count = static_cast<int> (std::min<std::int64_t> (blockFrames, frames - position));

            if (! reader->read (buffer.getArrayOfWritePointers(), channels, position, count))
            {
                // Returning here destroys `output`, which deletes the partial file.
                result.message = "Could not read the decoded audio.";
                return result;
            }

            if (! output.write (buffer, count))
            {
                result.message = "Failed to write converted audio.";
                return result;
            }

            position += count;
        }

        if (! output.finish())
        {
            result.message = "Failed to write converted audio.";
            return result;
        }

        // Filled in only after finish() succeeded, so `ok` being false also means there is no file
        // for the caller to delete.
        result.ok = true;
        result.file = output.getFile();
        result.sampleRate = streamRate;
        result.numChannels = channels;
        result.lengthInSamples = frames;
        result.durationSeconds = durationOf (frames, streamRate);
        return result;
    }

    bool needsConversion (const AudioAssetImportOptions& options, const AudioFileInfo& info) noexcept
    {
        // Differences under 1 Hz do not count: a request for 44100 leaves a 44100.4 Hz file alone,
        // while 48000 converts it. Without a requested rate the source's own positive rate comes
        // back and the difference is 0. Any bit-depth option forces a conversion, even at the same
        // rate.
        return std::abs (resolveImportSampleRate (options, info.sampleRate) - info.sampleRate) >= 1.0 ||
               options.bitDepth != 0;
    }

    void importInto (AudioAssetImportResult& result, const juce::File& source, const project::ProjectAssetRoots& roots,
                     const AudioAssetImportOptions& options)
    {
        const auto name = source.getFileName();
        logImport ("candidate validation started name=" + name + " ext=" + extensionWithoutDots (source));

        auto info = readAudioFileInfo (source);
        // These two move together: each step that makes a new WAV points fileToStore at it and
        // sets the hint to "wav", so later steps need not know where the file came from.
        auto fileToStore = source;
        auto extensionHint = info.formatExtension;
        // Declared at function level because the decoded WAV is still needed by the conversion and
        // the copy below.
        FileRemover decodedCopy;

        if (! info.valid && info.refused)
        {
            // A damaged or hostile file, or not a regular file: nothing else tries it.
            logImport ("refused file name=" + name + " reason=\"" + info.error + "\"");
            result.message = "Selected file could not be decoded as audio: " + info.error + ".";
            return;
        }

        if (! info.valid)
        {
            // None of the shared manager's formats (AAC in ".m4a"): FFmpeg decodes it into a
            // float WAV, which then goes through the same path as any WAV file would.
            auto decoded = decodeToFloatWav (source);

            if (decoded.ok)
            {
                // Guarded before it is read, so the file is deleted even if the probe fails or
                // throws.
                decodedCopy.watch (decoded.file);
                info = readAudioFileInfo (decoded.file);
            }

            if (! decoded.ok || ! info.valid)
            {
                logImport ("no registered decoder accepted file name=" + name);

                if (decoded.message.isNotEmpty())
                    logImport ("FFmpeg fallback failed name=" + name + " error=\"" + decoded.message + "\"");

                result.message = "Selected file could not be decoded as audio.";
                return;
            }

            logImport ("decoded with FFmpeg name=" + name +
                       " sampleRate=" + juce::String (static_cast<juce::int64> (std::llround (decoded.sampleRate))) +
                       " channels=" + juce::String (decoded.numChannels));
            fileToStore = decoded.file;
            extensionHint = "wav";
        }

        FileRemover convertedCopy;

        if (needsConversion (options, info))
        {
            // Reads the decoded WAV when the fallback ran, else the user's file.
            const auto converted = convertAudioForImport (fileToStore, options, info);

            if (! converted.ok)
            {
                result.message = converted.message.isNotEmpty() ? converted.message
                                                                : juce::String ("Could not convert audio for import.");
                return;
            }

            convertedCopy.watch (converted.file);
            fileToStore = converted.file;
            extensionHint = "wav";

            // Reopened only to log the depth the file really has; if that fails, the log shows the
            // depth derived from the option.
            auto convertedReader = audio::openAudioFile (converted.file).reader;
            const int writtenBits = convertedReader != nullptr ? static_cast<int> (convertedReader->bitsPerSample)
                                                               : importBitsPerSample (options.bitDepth);
            convertedReader.reset();

            logImport ("converted managed copy name=" + name + " targetSampleRate=" +
                       juce::String (static_cast<juce::int64> (std::llround (converted.sampleRate))) +
                       " targetBitDepth=" + juce::String (writtenBits));
        }

        const auto stored = project::copyAudioIntoAssetStorage (roots, fileToStore, extensionHint);
        // The stored copy stays guarded until its check has passed, so a copy that cannot be read
        // does not remain in the project.
        FileRemover storedCopy (stored.file);
        // The copy is made, so the temporary files go now and do not take up disk space until the
        // end of the function.
        convertedCopy.removeNow();
        decodedCopy.removeNow();

        result.source.asset = stored.reference;
        // Taken from the user's file and not from fileToStore, whose name may be that of a
        // temporary file.
        result.source.asset.displayName = project::toStdString (source.getFileNameWithoutExtension());
        // Values from the probe before any conversion; once the copy has been read they are
        // replaced. A file converted from 44100 to 48000 Hz differs in both rate and length.
        result.source.metadata.sampleRate = info.sampleRate;
        result.source.metadata.numChannels = info.numChannels;
        result.source.metadata.lengthInSamples = info.lengthInSamples;
        result.source.metadata.durationSeconds = info.durationSeconds;
        result.storedFile = stored.file;

        const auto copyInfo = readAudioFileInfo (stored.file);

        if (! copyInfo.valid)
        {
            // The copy is deleted and the result emptied together, so the caller gets no reference
            // to a file that is gone.
            storedCopy.removeNow();
            result.source = {};
            result.storedFile = juce::File();
            logImport ("post-copy decoder validation failed name=" + name);
            result.message = "Imported audio file could not be decoded after copying.";
            return;
        }

        // The final metadata describes the stored copy itself, the file this asset refers to.
        result.source.metadata.sampleRate = copyInfo.sampleRate;
        result.source.metadata.numChannels = copyInfo.numChannels;
        result.source.metadata.lengthInSamples = copyInfo.lengthInSamples;
        result.source.metadata.durationSeconds = copyInfo.durationSeconds;
        result.succeeded = true;
        // Has to stay the last step: anything that failed after it would leave the copy behind.
        storedCopy.keep();
    }
} // namespace

double resolveImportSampleRate (const AudioAssetImportOptions& options, double sourceSampleRate) noexcept
{
    // Zero, a negative value, NaN or infinity all mean "no rate requested". A real request is
    // clamped, so 4000 becomes 8000 and 400000 becomes 192000.
    if (std::isfinite (options.targetSampleRate) && options.targetSampleRate > 0.0)
        return std::clamp (options.targetSampleRate, minimumImportSampleRate, maximumImportSampleRate);

    return sourceSampleRate > 0.0 ? sourceSampleRate : fallbackSampleRate;
}

int importBitsPerSample (int bitDepth) noexcept
{
    // Maps the option's code, not a number of bits: 1 gives 16, 3 gives 32, and everything else, 2
    // included, gives 24. convertAudioForImport handles code 0 itself, as "keep the source's
    // encoding".
    switch (bitDepth)
    {
    case 1:
        return 16;
    case 3:
        return 32;
    default:
        return 24;
    }
}

AudioFileInfo readAudioFileInfo (const juce::File& file)
{
    AudioFileInfo info;
    auto opening = audio::openAudioFile (file);
    const auto& reader = opening.reader;

    if (reader == nullptr)
    {
        info.error = opening.error;
        // Lets importInto tell a file that must not be tried again from one that merely needs the
        // FFmpeg fallback.
        info.refused = opening.refused;
        return info;
    }

    info.sampleRate = reader->sampleRate;
    // Capped at 65535 before narrowing, since a count of 65536 would otherwise wrap to 0.
    info.numChannels = static_cast<std::uint16_t> (
        std::min<unsigned int> (reader->numChannels, std::numeric_limits<std::uint16_t>::max()));
    info.lengthInSamples = reader->lengthInSamples;
    info.durationSeconds = durationOf (info.lengthInSamples, info.sampleRate);
    // Comes from the file's name, not from its content.
    info.formatExtension = extensionWithoutDots (file);
    info.valid = true;
    return info;
}

ConvertedAudio convertAudioForImport (const juce::File& source, const AudioAssetImportOptions& options,
                                      [[maybe_unused]] const AudioFileInfo& sourceInfo)
{
    ConvertedAudio result;
    // Rate, length and channel count are taken from this reader and not from sourceInfo.
    auto reader = audio::openAudioFile (source).reader;

    // The rate is a divisor below, so zero, negative and non-finite values are refused first.
    if (reader == nullptr || reader->lengthInSamples < 1 || ! std::isfinite (reader->sampleRate) ||
        reader->sampleRate <= 0.0 || reader->numChannels < 1)
    {
        result.message = "Source sample could not be read for conversion.";
        return result;
    }

    const double sourceRate = reader->sampleRate;
    const double targetRate = resolveImportSampleRate (options, sourceRate);
    const int channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, maxImportChannels));
    const auto sourceLength = reader->lengthInSamples;
    // One second at 44100 Hz, 44100 frames, becomes 48000 frames at 48000 Hz. The lower limit
    // matters for tiny files: a single frame going from 192000 to 8000 Hz would round to 0.
    const auto outputLength =
        std::max<std::int64_t> (1, std::llround (static_cast<double> (sourceLength) * targetRate / sourceRate));
    const int bitsPerSample =
        options.bitDepth != 0 ? importBitsPerSample (options.bitDepth) : bitsKeepingEncoding (*reader);

    TemporaryWavWriter output;

    if (auto failure = output.open (targetRate, channels, bitsPerSample); failure.isNotEmpty())
    {
        result.message = failure;
        return result;
    }

    // The resampler pulls ratio times a block from the reader into a buffer of its own; when a
    // file claims a very high rate the block shrinks so that buffer stays near one block.
    const double ratio = sourceRate / targetRate;
    // From 192000 to 44100 Hz the ratio is about 4.35, rounded up to 5, which gives blocks of 6553
    // frames that pull about 28500 source frames each. The lower limit of 1 keeps the loop moving
    // at extreme ratios.
    const int framesPerBlock =
        ratio > 1.0 ? std::max (1, static_cast<int> (blockFrames / std::ceil (ratio))) : blockFrames;

    {
        // The source takes ownership of the reader (true), so `reader` is null from here on and
        // everything needed from it was read above. The resampler does not own readerSource
        // (false), which lives on the stack. The inner scope closes the input before the output is
        // finished.
        juce::AudioFormatReaderSource readerSource (reader.release(), true);
        juce::ResamplingAudioSource resampler (&readerSource, false, channels);
        // Source frames used per output frame: 48000 to 44100 gives about 1.09. A change of bit
        // depth alone runs through here with a ratio of 1.
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (framesPerBlock, targetRate);

        juce::AudioBuffer<float> buffer (channels, framesPerBlock);

        // Runs to the computed length and not to the source's end, so the file holds exactly the
        // lengthInSamples reported below.
        for (std::int64_t written = 0; written < outputLength;)
        {
            const int frames = static_cast<int> (std::min<std::int64_t> (framesPerBlock, outputLength - written));
            juce::AudioSourceChannelInfo block (&buffer, 0, frames);
            resampler.getNextAudioBlock (block);

            if (! output.write (buffer, frames))
            {
                result.message = "Failed to write converted audio.";
                return result;
            }

            written += frames;
        }

        resampler.releaseResources();
    }

    if (! output.finish())
    {
        result.message = "Failed to write converted audio.";
        return result;
    }

    result.ok = true;
    // From here the caller owns the temporary file and must delete it, as importInto does through
    // convertedCopy.
    result.file = output.getFile();
    result.sampleRate = targetRate;
    result.numChannels = channels;
    result.lengthInSamples = outputLength;
    result.durationSeconds = durationOf (outputLength, targetRate);
    return result;
}

AudioAssetImportResult importAudioFileAsAsset (const juce::File& source, const project::ProjectAssetRoots& roots,
                                               const AudioAssetImportOptions& options)
{
    AudioAssetImportResult result;

    try
    {
        importInto (result, source, roots, options);
    }
    catch (const std::exception& error)
    {
        // Every temporary file and any unchecked copy were removed while unwinding.
        logImport ("managed copy failed name=" + source.getFileName());
        // importInto may already have filled in the asset and the stored file when it threw, so
        // the result starts afresh and carries only the message.
        result = AudioAssetImportResult();
        result.message = juce::String::fromUTF8 (error.what());
    }
    catch (...)
    {
        logImport ("managed copy failed name=" + source.getFileName());
        result = AudioAssetImportResult();
        // An exception not derived from std::exception has no text to show, so a fixed sentence
        // stands in.
        result.message = "Could not copy audio into project asset storage.";
    }

    return result;
}

} // namespace qo::project
