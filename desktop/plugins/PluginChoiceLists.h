#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/*
    What the choosers and the settings page list of the known plug-ins. The
    choice lists hold the enabled effects or instruments; the scanned list
    every usable plug-in with its switch. Each is built afresh from a copy of
    the known list's descriptions and sorted by display name in natural order
    ignoring case ("Plugin 2" before "plugin 10"; equal names in no fixed
    order). Identifiers are compared exactly against the disabled list. Pure;
    any thread.
*/
namespace qo::desktop
{

/** One choosable plug-in: its state as a project would store it, without saved data. */
struct ExternalPluginChoice
{
    domain::ExternalPluginInsertState plugin;
};

/** One usable known plug-in of the settings page, with whether it is switched on. */
struct ScannedPlugin
{
    domain::ExternalPluginInsertState description;
    bool enabled = true;
};

enum class PluginChoiceKind
{
    effect,
    instrument
};

std::vector<ExternalPluginChoice> buildPluginChoices (const juce::Array<juce::PluginDescription>& types,
                                                      const juce::StringArray& disabledIdentifiers,
                                                      PluginChoiceKind kind);

/** Ties of display name go by format name. */
std::vector<ScannedPlugin> buildScannedPlugins (const juce::Array<juce::PluginDescription>& types,
                                                const juce::StringArray& disabledIdentifiers);

/** Whether the trimmed search text is empty, or is part of the lower-cased display name,
    maker or format name. */
bool pluginChoiceMatchesSearch (const domain::ExternalPluginInsertState& plugin, const juce::String& searchText);

} // namespace qo::desktop
