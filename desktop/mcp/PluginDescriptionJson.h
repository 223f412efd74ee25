#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

/*
    A hosted plug-in's description as the AI tools show it (loaded
    instruments, a pad's or track's instrument, insert plug-ins). Pure
    functions of their argument; message thread in practice.
*/
namespace qo::desktop
{

/** The instance a plug-in plays through: sharedInstanceId, else identifier, else
    fileOrIdentifier (the first that is not empty). */
std::string pluginEffectiveInstanceId (const domain::ExternalPluginInsertState& plugin);

/** The 14-key description: "name", "displayName" (descriptiveName, else name),
    "descriptiveName", "formatName", "identifier", "fileOrIdentifier", "manufacturerName",
    "category", "version", "sharedInstanceId", "effectiveInstanceId"
    (`pluginEffectiveInstanceId`), then the integers "padNoteMidi", "uniqueId",
    "deprecatedUid". The saved state is not part of it. */
juce::var pluginDescriptionToJson (const domain::ExternalPluginInsertState& plugin);

/** The 15-key state the plug-in lists show, the description with the saved state: "name",
    "displayName", "descriptiveName", "formatName", "identifier", "fileOrIdentifier",
    "manufacturerName", "category", "version", "stateBase64", "sharedInstanceId",
    "effectiveInstanceId" (sharedInstanceId, else identifier: no third fallback), "padNoteMidi",
    "uniqueId", "deprecatedUid". */
juce::var pluginStateToJson (const domain::ExternalPluginInsertState& plugin);

} // namespace qo::desktop
