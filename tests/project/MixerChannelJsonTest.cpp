/*
 * Pins the JSON form of a mixer channel's parts: mix, track colour, insert chain, plug-in state
 * and automation lanes. Round-trip tests pass a domain value through its writer, check the key
 * order, and compare what the reader returns with the original. Other tests hand malformed or
 * partial JSON to the readers, which fall back to defaults instead of failing. Clamping differs by
 * part: mix values pass through untouched, while colour components, insert parameters and the pad
 * note are limited to a range.
 */
#include "project/MixerChannelJson.h"

#include "tests/project/ProjectJsonTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using qo::test::keysOf;
using qo::test::parseJson;
namespace domain = qo::domain;
namespace project = qo::project;

namespace
{
// Gives a plug-in state that must survive reading unchanged. The pad note 48 lies inside the
// reader's range of 36 to 96, and the shared instance id is already set, so the reader neither
// clamps the one nor generates the other.
domain::ExternalPluginInsertState completePlugin()
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Shimmer";
    plugin.descriptiveName = "Shimmer Reverb";
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Shimmer-1a2b";
    plugin.fileOrIdentifier = "/plugins/Shimmer.vst3";
    plugin.manufacturerName = "Acme";
    plugin.category = "Fx|Reverb";
    plugin.version = "1.2.3";
    plugin.stateBase64 = "AAECAw==";
    plugin.sharedInstanceId = "0123456789abcdef0123456789abcdef";
    plugin.padNoteMidi = 48;
    plugin.uniqueId = -123456;
    plugin.deprecatedUid = 99;
    return plugin;
}

// Checks the shape of a generated id: 32 characters, digits and lower-case a to f. Generated ids
// differ from read to read, so their exact text cannot be expected.
bool isLowerHex32 (const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of ("0123456789abcdef") == std::string::npos;
}
} // namespace

//==============================================================================
TEST (MixerChannelJson, MixIsWrittenWithItsSixKeysInOrderAndReadBack)
{
    const domain::MixState mix{-6.5, -0.25, 0.5, 0.75, true, false};
    const auto value = project::writeMixState (mix);

    // The comparison is sensitive to order, so moving a key in the writer fails here even though
    // the values would still read back.
    EXPECT_EQ (keysOf (value),
               (std::vector<std::string>{"levelDecibels", "pan", "sendALevel", "sendBLevel", "muted", "soloed"}));
    EXPECT_EQ (project::readMixState (parseJson (qo::test::jsonText (value))), mix);
}

TEST (MixerChannelJson, MixReaderFillsDefaultsAndClampsNothing)
{
    struct Case
    {
        const char* json;
        domain::MixState expected;
    };

    // Missing keys and values of the wrong type leave the default, so the text "loud" gives 0.0.
    // Numbers outside the usual range are kept, as with -200 decibels or a pan of 3. The switches
    // accept numbers: 1 reads as true and 0 as false.
    const Case cases[] = {
        {"null", {}},
        {"[1, 2]", {}},
        {R"({"levelDecibels": -200})", {-200.0, 0.0, 0.0, 0.0, false, false}},
        {R"({"pan": 3, "sendALevel": -1, "sendBLevel": 2.5})", {0.0, 3.0, -1.0, 2.5, false, false}},
        {R"({"levelDecibels": "loud", "muted": 1, "soloed": 0})", {0.0, 0.0, 0.0, 0.0, true, false}},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (project::readMixState (parseJson (testCase.json)), testCase.expected) << testCase.json;
}

//==============================================================================
TEST (MixerChannelJson, TrackColourReaderNeedsCustomAndClampsComponents)
{
    struct Case
    {
        const char* json;
        domain::TrackColour expected;
    };

    // Unless "custom" is true the components are ignored and the default colour results. With it,
    // 300 becomes 255 and -5 becomes 0. Components must be integers: 12.5 and the text "9" both
    // read as 0 and are not rounded or converted.
    const Case cases[] = {
        {R"({"custom": false, "red": 255})", {}},
        {R"({"red": 255, "green": 10})", {}},
        {R"("red")", {}},
        {R"({"custom": true, "red": 300, "green": -5})", {true, 255, 0, 0}},
        {R"({"custom": true, "red": 12, "green": 34, "blue": 56})", {true, 12, 34, 56}},
        {R"({"custom": true, "red": 12.5, "blue": "9"})", {true, 0, 0, 0}},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (project::readTrackColour (parseJson (testCase.json)), testCase.expected) << testCase.json;
}

TEST (MixerChannelJson, TrackColourIsWrittenAsACustomColour)
{
    const domain::TrackColour colour{true, 200, 100, 50};
    const auto value = project::writeTrackColour (colour);

    EXPECT_EQ (keysOf (value), (std::vector<std::string>{"custom", "red", "green", "blue"}));
    EXPECT_EQ (project::readTrackColour (value), colour);
}

//==============================================================================
TEST (MixerChannelJson, InsertChainThatIsNotAnArrayReadsEmpty)
{
    // A lone insert object is not taken as a chain of one; without an array around it the result
    // is empty.
    for (const auto* json : {R"({"id": "a", "type": "delay"})", "null", R"("delay")", "3"})
        EXPECT_TRUE (project::readInsertChain (parseJson (json)).empty()) << json;
}

TEST (MixerChannelJson, InsertChainDropsEmptySlotsAndTypesNotOfferedAndNumbersMissingIds)
{
    // Three of the seven entries survive. An entry whose state is "empty" is dropped although it
    // has an id and a known type. "pitch" is not offered, and "Delay" fails because type texts are
    // matched with their case.
    const auto chain = project::readInsertChain (parseJson (R"([
        {"type": "delay"},
        {"state": "empty", "type": "reverb", "id": "left-over"},
        {"id": "my-reverb", "type": "reverb"},
        {"type": "pitch"},
        "not an object",
        {"type": "Delay"},
        {"type": "delay", "id": ""}
    ])"));

    ASSERT_EQ (chain.size(), 3u);

    EXPECT_EQ (chain[0].id, "insert-1-delay");
    EXPECT_EQ (chain[0].type, domain::InsertEffectType::delay);
    EXPECT_EQ (chain[0].params, domain::defaultInsertEffectParameters (domain::InsertEffectType::delay));
    EXPECT_FALSE (chain[0].bypassed);

    EXPECT_EQ (chain[1].id, "my-reverb");
    EXPECT_EQ (chain[1].type, domain::InsertEffectType::reverb);
    EXPECT_EQ (chain[1].params, domain::defaultInsertEffectParameters (domain::InsertEffectType::reverb));

    // This entry is seventh in the array and third in the chain, yet it gets number 2. The reverb
    // brought its own id, and the entries dropped before it took no number.
    EXPECT_EQ (chain[2].id, "insert-2-delay");
    EXPECT_FALSE (chain[2].bypassed);
}

TEST (MixerChannelJson, InternalParametersReplaceDefaultsOnlyWhereNumbersStandClamped)
{
    // Each parameter is replaced on its own. For "comp", 2 is clamped to 1 and -1 to 0, while "x"
    // and the two absent values leave the defaults. The filter lists six numbers for five
    // parameters, so 0.9 is ignored. A "params" that is not an array changes nothing.
    const auto chain =
        project::readInsertChain (parseJson (R"([{"id": "c", "type": "comp", "bypassed": true, "params": [2, -1, "x"]},
                       {"id": "f", "type": "filter-low-pass", "params": [0.25, 0.5, 0.75, 1, 0.5, 0.9]},
                       {"id": "g", "type": "eq-low", "params": "loud"}])"));

    ASSERT_EQ (chain.size(), 3u);

    auto expectedComp = domain::defaultInsertEffectParameters (domain::InsertEffectType::comp);
    expectedComp[0] = 1.0f;
    expectedComp[1] = 0.0f;
    EXPECT_EQ (chain[0].params, expectedComp);
    EXPECT_TRUE (chain[0].bypassed);

    EXPECT_EQ (chain[1].params, (std::array<float, 5>{0.25f, 0.5f, 0.75f, 1.0f, 0.5f}));
    EXPECT_EQ (chain[2].params, domain::defaultInsertEffectParameters (domain::InsertEffectType::eqLow));
}

TEST (MixerChannelJson, ExternalPluginInsertWithoutIdGetsAGeneratedIdAndSharedInstance)
{
    // Either key marks an external plug-in: the first entry has only "kind", the second only
    // "type". The second lacks an identifier, which makes its plug-in incomplete.
    const auto chain = project::readInsertChain (parseJson (R"([
        {"kind": "externalPlugin",
         "plugin": {"name": "Shimmer", "formatName": "VST3", "identifier": "VST3-Shimmer"}},
        {"type": "external-plugin", "plugin": {"name": "Other", "formatName": "VST3"}},
        {"type": "delay"}
    ])"));

    ASSERT_EQ (chain.size(), 2u);
    EXPECT_EQ (chain[0].id, "insert-1-external-plugin");
    EXPECT_TRUE (chain[0].isExternalPlugin());
    EXPECT_TRUE (isLowerHex32 (chain[0].plugin.sharedInstanceId)) << chain[0].plugin.sharedInstanceId;

    // The incomplete plug-in took number 2 before it was dropped: the counter counts
    // generated ids, not kept inserts.
    EXPECT_EQ (chain[1].id, "insert-3-delay");
}

TEST (MixerChannelJson, InsertsAreWrittenInTheirKindsKeyOrderWithParametersClamped)
{
    domain::InsertEffectState internal;
    internal.id = "d1";
    internal.type = domain::InsertEffectType::tapeDelay;
    internal.bypassed = true;
    // The second and third values lie outside 0 to 1, so the written array must hold 1.0 and 0.0
    // in their places.
    internal.params = {0.1f, 1.5f, -0.5f, 0.5f, 0.9f};

    domain::InsertEffectState external;
    external.id = "p1";
    external.kind = domain::InsertEffectKind::externalPlugin;
    external.plugin = completePlugin();

    const auto value = project::writeInsertChain ({internal, external});
    ASSERT_TRUE (value.isArray());
    ASSERT_EQ (value.size(), 2);

    EXPECT_EQ (keysOf (value[0]), (std::vector<std::string>{"id", "bypassed", "type", "params"}));
    EXPECT_EQ (value[0]["type"].toString(), "tape-delay");
    ASSERT_EQ (value[0]["params"].size(), 5);
    EXPECT_EQ (static_cast<double> (value[0]["params"][1]), 1.0);
    EXPECT_EQ (static_cast<double> (value[0]["params"][2]), 0.0);

    // An external insert carries "kind" and "plugin" where an internal one carries "params"; the
    // "type" text is written for both.
    EXPECT_EQ (keysOf (value[1]), (std::vector<std::string>{"id", "bypassed", "kind", "type", "plugin"}));
    EXPECT_EQ (value[1]["kind"].toString(), "externalPlugin");
    EXPECT_EQ (value[1]["type"].toString(), "external-plugin");

    const auto readBack = project::readInsertChain (parseJson (qo::test::jsonText (value)));
    ASSERT_EQ (readBack.size(), 2u);
    // The floats are compared exactly, so the JSON text must hold enough digits to give back the
    // same float for values such as 0.1f.
    EXPECT_EQ (readBack[0].params, (std::array<float, 5>{0.1f, 1.0f, 0.0f, 0.5f, 0.9f}));
    EXPECT_EQ (readBack[1], external);
}

//==============================================================================
TEST (MixerChannelJson, PluginStateWritesAllThirteenKeysAndReadsBackUnchanged)
{
    const auto plugin = completePlugin();
    const auto value = project::writeExternalPluginState (plugin);

    EXPECT_EQ (keysOf (value),
               (std::vector<std::string>{"name", "descriptiveName", "formatName", "identifier", "fileOrIdentifier",
                                         "manufacturerName", "category", "version", "stateBase64", "sharedInstanceId",
                                         "padNoteMidi", "uniqueId", "deprecatedUid"}));
    // Equality of the whole struct covers all thirteen fields, including the negative unique id.
    EXPECT_EQ (project::readExternalPluginState (parseJson (qo::test::jsonText (value))), plugin);
}

TEST (MixerChannelJson, PluginStateReaderClampsThePadNoteAndFillsDefaults)
{
    struct Case
    {
        const char* json;
        std::int32_t padNote;
        std::int32_t uniqueId;
    };

    // The pad note is held between 36 and 96, so 10 gives 36 and 127 gives 96, with 60 as the
    // default. 64.0 is not an integer and therefore gives 60, not 64. The unique id 4294967296 is
    // 2 to the power of 32, too large for 32 bits, and reads as 0.
    const Case cases[] = {
        {R"({"padNoteMidi": 10})", 36, 0},
        {R"({"padNoteMidi": 127})", 96, 0},
        {R"({})", 60, 0},
        {R"({"padNoteMidi": 64.0, "uniqueId": 5})", 60, 5},
        {R"({"uniqueId": 4294967296})", 60, 0},
    };

    for (const auto& testCase : cases)
    {
        const auto plugin = project::readExternalPluginState (parseJson (testCase.json));
        EXPECT_EQ (plugin.padNoteMidi, testCase.padNote) << testCase.json;
        EXPECT_EQ (plugin.uniqueId, testCase.uniqueId) << testCase.json;
    }

    EXPECT_EQ (project::readExternalPluginState (parseJson ("[]")), domain::ExternalPluginInsertState{});
}

TEST (MixerChannelJson, OnlyACompletePluginStateWithoutSharedIdGainsOne)
{
    // Without an identifier the state is incomplete, and no shared id is generated for it.
    const auto incomplete = project::readExternalPluginState (parseJson (R"({"name": "A", "formatName": "VST3"})"));
    EXPECT_TRUE (incomplete.sharedInstanceId.empty());

    const auto kept = project::readExternalPluginState (
        parseJson (R"({"name": "A", "formatName": "VST3", "identifier": "x", "sharedInstanceId": "mine"})"));
    // A stored id is kept as it is, even though "mine" does not have the shape of a generated one.
    EXPECT_EQ (kept.sharedInstanceId, "mine");

    const auto first =
        project::readExternalPluginState (parseJson (R"({"name": "A", "formatName": "VST3", "identifier": "x"})"));
    const auto second =
        project::readExternalPluginState (parseJson (R"({"name": "A", "formatName": "VST3", "identifier": "x"})"));
    EXPECT_TRUE (isLowerHex32 (first.sharedInstanceId));
    // The same JSON read twice gives two ids, so an id is not derived from the plug-in's content.
    // Code that compares states after a read must store the shared id first.
    EXPECT_NE (first.sharedInstanceId, second.sharedInstanceId);
}

//==============================================================================
TEST (MixerChannelJson, AutomationLanesAreSortedMergedAndValidated)
{
    // Beats 1 and 1.0000000001 are close enough to count as one point, and the later entry wins,
    // giving value 0.15. The text "skip me" costs only itself, but the negative beat costs the
    // whole "mix.levelDecibels" lane.
    const auto lanes = project::readAutomationLanes (parseJson (R"({"lanes": [
        {"parameterId": "mix.pan", "curve": "step",
         "points": [{"beat": 4, "value": 0.4}, {"beat": 1, "value": 0.1}, {"beat": 1.0000000001, "value": 0.15},
                    {"beat": 2, "value": 0.2}, "skip me"]},
        {"parameterId": "mix.levelDecibels", "points": [{"beat": -1, "value": 0}]},
        {"parameterId": "", "points": []},
        {"parameterId": "mix.sendA", "enabled": false, "curve": "Step", "points": [{"value": 0.5}]},
        {"parameterId": "mix.sendB", "enabled": 0}
    ]})"));

    ASSERT_EQ (lanes.size(), 3u);

    // Kept in parameter id order.
    EXPECT_EQ (lanes[0].parameterId, "mix.pan");
    EXPECT_EQ (lanes[0].curve, domain::AutomationCurve::step);
    EXPECT_TRUE (lanes[0].enabled);
    EXPECT_EQ (lanes[0].points, (std::vector<domain::AutomationPoint>{{1.0000000001, 0.15}, {2.0, 0.2}, {4.0, 0.4}}));

    EXPECT_EQ (lanes[1].parameterId, "mix.sendA");
    EXPECT_FALSE (lanes[1].enabled);
    // "Step" with a capital is not recognised, so the curve falls back to linear.
    EXPECT_EQ (lanes[1].curve, domain::AutomationCurve::linear);
    // A point without a "beat" stands at beat 0.
    EXPECT_EQ (lanes[1].points, (std::vector<domain::AutomationPoint>{{0.0, 0.5}}));

    // Only a JSON boolean switches a lane off.
    EXPECT_EQ (lanes[2].parameterId, "mix.sendB");
    EXPECT_TRUE (lanes[2].enabled);
    EXPECT_TRUE (lanes[2].points.empty());
}

TEST (MixerChannelJson, AutomationWithoutALaneArrayHasNoLanes)
{
    for (const auto* json : {"null", "[]", R"({"lanes": {}})", R"({"lanes": "mix.pan"})", R"({})"})
        EXPECT_TRUE (project::readAutomationLanes (parseJson (json)).empty()) << json;
}

TEST (MixerChannelJson, AutomationIsWrittenLaneByLaneAndReadsBackUnchanged)
{
    domain::AutomationLaneList lanes;
    // The lanes are listed in parameter id order and their points by rising beat. The reader sorts
    // both, so another order here would not compare equal after the round trip.
    lanes.push_back ({"mix.levelDecibels", domain::AutomationCurve::linear, true, {{0.0, -6.0}, {8.5, 3.25}}});
    lanes.push_back ({"mix.pan", domain::AutomationCurve::step, false, {{2.0, -1.0}}});

    const auto value = project::writeAutomationLanes (lanes);
    EXPECT_EQ (keysOf (value), (std::vector<std::string>{"lanes"}));
    EXPECT_EQ (keysOf (value["lanes"][0]), (std::vector<std::string>{"parameterId", "enabled", "curve", "points"}));
    EXPECT_EQ (keysOf (value["lanes"][0]["points"][0]), (std::vector<std::string>{"beat", "value"}));

    EXPECT_EQ (project::readAutomationLanes (parseJson (qo::test::jsonText (value))), lanes);
}
