#pragma once

#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace qo::test
{

/**
    The real application on a private display and a private JACK server (see ApplicationOnJack)
    with the tool server switched on in its settings besides what the test stores there, and the
    official MCP client to read and steer the project. Before the test body it skips where sound
    or the client cannot be tested here, starts the server and the application with what
    `makeApplication` set up (its project, settings, the test's own JACK clients), and waits
    until the laid-out window shows, the application's JACK ports exist and the tool server has
    published its discovery file.
*/
class RealApplicationMcpServerOnJack : public ::testing::Test, protected ToolServerClient
{
protected:
    void SetUp() override
    {
        if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
            GTEST_SKIP() << why;

        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            GTEST_SKIP() << why;

        app = makeApplication();
        app->storeSettings = [testSettings = std::move (app->storeSettings)] (juce::PropertiesFile& settings)
        {
            switchToolServerOn (settings);

            if (testSettings != nullptr)
                testSettings (settings);
        };

        if (const auto problem = app->start(); problem.isNotEmpty())
            FAIL() << problem;

        if (const auto problem = connectTo (*app->application); problem.isNotEmpty())
            FAIL() << problem;
    }

    /** The application as the test wants it started, not started yet. */
    virtual std::unique_ptr<ApplicationOnJack> makeApplication() = 0;

    std::unique_ptr<ApplicationOnJack> app;
};

} // namespace qo::test
