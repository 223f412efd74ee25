/*
 * Tests reading and writing of frames, each a 12-byte header followed by its payload. Most tests
 * use a scripted socket whose arrivals and waits run on a manual clock, so long time-outs cost no
 * real time. The last two send bytes over a connected pair of sockets, where closing and buffering
 * are real.
 */
#include "link/wire/TransferFrame.h"
#include "tests/link/support/LoopbackConnection.h"
#include "tests/link/support/ScriptedTransferSocket.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    struct HeaderCase
    {
        std::uint32_t type;
        std::uint64_t length;
        bool accepted;
    };

    // One read with all it needs. `clock` must stay declared before `socket`, which is initialised
    // from it, and `read` hands the same clock to `readFrame`, so script and time-out share one
    // time.
    struct ScriptedRead
    {
        ManualTransferClock clock;
        ScriptedTransferSocket socket{clock};
        std::atomic<bool> stop{false};
        TransferFrame frame;
        juce::String error;

        bool read (int timeoutMs = 15000) { return readFrame (socket, frame, timeoutMs, stop, error, clock); }
    };
} // namespace

TEST (TransferFrame, HeadersAreJudgedBeforeAnyPayloadIsRead)
{
    // Types 1 to 24 and 100 are accepted, with the neighbours 0, 25, 99 and 101 refused. The
    // length limit depends on the type: 2097152 for 7, 128 more for 100, 1048576 for 12. Limits
    // are tried at the last accepted value and one past it; the largest 64-bit length would wrap
    // if anything were added to it.
    const HeaderCase cases[] = {
        {0, 0, false},        {25, 0, false},
        {99, 0, false},       {101, 0, false},
        {1, 0, true},         {24, 0, true},
        {7, 2097152, true},   {7, 2097153, false},
        {100, 2097280, true}, {100, 2097281, false},
        {12, 1048576, true},  {12, 1048577, false},
        {20, 1048577, false}, {12, ~std::uint64_t{0}, false},
    };

    for (const auto& [type, length, accepted] : cases)
    {
        ScriptedRead read;
        read.socket.arrive (0, frameHeader (type, length));
        // Only the header arrives: an accepted header then fails reading its payload.
        read.socket.closeAfterArrivals();

        const bool wasRead = read.read();

        if (! accepted)
        {
            EXPECT_FALSE (wasRead) << type << " " << length;
            EXPECT_EQ (read.error, "invalid-frame-header") << type << " " << length;
            EXPECT_EQ (read.frame.payload.capacity(), 0u) << "a refused header reserves nothing: " << type;
        }
        else if (length == 0)
        {
            EXPECT_TRUE (wasRead) << type;
        }
        else
        {
            EXPECT_FALSE (wasRead) << type << " " << length;
            EXPECT_EQ (read.error, "payload-read-failed") << type << " " << length;
        }
    }
}

TEST (TransferFrame, AnEmptyPayloadNeedsNoRead)
{
    ScriptedRead read;
    read.socket.arrive (0, frameHeader (23, 0));

    ASSERT_TRUE (read.read());
    EXPECT_EQ (read.frame.type, 23u);
    EXPECT_TRUE (read.frame.payload.empty());
}

TEST (TransferFrame, AHeaderInSeveralPiecesAndEachPartGetsTheWholeTimeOut)
{
    ScriptedRead read;
    auto header = frameHeader (21, 3);
    // Delays count from the previous arrival. The header takes 3000 + 11000 = 14000 ms and the
    // payload 13000 + 999 = 13999 ms, each under 15000. Together they take 27999 ms, so one
    // deadline for the whole frame would fail here.
    read.socket.arrive (3000, {header.begin(), header.begin() + 5});
    read.socket.arrive (11000, {header.begin() + 5, header.end()}); // complete at 14 s
    read.socket.arrive (13000, {'{', '}'});
    read.socket.arrive (999, {' '}); // the payload is complete 14 s after the header

    ASSERT_TRUE (read.read (15000)) << read.error;
    EXPECT_EQ (std::string (read.frame.payload.begin(), read.frame.payload.end()), "{} ");

    ScriptedRead late;
    // One millisecond past the time-out, with no earlier piece.
    late.socket.arrive (15001, frameHeader (21, 0));
    EXPECT_FALSE (late.read (15000));
    EXPECT_EQ (late.error, "socket-read-failed");
}

TEST (TransferFrame, TheStopFlagEndsAFifteenSecondWaitAtTheNextSlice)
{
    ScriptedRead read;
    read.socket.arrive (14000, frameHeader (20, 0));
    // Raises the flag during the third wait, long before the header is due at 14000 ms, so the
    // read can end early only by looking at the flag between waits.
    read.socket.onWait = [&] (int waitNumber)
    {
        if (waitNumber == 3)
            read.stop = true;
    };

    EXPECT_FALSE (read.read (15000));
    EXPECT_EQ (read.error, "socket-read-failed");
    // No wait is longer than a quarter of a second, and none follows the one the stop came in.
    ASSERT_EQ (read.socket.waits.size(), 3u);
    for (const auto wait : read.socket.waits)
        EXPECT_LE (wait, 250);
    EXPECT_LE (read.clock.monotonicMs() - 1000.0, 3 * 250.0);
}

TEST (TransferFrame, TheWriterRefusesAnOversizedPayloadWithoutWritingAnything)
{
    ManualTransferClock clock;
    ScriptedTransferSocket socket (clock);
    std::atomic<bool> stop{false};

    // One byte over the limit for type 12. The size has to be judged before the header goes out,
    // or the peer would be left expecting a payload that never follows.
    EXPECT_FALSE (writeFrame (socket, 12, Bytes (1048577, 'x'), stop));
    EXPECT_TRUE (socket.written.empty());

    ASSERT_TRUE (writeFrame (socket, 7, Bytes (2097152, 'y'), stop));
    EXPECT_EQ (socket.written.size(), 12u + 2097152u);
    EXPECT_EQ (Bytes (socket.written.begin(), socket.written.begin() + 12), frameHeader (7, 2097152));
}

TEST (TransferFrame, APeerThatClosesAfterTheHeaderFailsThePayload)
{
    LoopbackConnection pair;
    ASSERT_TRUE (pair.isConnected());
    // Announces ten payload bytes and sends none, so the header is valid and the failure belongs
    // to the payload stage.
    const auto header = frameHeader (12, 10);
    ASSERT_TRUE (pair.phone->writeBytes (header.data(), header.size()));
    pair.phone->close();

    TransferFrame frame;
    juce::String error;
    std::atomic<bool> stop{false};
    EXPECT_FALSE (readFrame (*pair.desktop, frame, 5000, stop, error));
    EXPECT_EQ (error, "payload-read-failed");
}

TEST (TransferFrame, FramesCrossARealSocketInBothDirections)
{
    LoopbackConnection pair;
    ASSERT_TRUE (pair.isConnected());
    std::atomic<bool> stop{false};
    Bytes big (2097152);

    // The cast keeps the low byte. As 7 is odd, the pattern runs through all 256 values before it
    // repeats, so lost or shifted bytes show up.
    for (std::size_t index = 0; index < big.size(); ++index)
        big[index] = static_cast<std::uint8_t> (index * 7);

    // The payload is larger than the socket buffers: the reader must drain while the writer writes.
    std::thread writer ([&] { EXPECT_TRUE (writeFrame (*pair.desktop, 7, big, stop)); });
    const auto received = pair.phone->readFrame (10000);
    // Join before any `ASSERT`: a failed one returns from the test, and destroying a thread that
    // is still joinable ends the program. The thread also uses `pair`, `big` and `stop` by
    // reference.
    writer.join();

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (received->type, 7u);
    EXPECT_EQ (received->payload, big);
}

} // namespace qo::link::test
