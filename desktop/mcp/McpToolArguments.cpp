/*
 * Reads plug-in descriptors and pattern timings from tool arguments, and builds the JSON objects
 * and schemas the tools hand out. The timing parser and the grid schema draw on the same name
 * table, alias list and engine labels, so the words offered to a client are the words accepted
 * from it. makeJsonObject is the base of both schema builders.
 */
#include "desktop/mcp/McpToolArguments.h"

#include "mcp/ToolSchema.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <array>

namespace qo::desktop
{
namespace
{
    // The readable names of timings 0..7; 8 (no quantize) has the aliases below.
    constexpr std::array<const char*, 8> readableTimingNames{
        "quarter",   "quarter_triplet",   "eighth",        "eighth_triplet",
        "sixteenth", "sixteenth_triplet", "thirty_second", "thirty_second_triplet",
    };
    // An alias added here reaches both the parser and the schema, but the refusal text below is
    // written by hand and has to be extended with it.
    constexpr std::array<const char*, 3> noQuantizeAliases{"no", "none", "off"};
    constexpr int noQuantizeTiming = 8;

    constexpr const char* timingGridMessage =
        "timing must be no, quarter, quarter_triplet, eighth, eighth_triplet, sixteenth, sixteenth_triplet, "
        "thirty_second, thirty_second_triplet, or the engine labels NO, 1/4, 1/4t, 1/8, 1/8t, 1/16, 1/16t, 1/32, "
        "1/32t";

    juce::String engineTimingLabel (int timing)
    {
        // Copied by its explicit length, so the label does not need a terminating zero.
        const auto label = sequencer::quantizeName (timing);
        return juce::String (label.data(), label.size());
    }
} // namespace

domain::ExternalPluginInsertState parsePluginDescriptionArgument (const juce::var& arguments, const juce::String& name)
{
    const auto value = requireProperty (arguments, name);
    // Text, numbers, arrays and null have no dynamic object and are refused here, before any field
    // is read.
    if (value.getDynamicObject() == nullptr)
        throw mcp::ToolError ((name + " must be an external plugin descriptor object").toStdString());

    const auto text = [&value] (const char* key) { return getStringProperty (value, key).toStdString(); };

    domain::ExternalPluginInsertState plugin;
    plugin.name = text ("name");
    plugin.descriptiveName = text ("descriptiveName");
    plugin.formatName = text ("formatName");
    plugin.identifier = text ("identifier");
    plugin.fileOrIdentifier = text ("fileOrIdentifier");
    plugin.manufacturerName = text ("manufacturerName");
    plugin.category = text ("category");
    plugin.version = text ("version");
    plugin.stateBase64 = text ("stateBase64");
    plugin.sharedInstanceId = text ("sharedInstanceId");
    plugin.uniqueId = getIntProperty (value, "uniqueId");
    plugin.deprecatedUid = getIntProperty (value, "deprecatedUid");

    const int note = getIntProperty (value, "padNoteMidi");
    // An explicit 0 cannot be told from an absent note, so both become 60. Other values are
    // clamped: 20 gives 36, 64 stays and 100 gives 96.
    plugin.padNoteMidi = note == 0 ? 60 : std::clamp (note, 36, 96);

    // Checked last, since validity depends on the fields filled in above.
    if (! plugin.isValid())
        throw mcp::ToolError ("plugin must contain a valid external plugin descriptor");
    return plugin;
}

int parsePatternTimingGrid (const juce::var& arguments, const juce::String& name)
{
    const auto word = requireString (arguments, name).trim().toLowerCase();

    // The position in the table is the timing itself, so "eighth_triplet" gives 3. Reordering the
    // names would change what clients' words mean.
    for (int timing = 0; timing < static_cast<int> (readableTimingNames.size()); ++timing)
        if (word == readableTimingNames[static_cast<size_t> (timing)])
            return timing;
    for (const auto* alias : noQuantizeAliases)
        if (word == alias)
            return noQuantizeTiming;
    // The engine's own labels, in any case: "1/8T" and "No" are accepted too.
    for (int timing = 0; timing <= noQuantizeTiming; ++timing)
        if (word == engineTimingLabel (timing).toLowerCase())
            return timing;

    throw mcp::ToolError (timingGridMessage);
}

juce::var makeJsonObject (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
{
    // The var returned below holds the object by reference count, so nobody has to delete it.
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        object->setProperty (key, value);
    return juce::var (object);
}

juce::var makeGridNameSchema()
{
    juce::Array<juce::var> words;
    for (const auto* name : readableTimingNames)
        words.add (name);
    for (const auto* alias : noQuantizeAliases)
        words.add (alias);
    // The no-quantize label goes ahead of labels 0..7, as in the refusal text. With 8 names and 3
    // aliases before them, the list has 20 words.
    words.add (engineTimingLabel (noQuantizeTiming));
    for (int timing = 0; timing < noQuantizeTiming; ++timing)
        words.add (engineTimingLabel (timing));

    return makeJsonObject ({
        {"type", "string"},
        {"enum", words},
        {"description", "Pattern timing grid. Accepts readable names, no quantize aliases, or engine labels."},
    });
}

juce::var makePositiveIntegerArraySchema (const juce::String& description)
{
    return makeJsonObject ({
        {"type", "array"},
        {"items", mcp::makeIntegerProperty (1, 2147483647, description)},
    });
}

} // namespace qo::desktop
