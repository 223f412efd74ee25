#pragma once

#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

/*
    Helpers of the tool argument, runner, job and tool tests: arguments from
    JSON text, a result as one-line JSON text, a tool found by name, the text a
    check refuses with ("<accepted>" when it passes) and the refusal of a stale
    generation, and the controller's undo step hooks as a recording fake.
*/
namespace qo::test
{

inline juce::var parseToolArguments (const char* json)
{
    return juce::JSON::parse (juce::String::fromUTF8 (json));
}

/** The value as one-line JSON text, its keys in their order. */
inline juce::String oneLineJson (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

/** The refusal of a call whose expectedGeneration is not the project's `generation`. */
inline std::string staleGenerationRefusal (int generation)
{
    return "Stale expectedGeneration: the project is now at generation " + std::to_string (generation) +
           ". Re-read state (qo_get_project_state) and retry.";
}

/** The tool of that name among a service's tools; throws when there is none, so a test of a
    tool never registered fails instead of calling nothing. */
inline const mcp::ToolDefinition& findTool (const std::vector<mcp::ToolDefinition>& tools, const juce::String& name)
{
    for (const auto& candidate : tools)
        if (candidate.name == name)
            return candidate;

    throw std::runtime_error ("no tool " + name.toStdString());
}

inline std::string toolRefusal (const std::function<void()>& check)
{
    try
    {
        check();
    }
    catch (const mcp::ToolError& error)
    {
        return error.what();
    }
    return "<accepted>";
}

/**
    The controller's undo step hooks as a tool sees them, writing down every call ("begin
    <name>", "commit", "cancel", "revert", "begin sequencer <name>", "commit sequencer").
    A test empties a member to play a host without that hook. Not copyable: the hooks
    capture the recorder.
*/
struct RecordingStepHooks
{
    RecordingStepHooks() = default;
    RecordingStepHooks (const RecordingStepHooks&) = delete;
    RecordingStepHooks& operator= (const RecordingStepHooks&) = delete;

    std::vector<std::string> calls;
    /** What the begin hooks answer: false plays a pending user step or a running undo. */
    bool opens = true;

    std::function<bool (juce::String)> beginProjectEdit = [this] (juce::String name)
    {
        calls.push_back ("begin " + name.toStdString());
        return opens;
    };
    std::function<void()> commitProjectEdit = [this] { calls.push_back ("commit"); };
    std::function<void()> cancelProjectEdit = [this] { calls.push_back ("cancel"); };
    std::function<void()> revertProjectEdit = [this] { calls.push_back ("revert"); };
    std::function<bool (juce::String)> beginSequencerEdit = [this] (juce::String name)
    {
        calls.push_back ("begin sequencer " + name.toStdString());
        return opens;
    };
    std::function<void()> commitSequencerEdit = [this] { calls.push_back ("commit sequencer"); };
};

} // namespace qo::test
