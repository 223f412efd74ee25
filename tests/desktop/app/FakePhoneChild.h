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

namespace qo::test
{

/**
    The fake phone (tests/fake-phone) as a process of its own beside the real
    application, started with fork and exec; its steps arrive as JSON lines on
    its standard output and are read as they come, so a test can act between
    them (click IMPORT once the phone waits for it). Every wait has a bound
    that only keeps a broken run from hanging; the child is killed if it still
    runs when this goes.
*/
class FakePhoneChild
{
public:
    explicit FakePhoneChild (const juce::StringArray& arguments)
    {
#ifdef QO_FAKE_PHONE_EXECUTABLE
        std::vector<std::string> texts{QO_FAKE_PHONE_EXECUTABLE};
#else
        std::vector<std::string> texts{"qo_fake_phone"};
#endif
        for (const auto& argument : arguments)
            texts.push_back (argument.toStdString());

        std::vector<char*> argv;

        for (auto& text : texts)
            argv.push_back (text.data());

        argv.push_back (nullptr);
        int output[2];

        if (::pipe2 (output, O_CLOEXEC) != 0)
            return;

        pid = ::fork();

        if (pid == 0)
        {
            ::dup2 (output[1], STDOUT_FILENO);
            ::execve (argv[0], argv.data(), environ);
            ::_exit (127);
        }

        ::close (output[1]);
        reader = output[0];
    }

    ~FakePhoneChild()
    {
        if (pid > 0 && status < 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }

        if (reader >= 0)
            ::close (reader);
    }

    /** The first step line of that event (read so far or arriving within `limitMs`); void when none came. */
    juce::var waitForEvent (const juce::String& event, int limitMs = 60000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);

        for (;;)
        {
            for (const auto& line : lines)
            {
                const auto parsed = juce::JSON::parse (line);

                if (parsed.getProperty ("event", {}).toString() == event)
                    return parsed;
            }

            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline || ! readMore (static_cast<int> (deadline - now)))
                return {};
        }
    }

    /** The exit status (128 + signal when a signal ended it) within `limitMs`; -1 when it still runs. */
    int waitForExit (int limitMs = 60000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);

        while (status < 0 && juce::Time::getMillisecondCounter() < deadline)
        {
            readMore (100);
            int raw = 0;

            if (pid > 0 && ::waitpid (pid, &raw, WNOHANG) == pid)
                status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
        }

        return status;
    }

    juce::String output() const
    {
        return lines.joinIntoString ("\n");
    }

    juce::StringArray lines;

private:
    /** Reads what the child wrote within `limitMs`; false once its output ended. */
    bool readMore (int limitMs)
    {
        if (reader < 0)
            return false;

        pollfd descriptor{reader, POLLIN, 0};

        if (::poll (&descriptor, 1, limitMs) <= 0)
            return true;

        char buffer[4096];
        const auto got = ::read (reader, buffer, sizeof (buffer));

        if (got <= 0)
        {
            ::close (reader);
            reader = -1;
            return false;
        }

        pending.append (buffer, static_cast<std::size_t> (got));

        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
        {
            lines.add (juce::String::fromUTF8 (pending.substr (0, end).c_str()));
            pending.erase (0, end + 1);
        }

        return true;
    }

    pid_t pid = -1;
    int reader = -1;
    int status = -1;
    std::string pending;
};

} // namespace qo::test
