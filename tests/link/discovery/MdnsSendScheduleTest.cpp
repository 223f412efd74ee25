#include "link/discovery/MdnsSendSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace qo::link::test
{
namespace
{
    /** Runs the schedule over `durationMs` in 10 ms steps with queries at the given times and
        returns the times of the multicasts it allowed (the start announcement at 0 included). */
    std::vector<double> sendsFor (const std::vector<double>& queryTimes, double durationMs)
    {
        MdnsSendSchedule schedule;
        schedule.noteSent (0.0);
        std::vector<double> sends{0.0};
        std::size_t nextQuery = 0;

        for (double now = 0.0; now <= durationMs; now += 10.0)
        {
            while (nextQuery < queryTimes.size() && queryTimes[nextQuery] <= now)
                schedule.noteReceived (queryTimes[nextQuery++], true);

            if (schedule.takeDueSend (now))
                sends.push_back (now);
        }

        return sends;
    }
} // namespace

TEST (MdnsSendSchedule, QueriesATenthOfASecondApartAreAnsweredOnceASecond)
{
    std::vector<double> queries;

    for (double at = 100.0; at < 5000.0; at += 100.0)
        queries.push_back (at);

    const auto sends = sendsFor (queries, 5000.0);

    ASSERT_GE (sends.size(), 5u);
    for (std::size_t index = 1; index < sends.size(); ++index)
        EXPECT_GE (sends[index] - sends[index - 1], 1000.0) << index;
    EXPECT_LE (sends.back(), 5000.0);
    EXPECT_GE (sends.back(), 4000.0) << "answers keep coming while queries do";
}

TEST (MdnsSendSchedule, AQueryAfterAQuietSecondIsAnsweredAtOnce)
{
    const auto sends = sendsFor ({1500.0}, 1600.0);
    // The announcement at 1000 ms (a quiet second), then the query at 1500 waits for 2000 ms.
    EXPECT_EQ (sends, (std::vector<double>{0.0, 1000.0}));

    const auto later = sendsFor ({2500.0}, 2500.0);
    EXPECT_EQ (later, (std::vector<double>{0.0, 1000.0, 2000.0}));

    MdnsSendSchedule schedule;
    schedule.noteSent (0.0);
    schedule.noteReceived (1800.0, false);
    EXPECT_FALSE (schedule.takeDueSend (1900.0)) << "traffic that asks nothing postpones the announcement";
    EXPECT_TRUE (schedule.takeDueSend (2800.0));
    schedule.noteReceived (3900.0, true);
    EXPECT_TRUE (schedule.takeDueSend (3900.0)) << "a query a second after the last multicast is answered at once";
    EXPECT_DOUBLE_EQ (schedule.msUntilDue (3900.0), 1000.0);
}

} // namespace qo::link::test
