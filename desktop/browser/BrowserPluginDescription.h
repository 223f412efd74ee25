#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

/*
    The sample browser's instrument plug-in as JSON: the description an
    instrument drag carries onto a pad (read back by the pads page) and the
    AI browser tools list. Pure functions; message thread in practice.
*/
namespace qo::desktop
{

inline constexpr const char* browserInstrumentDragType = "qostudio.browserInstrumentPlugin";

/** "name", "displayName" (descriptiveName, else name), "descriptiveName", "formatName",
    "identifier", "fileOrIdentifier", "manufacturerName", "category", "version", "stateBase64",
    "sharedInstanceId" (texts), then "padNoteMidi", "uniqueId", "deprecatedUid" (integers), in
    this order. */
juce::var browserPluginDescriptionToJson (const domain::ExternalPluginInsertState& plugin);

/** {"type": "qostudio.browserInstrumentPlugin", "displayName", "plugin": the description}. */
juce::var makeBrowserInstrumentDragDescription (const domain::ExternalPluginInsertState& plugin);

} // namespace qo::desktop
