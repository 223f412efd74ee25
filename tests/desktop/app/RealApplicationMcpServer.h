#pragma once

#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "tests/mcp/McpTestClient.h"

#include <gtest/gtest.h>

#include <functional>

namespace qo::test
{

/** Switches the tool server on in the settings file the application reads when it starts. */
inline void switchToolServerOn (juce::PropertiesFile& settings)
{
    settings.setValue ("mcpServerEnabled", true);
}

/** The tool arguments that load the project (or foreign project) at `file`. */
inline juce::String loadProjectArguments (const juce::File& file)
{
    return "{\"path\": " + juce::JSON::toString (file.getFullPathName()) + "}";
}

/**
    A test's calls on the tool server of a running application through the official MCP client
    of tests/mcp-client, which knows nothing but the discovery file the application publishes in
    its settings folder. `connectTo` waits for that file; the calls go through it afterwards.
*/
class ToolServerClient
{
public:
    /** The discovery file of the application connected to. */
    juce::File discoveryFile() const { return discovery; }

    /** Runs a client script of tests/mcp-client with the discovery file and `arguments`; what it
        printed as JSON, or a failure with its output. */
    juce::var runClient (const char* script, const juce::StringArray& arguments) const
    {
        juce::StringArray command{qo::mcp::test::findNode().getFullPathName(),
                                  qo::mcp::test::mcpClientFolder().getChildFile (script).getFullPathName(),
                                  discovery.getFullPathName()};
        command.addArray (arguments);
        // The scripts give up on their own after 120 s; the bound only ends a client that hangs.
        const auto client = runBoundedCommand (command, {std::chrono::seconds (180), 1, {}});

        if (! client.started)
        {
            ADD_FAILURE() << "the client did not start: " << client.report;
            return {};
        }

        const juce::String output (client.output);
        EXPECT_TRUE (client.succeeded()) << output << client.errors << client.report;
        return juce::JSON::parse (output.fromFirstOccurrenceOf ("{", true, false));
    }

    /** The structured results of tool calls made one after the other (name, arguments, ...);
        each call must succeed. */
    juce::Array<juce::var> callTools (const juce::StringArray& toolsAndArguments) const
    {
        const auto seen = runClient ("call-app-tools.mjs", toolsAndArguments);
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

    /** The project as the state tool reads it now; nothing when the call failed (which fails
        the test). */
    juce::var readState() const
    {
        const auto read = callTools ({"qo_get_project_state", "{}"});
        return read.size() == 1 ? read[0] : juce::var();
    }

    /** Reads the project until `wanted` holds for it; the last state read (nothing once a read
        failed). Each read is a real tool call, and what the test did through the X server or
        JACK reaches the state when the application has taken it, so the state follows that,
        not a clock of ours; the pause between reads only spaces out the client's starts, and
        the bound only keeps a broken run from hanging. */
    juce::var waitForState (const std::function<bool (const juce::var&)>& wanted) const
    {
        juce::var state;

        for (int read = 0; read < 80; ++read)
        {
            if ((state = readState()).isVoid() || wanted (state))
                break;

            juce::Thread::sleep (250);
        }

        return state;
    }

    /** Loads the project package at `package` through qo_load_project; empty when the tool
        loaded it, otherwise why not. */
    juce::String whyTheProjectDidNotLoad (const juce::File& package) const
    {
        if (! package.exists())
            return "no project at " + package.getFullPathName();

        const auto loaded = callTools ({"qo_load_project", loadProjectArguments (package)});

        if (loaded.size() != 1)
            return "qo_load_project did not answer";

        return static_cast<bool> (loaded[0]["ok"]) ? juce::String() : juce::JSON::toString (loaded[0]);
    }

protected:
    /** Waits until `application`'s tool server has published its discovery file, then calls
        go there; empty, or why not (with its log, and its threads while it runs). */
    juce::String connectTo (RunningApplication& application)
    {
        discovery = application.productFolder().getChildFile ("mcp-server.json");

        if (application.waitForFileContaining (discovery, "\"token\""))
            return {};

        return "no discovery file; " + application.describeForFailure();
    }

private:
    juce::File discovery;
};

/**
    The real application with the tool server switched on in its settings (see
    RealApplicationTest: a private display, no audio server or sound card), and the official MCP
    client to call its tools. Before the test body it skips where the client cannot run (no node
    or packages), and waits until the server has published its discovery file.
*/
class RealApplicationMcpServer : public RealApplicationTest, protected ToolServerClient
{
protected:
    void SetUp() override
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            GTEST_SKIP() << why;

        RealApplicationTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        if (const auto problem = connectTo (*application); problem.isNotEmpty())
            FAIL() << problem;
    }

    void prepareHome (const juce::File& home) override
    {
        juce::PropertiesFile settings (
            qo::desktop::DesktopSettingsStore::makeOptions (RunningApplication::productFolderIn (home)));
        switchToolServerOn (settings);
        ASSERT_TRUE (settings.save()) << settings.getFile().getFullPathName();
    }
};

} // namespace qo::test
