/*
 * Describes a hosted plug-in in two forms, a short description and one that also carries the saved
 * state. Both start from the same writer and then add their own keys, so a change to the shared
 * texts reaches both answers. They differ in how they choose the effective instance id.
 */
#include "desktop/mcp/PluginDescriptionJson.h"

#include "project/ProjectValueJson.h"

namespace qo::desktop
{
namespace
{
    /** A writer holding the texts both answers open with, "name" to "version". */
    project::JsonObjectWriter pluginNamesWriter (const domain::ExternalPluginInsertState& plugin)
    {
        project::JsonObjectWriter writer;
        writer.setText ("name", plugin.name)
            .setText ("displayName", plugin.displayName())
            .setText ("descriptiveName", plugin.descriptiveName)
            .setText ("formatName", plugin.formatName)
            .setText ("identifier", plugin.identifier)
            .setText ("fileOrIdentifier", plugin.fileOrIdentifier)
            .setText ("manufacturerName", plugin.manufacturerName)
            .setText ("category", plugin.category)
            .setText ("version", plugin.version);
        return writer;
    }
} // namespace

// A shared id wins because several users of one instance carry it; the other two merely name the
// plug-in itself.
std::string pluginEffectiveInstanceId (const domain::ExternalPluginInsertState& plugin)
{
    if (! plugin.sharedInstanceId.empty())
        return plugin.sharedInstanceId;

    return plugin.identifier.empty() ? plugin.fileOrIdentifier : plugin.identifier;
}

juce::var pluginDescriptionToJson (const domain::ExternalPluginInsertState& plugin)
{
    return pluginNamesWriter (plugin)
        .setText ("sharedInstanceId", plugin.sharedInstanceId)
        .setText ("effectiveInstanceId", pluginEffectiveInstanceId (plugin))
        .setInteger ("padNoteMidi", plugin.padNoteMidi)
        .setInteger ("uniqueId", plugin.uniqueId)
        .setInteger ("deprecatedUid", plugin.deprecatedUid)
        .toVar();
}

// The effective id is worked out here without `pluginEffectiveInstanceId`: a plug-in with only
// fileOrIdentifier set gets an empty text here, but that fileOrIdentifier in the description.
juce::var pluginStateToJson (const domain::ExternalPluginInsertState& plugin)
{
    return pluginNamesWriter (plugin)
        .setText ("stateBase64", plugin.stateBase64.str())
        .setText ("sharedInstanceId", plugin.sharedInstanceId)
        .setText ("effectiveInstanceId", plugin.sharedInstanceId.empty() ? plugin.identifier : plugin.sharedInstanceId)
        .setInteger ("padNoteMidi", plugin.padNoteMidi)
        .setInteger ("uniqueId", plugin.uniqueId)
        .setInteger ("deprecatedUid", plugin.deprecatedUid)
        .toVar();
}

} // namespace qo::desktop
