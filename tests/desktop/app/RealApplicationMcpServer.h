#pragma once

#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "tests/mcp/McpTestClient.h"

#include <gtest/gtest.h>

namespace qo::test
{

/** Runs a client script of tests/mcp-client with an application's discovery file and
    `arguments`; what it printed as JSON, or a failure with its output. */
inline juce::var runMcpClientScript (const juce::File& discoveryFile, const char* script,
                                     const juce::StringArray& arguments)
{
    juce::StringArray command{qo::mcp::test::findNode().getFullPathName(),
                              qo::mcp::test::mcpClientFolder().getChildFile (script).getFullPathName(),
                              discoveryFile.getFullPathName()};
    command.addArray (arguments);
    juce::ChildProcess client;

    if (! client.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "the client did not start";
        return {};
    }

    const auto output = client.readAllProcessOutput();
    EXPECT_EQ (client.getExitCode(), 0u) << output;
    return juce::JSON::parse (output.fromFirstOccurrenceOf ("{", true, false));
}

/** The structured results of tool calls made one after the other (name, arguments, ...) through
    an application's discovery file; each call must succeed. */
inline juce::Array<juce::var> callApplicationTools (const juce::File& discoveryFile,
                                                    const juce::StringArray& toolsAndArguments)
{
    const auto seen = runMcpClientScript (discoveryFile, "call-app-tools.mjs", toolsAndArguments);
    juce::Array<juce::var> results;

    if (const auto* calls = seen["calls"].getArray())
        for (const auto& call : *calls)
        {
            EXPECT_FALSE (static_cast<bool> (call["isError"])) << juce::JSON::toString (call, true);
            results.add (call["result"]);
        }

    EXPECT_EQ (results.size(), toolsAndArguments.size() / 2) << juce::JSON::toString (seen, true);
    return results;
}

/**
    The real application with the tool server switched on in its settings, and the official
    MCP client of tests/mcp-client, knowing nothing but the discovery file the application
    publishes, to call its tools. Skips where the client cannot run (no node or packages).
*/
class RealApplicationMcpServer : public RealApplicationTest
{
protected:
    void SetUp() override
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            GTEST_SKIP() << why;

        RealApplicationTest::SetUp();
    }

    juce::File discoveryFile() const { return application->productFolder().getChildFile ("mcp-server.json"); }

    /** Runs a client script of tests/mcp-client with the discovery file and `arguments`; what it
        printed as JSON, or a failure with its output. */
    juce::var runClient (const char* script, const juce::StringArray& arguments)
    {
        return runMcpClientScript (discoveryFile(), script, arguments);
    }

    /** The structured results of tool calls made one after the other: name, arguments, ... */
    juce::Array<juce::var> callTools (const juce::StringArray& toolsAndArguments)
    {
        return callApplicationTools (discoveryFile(), toolsAndArguments);
    }

    void prepareHome (const juce::File& home) override
    {
        juce::PropertiesFile settings (
            qo::desktop::DesktopSettingsStore::makeOptions (RunningApplication::productFolderIn (home)));
        settings.setValue ("mcpServerEnabled", true);
        ASSERT_TRUE (settings.save()) << settings.getFile().getFullPathName();
    }
};

} // namespace qo::test
