#include "tests/project/support/ForeignProjectFuzzer.h"

#include "tests/support/BoundedChild.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

// The short, deterministic run of the foreign project fuzzer: the same 240 damaged ESPI, Koala
// and OSTRA files every time. bench/AudioFileFuzz.cpp runs thousands under the same limits.
TEST (ForeignProjectFuzz, DamagedProjectsOfEveryFormatEndPromptlyAndLeaveOnlyLoadablePackages)
{
    qo::test::ChildLimits limits;
    limits.wallSeconds = 600;
    limits.cpuSeconds = 300;
    limits.maxFileBytes = std::uint64_t{64} << 20;

    qo::test::expectBoundedChild (
        limits,
        []
        {
            qo::test::SilencedProcessLog silent;
            const auto folder =
                juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("project-fuzz");
            qo::test::ForeignProjectFuzzer fuzzer (folder, 20240611u);

            for (int index = 0; index < 240; ++index)
            {
                qo::test::restartWallLimit (20);
                const auto file = fuzzer.writeMutation (index);
                EXPECT_EQ (fuzzer.exercise (file), juce::String()) << "mutation " << index;
            }
        });
}
