#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qo::desktop
{

/**
    Opens a web address in the desktop's web browser through `xdg-open`, run
    as a child process (fork, exec, waitpid) on a thread of its own, since
    the opener may wait for the browser. Once the opener has ended,
    `onAnswer` runs on the message thread with whether the page opened:
    false when the opener is missing or reports that nothing could open the
    address (no web browser installed). The caller keeps its callback safe
    to run later (a weak reference to whatever it touches). Message thread.
*/
void openWebPage (const juce::String& address, std::function<void (bool opened)> onAnswer);

} // namespace qo::desktop
