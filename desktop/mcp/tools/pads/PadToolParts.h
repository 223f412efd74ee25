#pragma once

#include "desktop/mcp/McpToolArgumentTargets.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/ProjectStateJson.h"
#include "desktop/mcp/analysis/PadWaveformAnalysis.h"
#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"

#include <vector>

/*
    What the pad domain's tools share, and its parts: the parameter tools
    (pitch, trigger, ADSR, region, chop, clear, copy, rename and the reader),
    the source and instrument tools, the sample jobs with the manual BPM, and
    the waveform analysis with the transient chop. Message thread, like the
    handlers.
*/
namespace qo::desktop::pad_tools
{

std::vector<CataloguedTool> makePadParameterTools (McpToolContext& service);
std::vector<CataloguedTool> makePadSourceTools (McpToolContext& service);
std::vector<CataloguedTool> makePadSampleJobTools (McpToolContext& service);
std::vector<CataloguedTool> makePadWaveformTools (McpToolContext& service);

/** The waveform analysis of a pad (see desktop/mcp/analysis): renders the pad, scans the
    render for transients and answers the report; the render is deleted on every way out. */
juce::var analyzePadWaveform (McpToolContext& service, int group, int pad, const PadWaveformSettings& settings);

inline constexpr const char* noSampleMessage = "Pad has no sample; assign one first";

[[noreturn]] inline void refuse (const juce::String& message)
{
    throw mcp::ToolError (message.toStdString());
}

inline void requireApplied (bool applied, const char* refusal)
{
    if (! applied)
        throw mcp::ToolError (refusal);
}

/** A pad as the arguments address it: `groupIndex` 1..8 then `padIndex` 1..16, read in that
    order (the refusals of the range checks). */
struct PadAddress
{
    int group = 0;
    int pad = 0;

    domain::PadTrackId id() const
    {
        return domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group),
                                                    static_cast<std::uint16_t> (pad));
    }
    juce::String label() const { return padLabel (group, pad); }
};

inline PadAddress readPadAddress (const juce::var& arguments, const char* groupName = "groupIndex",
                                  const char* padName = "padIndex")
{
    PadAddress address;
    address.group = static_cast<int> (requireIntegerInRange (arguments, groupName, 1, 8));
    address.pad = static_cast<int> (requireIntegerInRange (arguments, padName, 1, 16));
    return address;
}

/** The pad, which must hold a sample. */
inline domain::AudioSampleSource requirePadSample (const McpToolContext& service, const PadAddress& address)
{
    const auto sample = service.requirePad (address.group, address.pad).audioSampleSource();

    if (! sample.has_value())
        refuse (noSampleMessage);

    return *sample;
}

/** The pad address schema members every pad tool starts with. */
inline void addPadAddressProperties (juce::DynamicObject& properties)
{
    properties.setProperty ("groupIndex", mcp::makeIntegerProperty (1, 8, "Group 1-8"));
    properties.setProperty ("padIndex", mcp::makeIntegerProperty (1, 16, "Pad 1-16 within the group"));
}

/** An object schema of the pad address, then `more` in order, then (for edits)
    `expectedGeneration`; `required` are the required names after the address. */
inline juce::var makePadSchema (std::initializer_list<std::pair<juce::Identifier, juce::var>> more,
                                const juce::StringArray& required, bool withExpectedGeneration = true)
{
    auto* properties = new juce::DynamicObject();
    juce::var holder (properties);
    addPadAddressProperties (*properties);

    for (const auto& [name, schema] : more)
        properties->setProperty (name, schema);

    if (withExpectedGeneration)
        properties->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());

    juce::StringArray requiredNames ({"groupIndex", "padIndex"});
    requiredNames.addArray (required);
    return mcp::makeObjectSchema (holder, requiredNames);
}

/** The pad JSON after an edit. */
inline juce::var padResult (const McpToolContext& service, const PadAddress& address)
{
    return service.padToJson (address.group, address.pad);
}

} // namespace qo::desktop::pad_tools
