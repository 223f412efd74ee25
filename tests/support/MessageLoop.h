#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qo::test
{

/** Dispatches messages until `done` holds. Gives up only after about a minute, so that a
    fault fails the test instead of hanging it; nothing waits a fixed time. */
inline bool runMessagesUntil (const std::function<bool()>& done)
{
    for (int round = 0; round < 6000 && ! done(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done();
}

/** Posts a marker behind everything already posted and dispatches until it ran, so every
    message posted earlier has been delivered (or dropped) by then. */
inline bool drainPostedMessages()
{
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return runMessagesUntil ([reached] { return *reached; });
}

} // namespace qo::test
