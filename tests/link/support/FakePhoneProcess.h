#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qo::link::test
{

/** The fake phone program built beside this test program. */
inline juce::File fakePhoneExecutable()
{
#ifdef QO_FAKE_PHONE_EXECUTABLE
    return juce::File (QO_FAKE_PHONE_EXECUTABLE);
#else
    return {};
#endif
}

/**
    Runs the fake phone as a child process (fork and exec, so a child killed by
    a signal shows as one) and collects its standard output, one JSON line per
    step. The child is killed when it runs longer than `limitSeconds`: a limit
    against a hang, never a measure of speed.
*/
struct FakePhoneRun
{
    int status = -1;
    juce::StringArray lines;

    /** The step lines parsed as JSON. */
    juce::var event (const juce::String& name) const
    {
        for (const auto& line : lines)
        {
            const auto parsed = juce::JSON::parse (line);

            if (parsed.getProperty ("event", {}).toString() == name)
                return parsed;
        }

        return {};
    }
};

inline FakePhoneRun runFakePhone (const std::vector<std::string>& arguments, int limitSeconds = 60)
{
    FakePhoneRun run;
    std::vector<std::string> argumentTexts{fakePhoneExecutable().getFullPathName().toStdString()};
    argumentTexts.insert (argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;

    for (auto& text : argumentTexts)
        argv.push_back (text.data());

    argv.push_back (nullptr);
    int output[2];

    if (::pipe (output) != 0)
        return run;

    const auto child = ::fork();

    if (child == 0)
    {
        ::dup2 (output[1], STDOUT_FILENO);
        ::close (output[0]);
        ::close (output[1]);
        ::execve (argv[0], argv.data(), environ);
        ::_exit (127);
    }

    ::close (output[1]);
    std::string text;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitSeconds * 1000);

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
        {
            ::kill (child, SIGKILL);
            break;
        }

        pollfd descriptor{output[0], POLLIN, 0};

        if (::poll (&descriptor, 1, static_cast<int> (deadline - now)) <= 0)
            continue;

        char buffer[4096];
        const auto got = ::read (output[0], buffer, sizeof (buffer));

        if (got <= 0)
            break;

        text.append (buffer, static_cast<std::size_t> (got));
    }

    ::close (output[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    run.status = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.lines.addLines (juce::String (text));
    run.lines.removeEmptyStrings();
    return run;
}

} // namespace qo::link::test
