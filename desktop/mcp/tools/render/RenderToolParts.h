#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

#include <juce_core/juce_core.h>

/*
    The render domain's two parts: the song renders (154, 155) and the
    bounces (183, 184). Message thread, like the handlers.
*/
namespace qo::desktop
{
class McpToolContext;
}

namespace qo::desktop::render_tools
{

std::vector<CataloguedTool> makeSongRenderTools (McpToolContext& service);
std::vector<CataloguedTool> makeBounceTools (McpToolContext& service);

/** Deletes a temporary render when it goes out of scope, whichever way the call ends. */
class TemporaryRender
{
public:
    explicit TemporaryRender (juce::File renderedFile)
        : file (std::move (renderedFile))
    {
    }

    ~TemporaryRender() { file.deleteFile(); }

    TemporaryRender (const TemporaryRender&) = delete;
    TemporaryRender& operator= (const TemporaryRender&) = delete;

    const juce::File& get() const noexcept { return file; }

private:
    juce::File file;
};

} // namespace qo::desktop::render_tools
