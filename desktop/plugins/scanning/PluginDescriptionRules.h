#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_processors/juce_audio_processors.h>

/*
    What a scanned plug-in description is to the program: an instrument (the
    instrument flag, or "instrument" or "synth" in its category), an effect
    (not an instrument, with inputs and outputs, or "fx" or "effect" in its
    category), usable (either, or at least one output), and the plug-in state
    the project stores for it. Pure; any thread.
*/
namespace qo::desktop
{

bool isInstrumentDescription (const juce::PluginDescription& description);
bool isEffectDescription (const juce::PluginDescription& description);
bool isUsableDescription (const juce::PluginDescription& description);
/** "VST" or "VST3", ignoring case. */
bool isVstFormat (const juce::String& formatName);

/** Name, descriptive name, format, identifier string, file, maker, category, version and
    both ids; nothing else. */
domain::ExternalPluginInsertState makeInsertStateFromDescription (const juce::PluginDescription& description);

/** The descriptive name when not empty, else the name. */
juce::String displayNameOf (const domain::ExternalPluginInsertState& plugin);

/** Natural order ignoring case (runs of digits by value): "Plugin 2" before "plugin 10". */
bool isBeforeInNaturalOrder (const juce::String& a, const juce::String& b);

} // namespace qo::desktop
