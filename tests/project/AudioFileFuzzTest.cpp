#include "tests/project/support/AudioFileFuzzer.h"

#include "tests/support/BoundedChild.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

// The short, deterministic run of the fuzzer: the same 320 damaged files every time, eight
// seeds of six formats. bench/AudioFileFuzz.cpp runs thousands under the same limits.
TEST (AudioFileFuzz, DamagedFilesOfEveryFormatEndPromptlyWithinMemoryAndDisk)
{
    qo::test::ChildLimits limits;
    limits.wallSeconds = 600;
    limits.cpuSeconds = 300;
    limits.maxFileBytes = std::uint64_t{64} << 20;

    qo::test::expectBoundedChild (
        limits,
        []
        {
            // Keeps the import and waveform log lines of hundreds of damaged files out of the output.
            qo::test::SilencedProcessLog silent;
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("audio-fuzz");
            qo::test::AudioFileFuzzer fuzzer (folder, 20240611u);
            ASSERT_TRUE (fuzzer.makeSeeds());

            for (int index = 0; index < 320; ++index)
            {
                // Each file gets its own time limit: one that hangs ends the child right here.
                qo::test::restartWallLimit (20);
                const auto file = fuzzer.writeMutation (index);
                EXPECT_EQ (fuzzer.exercise (file), juce::String()) << "mutation " << index;
            }
        });
}
