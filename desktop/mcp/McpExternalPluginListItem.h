#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/** One known (scanned) plug-in as the plug-in scan tools list it: six texts from its
    description and whether it is offered in the insert and instrument lists. A plain value
    the controller builds on the message thread. */
struct McpExternalPluginListItem
{
    juce::String identifier;
    /** The descriptive name when not empty, else the name, else the identifier. */
    juce::String name;
    juce::String format;
    juce::String manufacturer;
    juce::String category;
    juce::String fileOrIdentifier;
    bool enabled = false;
};

} // namespace qo::desktop
