#include "tests/support/BoundedChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace qo::test
{
namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow memory grows on its own, and their checks slow everything down
    // several times: the time limits stretch with them.
    constexpr bool limitAddressSpace = false;
    constexpr unsigned int timeScale = 10;
#else
    constexpr bool limitAddressSpace = true;
    constexpr unsigned int timeScale = 1;
#endif

    std::uint64_t currentAddressSpaceBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        return pages * static_cast<std::uint64_t> (::sysconf (_SC_PAGESIZE));
    }

    // The hard limit lies a little above the soft one, so passing the soft one raises its own
    // signal (SIGXCPU) instead of the anonymous SIGKILL of the hard one.
    void setLimit (int resource, std::uint64_t value, std::uint64_t hardMargin = 0)
    {
        const rlimit limit{static_cast<rlim_t> (value), static_cast<rlim_t> (value + hardMargin)};

        if (::setrlimit (resource, &limit) != 0)
        {
            std::fprintf (stderr, "setrlimit %d failed\n", resource);
            std::_Exit (3);
        }
    }

    [[noreturn]] void runLimited (const ChildLimits& limits, const std::function<void()>& body)
    {

        if (limitAddressSpace)
            setLimit (RLIMIT_AS, currentAddressSpaceBytes() + limits.extraMemoryBytes);

        setLimit (RLIMIT_FSIZE, limits.maxFileBytes);
        setLimit (RLIMIT_CPU, limits.cpuSeconds * timeScale, 5);
        restartWallLimit (limits.wallSeconds);

        body();

        // The child's own failures, written where the parent shows them (the child's stderr).
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto* result = test != nullptr ? test->result() : nullptr;

        for (int i = 0; result != nullptr && i < result->total_part_count(); ++i)
            if (const auto& part = result->GetTestPartResult (i); part.failed())
                std::fprintf (stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                              part.line_number(), part.message());

        std::fflush (stdout);
        std::fflush (stderr);
        // No exit handlers or static destructors: the child only reports its verdict.
        std::_Exit (::testing::Test::HasFailure() ? 1 : 0);
    }
} // namespace

void restartWallLimit (unsigned int seconds)
{
    ::alarm (seconds * timeScale);
}

void expectBoundedChild (const ChildLimits& limits, const std::function<void()>& body)
{
    // The test programs run threads (JUCE's, thread pools): a plain fork could inherit a lock
    // held by one of them, so the child is a new run of the program instead.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (runLimited (limits, body), ::testing::ExitedWithCode (0), "");
}

} // namespace qo::test
