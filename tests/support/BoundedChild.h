#pragma once

#include <cstdint>
#include <functional>

/*
    Runs a piece of a test in a child process under resource limits, for code
    that could hang, allocate without end or write without end when it goes
    wrong (untrusted files, crafted state): the fault then ends the child, not
    the test program, and shows as a failure.

        qo::test::expectBoundedChild ({}, [&]
        {
            const auto info = readAudioFileInfo (file);
            EXPECT_FALSE (info.valid);
        });

    The child is a fresh run of the test program (GoogleTest's "threadsafe"
    death-test style), so the test's code before the call runs again in it and
    must not depend on the parent's state. Assertions inside the body count in
    the child: the child exits with 0 only when the test has no failure.

    The limits only stop runaway faults; nothing is decided by elapsed time.
    A fault shows as a signal: SIGALRM (still running after `wallSeconds`),
    SIGXCPU (busy past `cpuSeconds`), SIGXFSZ (a file grew past
    `maxFileBytes`) or an abort from a failed allocation.
*/
namespace qo::test
{

struct ChildLimits
{
    /** The child is ended this long after the body starts (a hang on a pipe uses no CPU). */
    unsigned int wallSeconds = 30;
    /** CPU seconds the body may use. */
    unsigned int cpuSeconds = 20;
    /** Address space the body may add to what the child holds when it starts (not under sanitizers). */
    std::uint64_t extraMemoryBytes = std::uint64_t{512} << 20;
    /** Size no file the child writes may reach. */
    std::uint64_t maxFileBytes = std::uint64_t{64} << 20;
};

/** Runs `body` in a child process under `limits`; a test failure unless it ends normally without failures. */
void expectBoundedChild (const ChildLimits& limits, const std::function<void()>& body);

/**
    Inside the body: the child is now ended `seconds` from here instead (stretched like the
    limits under sanitizers). A body of several steps gives each step its own bound, so slow
    set-up on a loaded machine never eats into the bound of the step that could hang.
*/
void restartWallLimit (unsigned int seconds);

} // namespace qo::test
