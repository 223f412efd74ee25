#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "tests/mcp/McpTestClient.h"

#include <gtest/gtest.h>

// The real application with the tool server switched on in its settings: it publishes the
// discovery file in its settings folder, and the official MCP client, knowing nothing but that
// file, connects, reads the server's identity and instructions, lists its tools and reads the
// project through the state tool.

using namespace qo::test;

namespace
{
/** The tools the running program lists, in order (comma-separated), and one to call with its
    arguments (none when the name is empty). */
constexpr const char* expectedTools = "qo_get_project_state";
constexpr const char* toolToCall = "qo_get_project_state";
constexpr const char* toolArguments = "{}";

class RealApplicationMcpServer : public RealApplicationTest
{
protected:
    void SetUp() override
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            GTEST_SKIP() << why;

        RealApplicationTest::SetUp();
    }

    void prepareHome (const juce::File& home) override
    {
        juce::PropertiesFile settings (
            qo::desktop::DesktopSettingsStore::makeOptions (RunningApplication::productFolderIn (home)));
        settings.setValue ("mcpServerEnabled", true);
        ASSERT_TRUE (settings.save()) << settings.getFile().getFullPathName();
    }
};
} // namespace

TEST_F (RealApplicationMcpServer, TheOfficialClientFindsTheServerThroughTheDiscoveryFile)
{
    const auto discoveryFile = application->productFolder().getChildFile ("mcp-server.json");
    ASSERT_TRUE (application->waitForFileContaining (discoveryFile, "\"token\""))
        << "no discovery file; log:\n"
        << application->logFile().loadFileAsString();

    const auto port = static_cast<int> (juce::JSON::parse (discoveryFile.loadFileAsString())["port"]);
    ASSERT_TRUE (port >= 55124 && port <= 55139) << discoveryFile.loadFileAsString();
    EXPECT_TRUE (application->waitForFileContaining (
        application->logFile(), "QO Studio MCP server listening on 127.0.0.1:" + juce::String (port)));

    juce::StringArray command{qo::mcp::test::findNode().getFullPathName(),
                              qo::mcp::test::mcpClientFolder().getChildFile ("check-app-server.mjs").getFullPathName(),
                              discoveryFile.getFullPathName(), expectedTools};
    if (juce::String (toolToCall).isNotEmpty())
        command.addArray (juce::StringArray{toolToCall, toolArguments});

    juce::ChildProcess client;
    ASSERT_TRUE (client.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = client.readAllProcessOutput();
    ASSERT_EQ (client.getExitCode(), 0u) << output;

    const auto seen = juce::JSON::parse (output.fromFirstOccurrenceOf ("{", true, false));
    EXPECT_EQ (static_cast<int> (seen["port"]), port);
    EXPECT_EQ (seen["server"]["name"].toString(), "vi-vidiza") << output;
    EXPECT_EQ (seen["server"]["title"].toString(), "QO Studio MCP");
    EXPECT_EQ (seen["server"]["version"].toString(), "0.2.1");
    EXPECT_EQ (seen["instructions"].toString(),
               "QO Studio is a groove-box style DAW: up to 8 groups of 16 pads, patterns edited as steps or "
               "piano-roll events, sequences, and a song timeline. Call qo_get_project_state first. Every result "
               "includes modelGeneration; pass it back as expectedGeneration in mutating calls so a change is "
               "refused instead of racing an edit the user made in the UI. All mutations land in the user's undo "
               "history.");

    auto* state = seen["called"]["result"].getDynamicObject();
    ASSERT_NE (state, nullptr) << output;
    EXPECT_EQ (state->getProperties().size(), 24) << output.substring (0, 2000);
    EXPECT_TRUE (static_cast<bool> (seen["called"]["result"]["ok"]));
    EXPECT_EQ (static_cast<int> (seen["called"]["result"]["ticksPerBar"]), 384);
}
