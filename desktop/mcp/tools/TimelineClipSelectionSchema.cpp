/*
 * Builds the JSON schema properties with which tools take a selection of SONG timeline clips,
 * either alone or with the expected generation added at the end.
 */
#include "desktop/mcp/tools/TimelineClipSelectionSchema.h"

#include "desktop/mcp/McpToolArguments.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{

juce::var makeTimelineClipSelectionProperties()
{
    return makeJsonObject (
        {{"sequenceBlockIds", makePositiveIntegerArraySchema ("A sequence block id from the SONG timeline header")},
         {"padClipIds", makePositiveIntegerArraySchema ("A pad/pattern clip id on the SONG timeline")},
         {"audioClipIds", makePositiveIntegerArraySchema ("An audio clip id on the SONG timeline")},
         {"midiClipIds", makePositiveIntegerArraySchema ("A MIDI clip id on the SONG timeline")}});
}

juce::var makeTimelineClipSelectionPropertiesWithGeneration()
{
    auto properties = makeTimelineClipSelectionProperties();
    // The var refers to a shared object, so this changes `properties` in place. Each call builds a
    // new object, so the plain selection stays without this key.
    properties.getDynamicObject()->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());
    return properties;
}

} // namespace qo::desktop
