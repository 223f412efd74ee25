#include "tests/support/PrivateSharedMemory.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qo::test
{
namespace
{
    std::string& sharedReason()
    {
        static std::string reason = "not asked for";
        return reason;
    }

    // Set for the programs a test starts: a test program started by a test (a child run of
    // itself, say) stays in its parent's folder, where the parent's JACK server lives.
    constexpr const char* inheritedVariable = "QO_TEST_SHARED_MEMORY_OF_ITS_OWN";

    std::string failed (const char* what)
    {
        return std::string (what) + ": " + std::strerror (errno);
    }

    /** The threads of this process: the namespace is the calling thread's alone. */
    std::size_t threadCount()
    {
        std::error_code error;
        std::size_t count = 0;

        for (auto it = std::filesystem::directory_iterator ("/proc/self/task", error);
             ! error && it != std::filesystem::directory_iterator(); it.increment (error))
            ++count;

        return count;
    }
} // namespace

void giveTheProgramSharedMemoryOfItsOwn()
{
    auto& reason = sharedReason();

    if (const auto* inherited = std::getenv (inheritedVariable); inherited != nullptr && std::string (inherited) == "1")
    {
        reason.clear();
        return;
    }

    if (::geteuid() != 0)
    {
        reason = "not run as root (no mount namespace of its own)";
        return;
    }

    if (const auto threads = threadCount(); threads != 1)
    {
        reason = std::to_string (threads) + " threads run already";
        return;
    }

    if (::unshare (CLONE_NEWNS) != 0)
    {
        reason = failed ("unshare (CLONE_NEWNS)");
        return;
    }

    // Private first, so that the tmpfs below never shows in the machine's namespace.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        reason = failed ("making the mounts private");
        return;
    }

    if (::mount ("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
    {
        reason = failed ("mounting a tmpfs on /dev/shm");
        return;
    }

    ::setenv (inheritedVariable, "1", 1);
    reason.clear();
}

const std::string& whySharedMemoryIsShared()
{
    return sharedReason();
}

} // namespace qo::test
