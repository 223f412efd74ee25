#include "audio/devices/JackClients.h"
#include "tests/audio/support/PrivateJackServer.h"

#include <gtest/gtest.h>

#include <atomic>

// The client registry against a real, private JACK server that is killed under its clients.

namespace
{
using qo::audio::JackClients;
using State = JackClients::Entry::State;

/** What a device's shutdown callback does, up to the hand-over when `handsOver` is set. */
struct ShutdownWitness
{
    JackClients::Entry* entry = nullptr;
    bool handsOver = false;
    std::atomic<bool> told{false};

    static void callback (jack_status_t, const char*, void* argument)
    {
        auto& witness = *static_cast<ShutdownWitness*> (argument);

        if (witness.handsOver)
            JackClients::handOver (*witness.entry);

        witness.told.store (true);
    }
};

class JackClientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = server.start(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        jack_set_error_function (JackClients::takeLibraryError);
        jack_set_info_function ([] (const char*) {});
    }

    /** An active client of ours whose shutdown the witness sees; the server then killed. */
    std::shared_ptr<JackClients::Entry> openThenLoseTheServer (ShutdownWitness& witness)
    {
        auto entry = JackClients::open ("QO Studio test");

        if (entry == nullptr)
            return nullptr;

        witness.entry = entry.get();
        jack_on_info_shutdown (entry->client, ShutdownWitness::callback, &witness);
        jack_activate (entry->client);
        server.kill();
        return qo::test::waitFor ([&] { return witness.told.load(); }) ? entry : nullptr;
    }

    qo::test::ScratchFolder folder;
    qo::test::PrivateJackServer server{folder.file};
};
} // namespace

TEST_F (JackClientsTest, AnOpenAfterALossFreesTheClientsNotYetHandedOverAndTheirEntriesSaySo)
{
    // The loss is told but the client not handed over yet, as when the message thread opens a
    // client while a device's shutdown callback is still on its way: libjack frees the client.
    ShutdownWitness witness;
    const auto lost = openThenLoseTheServer (witness);
    ASSERT_NE (lost, nullptr);
    EXPECT_EQ (lost->state.load(), State::open);

    EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
    EXPECT_EQ (lost->state.load(), State::closed);
    EXPECT_FALSE (JackClients::usable (*lost));

    // Neither a late hand-over nor the owner's close reaches libjack for the freed client.
    JackClients::handOver (*lost);
    EXPECT_EQ (lost->state.load(), State::closed);
    JackClients::close (lost);
}

TEST_F (JackClientsTest, AClientHandedOverIsClosedBeforeTheNextOpenAndOnlyThere)
{
    ShutdownWitness witness;
    witness.handsOver = true;
    const auto lost = openThenLoseTheServer (witness);
    ASSERT_NE (lost, nullptr);
    EXPECT_EQ (lost->state.load(), State::handedOver);
    EXPECT_FALSE (JackClients::usable (*lost));

    EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
    EXPECT_EQ (lost->state.load(), State::closed);
    JackClients::close (lost);
}
