// The long run of the audio file fuzzer (tests/project/support/AudioFileFuzzer.h): thousands of
// damaged WAV, AIFF, FLAC, Ogg, MP3 and M4A files through the file probe, imports, peaks and
// analysis, in child processes under time, memory and file-size limits. Not part of the test
// run (the test suite runs a short, fixed stretch of the same sequence).
//
//     qo_audio_file_fuzz [--count N] [--seed S] [--keep FOLDER]
//
// Every failure names its mutation number; the same seed and number rebuild the same file,
// and --keep copies each failing file into FOLDER.

#include "tests/project/support/AudioFileFuzzer.h"
#include "tests/support/LogCapture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace
{
constexpr int batchSize = 200;
constexpr unsigned int secondsPerFile = 20;
constexpr std::uint64_t extraMemoryBytes = std::uint64_t{512} << 20;
constexpr std::uint64_t maxFileBytes = std::uint64_t{64} << 20;

std::uint64_t addressSpaceBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t> (::sysconf (_SC_PAGESIZE));
}

void limit (int resource, std::uint64_t value)
{
    const rlimit bounds{static_cast<rlim_t> (value), static_cast<rlim_t> (value)};
    ::setrlimit (resource, &bounds);
}

/** Child: runs mutations [first, last), writing each number to `progress` before it starts. */
[[noreturn]] void runBatch (qo::test::AudioFileFuzzer& fuzzer, int first, int last, const juce::File& progress)
{
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow memory grows on its own; only plain builds limit the address space.
    limit (RLIMIT_AS, addressSpaceBytes() + extraMemoryBytes);
#endif
    limit (RLIMIT_FSIZE, maxFileBytes);
    int failures = 0;

    for (int index = first; index < last; ++index)
    {
        progress.replaceWithText (juce::String (index));
        ::alarm (secondsPerFile);
        const auto failure = fuzzer.exercise (fuzzer.writeMutation (index));

        if (failure.isNotEmpty())
        {
            std::cerr << "mutation " << index << ": " << failure << std::endl;
            ++failures;
        }
    }

    std::_Exit (failures == 0 ? 0 : 1);
}
} // namespace

int main (int argc, char** argv)
{
    int count = 4000;
    std::uint32_t seed = 1;
    juce::File keep;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);

        if (option == "--count")
            count = juce::String (argv[i + 1]).getIntValue();
        else if (option == "--seed")
            seed = static_cast<std::uint32_t> (juce::String (argv[i + 1]).getLargeIntValue());
        else if (option == "--keep")
            keep = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
    }

    const qo::test::SilencedProcessLog silent;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qo-audio-file-fuzz", {}, false);
    qo::test::AudioFileFuzzer fuzzer (folder, seed);

    if (! fuzzer.makeSeeds())
    {
        std::cerr << "could not write the seed files (is the ffmpeg program installed?)\n";
        return 2;
    }

    const auto progress = folder.getChildFile ("progress");
    int failedBatches = 0;
    int crashes = 0;

    // Children are forked from this single-threaded process, one batch at a time; a batch
    // that dies is resumed after the mutation that ended it.
    for (int first = 0; first < count;)
    {
        const auto last = std::min (count, first + batchSize);
        progress.deleteFile();
        std::cout.flush();
        const auto child = ::fork();

        if (child == 0)
            runBatch (fuzzer, first, last, progress);

        int status = 0;
        ::waitpid (child, &status, 0);

        if (WIFEXITED (status))
        {
            failedBatches += WEXITSTATUS (status) != 0 ? 1 : 0;
            first = last;
            continue;
        }

        const auto index = progress.loadFileAsString().getIntValue();
        std::cerr << "mutation " << index << " ended its process with signal " << WTERMSIG (status) << std::endl;
        ++crashes;

        if (keep != juce::File())
        {
            keep.createDirectory();
            fuzzer.writeMutation (index).copyFileTo (keep.getChildFile ("mutation-" + juce::String (index)));
        }

        first = index + 1;
    }

    folder.deleteRecursively();
    std::cout << count << " mutations of seed " << seed << ": " << crashes << " ended their process, " << failedBatches
              << " batches with failed checks\n";
    return crashes == 0 && failedBatches == 0 ? 0 : 1;
}
