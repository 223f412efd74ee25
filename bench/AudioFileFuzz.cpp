// The long run of the file fuzzers: thousands of damaged WAV, AIFF, FLAC, Ogg, MP3 and M4A files
// through the file probe, imports, peaks and analysis (tests/project/support/AudioFileFuzzer.h),
// and as many damaged ESPI, Koala and OSTRA projects through the foreign project import
// (tests/project/support/ForeignProjectFuzzer.h), in child processes under time, memory and
// file-size limits. Not part of the test run (the test suite runs a short, fixed stretch of the
// same sequences).
//
//     qo_audio_file_fuzz [--count N] [--seed S] [--keep FOLDER] [--only audio|projects]
//
// Every failure names its fuzzer and mutation number; the same seed and number rebuild the same
// file, and --keep copies each file that ended its process into FOLDER. The program runs in a
// private home folder: the project imports write into the project library.

#include "tests/project/support/AudioFileFuzzer.h"
#include "tests/project/support/ForeignProjectFuzzer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHome.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

/** One fuzzer as the runner drives it. */
struct FuzzTarget
{
    const char* name;
    std::function<juce::File (int index)> writeMutation;
    std::function<juce::String (const juce::File&)> exercise;
};

/** Child: runs mutations [first, last), writing each number to `progress` before it starts. */
[[noreturn]] void runBatch (const FuzzTarget& target, int first, int last, const juce::File& progress)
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
        const auto failure = target.exercise (target.writeMutation (index));

        if (failure.isNotEmpty())
        {
            std::cerr << target.name << " mutation " << index << ": " << failure << std::endl;
            ++failures;
        }
    }

    std::_Exit (failures == 0 ? 0 : 1);
}

struct RunResult
{
    int crashes = 0;
    int failedBatches = 0;
};

/** Children are forked from this single-threaded process, one batch at a time; a batch that
    dies is resumed after the mutation that ended it. */
RunResult run (const FuzzTarget& target, int count, const juce::File& progress, const juce::File& keep)
{
    RunResult result;

    for (int first = 0; first < count;)
    {
        const auto last = std::min (count, first + batchSize);
        progress.deleteFile();
        std::cout.flush();
        const auto child = ::fork();

        if (child == 0)
            runBatch (target, first, last, progress);

        int status = 0;
        ::waitpid (child, &status, 0);

        if (WIFEXITED (status))
        {
            result.failedBatches += WEXITSTATUS (status) != 0 ? 1 : 0;
            first = last;
            continue;
        }

        const auto index = progress.loadFileAsString().getIntValue();
        std::cerr << target.name << " mutation " << index << " ended its process with signal " << WTERMSIG (status)
                  << std::endl;
        ++result.crashes;

        if (keep != juce::File())
        {
            keep.createDirectory();
            const auto file = target.writeMutation (index);
            file.copyFileTo (keep.getChildFile (juce::String (target.name) + "-mutation-" + juce::String (index) +
                                                file.getFileExtension()));
        }

        first = index + 1;
    }

    return result;
}
} // namespace

int main (int argc, char** argv)
{
    qo::test::installTemporaryHome();

    int count = 4000;
    std::uint32_t seed = 1;
    juce::File keep;
    juce::String only;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);

        if (option == "--count")
            count = juce::String (argv[i + 1]).getIntValue();
        else if (option == "--seed")
            seed = static_cast<std::uint32_t> (juce::String (argv[i + 1]).getLargeIntValue());
        else if (option == "--keep")
            keep = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        else if (option == "--only")
            only = argv[i + 1];
    }

    const qo::test::SilencedProcessLog silent;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qo-audio-file-fuzz", {}, false);
    const auto progress = folder.getChildFile ("progress");
    qo::test::AudioFileFuzzer audio (folder.getChildFile ("audio"), seed);
    qo::test::ForeignProjectFuzzer projects (folder.getChildFile ("projects"), seed);
    std::vector<FuzzTarget> targets;

    if (only.isEmpty() || only == "audio")
    {
        if (! audio.makeSeeds())
        {
            std::cerr << "could not write the seed files (is the ffmpeg program installed?)\n";
            return 2;
        }

        targets.push_back ({"audio", [&] (int index) { return audio.writeMutation (index); },
                            [&] (const juce::File& file) { return audio.exercise (file); }});
    }

    if (only.isEmpty() || only == "projects")
        targets.push_back ({"projects", [&] (int index) { return projects.writeMutation (index); },
                            [&] (const juce::File& file) { return projects.exercise (file); }});

    bool clean = true;

    for (const auto& target : targets)
    {
        const auto result = run (target, count, progress, keep);
        std::cout << target.name << ": " << count << " mutations of seed " << seed << ": " << result.crashes
                  << " ended their process, " << result.failedBatches << " batches with failed checks\n";
        clean = clean && result.crashes == 0 && result.failedBatches == 0;
    }

    folder.deleteRecursively();
    return clean ? 0 : 1;
}
