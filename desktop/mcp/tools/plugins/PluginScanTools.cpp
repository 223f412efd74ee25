/*
 * Lets a client read and change how external plug-ins are scanned: the custom folders, the scan
 * format and which scanned plug-ins are enabled. The work is done by host hooks, any of which may
 * be unset; a handler tests the hook it needs when it is called, so a tool stays listed even if
 * its hook is missing. Three readers at the end turn the host's state into JSON. Each editing tool
 * checks its arguments, calls its hook, then runs the matching reader again and adds whether
 * anything changed.
 */
#include "desktop/mcp/tools/plugins/PluginScanTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"

#include <functional>

namespace qo::desktop
{
namespace
{
    /** The reader's answer with "changed" as its last property. */
    juce::var withChanged (juce::var answer, bool changed)
    {
        // A `juce::var` shares its object when copied, so this writes into the object the reader
        // has just built. The readers make a new one on each call, so no earlier answer is
        // touched. An answer that is not an object goes back as it came.
        if (auto* object = answer.getDynamicObject())
            object->setProperty ("changed", changed);

        return answer;
    }

    /** The folder a path text names once one pair of surrounding quotes is gone, as the host
        reads it; none for a relative text, which would otherwise be resolved against wherever
        the program happened to start. */
    std::optional<juce::File> absoluteFolderOf (juce::String text)
    {
        text = text.trim();

        // The length test keeps a single quote character from serving as both the opening and the
        // closing one. Blanks are trimmed outside and then inside the quotes: a quoted
        // "/Plugins/VST3 " gives /Plugins/VST3.
        if (text.length() >= 2 && text.startsWithChar ('"') && text.endsWithChar ('"'))
            text = text.substring (1, text.length() - 1).trim();

        // Empty text, also what remains of a bare pair of quotes, is not absolute either and ends
        // here.
        if (! juce::File::isAbsolutePath (text))
            return std::nullopt;

        return juce::File (text);
    }

    /** One state object of the scan settings, made once at registration and shared by the
        state's reader and its editors. */
    using ScanState = std::function<juce::var()>;

    // The handler keeps its own copy of the reader, because the variable passed in lives only
    // until `makePluginScanTools` returns. The other makers do the same.
    mcp::ToolDefinition makeListScanPathsTool (const ScanState& scanPaths)
    {
        return {.name = "qo_list_vst_scan_paths",
                .title = "List VST Scan Paths",
                .description = "List the custom plug-in scan folders configured in Settings / VST, each with "
                               "whether it exists now, plus the selected scan format. Default locations of the "
                               "format are scanned besides these folders.",
                .inputSchema = mcp::makeObjectSchema ({}),
                .readOnly = true,
                .handler = [scanPaths] (const juce::var&) { return scanPaths(); }};
    }

    mcp::ToolDefinition makeGetScanFormatTool (const ScanState& scanFormat)
    {
        return {.name = "qo_get_plugin_scan_format",
                .title = "Get Plugin Scan Format",
                .description = "Read the plug-in scan format of Settings / VST; its mode is \"vst\", \"au\" or "
                               "\"vst_au\".",
                .inputSchema = mcp::makeObjectSchema ({}),
                .readOnly = true,
                .handler = [scanFormat] (const juce::var&) { return scanFormat(); }};
    }

    mcp::ToolDefinition makeListScannedTool (const ScanState& scannedPlugins)
    {
        return {.name = "qo_list_scanned_plugins",
                .title = "List Scanned Plugins",
                .description = "List the scanned external plug-ins and, for each, whether it is enabled for insert "
                               "and browser selection.",
                .inputSchema = mcp::makeObjectSchema ({}),
                .readOnly = true,
                .handler = [scannedPlugins] (const juce::var&) { return scannedPlugins(); }};
    }

    // Switches one plug-in on or off by its identifier. Both arguments are checked before the hook
    // is called, so a call with a bad "enabled" changes nothing.
    mcp::ToolDefinition makeSetEnabledTool (McpToolContext& service, const ScanState& scannedPlugins)
    {
        const auto properties = makeJsonObject (
            {{"identifier", mcp::makeStringProperty ("A plug-in identifier from qo_list_scanned_plugins")},
             {"enabled",
              mcp::makeBooleanProperty ("Whether the plug-in is to be offered in the insert and browser lists")}});

        return {.name = "qo_set_scanned_plugin_enabled",
                .title = "Set Scanned Plugin Enabled",
                .description = "Enable or disable one scanned external plug-in by identifier. A disabled plug-in "
                               "stays scanned but is no longer offered in the insert and instrument browser "
                               "lists. Answers the scanned plug-in list and whether the setting changed.",
                .inputSchema = mcp::makeObjectSchema (properties, {"identifier", "enabled"}),
                .handler = [&service, scannedPlugins] (const juce::var& arguments)
                {
                    const auto& hooks = service.getHooks();

                    if (! hooks.setScannedPluginEnabled)
                        throw mcp::ToolError ("Scanned plugin enabled setter is unavailable");

                    if (! requireProperty (arguments, "identifier").isString())
                        throw mcp::ToolError ("identifier must be a string");

                    // Trimmed before the empty test, so an identifier made only of blanks is
                    // refused as well.
                    const auto identifier = arguments["identifier"].toString().trim();

                    if (identifier.isEmpty())
                        throw mcp::ToolError ("identifier must not be empty");

                    const auto enabled = requireBool (arguments, "enabled");
                    // A statement of its own, ahead of the reader: C++ does not fix the order in
                    // which the arguments of one call are evaluated, and the list must be read
                    // after the change.
                    const auto changed = hooks.setScannedPluginEnabled (identifier, enabled);
                    return withChanged (scannedPlugins(), changed);
                }};
    }

    // Stores the chosen format and answers with mode and label as the host reports them
    // afterwards, not with the text that was sent.
    mcp::ToolDefinition makeSetScanFormatTool (McpToolContext& service, const ScanState& scanFormat)
    {
        const auto properties = makeJsonObject ({{"mode", mcp::makeStringEnumProperty ({"vst", "au", "vst_au"})}});

        return {.name = "qo_set_plugin_scan_format",
                .title = "Set Plugin Scan Format",
                .description = "Set the plug-in scan format of Settings / VST: \"vst\" for VST2 and VST3, \"au\" for "
                               "AudioUnit, \"vst_au\" for both. Takes effect at the next scan; this build hosts "
                               "VST3 only, so \"au\" is stored but finds nothing.",
                .inputSchema = mcp::makeObjectSchema (properties, {"mode"}),
                .handler = [&service, scanFormat] (const juce::var& arguments)
                {
                    const auto& hooks = service.getHooks();

                    if (! hooks.setPluginScanFormat)
                        throw mcp::ToolError ("Plugin scan format setter is unavailable");

                    // The three modes stand here and in the schema above; a new one has to be
                    // added to both.
                    const auto mode = requireOneOf (requireString (arguments, "mode"), {"vst", "au", "vst_au"}, "mode");
                    const auto changed = hooks.setPluginScanFormat (mode);
                    return withChanged (scanFormat(), changed);
                }};
    }

    // Adds a folder that must exist at the time of the call. It is stricter than the remove tool,
    // which accepts quotes and surrounding blanks and does not ask whether the folder is still
    // there.
    mcp::ToolDefinition makeAddScanPathTool (McpToolContext& service, const ScanState& scanPaths)
    {
        const auto properties =
            makeJsonObject ({{"path", mcp::makeStringProperty ("The existing folder to include in future VST scans")}});

        return {.name = "qo_add_vst_scan_path",
                .title = "Add VST Scan Path",
                .description = "Add an existing folder to the custom scan locations of Settings / VST. A folder "
                               "already in the list (in any letter case) changes nothing.",
                .inputSchema = mcp::makeObjectSchema (properties, {"path"}),
                .handler = [&service, scanPaths] (const juce::var& arguments)
                {
                    const auto& hooks = service.getHooks();

                    if (! hooks.addVstScanPath)
                        throw mcp::ToolError ("VST scan path add provider is unavailable");

                    // The text as sent must name a folder: a quoted or padded text does not.
                    const auto text = requireString (arguments, "path");

                    // The order matters: a `juce::File` is to be built from an absolute path only,
                    // so relative text is turned away before the folder test.
                    if (! juce::File::isAbsolutePath (text) || ! juce::File (text).isDirectory())
                        throw mcp::ToolError ("path must be an existing directory");

                    const auto changed = hooks.addVstScanPath (juce::File (text));
                    return withChanged (scanPaths(), changed);
                }};
    }

    // Removes a folder by its path alone, so one that has since been deleted or unplugged can
    // still be taken off the list.
    mcp::ToolDefinition makeRemoveScanPathTool (McpToolContext& service, const ScanState& scanPaths)
    {
        const auto properties =
            makeJsonObject ({{"path", mcp::makeStringProperty ("The custom scan folder path to remove")}});

        return {.name = "qo_remove_vst_scan_path",
                .title = "Remove VST Scan Path",
                .description = "Remove a folder from the custom scan locations of Settings / VST; the folder need "
                               "not exist any more. A folder not in the list changes nothing.",
                .inputSchema = mcp::makeObjectSchema (properties, {"path"}),
                .handler = [&service, scanPaths] (const juce::var& arguments)
                {
                    const auto& hooks = service.getHooks();

                    if (! hooks.removeVstScanPath)
                        throw mcp::ToolError ("VST scan path remove provider is unavailable");

                    const auto text = requireString (arguments, "path").trim();

                    // Empty text is an error, while a relative path is not: that one simply
                    // matches no folder and is answered with "changed" false.
                    if (text.isEmpty())
                        throw mcp::ToolError ("path must not be empty");

                    // Every custom folder is an absolute one: a relative text names none of them.
                    const auto folder = absoluteFolderOf (text);
                    // When there is no folder the hook is skipped and `changed` is false, so
                    // "Plugins/VST3" gives the unchanged list and no error.
                    const auto changed = folder.has_value() && hooks.removeVstScanPath (*folder);
                    return withChanged (scanPaths(), changed);
                }};
    }
} // namespace

// Makes the three readers once and gives each to the tool that lists the state and to those that
// edit it, so both answer in the same form. The readers and handlers hold `service` by reference,
// so it has to outlive the returned tools.
std::vector<CataloguedTool> makePluginScanTools (McpToolContext& service)
{
    // The hooks are fetched on every call and not stored here, so a reader works with those the
    // service has at that moment.
    const ScanState scanPaths = [&service] { return vstScanPathsToJson (service.getHooks()); };
    const ScanState scanFormat = [&service] { return pluginScanFormatToJson (service.getHooks()); };
    const ScanState scannedPlugins = [&service] { return scannedPluginsToJson (service.getHooks()); };

    return {{16, makeListScanPathsTool (scanPaths)},           {17, makeGetScanFormatTool (scanFormat)},
            {18, makeListScannedTool (scannedPlugins)},        {19, makeSetEnabledTool (service, scannedPlugins)},
            {20, makeSetScanFormatTool (service, scanFormat)}, {21, makeAddScanPathTool (service, scanPaths)},
            {22, makeRemoveScanPathTool (service, scanPaths)}};
}

// Only the folder list is indispensable here. Without the format hooks the answer falls back to
// "vst" and "VST", whereas `pluginScanFormatToJson` refuses in that case.
juce::var vstScanPathsToJson (const DesktopMcpHostHooks& hooks)
{
    if (! hooks.getVstScanPaths)
        throw mcp::ToolError ("VST scan path provider is unavailable");

    juce::Array<juce::var> paths;

    // Whether a folder exists is looked up on disk at each call, so a folder on a removed drive
    // stays in the list with "exists" false.
    for (const auto& folder : hooks.getVstScanPaths())
        paths.add (makeJsonObject ({{"path", folder.getFullPathName()}, {"exists", folder.isDirectory()}}));

    return makeJsonObject (
        {{"ok", true},
         {"scanFormatMode", hooks.getPluginScanFormatMode ? hooks.getPluginScanFormatMode() : juce::String ("vst")},
         {"scanFormatLabel", hooks.getPluginScanFormatLabel ? hooks.getPluginScanFormatLabel() : juce::String ("VST")},
         {"customPaths", paths},
         {"note", "Default locations for the selected plugin format are scanned in addition to customPaths."}});
}

// Both format hooks are needed, because the format is all this answer holds; a fallback would pass
// for a setting read from the host.
juce::var pluginScanFormatToJson (const DesktopMcpHostHooks& hooks)
{
    if (! hooks.getPluginScanFormatMode || ! hooks.getPluginScanFormatLabel)
        throw mcp::ToolError ("Plugin scan format provider is unavailable");

    return makeJsonObject ({{"ok", true},
                            {"scanFormatMode", hooks.getPluginScanFormatMode()},
                            {"scanFormatLabel", hooks.getPluginScanFormatLabel()}});
}

// Lists what the host reports, in its order and without filtering. Disabled plug-ins are included
// with "enabled" false, so a client can find their identifiers and enable them again.
juce::var scannedPluginsToJson (const DesktopMcpHostHooks& hooks)
{
    if (! hooks.listScannedPlugins)
        throw mcp::ToolError ("Scanned plugin provider is unavailable");

    juce::Array<juce::var> plugins;

    for (const auto& item : hooks.listScannedPlugins())
        plugins.add (makeJsonObject ({{"identifier", item.identifier},
                                      {"name", item.name},
                                      {"format", item.format},
                                      {"manufacturer", item.manufacturer},
                                      {"category", item.category},
                                      {"fileOrIdentifier", item.fileOrIdentifier},
                                      {"enabled", item.enabled}}));

    return makeJsonObject ({{"ok", true}, {"plugins", plugins}});
}

} // namespace qo::desktop
