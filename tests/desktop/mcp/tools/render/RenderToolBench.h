#pragma once

#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/ProjectFactory.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

/*
    The render and bounce tools over a session whose live engine has run at
    48 kHz, with song audio clips made of generated tones, and the
    controller's real undo history behind the tools' edit steps (wired as the
    controller wires them), so a test reads the step names a user would see in
    the Edit menu. Tools are called directly, as the server's message-thread
    dispatch calls them.
*/
namespace qo::test::render_tools
{

class RenderToolBench : public ::testing::Test
{
protected:
    RenderToolBench()
    {
        transactions.currentPage = [] { return desktop::Page::pads; };
        useHooks (undoHooks());
    }

    /** The project step hooks as the controller fills them, over the real undo history. */
    desktop::DesktopMcpHostHooks undoHooks()
    {
        desktop::DesktopMcpHostHooks hooks;
        hooks.beginProjectEdit = [this] (const juce::String& name)
        {
            if (transactions.isProjectEditOpen())
                return false;

            transactions.beginProjectEdit (name);
            return transactions.isProjectEditOpen();
        };
        hooks.commitProjectEdit = [this] { transactions.commitProjectEdit(); };
        hooks.cancelProjectEdit = [this] { transactions.cancelProjectEdit(); };
        hooks.revertProjectEdit = [this] { transactions.revertProjectEdit(); };
        return hooks;
    }

    /** A new service with these hooks. */
    void useHooks (desktop::DesktopMcpHostHooks hooks)
    {
        service.reset();
        service = std::make_unique<desktop::DesktopMcpService> (bench.session, *bench.engine, std::move (hooks),
                                                                folder ("settings").getChildFile ("QO Studio"));
    }

    ~RenderToolBench() override { service.reset(); }

    juce::var call (const juce::String& name, const juce::String& json) const
    {
        return findTool (service->getTools(), name).handler (juce::JSON::parse (json));
    }

    /** The tool error's text, or "<accepted>". */
    std::string refusal (const juce::String& name, const juce::String& json) const
    {
        return toolRefusal ([&] { call (name, json); });
    }

    /** A new folder of the test's own, in its temporary home. */
    static juce::File folder (const juce::String& name) { return runtime::test::makeTestFolder (name); }

    const sequencer::AudioClip* clip (std::uint64_t id) const
    {
        return bench.engine->getArrangement().findAudioClip (id);
    }

    std::size_t trackCount() const { return bench.session.getProject().audioTracks().size(); }

    const std::vector<juce::String>& stepNames() const { return history.getUndoStepNames(); }

    /** An eight-group project named "Beat", or `name`. */
    static domain::Project namedProject (const std::string& name = "Beat")
    {
        auto project = domain::makeNewProjectWithEightGroups();
        project.setProjectName (name);
        return project;
    }

    /** A pattern of one hit on the pad (0..127) placed on the song at the tick for the length;
        its first pad clip's id. */
    std::uint64_t addPadClip (int globalPadIndex, std::int64_t tick, std::int64_t length)
    {
        auto& engine = *bench.engine;
        auto& patterns = engine.getPatternEngine();
        const auto pattern = patterns.createPattern (globalPadIndex / 16, "BEAT");
        EXPECT_NE (patterns.addEvent (pattern, globalPadIndex, 0, {}), 0u);
        const auto clipId = engine.addPatternToArrangement (pattern, tick, length);
        EXPECT_NE (clipId, 0u);
        bench.session.commitSequencerEdit (engine, false);
        return clipId;
    }

    TimelineRenderBench bench{48000.0, nullptr, namedProject()};
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions{bench.session, *bench.engine, history,
                                                  std::make_shared<desktop::UndoSnapshotRegistry>()};
    std::unique_ptr<desktop::DesktopMcpService> service;
};

} // namespace qo::test::render_tools
