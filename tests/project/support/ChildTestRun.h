#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/*
    Runs tests of this test program in a child process, to see what a save
    leaves when its process dies half-way (a crash, a file size limit):

        const auto status = runChildTests ("ProjectPackageChildProcess.*", {{"QO_TARGET", path}});
        EXPECT_EQ (status, 128 + SIGKILL);

    The child is started with fork and exec (juce::ChildProcess reports 0 for a
    child killed by a signal), its output goes nowhere, and its status is told
    as a shell tells it: the exit code, or 128 plus the signal that ended it.
    Call it from the test's thread; the child tests must skip themselves unless
    the environment names them.
*/
namespace qo::project::test
{

/** `maxFileBytes` above 0 limits the size of every file the child writes (SIGXFSZ past it). */
inline int runChildTests (const std::string& filter, const std::map<std::string, std::string>& environment,
                          std::uint64_t maxFileBytes = 0)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::vector<std::string> arguments{program.toStdString(), "--gtest_filter=" + filter};
    std::vector<std::string> variables;

    for (auto** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back (*variable);

    for (const auto& [name, value] : environment)
        variables.push_back (name + "=" + value);

    // Everything the child needs is made before the fork: only async-signal-safe calls follow.
    std::vector<char*> argv;
    std::vector<char*> envp;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    for (auto& variable : variables)
        envp.push_back (variable.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);
    const rlimit fileLimit{static_cast<rlim_t> (maxFileBytes), static_cast<rlim_t> (maxFileBytes)};

    const auto child = ::fork();

    if (child < 0)
        return -1;

    if (child == 0)
    {
        const auto nowhere = ::open ("/dev/null", O_WRONLY);
        ::dup2 (nowhere, STDOUT_FILENO);
        ::dup2 (nowhere, STDERR_FILENO);

        if (maxFileBytes > 0)
            ::setrlimit (RLIMIT_FSIZE, &fileLimit);

        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;

    return WIFSIGNALED (status) ? 128 + WTERMSIG (status) : WEXITSTATUS (status);
}

} // namespace qo::project::test
