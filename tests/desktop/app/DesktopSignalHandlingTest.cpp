/*
 * Raises real signals in the test process and checks that the handling only notes them, leaving
 * the quit callback to a later dispatchPendingRequest or to the message loop. Signal dispositions
 * belong to the whole process, so each handling lives in a scope of its own and the tests that set
 * a disposition themselves set it again at the end.
 */
#include "desktop/app/DesktopSignalHandling.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A volatile sig_atomic_t is the type a signal handler may write portably. The count runs on for
// the whole process and is not reset.
volatile std::sig_atomic_t outsideHandlerCalls = 0;
void outsideHandler (int)
{
    outsideHandlerCalls = outsideHandlerCalls + 1;
}

bool handlerIs (int signalNumber, void (*handler) (int))
{
    // With null as the new action sigaction changes nothing and only reports the current one.
    struct sigaction current
    {
    };
    ::sigaction (signalNumber, nullptr, &current);
    return current.sa_handler == handler;
}
} // namespace

TEST (DesktopSignalHandling, EachTerminateOrInterruptSignalBecomesOneQuitRequest)
{
    for (const int signalNumber : {SIGTERM, SIGINT})
    {
        int quitRequests = 0;
        qo::desktop::DesktopSignalHandling handling ([&] { ++quitRequests; });
        ASSERT_TRUE (handling.isInstalled());

        // Nothing has been raised for this new instance yet, so there is nothing to take.
        EXPECT_FALSE (handling.dispatchPendingRequest());
        ASSERT_EQ (::raise (signalNumber), 0);
        EXPECT_EQ (quitRequests, 0) << "the handler itself must not call out";
        // The first call takes the request and runs the callback, the second finds none left; that
        // keeps the count at 1.
        EXPECT_TRUE (handling.dispatchPendingRequest());
        EXPECT_FALSE (handling.dispatchPendingRequest());
        EXPECT_EQ (quitRequests, 1) << signalNumber;
    }
}

TEST (DesktopSignalHandling, TheMessageLoopDeliversTheRequest)
{
    // Declared before the handling, which holds a reference to it and so must be destroyed first.
    int quitRequests = 0;
    qo::desktop::DesktopSignalHandling handling ([&] { ++quitRequests; });
    ::raise (SIGTERM);

    // The handling's timer takes the request on the message thread.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return quitRequests != 0; }));
    EXPECT_EQ (quitRequests, 1);
}

TEST (DesktopSignalHandling, PreviousHandlersComeBackAndASecondInstanceStaysPassive)
{
    ::signal (SIGTERM, outsideHandler);
    ::signal (SIGINT, outsideHandler);

    {
        int firstCalls = 0;
        int secondCalls = 0;
        qo::desktop::DesktopSignalHandling first ([&] { ++firstCalls; });
        qo::desktop::DesktopSignalHandling second ([&] { ++secondCalls; });
        EXPECT_TRUE (first.isInstalled());
        // Only one instance at a time holds the signals; the second neither installs itself nor
        // takes the request that belongs to the first.
        EXPECT_FALSE (second.isInstalled());
        EXPECT_FALSE (handlerIs (SIGTERM, outsideHandler));

        ::raise (SIGTERM);
        EXPECT_FALSE (second.dispatchPendingRequest());
        EXPECT_TRUE (first.dispatchPendingRequest());
        // The earlier handler is set aside, not called along, while the first instance lives.
        EXPECT_EQ (outsideHandlerCalls, 0);
    }

    EXPECT_TRUE (handlerIs (SIGTERM, outsideHandler));
    EXPECT_TRUE (handlerIs (SIGINT, outsideHandler));
    ::raise (SIGTERM);
    // This is the signal raised after the scope; the one raised inside it never reached this
    // handler.
    EXPECT_EQ (outsideHandlerCalls, 1);

    ::signal (SIGTERM, SIG_DFL);
    ::signal (SIGINT, SIG_DFL);
}

TEST (DesktopSignalHandling, AWriteToASocketWhosePeerWentIsAnErrorNotTheProgramsEnd)
{
    // The test programs ignore SIGPIPE themselves; here it starts at its default.
    ::signal (SIGPIPE, SIG_DFL);

    {
        qo::desktop::DesktopSignalHandling handling ([] {});
        ASSERT_TRUE (handling.isInstalled());

        // With SIGPIPE at its default this write would end the test program.
        int ends[2] = {-1, -1};
        ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ::close (ends[1]);
        const char byte = 1;
        // Cleared so that the value checked below comes from the write.
        errno = 0;
        EXPECT_EQ (::write (ends[0], &byte, 1), -1);
        EXPECT_EQ (errno, EPIPE);
        ::close (ends[0]);
    }

    EXPECT_TRUE (handlerIs (SIGPIPE, SIG_DFL)) << "the previous disposition comes back";
    ::signal (SIGPIPE, SIG_IGN);
}
