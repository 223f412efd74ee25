#include "desktop/app/TestHookSwitch.h"

#include <gtest/gtest.h>

// Every test hook of the real application is switched on by "1" in its environment variable and
// by nothing else, so a stray value in a musician's environment never installs one.

TEST (TestHookSwitch, OnlyOneSwitchesAHookOn)
{
    struct Case
    {
        const char* value;
        bool on;
    };

    const Case cases[] = {{"1", true},  {" 1 ", true},  {nullptr, false}, {"", false},
                          {"0", false}, {"yes", false}, {"11", false}};

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::isTestHookSwitchedOn (c.value), c.on) << (c.value != nullptr ? c.value : "(unset)");
}
