#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/*
    A tool service over a fresh eight-group project whose host hooks write
    down what the tools ask of the controller: the undo steps
    (`RecordingStepHooks`), the footer's transport buttons ("play", "pause",
    "stop", "record_arm", "panic" in `transportCalls`), and the answers a test
    gives for the metronome and the project load. Tools are called directly,
    as the server's message-thread dispatch calls them; no server runs.
*/
namespace qo::test
{

class McpToolTestHost : public ::testing::Test
{
protected:
    McpToolTestHost() { useHooks (recordingHooks()); }

    ~McpToolTestHost() override { service.reset(); }

    /** Every hook these tools use, recording into this host. */
    desktop::DesktopMcpHostHooks recordingHooks()
    {
        desktop::DesktopMcpHostHooks hooks;
        hooks.beginProjectEdit = [this] (const juce::String& name) { return steps.beginProjectEdit (name); };
        hooks.commitProjectEdit = [this] { steps.commitProjectEdit(); };
        hooks.cancelProjectEdit = [this] { steps.cancelProjectEdit(); };
        hooks.revertProjectEdit = [this] { steps.revertProjectEdit(); };
        hooks.beginSequencerEdit = [this] (const juce::String& name) { return steps.beginSequencerEdit (name); };
        hooks.commitSequencerEdit = [this] { steps.commitSequencerEdit(); };
        hooks.transportPlay = [this] { transportCalls.push_back ("play"); };
        hooks.transportPause = [this] { transportCalls.push_back ("pause"); };
        hooks.transportStop = [this] { transportCalls.push_back ("stop"); };
        hooks.transportRecordArm = [this] { transportCalls.push_back ("record_arm"); };
        hooks.transportPanic = [this] { transportCalls.push_back ("panic"); };
        hooks.setMetronomeSettings = [this] (const juce::var& arguments)
        {
            metronomeArguments.push_back (arguments);
            return metronomeAnswer;
        };
        hooks.loadProject = [this] (const juce::File& file, bool allowDiscardUnsaved)
        {
            loads.push_back (file.getFullPathName().toStdString() + (allowDiscardUnsaved ? " discard" : " keep"));
            return loadAnswer;
        };
        return hooks;
    }

    /** A new service with these hooks (a test leaves some empty to play a smaller host). */
    void useHooks (desktop::DesktopMcpHostHooks hooks)
    {
        service.reset();
        service = std::make_unique<desktop::DesktopMcpService> (session, engine, std::move (hooks), settingsFolder);
    }

    const mcp::ToolDefinition& tool (const juce::String& name) const { return findTool (service->getTools(), name); }

    juce::var call (const juce::String& name, const char* json) const
    {
        return tool (name).handler (parseToolArguments (json));
    }

    /** The tool error's text, or "<accepted>". */
    std::string refusal (const juce::String& name, const char* json) const
    {
        return toolRefusal ([&] { call (name, json); });
    }

    /** Edits the project until the session is at `generation` (it only grows). */
    void advanceGenerationTo (std::int32_t generation)
    {
        for (int bpm = 100; session.getModelGeneration() < generation; ++bpm)
            ASSERT_TRUE (session.setTempo (engine, bpm));
    }

    RecordingStepHooks steps;
    std::vector<std::string> transportCalls;
    std::vector<juce::var> metronomeArguments;
    juce::var metronomeAnswer;
    std::vector<std::string> loads;
    juce::var loadAnswer;

    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
    juce::File settingsFolder = juce::File::createTempFile ("mcp-tools").getChildFile ("QO Studio");
    std::unique_ptr<desktop::DesktopMcpService> service;
};

} // namespace qo::test
