/*
 * Builds juce::var trees that describe tool arguments as JSON Schema. The property builders each
 * return one typed fragment; a caller gathers fragments in a properties object, and
 * makeObjectSchema wraps that object with its type, the required names and the ban on extra
 * members. The two target schemas are made from these same builders through one shared helper and
 * differ only in their kinds and the text that describes them.
 */
#include "mcp/ToolSchema.h"

namespace qo::mcp
{
namespace
{
    /** Catalogue entries without a description leave the member out rather than write "". */
    void setDescription (juce::DynamicObject& property, const juce::String& description)
    {
        // An empty text adds no member at all, so the builders that pass through here can take the
        // description as an optional argument.
        if (description.isNotEmpty())
            property.setProperty ("description", description);
    }

    juce::var makeArray (const juce::StringArray& values)
    {
        // An empty list still gives a JSON array, written as [], and not a void value.
        juce::Array<juce::var> array;
        for (const auto& value : values)
            array.add (value);
        return array;
    }

    juce::var makeTargetSchema (const juce::StringArray& kinds, const juce::String& kindDescription)
    {
        // The raw pointer has no owner until juce::var (kind) takes a reference below; from then
        // on reference counting keeps the object alive, so nothing here deletes it.
        auto* kind = new juce::DynamicObject();
        kind->setProperty ("type", "string");
        kind->setProperty ("enum", makeArray (kinds));
        kind->setProperty ("description", kindDescription);

        auto* properties = new juce::DynamicObject();
        properties->setProperty ("kind", juce::var (kind));
        properties->setProperty ("groupIndex",
                                 makeIntegerProperty (1, 8, "Group 1-8; required for pad and group targets"));
        properties->setProperty ("padIndex", makeIntegerProperty (1, 16, "Pad 1-16; required for pad targets"));
        properties->setProperty (
            "audioTrackId", makeIntegerProperty (1, 2147483647, "Audio track id; required for audio_track targets"));

        // Only "kind" can be required here, because the other members depend on its value.
        // {"kind": "pad"} alone therefore satisfies this schema; the need for groupIndex and
        // padIndex is stated only in their description texts.
        return makeObjectSchema (juce::var (properties), {"kind"});
    }
} // namespace

juce::var makeObjectSchema (const juce::var& properties, const juce::StringArray& required, SchemaProperties form)
{
    auto* schema = new juce::DynamicObject();
    schema->setProperty ("type", "object");

    // Null for a void var, so "no properties" and "not an object" take the same path.
    auto* propertyObject = properties.getDynamicObject();
    const bool hasProperties = propertyObject != nullptr && ! propertyObject->getProperties().isEmpty();
    // With void properties, omitWhenEmpty writes no "properties" member and alwaysWrite writes a
    // new empty object. A given object is shared by reference, not copied, so a later change to it
    // also shows in this schema.
    if (hasProperties || form == SchemaProperties::alwaysWrite)
        schema->setProperty ("properties",
                             propertyObject != nullptr ? properties : juce::var (new juce::DynamicObject()));

    if (! required.isEmpty())
        schema->setProperty ("required", makeRequiredList (required));

    // Written for every form, so even a tool without arguments declares that it accepts no
    // members.
    schema->setProperty ("additionalProperties", false);
    return juce::var (schema);
}

juce::var makeIntegerProperty (juce::int64 minimum, juce::int64 maximum, const juce::String& description)
{
    auto* property = new juce::DynamicObject();
    property->setProperty ("type", "integer");
    // The bounds stay 64-bit integers in the var and are written without a fraction, unlike the
    // doubles of makeNumberProperty.
    property->setProperty ("minimum", minimum);
    property->setProperty ("maximum", maximum);
    setDescription (*property, description);
    return juce::var (property);
}

juce::var makeNumberProperty (double minimum, double maximum, const juce::String& description)
{
    auto* property = new juce::DynamicObject();
    property->setProperty ("type", "number");
    property->setProperty ("minimum", minimum);
    property->setProperty ("maximum", maximum);
    setDescription (*property, description);
    return juce::var (property);
}

juce::var makeStringProperty (const juce::String& description)
{
    auto* property = new juce::DynamicObject();
    property->setProperty ("type", "string");
    setDescription (*property, description);
    return juce::var (property);
}

juce::var makeStringEnumProperty (const juce::StringArray& values, const juce::String& description)
{
    auto* property = new juce::DynamicObject();
    property->setProperty ("type", "string");
    property->setProperty ("enum", makeArray (values));
    setDescription (*property, description);
    return juce::var (property);
}

juce::var makeBooleanProperty (const juce::String& description)
{
    auto* property = new juce::DynamicObject();
    property->setProperty ("type", "boolean");
    // Set directly and not through setDescription, so here an empty text would be written as "".
    property->setProperty ("description", description);
    return juce::var (property);
}

juce::var makeRequiredList (const juce::StringArray& names)
{
    return makeArray (names);
}

juce::var makeExpectedGenerationProperty()
{
    // The upper bound is the largest std::int32_t, the type in which checkExpectedGeneration
    // compares the value.
    return makeIntegerProperty (0, 2147483647, "modelGeneration from a previous read; refused when stale");
}

juce::var makeInternalEffectTypeEnumeration()
{
    // The 16 types insert chains offer, in their catalogue order. This layer
    // does not link the model, so the ids are written out here.
    static const juce::StringArray ids{"filter-low-pass",
                                       "filter-high-pass",
                                       "filter-band-pass",
                                       "eq-low",
                                       "eq-mid",
                                       "eq-high",
                                       "comp",
                                       "drum-compressor",
                                       "limit",
                                       "delay",
                                       "tape-delay",
                                       "flanger",
                                       "phaser",
                                       "reverb",
                                       "ring-mod",
                                       "vinyl-sim"};

    // The id list is built once, on the first call, but the schema object is new each time, so
    // changing one returned tree does not affect another.
    auto* property = new juce::DynamicObject();
    property->setProperty ("type", "string");
    property->setProperty ("enum", makeArray (ids));
    property->setProperty ("description", "Internal effect type id");
    return juce::var (property);
}

juce::var makeAutomationTargetSchema()
{
    return makeTargetSchema ({"pad", "group", "audio_track"}, "Automation owner kind");
}

juce::var makeMixerTargetSchema()
{
    // The kinds send_a, send_b and master need no index or track id: {"kind": "master"} is already
    // a complete target.
    return makeTargetSchema ({"pad", "group", "audio_track", "send_a", "send_b", "master"}, "Mixer/insert target kind");
}

} // namespace qo::mcp
