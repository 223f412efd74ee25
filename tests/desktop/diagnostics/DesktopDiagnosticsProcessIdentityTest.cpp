/*
 * Checks that a process identity, an id paired with a start time, tells a running process from one
 * that has gone or whose id now belongs to another. The cases start from this very process and
 * from a child that has already ended.
 */
#include "desktop/diagnostics/DesktopDiagnosticsProcessIdentity.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace qo::desktop
{
namespace
{
    // Until waitpid collects it, an exited child still holds its id as a zombie. Afterwards the id
    // names no process, unless the system hands it out again.
    int reapedChildProcessId()
    {
        const auto child = ::fork();

        if (child == 0)
            ::_exit (0);

        int status = 0;
        ::waitpid (child, &status, 0);
        return (int)child;
    }

    TEST (DesktopDiagnosticsProcessIdentity, TellsALiveProcessFromAGoneOrReusedOne)
    {
        const auto self = DesktopDiagnosticsProcessIdentity::current();
        ASSERT_EQ (self.processId, (int)::getpid());
        ASSERT_GT (self.startTime, 0);

        struct Case
        {
            const char* name;
            DesktopDiagnosticsProcessIdentity identity;
            bool alive;
        };

        // A start time of 0 means unknown, and then the id alone decides. A known start time must
        // match, so one unit more already means another process.
        const Case cases[]{
            {"this process", self, true},
            {"this process, start time unknown", {self.processId, 0}, true},
            {"id reused by a later process", {self.processId, self.startTime + 1}, false},
            {"exited and reaped", {reapedChildProcessId(), 0}, false},
            {"no id", {0, 0}, false},
            {"negative id names a process group, not a process", {-1, 0}, false},
        };

        for (const auto& c : cases)
            EXPECT_EQ (c.identity.isAlive(), c.alive) << c.name;
    }

    TEST (DesktopDiagnosticsProcessIdentity, StartTimeOfAnUnknownProcessIsZero)
    {
        EXPECT_EQ (DesktopDiagnosticsProcessIdentity::readStartTime (reapedChildProcessId()), 0);
        EXPECT_EQ (DesktopDiagnosticsProcessIdentity::readStartTime (0), 0);
    }

} // namespace
} // namespace qo::desktop
