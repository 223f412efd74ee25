// What every AI tool handler of the desktop shares: the argument checks, the
// result builders and the schema fragments that match the checks.
//
// The scalar checks (required, string, boolean, number and integer ranges,
// choices, id and integer arrays, the expected generation) live with the tool
// server in `qo::mcp` and are only made visible here under the names the
// handlers use; this file adds the checks that know the project model. The
// checks that look things up in the session are in McpToolArgumentTargets.h.
//
// Every check returns the value or throws `qo::mcp::ToolError` with the exact
// text the client is shown; the first failure ends the call. Message thread
// (handlers run there), though nothing here touches shared state.
#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "mcp/ToolArguments.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>
#include <utility>

namespace qo::desktop
{

using mcp::getIntProperty;
using mcp::getProperty;
using mcp::getStringProperty;
using mcp::hasJsonProperty;
using mcp::makeToolErrorResult;
using mcp::requireBoolean;
using mcp::requireIdArray;
using mcp::requireIntegerArray;
using mcp::requireIntegerInRange;
using mcp::requireNumberInRange;
using mcp::requireOneOf;
using mcp::requireProperty;
using mcp::requireString;
using mcp::requireStringArray;

/** The handlers' other name for `requireBoolean`. */
inline bool requireBool (const juce::var& arguments, const juce::String& name)
{
    return mcp::requireBoolean (arguments, name);
}

/** The member checked as an integer in its range when present; nothing when absent. */
inline std::optional<juce::int64> optionalIntegerInRange (const juce::var& arguments, const juce::String& name,
                                                          juce::int64 minimum, juce::int64 maximum)
{
    if (! hasJsonProperty (arguments, name))
        return std::nullopt;

    return requireIntegerInRange (arguments, name, minimum, maximum);
}

/** The member's text as sent when present (name + " must be a string" otherwise); nothing when
    absent. */
inline std::optional<juce::String> optionalString (const juce::var& arguments, const juce::String& name)
{
    if (! hasJsonProperty (arguments, name))
        return std::nullopt;

    return requireString (arguments, name);
}

/**
    A hosted plug-in as a tool names it: the member `name` must be an object
    whose texts "name", "descriptiveName", "formatName", "identifier",
    "fileOrIdentifier", "manufacturerName", "category", "version",
    "stateBase64" and "sharedInstanceId" are read when they are strings (else
    empty), "uniqueId" and "deprecatedUid" as integers (0 when absent), and
    "padNoteMidi" as 60 when absent or 0, else clamped to 36..96.

    Refuses "Missing required argument: " + name, name + " must be an external
    plugin descriptor object", and "plugin must contain a valid external plugin
    descriptor" (whatever the name) when name, formatName or identifier is empty.
*/
domain::ExternalPluginInsertState parsePluginDescriptionArgument (const juce::var& arguments, const juce::String& name);

/**
    A pattern timing 0..8 (quarter .. thirty-second triplet, then no quantize)
    from a readable name ("eighth_triplet"), a no-quantize alias ("no", "none",
    "off") or an engine label ("1/8t", "NO"), trimmed and in any case. Refuses
    as `requireString`, then with the one fixed text that lists every word.
*/
int parsePatternTimingGrid (const juce::var& arguments, const juce::String& name);

/**
    A JSON object with the properties set in list order; a later pair whose key
    was set before replaces that value where it stands. Tool results are built
    with it because clients see the keys in the order they were added.

        return makeJsonObject ({{"ok", true}, {"modelGeneration", generation}, {"tempoBpm", bpm}});
*/
juce::var makeJsonObject (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties);

/** {"type": "string", "enum": the twenty words `parsePatternTimingGrid` documents, "description"}. */
juce::var makeGridNameSchema();

/** {"type": "array", "items": {"type": "integer", "minimum": 1, "maximum": 2147483647,
    "description": description}}: the description sits on the items. */
juce::var makePositiveIntegerArraySchema (const juce::String& description);

} // namespace qo::desktop
