#include "tests/support/PrivateSharedMemory.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

// Tests run side by side, each with a JACK server of its own, and JACK names a client's socket
// in /dev/shm after the client alone: a test program's /dev/shm is its own and its children's,
// so a client of the same name in another test never takes ours.

TEST (PrivateSharedMemory, WhatATestPutsThereItsChildrenSeeAndNoOtherProgramDoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "no mount namespace of its own without root: " << qo::test::whySharedMemoryIsShared();

    ASSERT_EQ (qo::test::whySharedMemoryIsShared(), "");

    const auto name = "jack_qo-shm-check-" + std::to_string (::getpid()) + "_0_0";
    const auto ours = std::filesystem::path ("/dev/shm") / name;
    std::ofstream (ours) << "ours";
    ASSERT_TRUE (std::filesystem::exists (ours));

    // A child (a server, jack_lsp) finds it where we put it.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray{"cat", juce::String (ours.string())}));
    EXPECT_EQ (child.readAllProcessOutput(), "ours");

    // The program that started this one (the test runner, a shell) does not: nor would another
    // test's JACK client of that name.
    const auto seenByTheParent = std::filesystem::path ("/proc") / std::to_string (::getppid()) / "root/dev/shm" / name;
    EXPECT_FALSE (std::filesystem::exists (seenByTheParent)) << seenByTheParent;

    std::filesystem::remove (ours);
}
