/*
 * Builds JSON values for an instrument plug-in: a flat record of its fields, and a drag payload
 * that wraps this record with a type and a label. Nothing is kept between calls.
 */
#include "desktop/browser/BrowserPluginDescription.h"

#include "project/ProjectValueJson.h"

namespace qo::desktop
{

juce::var browserPluginDescriptionToJson (const domain::ExternalPluginInsertState& plugin)
{
    // The display name is stored beside the names it is chosen from, so a reader can show it
    // without repeating the choice.
    return project::JsonObjectWriter()
        .setText ("name", plugin.name)
        .setText ("displayName", plugin.displayName())
        .setText ("descriptiveName", plugin.descriptiveName)
        .setText ("formatName", plugin.formatName)
        .setText ("identifier", plugin.identifier)
        .setText ("fileOrIdentifier", plugin.fileOrIdentifier)
        .setText ("manufacturerName", plugin.manufacturerName)
        .setText ("category", plugin.category)
        .setText ("version", plugin.version)
        .setText ("stateBase64", plugin.stateBase64.str())
        .setText ("sharedInstanceId", plugin.sharedInstanceId)
        .setInteger ("padNoteMidi", plugin.padNoteMidi)
        .setInteger ("uniqueId", plugin.uniqueId)
        .setInteger ("deprecatedUid", plugin.deprecatedUid)
        .toVar();
}

juce::var makeBrowserInstrumentDragDescription (const domain::ExternalPluginInsertState& plugin)
{
    // The type lets a receiver tell this payload from other drags, and the label can be read
    // without opening the nested record.
    return project::JsonObjectWriter()
        .setText ("type", browserInstrumentDragType)
        .setText ("displayName", plugin.displayName())
        .set ("plugin", browserPluginDescriptionToJson (plugin))
        .toVar();
}

} // namespace qo::desktop
