#pragma once

#include "audio/analysis/AnalysisSignal.h"
#include "audio/analysis/PadSampleAnalysis.h"
#include "audio/files/AudioFileHeaderProbe.h"
#include "audio/files/PcmFileLayout.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "project/AudioAssetImport.h"
#include "tests/audio/support/UntrustedAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <random>
#include <vector>

/*
    Mutation fuzzing of every path that reads a user's audio file: seed files
    of every format the program reads (WAV, AIFF, FLAC, Ogg, MP3 and, through
    the import's FFmpeg path, M4A) are damaged in small, deterministic ways
    (bit flips, header fields set to edge values, cuts, repeated slices) and
    each result goes through the file probe, a plain and a converting import,
    the peak scan and the analysis loader.

    Used by the short run of the normal test suite and by the long-running
    program of bench/ (AudioFileFuzz.cpp); both run it in child processes
    under time, memory and file-size limits, so a hang, a runaway allocation
    or a runaway write ends the child and shows. Mutation `index` of a given
    seed number is always the same file, so a fault is reproduced by number.

    Header-only: the test program and the bench program compile it each.
*/
namespace qo::test
{

class AudioFileFuzzer
{
public:
    /** Works in `folder` (made empty); `seed` picks the sequence of mutations. */
    AudioFileFuzzer (const juce::File& folder, std::uint32_t seed)
        : work (folder)
        , seedNumber (seed)
    {
        work.deleteRecursively();
        work.createDirectory();
    }

    /** Writes the seed files (the compressed ones with the ffmpeg program); false when one fails. */
    bool makeSeeds()
    {
        const auto seedFolder = work.getChildFile ("seeds");
        seeds.clear();

        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        juce::FlacAudioFormat flac;

        const auto add = [this] (bool written, const juce::File& file)
        {
            if (written)
                seeds.push_back (fileBytes (file));

            return written;
        };

        bool ok = add (writeRampFile (wav, seedFolder.getChildFile ("16.wav"), 44100.0, 2, 4000, 16),
                       seedFolder.getChildFile ("16.wav"));
        ok = add (writeRampFile (wav, seedFolder.getChildFile ("float.wav"), 22050.0, 1, 3000, 32),
                  seedFolder.getChildFile ("float.wav")) &&
             ok;
        ok = add (writeRampFile (aiff, seedFolder.getChildFile ("24.aiff"), 48000.0, 2, 3000, 24),
                  seedFolder.getChildFile ("24.aiff")) &&
             ok;
        ok = add (writeRampFile (flac, seedFolder.getChildFile ("16.flac"), 44100.0, 2, 5000, 16),
                  seedFolder.getChildFile ("16.flac")) &&
             ok;

        const struct
        {
            const char* name;
            int rate;
            juce::StringArray codec;
        } encoded[] = {
            {"tone.ogg", 44100, {"-c:a", "libvorbis"}},
            {"tone-22k.mp3", 22050, {"-c:a", "libmp3lame", "-b:a", "32k"}},
            {"tone-44k.mp3", 44100, {"-c:a", "libmp3lame", "-b:a", "64k"}},
            {"tone.m4a", 48000, {"-c:a", "aac", "-b:a", "64k"}},
        };

        for (const auto& e : encoded)
        {
            const auto file = seedFolder.getChildFile (e.name);
            ok = add (encodeSineWithFfmpeg (file, 0.3, e.rate, 2, e.codec), file) && ok;
        }

        return ok && ! seeds.empty();
    }

    int getSeedCount() const noexcept { return static_cast<int> (seeds.size()); }

    /** Writes mutation `index` of the seeds (round robin) and returns its file. */
    juce::File writeMutation (int index)
    {
        std::mt19937 random (seedNumber * 2654435761u + static_cast<std::uint32_t> (index));
        auto bytes = seeds[static_cast<size_t> (index) % seeds.size()];
        const auto mutations = 1 + static_cast<int> (random() % 3);

        for (int m = 0; m < mutations; ++m)
            mutate (bytes, random);

        static const char* const extensions[] = {".wav", ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".mp3", ".m4a"};
        const auto extension = extensions[static_cast<size_t> (index) % seeds.size() % std::size (extensions)];
        const auto file = work.getChildFile ("case" + juce::String (index % 4) + extension);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /**
        Runs the file through every reading path; empty when every check held, else what
        failed. Whatever an import stores is removed again, so disk use stays that of one file.
    */
    juce::String exercise (const juce::File& file)
    {
        juce::StringArray failures;
        const auto check = [&failures] (bool holds, const juce::String& what)
        {
            if (! holds)
                failures.add (what);
        };

        const auto info = project::readAudioFileInfo (file);

        if (info.valid)
        {
            check (info.numChannels >= 1, "info without channels");
            check (info.sampleRate >= audio::minAudioFileSampleRate && info.sampleRate <= audio::maxAudioFileSampleRate,
                   "info rate out of range: " + juce::String (info.sampleRate));
            check (info.lengthInSamples >= 0, "negative info length");
        }

        const auto header = audio::probeAudioFileHeader (file);
        check (! header.readable || (header.numChannels >= 1 && header.numChannels <= audio::maxAudioFileChannels),
               "header probe channels out of range: " + juce::String (header.numChannels));
        check (header.readable || header.error.isNotEmpty(), "header probe refused without a reason");

        const auto session = work.getChildFile ("session");
        const project::ProjectAssetRoots roots (session, {});

        for (const project::AudioAssetImportOptions options :
             {project::AudioAssetImportOptions{}, project::AudioAssetImportOptions{48000.0, 1}})
        {
            const auto imported = project::importAudioFileAsAsset (file, roots, options);

            if (imported.succeeded)
            {
                check (imported.storedFile.existsAsFile(), "import succeeded without a copy");
                check (imported.source.metadata.lengthInSamples >= 0, "import with a negative length");
            }
            else
            {
                check (imported.message.isNotEmpty(), "import failed without a message");
            }

            session.deleteRecursively();
        }

        check (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .findChildFiles (juce::File::findFiles, false, "QO Studio import *")
                   .isEmpty(),
               "import left a temporary file");

        const auto peaks = audio::WaveformPreviewModel::createPeakPyramid (file, 2048, {});

        // Peaks of the same reader as the probe (not the FFmpeg fallback) cover the same frames.
        if (info.valid && info.lengthInSamples > 0 && peaks.sampleRate > 0.0)
            check (peaks.totalFrames == info.lengthInSamples, "peaks cover " + juce::String (peaks.totalFrames) +
                                                                  " frames, the probe " +
                                                                  juce::String (info.lengthInSamples));

        const auto analysis = audio::loadAnalysisSignal (file, nullptr, audio::padSampleAnalysisSeconds);

        if (analysis.error.isEmpty())
            check (info.valid, "analysis read a file the probe refused");

        return failures.joinIntoString ("; ");
    }

private:
    void mutate (juce::MemoryBlock& bytes, std::mt19937& random)
    {
        const auto size = bytes.getSize();

        if (size < 16)
            return;

        auto* data = static_cast<std::uint8_t*> (bytes.getData());
        const auto anywhere = [&] { return static_cast<size_t> (random() % size); };
        // Headers sit at the front: most field edits land there.
        const auto inHeader = [&] { return static_cast<size_t> (random() % std::min<size_t> (size - 4, 256)); };

        static const std::uint32_t edges32[] = {0u,          1u,          2u,          0x7fffffffu, 0x80000000u,
                                                0xffffffffu, 0xfffffff0u, 0x00010000u, 0x7fff0000u, 32767u};
        static const std::uint16_t edges16[] = {0, 1, 3, 8, 12, 24, 32, 64, 0x7fff, 0x8000, 0xffff};

        switch (random() % 8)
        {
        case 0: // a few bit flips anywhere
            for (int i = 0, n = 1 + static_cast<int> (random() % 8); i < n; ++i)
                data[anywhere()] ^= static_cast<std::uint8_t> (1u << (random() % 8));
            break;
        case 1: // a 32-bit header field at an edge value, either byte order
        {
            const auto at = inHeader();
            const auto value = edges32[random() % std::size (edges32)];
            const bool bigEndian = (random() & 1u) != 0;

            for (int i = 0; i < 4; ++i)
                data[at + static_cast<size_t> (i)] = static_cast<std::uint8_t> (value >> (8 * (bigEndian ? 3 - i : i)));
            break;
        }
        case 2: // a 16-bit header field at an edge value, either byte order
        {
            const auto at = inHeader();
            const auto value = edges16[random() % std::size (edges16)];
            const bool bigEndian = (random() & 1u) != 0;
            data[at] = static_cast<std::uint8_t> (bigEndian ? value >> 8 : value);
            data[at + 1] = static_cast<std::uint8_t> (bigEndian ? value : value >> 8);
            break;
        }
        case 3: // cut short
            bytes.setSize (std::max<size_t> (12, anywhere()));
            break;
        case 4: // a slice repeated
        {
            const auto from = anywhere();
            const auto length = std::min<size_t> (size - from, 1 + random() % 512);
            const juce::MemoryBlock slice (data + from, length);
            bytes.insert (slice.getData(), slice.getSize(), anywhere());
            break;
        }
        case 5: // a run of zeros
        {
            const auto from = anywhere();
            std::fill (data + from, data + std::min<size_t> (size, from + 1 + random() % 64), std::uint8_t{0});
            break;
        }
        case 6: // random bytes in the header
            for (int i = 0, n = 1 + static_cast<int> (random() % 6); i < n; ++i)
                data[inHeader()] = static_cast<std::uint8_t> (random());
            break;
        default: // a chunk id's neighbour: the size field after a 4-letter id
        {
            for (size_t at = inHeader(); at + 8 < std::min<size_t> (size, 512); ++at)
            {
                const auto letters = std::all_of (
                    data + at, data + at + 4,
                    [] (std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' '; });

                if (letters)
                {
                    const auto value = edges32[random() % std::size (edges32)];

                    for (int i = 0; i < 4; ++i)
                        data[at + 4 + static_cast<size_t> (i)] = static_cast<std::uint8_t> (value >> (8 * i));

                    break;
                }
            }
            break;
        }
        }
    }

    juce::File work;
    std::uint32_t seedNumber = 0;
    std::vector<juce::MemoryBlock> seeds;
};

} // namespace qo::test
