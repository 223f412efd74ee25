#include "desktop/mcp/McpClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace qo::desktop::test
{

TEST (McpClipboard, TheDefaultWriterPutsTheTextOnTheSystemClipboard)
{
    // While this program owns the X selection, JUCE answers from its own copy in-process.
    const juce::String command = claudeSetupCommand ("http://127.0.0.1:55124/mcp", "abc");
    systemClipboardWriter() (command);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), command);
}

} // namespace qo::desktop::test
