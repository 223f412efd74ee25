#include "desktop/app/MessageThreadStallHook.h"

#include <gtest/gtest.h>

// The test hook that holds the real application's message thread: only a plain stall of
// 1..10000 ms in the environment installs it.

TEST (MessageThreadStallHook, OnlyAPlainStallOfUpToTenSecondsInstallsIt)
{
    struct Case
    {
        const char* value;
        std::optional<int> stall;
    };

    const Case cases[] = {{"400", 400},
                          {"1", 1},
                          {"10000", 10000},
                          {nullptr, std::nullopt},
                          {"", std::nullopt},
                          {"0", std::nullopt},
                          {"10001", std::nullopt},
                          {"-5", std::nullopt},
                          {"400ms", std::nullopt}};

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::MessageThreadStallHook::requestedStallMs (c.value), c.stall)
            << (c.value != nullptr ? c.value : "(unset)");
}
