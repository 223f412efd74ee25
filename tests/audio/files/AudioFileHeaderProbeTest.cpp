/*
 * Probes a set of files made on the spot, good and bad, and compares whether each is readable, its
 * sample rate, its channel count and its error text with a table. The whole run happens in a
 * bounded child process, so a probe that hangs fails the test instead of stalling it. At the end
 * one file is opened in full, to show where the cheap probe and real decoding disagree.
 */
#include "audio/files/AudioFileHeaderProbe.h"

#include "audio/files/AudioFileOpening.h"
#include "tests/audio/support/UntrustedAudioFiles.h"
#include "tests/audio/support/WaveformTestFixtures.h"
#include "tests/support/BoundedChild.h"

#include <gtest/gtest.h>

#include <functional>

namespace qo::audio
{
namespace
{
    struct Probe
    {
        const char* what;
        // Creates the case's file in the given folder and returns where it is. A
        // default-constructed file means it could not be made.
        std::function<juce::File (const juce::File& folder)> make;
        bool readable;
        // Zero for a refused file, as is the channel count, even when the header claims a rate:
        // the 1 Hz WAV expects 0 here, not 1.
        double sampleRate;
        int numChannels;
        // Null asks for some message without fixing its wording; an empty string asks for no error
        // at all.
        const char* error;
    };

    TEST (AudioFileHeaderProbe, HeadersDecideWithoutDecodingTheAudio)
    {
        const Probe cases[] = {
            {"a float WAV",
             [] (const juce::File& f) {
                 return test::writeFloatWav (f.getChildFile ("tone.wav"), {{0.1f, 0.2f}, {0.3f, 0.4f}}, 44100.0);
             },
             true, 44100.0, 2, ""},
            {"AAC in an M4A",
             [] (const juce::File& f)
             {
                 const auto file = f.getChildFile ("tone.m4a");
                 // Turns a failed encode into an empty file, so the loop reports it as a setup
                 // failure rather than as a wrong probe result.
                 return test::writeAacM4a (file, 0.5, 48000) ? file : juce::File();
             },
             true, 48000.0, 1, ""},
            // Decoding finds no frame: only the import, which decodes it, can tell.
            {"a FLAC cut after its header",
             [] (const juce::File& f) { return test::writeFlacWithoutFrames (f.getChildFile ("cut.flac")); }, true,
             48000.0, 2, ""},
            {"a 1 Hz WAV",
             [] (const juce::File& f) { return test::writeWavClaimingRate (f.getChildFile ("slow.wav"), 4000, 1); },
             false, 0.0, 0, "its sample rate of 1 Hz is outside 8000 to 384000 Hz"},
            {"text named M4A",
             [] (const juce::File& f)
             {
                 // The extension promises audio but the content is plain text, so going by the
                 // name alone would give the wrong answer.
                 const auto file = f.getChildFile ("words.m4a");
                 file.replaceWithText ("not audio at all\n");
                 return file;
             },
             false, 0.0, 0, nullptr},
            {"a folder", [] (const juce::File& f) { return f; }, false, 0.0, 0, "it is not a regular file"},
            {"a missing file", [] (const juce::File& f) { return f.getChildFile ("absent.wav"); }, false, 0.0, 0,
             "the file does not exist"},
            {"a named pipe", [] (const juce::File& f) { return test::makeNamedPipe (f.getChildFile ("pipe.wav")); },
             false, 0.0, 0, "it is not a regular file"},
        };

        // A probe that opened the pipe would block for ever: the child process ends it.
        test::expectBoundedChild ({},
                                  [&]
                                  {
                                      const auto folder = test::makeScratchFolder ("header-probe");

                                      // The files stay in the folder after their turn, and the
                                      // check after the loop depends on that: it opens the cut
                                      // FLAC made here. The probe calls that file readable with
                                      // 48000 Hz and 2 channels, while the full opening returns no
                                      // reader.
                                      for (const auto& c : cases)
                                      {
                                          SCOPED_TRACE (c.what);
                                          const auto file = c.make (folder);
                                          // Stops before probing when a file could not be made, so
                                          // that a case expecting an unreadable file cannot pass
                                          // for the wrong reason.
                                          ASSERT_NE (file, juce::File());
                                          const auto probe = probeAudioFileHeader (file);

                                          EXPECT_EQ (probe.readable, c.readable);
                                          // Compared exactly, since the rates are whole numbers
                                          // that a double holds without rounding.
                                          EXPECT_EQ (probe.sampleRate, c.sampleRate);
                                          EXPECT_EQ (probe.numChannels, c.numChannels);

                                          if (c.error != nullptr)
                                              EXPECT_EQ (probe.error, c.error);
                                          else
                                              EXPECT_TRUE (probe.error.isNotEmpty());
                                      }

                                      // What a full opening, which decodes, makes of the cut file.
                                      EXPECT_EQ (openAudioFile (folder.getChildFile ("cut.flac")).reader, nullptr);
                                  });
    }
} // namespace
} // namespace qo::audio
