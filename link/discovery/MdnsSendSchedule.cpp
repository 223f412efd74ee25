/*
 * Works out the moment of the next multicast from two timestamps and a flag. With the last send at
 * 5000, a query for the service at 5200 is due its answer at 6000, while other traffic at 5200
 * moves the announcement to 6200.
 */
#include "link/discovery/MdnsSendSchedule.h"

#include <algorithm>

namespace qo::link
{

void MdnsSendSchedule::noteSent (double nowMs) noexcept
{
    lastSentMs = nowMs;
    answerPending = false;
}

void MdnsSendSchedule::noteReceived (double nowMs, bool asksForService) noexcept
{
    lastReceivedMs = nowMs;
    // Later traffic never withdraws an answer still owed; only a send does.
    answerPending = answerPending || asksForService;
}

double MdnsSendSchedule::dueAtMs() const noexcept
{
    if (answerPending)
        return lastSentMs + minimumIntervalMs;

    // Unsolicited: a second after the last multicast and after the last datagram heard.
    return std::max (lastSentMs, lastReceivedMs) + minimumIntervalMs;
}

bool MdnsSendSchedule::takeDueSend (double nowMs) noexcept
{
    if (nowMs < dueAtMs())
        return false;

    noteSent (nowMs);
    return true;
}

double MdnsSendSchedule::msUntilDue (double nowMs) const noexcept
{
    return std::max (0.0, dueAtMs() - nowMs);
}

} // namespace qo::link
