/*
 * Turns the state a mixer channel stores into JSON values and back, with a writer and a reader for
 * each part: mix, colour, insert chain, plug-in state and automation lanes. A chain is handled
 * element by element: writeInsertChain calls writeInsert and readInsertChain calls readInsert,
 * both of which hand plug-in details to the public plug-in state functions. Lanes likewise pass
 * through writeLane and readLane. Readers start from a default model value and fill it in, so an
 * unusable value simply returns that default. The key texts of a pair must stay identical, since
 * nothing else ties them together.
 */
#include "project/MixerChannelJson.h"

#include "domain/InsertEffectCatalogue.h"
#include "project/ProjectValueJson.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qo::project
{
namespace
{
    constexpr const char* externalPluginKindText = "externalPlugin";
    constexpr const char* externalPluginTypeText = "external-plugin";

    // A plug-in state's pad note is held to 36..96 when read, with 60 as the fallback: a stored 20
    // becomes 36 and a stored 120 becomes 96.
    constexpr std::int32_t minPadNoteMidi = 36;
    constexpr std::int32_t maxPadNoteMidi = 96;
    constexpr std::int32_t defaultPadNoteMidi = 60;

    float clampParameter (float value) noexcept
    {
        // NaN would otherwise pass through std::clamp and be written as null.
        return std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    }

    std::uint8_t readColourComponent (const juce::var& object, const char* key)
    {
        // Clamping comes before the narrowing cast, which would otherwise wrap: 300 would turn
        // into 44 and -1 into 255, where the clamp gives 255 and 0.
        return static_cast<std::uint8_t> (std::clamp (readIntegerKey (object, key, 0), 0, 255));
    }

    // Writes one of two shapes: a plug-in insert carries "kind", "type" and "plugin", while an
    // internal effect carries "type" and "params" but no "kind". readInsert treats an insert as
    // internal unless one of the two texts marks a plug-in.
    juce::var writeInsert (const domain::InsertEffectState& insert)
    {
        JsonObjectWriter object;
        object.setText ("id", insert.id).setBoolean ("bypassed", insert.bypassed);

        if (insert.isExternalPlugin())
        {
            object.setText ("kind", externalPluginKindText)
                .setText ("type", externalPluginTypeText)
                .set ("plugin", writeExternalPluginState (insert.plugin));
            return object.toVar();
        }

        juce::Array<juce::var> params;
        for (auto value : insert.params)
            params.add (numberValue (static_cast<double> (clampParameter (value))));

        object.setText ("type", domain::insertEffectTypeId (insert.type)).set ("params", params);
        return object.toVar();
    }

    /** The id given, or the next generated one for this chain. */
    std::string insertIdOrGenerated (const juce::var& element, int& generatedCount, std::string_view suffix)
    {
        auto id = readTextKey (element, "id", "");
        if (! id.empty())
            return id;

        // Raised before use, so the first generated number is 1. In a chain of two internal
        // inserts where only the second lacks an id, that second one gets an id starting with
        // "insert-1-": the number counts generated ids, not positions.
        ++generatedCount;
        return "insert-" + std::to_string (generatedCount) + "-" + std::string (suffix);
    }

    std::optional<domain::InsertEffectState> readInsert (const juce::var& element, int& generatedCount)
    {
        // A slot stored as empty yields nothing, whatever other keys it holds, and uses up no
        // generated number.
        if (readTextKey (element, "state", "") == "empty")
            return std::nullopt;

        const auto kindText = readTextKey (element, "kind", "");
        const auto typeText = readTextKey (element, "type", "");

        domain::InsertEffectState insert;

        if (kindText == externalPluginKindText || typeText == externalPluginTypeText)
        {
            insert.kind = domain::InsertEffectKind::externalPlugin;
            // The number is taken even if readInsertChain later drops the insert as invalid, so
            // generated numbers can have gaps.
            insert.id = insertIdOrGenerated (element, generatedCount, externalPluginTypeText);
            insert.bypassed = readBooleanKey (element, "bypassed");
            insert.plugin = readExternalPluginState (jsonProperty (element, "plugin"));
            return insert;
        }

        // The type is settled before the id, so an unknown or unavailable effect is dropped
        // without advancing the generated count.
        const auto type = domain::parseInsertEffectTypeId (typeText);
        if (! type.has_value() || ! domain::isAvailableInsertEffectType (*type))
            return std::nullopt;

        insert.kind = domain::InsertEffectKind::internalEffect;
        insert.type = *type;
        insert.id = insertIdOrGenerated (element, generatedCount, typeText);
        insert.bypassed = readBooleanKey (element, "bypassed");
        // Defaults go in first because a stored array may be short or hold unreadable entries:
        // with [0.5, 2] the first slot becomes 0.5, the second 1.0, and the others keep the
        // defaults of this effect type.
        insert.params = domain::defaultInsertEffectParameters (*type);

        if (const auto* params = jsonProperty (element, "params").getArray())
        {
            // Entries beyond insertEffectParameterSlots are ignored, which keeps the index inside
            // insert.params.
            const int count = std::min (params->size(), domain::insertEffectParameterSlots);
            for (int index = 0; index < count; ++index)
            {
                if (const auto param = readNumberValue (params->getReference (index)))
                    insert.params[static_cast<std::size_t> (index)] =
                        static_cast<float> (std::clamp (*param, 0.0, 1.0));
            }
        }

        return insert;
    }

    juce::var writeLane (const domain::AutomationLane& lane)
    {
        juce::Array<juce::var> points;
        for (const auto& point : lane.points)
            points.add (JsonObjectWriter().setNumber ("beat", point.beat).setNumber ("value", point.value).toVar());

        return JsonObjectWriter()
            .setText ("parameterId", lane.parameterId)
            .setBoolean ("enabled", lane.enabled)
            .setText ("curve", domain::automationCurveName (lane.curve))
            .set ("points", points)
            .toVar();
    }

    // Any curve text other than "step" reads as linear. The points keep their stored order and
    // values; sorting and merging are left to the upsert in readAutomationLanes.
    domain::AutomationLane readLane (const juce::var& element)
    {
        domain::AutomationLane lane;
        lane.parameterId = readTextKey (element, "parameterId", "");
        lane.curve = readTextKey (element, "curve", "") == "step" ? domain::AutomationCurve::step
                                                                  : domain::AutomationCurve::linear;
        // The fallback is true, so a lane stored without the key is enabled.
        lane.enabled = readStrictBooleanKey (element, "enabled", true);

        if (const auto* points = jsonProperty (element, "points").getArray())
            for (const auto& point : *points)
                if (isJsonObject (point))
                    lane.points.push_back ({readNumberKey (point, "beat", 0.0), readNumberKey (point, "value", 0.0)});

        return lane;
    }
} // namespace

juce::var writeMixState (const domain::MixState& mix)
{
    return JsonObjectWriter()
        .setNumber ("levelDecibels", mix.levelDecibels)
        .setNumber ("pan", mix.pan)
        .setNumber ("sendALevel", mix.sendALevel)
        .setNumber ("sendBLevel", mix.sendBLevel)
        .setBoolean ("muted", mix.muted)
        .setBoolean ("soloed", mix.soloed)
        .toVar();
}

domain::MixState readMixState (const juce::var& value)
{
    domain::MixState mix;
    if (! isJsonObject (value))
        return mix;

    mix.levelDecibels = readNumberKey (value, "levelDecibels", 0.0);
    mix.pan = readNumberKey (value, "pan", 0.0);
    mix.sendALevel = readNumberKey (value, "sendALevel", 0.0);
    mix.sendBLevel = readNumberKey (value, "sendBLevel", 0.0);
    mix.muted = readBooleanKey (value, "muted");
    mix.soloed = readBooleanKey (value, "soloed");
    return mix;
}

juce::var writeTrackColour (const domain::TrackColour& colour)
{
    // The flag is a constant rather than colour.custom, so calling this for a colour that is not
    // custom would make it read back as custom.
    return JsonObjectWriter()
        .setBoolean ("custom", true)
        .setInteger ("red", colour.red)
        .setInteger ("green", colour.green)
        .setInteger ("blue", colour.blue)
        .toVar();
}

domain::TrackColour readTrackColour (const juce::var& value)
{
    // Components stored next to a false or missing "custom" are discarded, giving the default
    // colour and not the stored one.
    if (! isJsonObject (value) || ! readBooleanKey (value, "custom"))
        return {};

    return {true, readColourComponent (value, "red"), readColourComponent (value, "green"),
            readColourComponent (value, "blue")};
}

juce::var writeInsertChain (const domain::InsertChain& chain)
{
    juce::Array<juce::var> inserts;
    for (const auto& insert : chain)
        inserts.add (writeInsert (insert));
    return inserts;
}

domain::InsertChain readInsertChain (const juce::var& value)
{
    domain::InsertChain chain;
    const auto* elements = value.getArray();
    if (elements == nullptr)
        return chain;

    // Shared by both kinds, advanced only when an id is generated.
    int generatedCount = 0;

    for (const auto& element : *elements)
    {
        if (! isJsonObject (element))
            continue;

        // readInsert decides by kind and type, isValid by the finished insert; both must agree to
        // keep it. Dropped ones leave no hole, so later inserts move up in the chain.
        if (auto insert = readInsert (element, generatedCount); insert.has_value() && insert->isValid())
            chain.push_back (std::move (*insert));
    }

    return chain;
}

juce::var writeExternalPluginState (const domain::ExternalPluginInsertState& plugin)
{
    return JsonObjectWriter()
        .setText ("name", plugin.name)
        .setText ("descriptiveName", plugin.descriptiveName)
        .setText ("formatName", plugin.formatName)
        .setText ("identifier", plugin.identifier)
        .setText ("fileOrIdentifier", plugin.fileOrIdentifier)
        .setText ("manufacturerName", plugin.manufacturerName)
        .setText ("category", plugin.category)
        .setText ("version", plugin.version)
        .setText ("stateBase64", plugin.stateBase64.str())
        .setText ("sharedInstanceId", plugin.sharedInstanceId)
        .setInteger ("padNoteMidi", plugin.padNoteMidi)
        .setInteger ("uniqueId", plugin.uniqueId)
        .setInteger ("deprecatedUid", plugin.deprecatedUid)
        .toVar();
}

domain::ExternalPluginInsertState readExternalPluginState (const juce::var& value)
{
    domain::ExternalPluginInsertState plugin;
    if (! isJsonObject (value))
        return plugin;

    plugin.name = readTextKey (value, "name", "");
    plugin.descriptiveName = readTextKey (value, "descriptiveName", "");
    plugin.formatName = readTextKey (value, "formatName", "");
    plugin.identifier = readTextKey (value, "identifier", "");
    plugin.fileOrIdentifier = readTextKey (value, "fileOrIdentifier", "");
    plugin.manufacturerName = readTextKey (value, "manufacturerName", "");
    plugin.category = readTextKey (value, "category", "");
    plugin.version = readTextKey (value, "version", "");
    plugin.stateBase64 = readTextKey (value, "stateBase64", "");
    plugin.sharedInstanceId = readTextKey (value, "sharedInstanceId", "");
    plugin.padNoteMidi =
        std::clamp (readIntegerKey (value, "padNoteMidi", defaultPadNoteMidi), minPadNoteMidi, maxPadNoteMidi);
    plugin.uniqueId = readIntegerKey (value, "uniqueId", 0);
    plugin.deprecatedUid = readIntegerKey (value, "deprecatedUid", 0);

    // A new id is made only for a valid state, and it is random, so reading the same text twice
    // gives two different ids until the result is saved. An incomplete state keeps its empty id.
    if (plugin.isValid() && plugin.sharedInstanceId.empty())
        plugin.sharedInstanceId = juce::Uuid().toString().toStdString();

    return plugin;
}

juce::var writeAutomationLanes (const domain::AutomationLaneList& lanes)
{
    juce::Array<juce::var> laneValues;
    for (const auto& lane : lanes)
        laneValues.add (writeLane (lane));
    return JsonObjectWriter().set ("lanes", laneValues).toVar();
}

domain::AutomationLaneList readAutomationLanes (const juce::var& value)
{
    domain::AutomationLaneList lanes;
    const auto* elements = jsonProperty (value, "lanes").getArray();
    if (elements == nullptr)
        return lanes;

    // Lanes go in one at a time in array order rather than by push_back, so the list keeps the
    // form upsertAutomationLane gives it.
    for (const auto& element : *elements)
        if (isJsonObject (element))
            domain::upsertAutomationLane (lanes, readLane (element));

    return lanes;
}

} // namespace qo::project
