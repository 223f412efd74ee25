#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qo::desktop
{

/**
    What the tool server's modal copies for the two assistant clients, and
    where it copies it.

    `McpClipboardWriter` puts one text on the clipboard; the modal uses
    `systemClipboardWriter` unless a test hands it its own (on X11 a text the
    program copied dies with the program, so tests read it in-process).
    Message thread.
*/
using McpClipboardWriter = std::function<void (const juce::String& text)>;

/** Writes through `juce::SystemClipboard`. */
McpClipboardWriter systemClipboardWriter();

/** The Claude Code set-up command, one line:
    claude mcp add --transport http vi-vidiza <url> --header "Authorization: Bearer <token>" */
juce::String claudeSetupCommand (const juce::String& endpointUrl, const juce::String& token);

/** The Codex configuration table, three lines joined by line feeds: the table header, the
    url and the HTTP headers. Codex reads the bearer header of an HTTP server from
    `http_headers`; a `headers` key there is ignored and the server would answer 401. */
juce::String codexSetupToml (const juce::String& endpointUrl, const juce::String& token);

} // namespace qo::desktop
