#pragma once

#include <cstdint>

/*
    When the responder may multicast. RFC 6762 (section 6) allows a record set
    on the link at most once per second: a query that arrives sooner after the
    last multicast is answered when that second ends, however many queries
    came meanwhile; a network quiet for a second gets an unsolicited
    announcement. Goodbyes are outside the schedule.

    A pure state machine on the responder's monotonic milliseconds: the
    responder thread notes what arrives and asks what is due. One thread.
*/
namespace qo::link
{

class MdnsSendSchedule
{
public:
    static constexpr double minimumIntervalMs = 1000.0;

    /** A multicast was sent at `nowMs` (the announcement at start). */
    void noteSent (double nowMs) noexcept;
    /** A datagram arrived; `asksForService` when it is a query to answer. */
    void noteReceived (double nowMs, bool asksForService) noexcept;
    /** Whether a response is due now; when it is, it counts as sent. */
    bool takeDueSend (double nowMs) noexcept;
    /** How long until the next response could be due (0 when one is due now). */
    double msUntilDue (double nowMs) const noexcept;

private:
    double dueAtMs() const noexcept;

    double lastSentMs = 0.0;
    double lastReceivedMs = 0.0;
    bool answerPending = false;
};

} // namespace qo::link
