// Builders for the JSON Schemas of tool arguments.
//
// Every input schema is an object with, in this order, "type" "object", an
// optional "properties" object, an optional "required" array and
// "additionalProperties" false. JUCE objects keep their members in insertion
// order and write them in that order, so the builders add members exactly in
// the order tools/list must show them.
#pragma once

#include <juce_core/juce_core.h>

namespace qo::mcp
{

/** Which form a tool without arguments (or with only optional ones) takes. */
enum class SchemaProperties
{
    omitWhenEmpty,
    alwaysWrite
};

/** {"type": "object", "properties"?, "required"?, "additionalProperties": false}.
    `properties` is a JSON object (or void for none); "required" is written only
    when `required` is not empty; an empty "properties" object is written only
    with SchemaProperties::alwaysWrite. */
juce::var makeObjectSchema (const juce::var& properties, const juce::StringArray& required = {},
                            SchemaProperties form = SchemaProperties::omitWhenEmpty);

/** {"type": "integer", "minimum", "maximum", "description"}; no "description" when it is empty. */
juce::var makeIntegerProperty (juce::int64 minimum, juce::int64 maximum, const juce::String& description = {});

/** {"type": "number", "minimum", "maximum", "description"}; no "description" when it is empty. */
juce::var makeNumberProperty (double minimum, double maximum, const juce::String& description = {});

/** {"type": "string", "description"}; no "description" when it is empty. */
juce::var makeStringProperty (const juce::String& description = {});

/** {"type": "string", "enum": the values in order, "description"}; no "description" when it is empty. */
juce::var makeStringEnumProperty (const juce::StringArray& values, const juce::String& description = {});

/** {"type": "boolean", "description"}. */
juce::var makeBooleanProperty (const juce::String& description);

/** A JSON array of the names, in order. */
juce::var makeRequiredList (const juce::StringArray& names);

/** The optional generation guard most editing tools take: integer 0..2147483647. */
juce::var makeExpectedGenerationProperty();

/** {"type": "string", "enum": [the 16 insert effect ids], "description": "Internal effect type id"}. */
juce::var makeInternalEffectTypeEnumeration();

/** Target object with kinds "pad", "group", "audio_track". */
juce::var makeAutomationTargetSchema();

/** Target object with kinds "pad", "group", "audio_track", "send_a", "send_b", "master". */
juce::var makeMixerTargetSchema();

} // namespace qo::mcp
