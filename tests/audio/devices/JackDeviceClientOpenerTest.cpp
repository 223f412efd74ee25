#include "audio/devices/JackDeviceClientOpener.h"
#include "tests/audio/support/PrivateJackServer.h"

#include <gtest/gtest.h>

#include <chrono>

// The device's client opened off the calling thread against a private JACK server, lent to a
// device, given back and kept, and dropped when the server goes.

namespace qo::test::jackdeviceclientopener
{
class JackDeviceClientOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = server.start(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        audio::JackClients::quietLibrary();
    }

    void TearDown() override { audio::JackClients::waitForDeadClientCloses (std::chrono::seconds (20)); }

    ScratchFolder folder;
    PrivateJackServer server{folder.file};
};
} // namespace qo::test::jackdeviceclientopener

using qo::audio::JackClients;
using qo::audio::JackDeviceClientOpener;
using qo::test::jackdeviceclientopener::JackDeviceClientOpenerTest;

TEST_F (JackDeviceClientOpenerTest, AClientOpensOnItsWorkerIsLentOnceAndAClientGivenBackServesTheNextDevice)
{
    const auto opensBefore = JackClients::opensOnMessageThread();
    JackDeviceClientOpener opener ("QO Studio opener test", {});
    EXPECT_FALSE (opener.hasClient());
    EXPECT_EQ (opener.take(), nullptr) << "nothing is opened before a server is known to run";

    opener.request();
    ASSERT_TRUE (opener.waitForClient (std::chrono::seconds (20)));
    const auto lent = opener.take();
    ASSERT_NE (lent, nullptr);
    EXPECT_TRUE (JackClients::usable (*lent));
    EXPECT_TRUE (opener.hasClient()) << "a client lent out still lets the type list its devices";
    EXPECT_EQ (opener.take(), nullptr) << "one client, one device";

    // A second request while it is lent opens no second client (JACK would rename it).
    opener.request();
    EXPECT_EQ (opener.take(), nullptr);

    opener.giveBack (lent, true);
    const auto again = opener.take();
    EXPECT_EQ (again, lent) << "the next device reuses the client";

    // A client that cannot serve again is closed; the server still runs, so a new one opens.
    opener.giveBack (again, false);
    EXPECT_EQ (again->state.load(), JackClients::Entry::State::closed);
    ASSERT_TRUE (qo::test::waitFor ([&] { return opener.hasClient(); }));
    const auto fresh = opener.take();
    ASSERT_NE (fresh, nullptr);
    EXPECT_NE (fresh, again);
    opener.giveBack (fresh, true);

    // The server goes: the ready client is closed, and nothing opens until asked again.
    opener.drop();
    EXPECT_FALSE (opener.hasClient());
    EXPECT_EQ (fresh->state.load(), JackClients::Entry::State::closed);
    EXPECT_EQ (JackClients::opensOnMessageThread(), opensBefore);
}

TEST_F (JackDeviceClientOpenerTest, AClientGivenBackAfterTheServerWentIsHandedOverAndClosedNotKept)
{
    JackDeviceClientOpener opener ("QO Studio opener test", {});
    opener.request();
    ASSERT_TRUE (opener.waitForClient (std::chrono::seconds (20)));
    const auto lent = opener.take();
    ASSERT_NE (lent, nullptr);

    // The loss empties the device list first; the device goes with that, before libjack has told
    // its client (which would then reach no device): the client comes back looking usable.
    opener.drop();
    opener.giveBack (lent, true);

    EXPECT_FALSE (opener.hasClient()) << "a client of a server that went is not kept for the next one";
    EXPECT_EQ (opener.take(), nullptr);
    EXPECT_EQ (lent->state.load(), JackClients::Entry::State::closed);
    EXPECT_TRUE (JackClients::waitForDeadClientCloses (std::chrono::seconds (20)))
        << "closed on a thread of its own, as a dead client is";

    // The server (still running here) is found again: a fresh client opens.
    opener.request();
    ASSERT_TRUE (opener.waitForClient (std::chrono::seconds (20)));
    const auto fresh = opener.take();
    ASSERT_NE (fresh, nullptr);
    EXPECT_NE (fresh, lent);
    opener.giveBack (fresh, false);
}
