#include "desktop/app/WebPageOpener.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qo::desktop
{

void openWebPage (const juce::String& address, std::function<void (bool opened)> onAnswer)
{
    std::thread (
        [target = address.toStdString(), onAnswer = std::move (onAnswer)]
        {
            // The arguments are built before the fork: the child only execs or exits.
            std::string opener = "xdg-open";
            std::string page = target;
            char* arguments[] = {opener.data(), page.data(), nullptr};
            const auto child = ::fork();

            if (child == 0)
            {
                // The opener starts as any program would, not with our ignored SIGPIPE.
                ::signal (SIGPIPE, SIG_DFL);
                ::execvp (arguments[0], arguments);
                ::_exit (127);
            }

            int status = 0;
            const auto opened =
                child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;

            if (onAnswer != nullptr)
                juce::MessageManager::callAsync ([onAnswer, opened] { onAnswer (opened); });
        })
        .detach();
}

} // namespace qo::desktop
