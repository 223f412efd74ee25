/*
 * Reads the song render options from a tool call, fills in defaults for those left out, and builds
 * the schema that announces them. The small readers at the top each handle one kind of option and
 * throw on a bad value. The destination folder is created only after the other options have
 * passed, so a refused call leaves no new folder behind.
 */
#include "desktop/mcp/tools/render/RenderOptions.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/McpToolArguments.h"
#include "mcp/ToolDefinition.h"
#include "mcp/ToolSchema.h"
#include "project/ProjectFolders.h"

#include <algorithm>
#include <initializer_list>

namespace qo::desktop
{

namespace
{
    [[noreturn]] void refuseOption (const juce::String& message)
    {
        throw mcp::ToolError (message.toStdString());
    }

    // The fallback goes through the same check as a given value, so it must itself be among
    // `choices`.
    juce::String readChoice (const juce::var& arguments, const juce::String& name, const juce::String& fallback,
                             const juce::StringArray& choices)
    {
        const auto text = hasJsonProperty (arguments, name) ? requireString (arguments, name) : fallback;
        return requireOneOf (text, choices, name);
    }

    /** An integer in [minimum, maximum] that must also be one of `allowed`; `fallback` when absent. */
    int readListedInteger (const juce::var& arguments, const juce::String& name, int fallback,
                           std::initializer_list<int> allowed, const juce::String& refusal)
    {
        if (! hasJsonProperty (arguments, name))
            return fallback;

        // The range is taken from the first and last entries, so `allowed` must be non-empty and
        // in ascending order. With 128, 192, 256, 320, a value of 100 fails the range check here,
        // while 200 passes it and is refused by the search below.
        const auto value =
            static_cast<int> (requireIntegerInRange (arguments, name, *allowed.begin(), *(allowed.end() - 1)));

        if (std::find (allowed.begin(), allowed.end(), value) == allowed.end())
            refuseOption (refusal);

        return value;
    }

    juce::var enumOf (std::initializer_list<int> values)
    {
        juce::Array<juce::var> list;

        for (const auto value : values)
            list.add (value);

        return list;
    }

    // The "description" key is left out altogether when no text is given.
    juce::var integerEnumProperty (std::initializer_list<int> values, const juce::String& description = {})
    {
        auto property = makeJsonObject ({{"type", "integer"}, {"enum", enumOf (values)}});

        if (description.isNotEmpty())
            property.getDynamicObject()->setProperty ("description", description);

        return property;
    }
} // namespace

RenderOptions parseRenderOptions (const juce::var& arguments, const audio::PadAuditionEngine& engine,
                                  const juce::File& defaultDirectory)
{
    RenderOptions options;
    // The engine's loop state matters only when "range" is absent: with the song loop on the
    // default is "loop", otherwise "all".
    options.range = readChoice (arguments, "range", engine.isSongLoopEnabled() ? "loop" : "all", {"loop", "all"});
    options.fileType = readChoice (arguments, "fileType", "wav", {"wav", "mp3"});
    options.sampleRate =
        readListedInteger (arguments, "sampleRate", 44100, {44100, 48000}, "sampleRate must be 44100 or 48000");
    options.bitDepth = readListedInteger (arguments, "bitDepth", 24, {16, 24, 32}, "bitDepth must be 16, 24 or 32");
    options.mp3BitRateKbps = readListedInteger (arguments, "mp3BitRateKbps", 320, {128, 192, 256, 320},
                                                "mp3BitRateKbps must be 128, 192, 256 or 320");
    // Set first and replaced only by a given path. An empty or blank "destinationDirectory" does
    // not fall back to it, since it fails the absolute path test.
    options.destinationDirectory = defaultDirectory;

    if (hasJsonProperty (arguments, "destinationDirectory"))
    {
        const auto path = requireString (arguments, "destinationDirectory").trim();

        // A relative path would be taken against whatever folder the program happens to run in.
        if (! juce::File::isAbsolutePath (path))
            refuseOption ("destinationDirectory must be an absolute folder path");

        options.destinationDirectory = juce::File (path);
    }

    // Applies to the default folder as well as to a given one.
    if (! project::createDirectoryWithAncestors (options.destinationDirectory))
        refuseOption ("Could not create the render destination folder");

    return options;
}

juce::String renderTooLargeMessage (std::int64_t neededBytes)
{
    // For 805306368 bytes the text says 768.0 MiB against a limit of 512 MiB. The limit is a whole
    // number of MiB, so its integer division loses nothing.
    return "MCP render is too large to post-process in memory (needs about " +
           juce::String (static_cast<double> (neededBytes) / 1048576.0, 1) + " MiB, limit " +
           juce::String (renderMemoryLimitBytes / 1048576) +
           " MiB). Render a shorter range or use WAV export until chunked writing is implemented.";
}

// The value lists repeat those checked in parseRenderOptions, so a change to one must be made in
// the other. "name" is not read there; a handler that needs it must read it from the arguments
// itself.
juce::var makeRenderToolInputSchema()
{
    return makeJsonObject (
        {{"range", mcp::makeStringEnumProperty ({"loop", "all"},
                                                "Render LOOP or ALL. Omit to follow the current app loop state.")},
         {"destinationDirectory",
          mcp::makeStringProperty ("Optional absolute folder path. If omitted, QO Studio Projects/Renders is used.")},
         {"name",
          mcp::makeStringProperty ("File name for master, or prefix/folder name for stems. Defaults to project name.")},
         {"fileType", mcp::makeStringEnumProperty ({"wav", "mp3"})},
         {"sampleRate", integerEnumProperty ({44100, 48000})},
         {"bitDepth",
          integerEnumProperty ({16, 24, 32}, "WAV bit depth. MP3 is always written as 16-bit encoder input.")},
         {"mp3BitRateKbps", integerEnumProperty ({128, 192, 256, 320})}});
}

} // namespace qo::desktop
