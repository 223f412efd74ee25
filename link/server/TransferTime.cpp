/*
 * Converts resume times between epoch milliseconds and text; the 0 for unreadable text makes the
 * storage sweep treat a folder as expired.
 */
#include "link/server/TransferTime.h"

namespace qo::link
{

juce::String formatTransferTime (std::int64_t epochMs)
{
    return juce::Time (epochMs).toISO8601 (true);
}

std::int64_t parseTransferTime (const juce::String& text)
{
    if (text.trim().isEmpty())
        return 0;

    return juce::Time::fromISO8601 (text).toMilliseconds();
}

} // namespace qo::link
