/*
 * Checks how the server's addresses, ports and waits come out with and without the loopback
 * environment variable. Two tests set or remove the variable through a scoped guard, then read the
 * settings with forProcess. The last passes its own settings and a switch value straight to
 * narrowedToLoopback, so it needs no guard. The variable belongs to the whole process, so the
 * guard must exist before forProcess is called and outlive that call.
 */
#include "link/server/TransferServerEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace qo::link;

namespace transfer_environment_test
{
/** The loopback switch set (or removed) for one test, put back as it was afterwards. */
class LoopbackSwitch
{
public:
    explicit LoopbackSwitch (const char* value)
    {
        // The text is copied into a string because a later setenv or unsetenv may invalidate the
        // pointer getenv returned.
        if (const auto* old = std::getenv (TransferServerEnvironment::loopbackVariable))
            previous = old;

        if (value != nullptr)
            ::setenv (TransferServerEnvironment::loopbackVariable, value, 1);
        else
            ::unsetenv (TransferServerEnvironment::loopbackVariable);
    }

    ~LoopbackSwitch()
    {
        if (previous.has_value())
            ::setenv (TransferServerEnvironment::loopbackVariable, previous->c_str(), 1);
        else
            ::unsetenv (TransferServerEnvironment::loopbackVariable);
    }

private:
    // Empty means the variable was not set at all, which the destructor restores by removing it; a
    // variable set to "" is kept as an empty string.
    std::optional<std::string> previous;
};

/** What the switch may change, and what it must leave. */
void expectLoopbackOnly (const TransferServerEnvironment& environment, int bindPort, int destinationPort,
                         const std::string& value)
{
    // Names the value in each failure message, since the same checks run for every case of a loop.
    SCOPED_TRACE ("value \"" + value + "\"");
    EXPECT_EQ (environment.bindAddress, "127.0.0.1");
    EXPECT_EQ (environment.shownAddress, "127.0.0.1");
    EXPECT_EQ (environment.discovery.bindAddress, "127.0.0.1");
    EXPECT_EQ (environment.discovery.destinationAddress, "127.0.0.1");
    EXPECT_EQ (environment.discovery.advertisedAddress, "127.0.0.1");
    EXPECT_EQ (environment.discovery.bindPort, bindPort);
    EXPECT_EQ (environment.discovery.destinationPort, destinationPort);
    EXPECT_EQ (environment.firstPort, 49320);
    EXPECT_EQ (environment.lastPort, 49380);
    // Two minutes and half an hour in milliseconds; the switch must leave both alone.
    EXPECT_EQ (environment.waits.decisionMs, 120000);
    EXPECT_EQ (environment.waits.resumeLifetimeMs, 1800000);
}
} // namespace transfer_environment_test

TEST (TransferServerEnvironment, WithoutTheSwitchTheServerServesEveryInterfaceAndTheMulticastGroup)
{
    // Needs a name: an unnamed temporary would put the old value back before the next line reads
    // it.
    const transfer_environment_test::LoopbackSwitch unset (nullptr);
    const auto environment = TransferServerEnvironment::forProcess();
    EXPECT_EQ (environment.bindAddress, "");
    EXPECT_EQ (environment.shownAddress, "");
    EXPECT_EQ (environment.firstPort, 49320);
    EXPECT_EQ (environment.lastPort, 49380);
    EXPECT_EQ (environment.discovery.bindAddress, "");
    EXPECT_EQ (environment.discovery.bindPort, 5353);
    EXPECT_EQ (environment.discovery.destinationAddress, "224.0.0.251");
    EXPECT_EQ (environment.discovery.destinationPort, 5353);
    EXPECT_EQ (environment.discovery.advertisedAddress, "");
}

TEST (TransferServerEnvironment, TheSwitchOnlyNarrowsToLoopbackAndTakesOnlyTwoValidPorts)
{
    struct Case
    {
        const char* value;
        // The pair is taken whole or not at all: "0,5" and "70000,1" each hold one usable port,
        // yet both ports stay 5353.
        int bindPort, destinationPort;
    };

    // Anything set narrows; only a well-formed pair of ports moves the responder.
    for (const auto& c :
         {Case{"1", 5353, 5353}, Case{"40000,40001", 40000, 40001}, Case{" 40000 , 40001 ", 40000, 40001},
          Case{"65535,1", 65535, 1}, Case{"0,5", 5353, 5353}, Case{"70000,1", 5353, 5353}, Case{"-5,6", 5353, 5353},
          Case{"a,b", 5353, 5353}, Case{"1,2,3", 5353, 5353}, Case{"40000", 5353, 5353}})
    {
        // Built inside the loop body, so each case restores the variable before the next one sets
        // it.
        const transfer_environment_test::LoopbackSwitch set (c.value);
        transfer_environment_test::expectLoopbackOnly (TransferServerEnvironment::forProcess(), c.bindPort,
                                                       c.destinationPort, c.value);
    }
}

TEST (TransferServerEnvironment, NarrowingKeepsWhatATestGaveAndNeverWidens)
{
    TransferServerEnvironment given;
    // These ports and the wait differ from the 49320, 49380 and 120000 expected above, so a reset
    // to those values would show.
    given.firstPort = 50000;
    given.lastPort = 50001;
    given.waits.decisionMs = 10;
    given.bindAddress = "0.0.0.0";
    given.discovery.destinationAddress = "224.0.0.251";

    const auto narrowed = TransferServerEnvironment::narrowedToLoopback (given, "x");
    EXPECT_EQ (narrowed.bindAddress, "127.0.0.1");
    EXPECT_EQ (narrowed.discovery.destinationAddress, "127.0.0.1");
    EXPECT_EQ (narrowed.firstPort, 50000);
    EXPECT_EQ (narrowed.lastPort, 50001);
    EXPECT_EQ (narrowed.waits.decisionMs, 10);
}
