/*
 * Round-trip, golden-text and damage tests for turning a project into its JSON document and back.
 * The helpers in the unnamed namespace build one dense sample project and small hand-written
 * documents, and each test passes one of these through the writer, the reader, or both. Writer
 * tests look at key order and exact text, while reader tests feed odd or incomplete JSON and pin
 * the fallback for each field. A later group compares the fast paths, which stream the text or
 * take the sequencer state straight from it, with the slower way through a parsed tree. Tests
 * share no mutable state, so they can run in any order, but many rely on exact details of the
 * sample project.
 */
#include "project/JsonProjectSerializer.h"

#include "domain/AutomationParameterCatalogue.h"
#include "domain/ProjectFactory.h"
#include "sequencer/JsonDocumentText.h"
#include "tests/project/ProjectJsonTestSupport.h"
#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

using qo::test::keysOf;
using qo::test::parseJson;
namespace domain = qo::domain;
namespace project = qo::project;

namespace
{
// Parameters come from the defaults of the given type, so a test insert carries that type's own
// parameter set and a chain can be compared as a whole after a round trip. The kind is not set
// here, unlike in `pluginInsert`.
domain::InsertEffectState internalInsert (std::string id, domain::InsertEffectType type, bool bypassed = false)
{
    domain::InsertEffectState insert;
    insert.id = std::move (id);
    insert.type = type;
    insert.bypassed = bypassed;
    insert.params = domain::defaultInsertEffectParameters (type);
    return insert;
}

// Builds a plugin description with the name, format and identifier filled in. The reader drops an
// instrument plugin that lacks its identifier, so a shorter description would not survive the
// round trip on an instrument track.
domain::ExternalPluginInsertState plugin (std::string name)
{
    domain::ExternalPluginInsertState state;
    state.name = name;
    state.formatName = "VST3";
    state.identifier = "VST3-" + name;
    state.fileOrIdentifier = "/plugins/" + name + ".vst3";
    state.stateBase64 = "AAEC";
    // Makes 32 characters: 30 fixed ones, one digit from the name's length, and an f. "Piano" has
    // five letters and ends in 5f. The digit depends on the length alone, so "Keys" and "Echo"
    // both end in 4f; do not use this id to tell plugins apart.
    state.sharedInstanceId = "0123456789abcdef0123456789abcd" + std::to_string (name.size() % 10) + "f";
    return state;
}

// The insert id and the plugin name are separate: the id names the slot in the chain, while the
// name feeds the plugin's own identifiers. No parameters are set, since only `internalInsert` has
// a type to take defaults from.
domain::InsertEffectState pluginInsert (std::string id, std::string name)
{
    domain::InsertEffectState insert;
    insert.id = std::move (id);
    insert.kind = domain::InsertEffectKind::externalPlugin;
    insert.plugin = plugin (std::move (name));
    return insert;
}

domain::AudioSampleSource sample()
{
    domain::AudioSampleSource source;
    source.asset = {"asset-1", "assets/kick.wav", "KICK", "wav", "hash-1"};
    // The figures agree with each other: 22050 frames at 44100 Hz last 0.5 seconds. The chop call
    // below is given the same 22050, so change them together.
    source.metadata = {44100.0, 2, 22050, 0.5};
    source.playback.region = {0.1, 0.9};
    // The loop from 0.2 to 0.8 lies inside the region from 0.1 to 0.9 set just above.
    source.playback.loop = {true, 0.2, 0.8, 0.005, 0.85};
    source.playback.triggerMode = domain::SampleTriggerMode::gate;
    source.playback.pitchSemitones = 3;
    source.playback.voice.chokeGroup = 2;
    source.playback.character.characterMode = domain::CharacterMode::ostra;
    source.playback.character.ostraRate = domain::OstraRateMode::lofi;
    domain::AudioSampleAnalysis analysis;
    analysis.bpm = 124.0;
    // One half has an exact binary form, so widening this float to a double and printing it adds
    // no stray digits.
    analysis.bpmConfidence = 0.5f;
    analysis.keyRoot = 2;
    source.analysis = analysis;
    source.chop = domain::normalizeChopCuePositions ({0.0, 0.5}, 22050);
    return source;
}

// The controller number is a parameter because the reader merges mappings that share a source, the
// later one winning. Two mappings in one project need different numbers, or the count after
// loading would fall. Channel 1 is used because a mapping on channel 0 is dropped on reading.
domain::MidiMapping masterLevelMapping (std::uint32_t controller)
{
    domain::MidiMapping mapping;
    mapping.source = {domain::MidiMappingSourceKind::controller, 1, controller};
    mapping.parameter.targetKind = domain::MidiMappingTargetKind::master;
    mapping.parameter.parameterId = "mix.levelDecibels";
    mapping.parameter.targetLabel = "MASTER";
    mapping.parameter.parameterLabel = "LEVEL";
    return mapping;
}

/** A valid project that uses every object of the document. */
domain::Project richProject()
{
    // The name holds two e-acute letters as raw UTF-8 bytes. They give the plain-ASCII test
    // something to prove, since the writer must escape them. The t between them is not a hex
    // digit, so it ends the escape before it.
    domain::AudioTrack vocals (5, "VOCALS \xc3\xa9t\xc3\xa9", {-3.0, 0.25, 0.1, 0.2, false, true},
                               {internalInsert ("vocal-eq", domain::InsertEffectType::eqMid)}, {true, 10, 20, 30},
                               domain::AudioTrackChannelMode::mono, domain::AudioTrackKind::audio, std::nullopt, "");
    vocals.setAutomationLanes ({{"mix.pan", domain::AutomationCurve::linear, true, {{0.0, -0.5}, {4.0, 0.5}}}});

    // Colour and automation stay at their defaults here, and the key-order test depends on that:
    // this track must be written without those two keys but with the instrument keys, the opposite
    // of the vocal track.
    const domain::AudioTrack keys (6, "KEYS", {}, {}, {}, domain::AudioTrackChannelMode::stereo,
                                   domain::AudioTrackKind::instrument, plugin ("Keys"), "midi-in-1");

    // Starts from the master mapping and changes only the target kind and pad id, so the parameter
    // id and both labels stay as they were. Number 20 keeps it apart from the master mapping on 7.
    auto padMapping = masterLevelMapping (20);
    padMapping.parameter.targetKind = domain::MidiMappingTargetKind::pad;
    padMapping.parameter.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);

    // The chains of the finished project hold seven inserts, one of them bypassed, which is far
    // below the limit of 32. Loading must therefore leave each bypass flag alone, or the
    // round-trip tests would fail. Format 0.14 is the newest the reader accepts.
    domain::Project result ("project-rich", "MY SONG", 128.5, {0, 14}, domain::PlaybackTarget::sequence (3),
                            {-1.5, 0.0, 0.0, 0.0, false, false},
                            {internalInsert ("send-a-reverb", domain::InsertEffectType::reverb)},
                            {pluginInsert ("send-b-plugin", "Echo")},
                            {internalInsert ("master-limit", domain::InsertEffectType::limit, true)}, {vocals, keys},
                            {padMapping, masterLevelMapping (7)});
    // Written on one line with its own spacing, on purpose: the reader lays the state out again,
    // and a test checks that the loaded text differs from this one while meaning the same JSON.
    result.setSequencerStateJson (
        R"({"version": 2, "SongName": "SONG", "Transport": {"tempo": 128.5, "loop": [1, 2.5]}})");

    // Four groups of sixteen pads is the full set that a load tops up to, so reading this project
    // back adds no group and the group counts can be compared directly.
    for (std::uint16_t number = 1; number <= 4; ++number)
    {
        std::vector<domain::PadTrack> pads;
        for (std::uint16_t index = 1; index <= 16; ++index)
            pads.push_back (
                domain::makeEmptyPadTrack (domain::PadTrackId::fromGroupAndPad (number, index), index, "EMPTY"));

        // The sum is an int and has to be cast back to a character, or the addition would not
        // append a letter. Number 1 gives A and number 4 gives D.
        const std::string name = std::string ("GROUP ") + static_cast<char> ('A' + number - 1);
        result.addGroup ({number, number, name, std::move (pads), {}, {}, {}});
    }

    // Taken once all four groups are in place, so no later insertion can move the group this
    // refers to.
    auto& group = result.groups()[0];
    group.setInsertChain ({internalInsert ("group-comp", domain::InsertEffectType::comp)});
    group.setTrackColour ({true, 255, 128, 0});
    group.setMix ({-2.0, -0.5, 0.5, 0.25, true, false});
    // Uses the step curve and a false flag where the other lanes here use linear and true, so both
    // values of each go through the round trip.
    group.setAutomationLanes ({{"mix.levelDecibels", domain::AutomationCurve::step, false, {{1.0, -6.0}}}});

    auto& kick = group.padTracks()[0];
    kick.setAudioSampleSource (sample());
    kick.setCustomName ("BIG KICK");
    kick.setTrackColour ({true, 1, 2, 3});
    // The mix is given without a route and converted. The written pad mix ends with the parent
    // group route, which the plain mixes of groups and tracks lack.
    kick.setMix (domain::PadTrackMixState::fromMixState ({-4.0, 0.5, 0.0, 0.75, false, true}));
    // The id "kick-drive" must match the first lane below. The reader removes lanes whose insert
    // is not in the chain, and the round-trip test expects both lanes to survive.
    kick.setInsertChain (
        {internalInsert ("kick-drive", domain::InsertEffectType::vinylSim), pluginInsert ("kick-plugin", "Crusher")});
    // Lanes sorted by parameter id, as the lane editors keep them.
    kick.setAutomationLanes ({{"insert:kick-drive:param:1", domain::AutomationCurve::linear, true, {{0.0, 0.25}}},
                              {"pad.pitch", domain::AutomationCurve::linear, true, {{0.0, 0.0}, {2.0, 12.0}}}});

    // Pads two and three take the plugin and hardware sources, so together with the sample on pad
    // one and the untouched empty pads the group covers four kinds of source. Pads from the fourth
    // on must stay untouched, because the key-order test reads the sixth as its empty example.
    group.padTracks()[1].setInstrumentPlugin (plugin ("Piano"));
    group.padTracks()[2].setMidiInstrumentSource ({"out-1", "Hardware Synth", 48, 4, "In 5-6", 20});

    return result;
}

/** A document text with one group whose first pad object is `pad`. */
std::string documentWithPad (const std::string& pad)
{
    // Two empty objects come first, so the given pad is the third. With nothing else to go by it
    // gets index 3, and with group 2 the id "pad-track-2-3". Position and group number differ, so
    // a reader that swapped them would be noticed.
    return R"({"formatMajor": 0, "formatMinor": 14, "groups": [{"id": 2, "groupIndex": 2, "padTracks": [{}, {}, )" +
           pad + "]}]}";
}

/** The third pad of the only group of a document built by `documentWithPad`. */
const domain::PadTrack& thirdPadOfGroupTwo (const domain::Project& loaded)
{
    // Looks the group up by id, not position, because loading adds the missing groups 1, 3 and 4
    // to the list. The result refers into `loaded`, so that project must outlive it; do not pass a
    // temporary.
    for (const auto& group : loaded.groups())
        if (group.id() == 2)
            return group.padTracks().at (2);
    // A logic error, not a runtime error, so it cannot be mistaken for the failure the reader
    // itself reports.
    throw std::logic_error ("no group 2");
}

/** The JSON text in one canonical line, to compare texts as JSON. */
std::string canonicalJson (const std::string& text)
{
    // Parsing and writing again removes differences in spacing and line breaks. Differences in key
    // order would still show.
    return qo::test::jsonText (parseJson (text));
}

// Turns the outcome of a read into text, so a table of cases can compare success and failure in
// one line. Exceptions that are not runtime errors pass through and fail the calling test, which
// is wanted: the reader should report bad input in one way only.
std::string readError (const std::string& text)
{
    try
    {
        project::JsonProjectSerializer().read (text);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "no error";
}
} // namespace

//==============================================================================
TEST (JsonProjectSerializer, WriteReadWriteGivesIdenticalText)
{
    // Comparing texts finds anything the reader loses or alters among the things that were
    // written. It cannot notice a field the writer leaves out, as both texts would lack it; the
    // field-by-field test below covers that.
    const project::JsonProjectSerializer serializer;
    const auto first = serializer.write (richProject());
    const auto second = serializer.write (serializer.read (first));

    EXPECT_EQ (first, second);
}

TEST (JsonProjectSerializer, ReadingTheWrittenTextGivesTheSameProject)
{
    const project::JsonProjectSerializer serializer;
    // Compares the loaded project with the one in memory, not with its text, so a value missing
    // from the document shows up as a difference.
    const auto original = richProject();
    const auto loaded = serializer.read (serializer.write (original));

    EXPECT_EQ (loaded.projectId(), original.projectId());
    EXPECT_EQ (loaded.projectName(), original.projectName());
    EXPECT_EQ (loaded.tempo(), original.tempo());
    EXPECT_EQ (loaded.activePlaybackTarget(), original.activePlaybackTarget());
    EXPECT_EQ (loaded.masterMix(), original.masterMix());
    EXPECT_EQ (loaded.sendAInsertChain(), original.sendAInsertChain());
    EXPECT_EQ (loaded.sendBInsertChain(), original.sendBInsertChain());
    EXPECT_EQ (loaded.masterInsertChain(), original.masterInsertChain());
    // Only the number is compared. It would fall below two if the reader merged or dropped one of
    // the mappings.
    EXPECT_EQ (loaded.midiMappings().size(), original.midiMappings().size());

    // Equivalent JSON, not the same text: the stored text is re-formatted on reading.
    EXPECT_EQ (canonicalJson (loaded.sequencerStateJson()), canonicalJson (original.sequencerStateJson()));
    // Holds only while the sample's hand-made spacing differs from the reader's layout. If someone
    // reformats the sample state to match, this line fails although nothing is broken.
    EXPECT_NE (loaded.sequencerStateJson(), original.sequencerStateJson());

    // An assertion that stops the test, because the loop below indexes both lists up to 2 and must
    // not run past a shorter one.
    ASSERT_EQ (loaded.audioTracks().size(), 2u);
    for (size_t index = 0; index < 2; ++index)
    {
        const auto& a = loaded.audioTracks()[index];
        const auto& b = original.audioTracks()[index];
        EXPECT_EQ (a.id(), b.id());
        EXPECT_EQ (a.name(), b.name());
        EXPECT_EQ (a.kind(), b.kind());
        EXPECT_EQ (a.channelMode(), b.channelMode());
        EXPECT_EQ (a.mix(), b.mix());
        EXPECT_EQ (a.trackColour(), b.trackColour());
        EXPECT_EQ (a.insertChain(), b.insertChain());
        EXPECT_EQ (a.automationLanes(), b.automationLanes());
        EXPECT_EQ (a.instrumentPlugin(), b.instrumentPlugin());
        EXPECT_EQ (a.instrumentMidiInputSourceId(), b.instrumentMidiInputSourceId());
    }

    ASSERT_EQ (loaded.groups().size(), original.groups().size());
    for (size_t g = 0; g < loaded.groups().size(); ++g)
    {
        const auto& a = loaded.groups()[g];
        const auto& b = original.groups()[g];
        EXPECT_EQ (a.id(), b.id());
        EXPECT_EQ (a.groupIndex(), b.groupIndex());
        EXPECT_EQ (a.name(), b.name());
        EXPECT_EQ (a.mix(), b.mix());
        EXPECT_EQ (a.trackColour(), b.trackColour());
        EXPECT_EQ (a.insertChain(), b.insertChain());
        EXPECT_EQ (a.automationLanes(), b.automationLanes());
        // Stops here on a mismatch, since the pad loop uses the loaded count to index the
        // original's pads as well.
        ASSERT_EQ (a.padTracks().size(), b.padTracks().size());

        for (size_t p = 0; p < a.padTracks().size(); ++p)
        {
            const auto& padA = a.padTracks()[p];
            const auto& padB = b.padTracks()[p];
            EXPECT_TRUE (padA.id() == padB.id());
            EXPECT_EQ (padA.index(), padB.index());
            EXPECT_EQ (padA.name(), padB.name());
            EXPECT_EQ (padA.nameMode(), padB.nameMode());
            // Prints group and pad position on failure, as "0/2" for the third pad of the first
            // group; with 64 pads compared the values alone would not say which one differs.
            EXPECT_EQ (padA.source(), padB.source()) << g << "/" << p;
            EXPECT_EQ (padA.mix(), padB.mix());
            EXPECT_EQ (padA.trackColour(), padB.trackColour());
            EXPECT_EQ (padA.insertChain(), padB.insertChain());
            EXPECT_EQ (padA.automationLanes(), padB.automationLanes());
        }
    }

    // A fixed number, because the comparison above would also pass if both sides had lost their
    // lanes.
    EXPECT_EQ (loaded.groups()[0].padTracks()[0].automationLanes().size(), 2u);
}

TEST (JsonProjectSerializer, TopLevelKeysAppearInTheirFixedOrder)
{
    const project::JsonProjectSerializer serializer;
    const auto full = parseJson (serializer.write (richProject()));

    // Compares lists, not sets, so moving a key in the writer fails here as surely as dropping
    // one.
    EXPECT_EQ (keysOf (full), (std::vector<std::string>{"formatMajor", "formatMinor", "projectId", "projectName",
                                                        "tempo", "activePlaybackTarget", "masterMix",
                                                        "sendAInsertChain", "sendBInsertChain", "masterInsertChain",
                                                        "midiMappings", "SequencerState", "audioTracks", "groups"}));

    // A new project has neither mappings nor sequencer state, and both keys are left out entirely
    // instead of being written empty: 12 keys against 14 above.
    const auto bare = parseJson (serializer.write (domain::makeNewProjectWithFourGroups()));
    EXPECT_EQ (keysOf (bare),
               (std::vector<std::string>{"formatMajor", "formatMinor", "projectId", "projectName", "tempo",
                                         "activePlaybackTarget", "masterMix", "sendAInsertChain", "sendBInsertChain",
                                         "masterInsertChain", "audioTracks", "groups"}));
}

TEST (JsonProjectSerializer, ChannelObjectsKeepTheirKeyOrderAndOptionalKeys)
{
    const auto document = parseJson (project::JsonProjectSerializer().write (richProject()));
    const auto& group = document["groups"][0];
    const auto& kick = group["padTracks"][0];
    // The sixth pad is one the sample project never touches, so it shows which keys a default pad
    // has. Colour, automation and name mode are absent, which means the reader has to treat their
    // absence as the default.
    const auto& emptyPad = group["padTracks"][5];

    EXPECT_EQ (keysOf (group), (std::vector<std::string>{"id", "groupIndex", "name", "mix", "trackColour",
                                                         "insertChain", "automation", "padTracks"}));
    // The second group was given no colour and no lanes, so both keys vanish, while the empty
    // insert chain is still written.
    EXPECT_EQ (keysOf (document["groups"][1]),
               (std::vector<std::string>{"id", "groupIndex", "name", "mix", "insertChain", "padTracks"}));
    EXPECT_EQ (keysOf (kick), (std::vector<std::string>{"id", "index", "name", "nameMode", "source", "mix",
                                                        "trackColour", "insertChain", "automation"}));
    EXPECT_EQ (keysOf (emptyPad), (std::vector<std::string>{"id", "index", "name", "source", "mix", "insertChain"}));
    EXPECT_EQ (kick["id"].toString(), "pad-track-1-1");
    EXPECT_EQ (kick["nameMode"].toString(), "custom");

    EXPECT_EQ (keysOf (document["audioTracks"][0]),
               (std::vector<std::string>{"id", "name", "kind", "channelMode", "mix", "trackColour", "insertChain",
                                         "automation"}));
    EXPECT_EQ (keysOf (document["audioTracks"][1]),
               (std::vector<std::string>{"id", "name", "kind", "channelMode", "mix", "insertChain",
                                         "instrumentMidiInputSourceId", "instrumentPlugin"}));
    // Track ids are written as floating-point numbers, so id 5 does not come back as a JSON
    // integer. The track reader accepts both forms.
    EXPECT_TRUE (document["audioTracks"][0]["id"].isDouble());
    // The state sits in the document as real JSON, not as a string holding escaped JSON.
    EXPECT_TRUE (document["SequencerState"].isObject());
}

TEST (JsonProjectSerializer, PadMixEndsWithTheParentGroupRoute)
{
    const auto text = project::JsonProjectSerializer().write (richProject());
    // Held by value, because the parsed document is a temporary that ends with this statement.
    const auto mix = parseJson (text)["groups"][0]["padTracks"][0]["mix"];

    EXPECT_EQ (keysOf (mix), (std::vector<std::string>{"levelDecibels", "pan", "sendALevel", "sendBLevel", "muted",
                                                       "soloed", "outputRoute"}));
    EXPECT_EQ (mix["outputRoute"].toString(), "parentGroup");
    // Searches the raw text up to the closing brace, which fixes the spacing and proves that
    // nothing follows the route. Parsed keys alone could not show the spacing.
    EXPECT_NE (text.find (R"("soloed": true, "outputRoute": "parentGroup"})"), std::string::npos);

    // Group and track mixes have no route.
    EXPECT_FALSE (parseJson (text)["groups"][0]["mix"].hasProperty ("outputRoute"));
}

TEST (JsonProjectSerializer, DocumentIsOneLineOfPlainJsonWithoutByteOrderMark)
{
    const auto text = project::JsonProjectSerializer().write (richProject());

    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // A reverse search limited to position 0 asks whether the text starts with this prefix. A byte
    // order mark or leading space would shift it and give no match.
    EXPECT_EQ (text.rfind (R"({"formatMajor": 0, "formatMinor": 14, "projectId": "project-rich", )", 0), 0u);
    EXPECT_EQ (text.back(), '}');
    // The accented track name makes this check meaningful, as its letters must appear as escapes.
    // The cast is needed where char is signed: there the byte 0xC3 is -61, which would count as
    // below 0x80 and slip through.
    EXPECT_TRUE (std::all_of (text.begin(), text.end(), [] (char c) { return static_cast<unsigned char> (c) < 0x80; }));
}

TEST (JsonProjectSerializer, SmallProjectMatchesItsGoldenText)
{
    // One group with one pad keeps the expected text readable. The project is written but never
    // read back, so the reader's topping up to four groups does not come into play.
    domain::Project small ("p1", "TINY", 90.0, {0, 14}, domain::PlaybackTarget::pattern(), {}, {}, {}, {}, {}, {});
    small.addGroup ({1,
                     1,
                     "GROUP A",
                     {domain::makeEmptyPadTrack (domain::PadTrackId::fromGroupAndPad (1, 1), 1, "EMPTY")},
                     {},
                     {},
                     {}});

    // Pins the whole document byte for byte, including that doubles keep a decimal (90.0) while
    // ids and indexes of groups and pads are plain integers. A failure here means the stored
    // format has changed, even if reading and writing still agree with each other.
    EXPECT_EQ (
        project::JsonProjectSerializer().write (small),
        R"({"formatMajor": 0, "formatMinor": 14, "projectId": "p1", "projectName": "TINY", "tempo": 90.0, )"
        R"("activePlaybackTarget": {"kind": "pattern"}, )"
        R"("masterMix": {"levelDecibels": 0.0, "pan": 0.0, "sendALevel": 0.0, "sendBLevel": 0.0, "muted": false, "soloed": false}, )"
        R"("sendAInsertChain": [], "sendBInsertChain": [], "masterInsertChain": [], "audioTracks": [], )"
        R"("groups": [{"id": 1, "groupIndex": 1, "name": "GROUP A", )"
        R"("mix": {"levelDecibels": 0.0, "pan": 0.0, "sendALevel": 0.0, "sendBLevel": 0.0, "muted": false, "soloed": false}, )"
        R"("insertChain": [], "padTracks": [{"id": "pad-track-1-1", "index": 1, "name": "EMPTY", "source": {"kind": "empty"}, )"
        R"("mix": {"levelDecibels": 0.0, "pan": 0.0, "sendALevel": 0.0, "sendBLevel": 0.0, "muted": false, "soloed": false, )"
        R"("outputRoute": "parentGroup"}, "insertChain": []}]}]})");
}

//==============================================================================
TEST (JsonProjectSerializer, VersionCheckRefusesOnlyNewerFormats)
{
    // Major is compared first, and minor counts only when major is equal: -1 with 99 loads, 1 with
    // 0 does not. A missing major is taken as 0, so minor 15 alone is refused. Values that are not
    // plain 32-bit integers, such as 15.0, "1" or 2147483648, do not cause a refusal.
    struct Case
    {
        const char* versionKeys;
        bool loads;
    };

    const Case cases[] = {
        {R"("formatMajor": 0, "formatMinor": 14)", true},
        {R"("formatMajor": 0, "formatMinor": 15)", false},
        {R"("formatMajor": 1, "formatMinor": 0)", false},
        {R"("formatMajor": 1)", false},
        {R"("formatMajor": -1, "formatMinor": 99)", true},
        {R"("formatMajor": 0, "formatMinor": -4)", true},
        {R"("formatMajor": 0, "formatMinor": 14.0)", true},
        {R"("formatMajor": 0, "formatMinor": 15.0)", true},
        {R"("formatMajor": 1.0, "formatMinor": 2)", true},
        {R"("formatMajor": "1")", true},
        {R"("formatMinor": 9)", true},
        {R"("formatMinor": 15)", false},
        {R"("formatMajor": 0, "formatMinor": 2147483648)", true},
    };

    for (const auto& testCase : cases)
    {
        // The document has no groups, so an accepted one turns into a new project; the test asks
        // only whether the read succeeds.
        const auto text = std::string ("{") + testCase.versionKeys + R"(, "projectName": "V"})";
        EXPECT_EQ (readError (text), testCase.loads ? "no error" : "Unsupported QO Studio project format version.")
            << testCase.versionKeys;
    }
}

TEST (JsonProjectSerializer, TextThatIsNotAJsonObjectIsRefused)
{
    // A parser that calls itself for each bracket could run out of stack on 100000 of them, so the
    // depth has to be refused before such parsing starts. The next text is balanced and only 301
    // levels deep, which shows that depth alone is enough for a refusal.
    const std::string deepArray (100000, '[');
    const std::string deepObject =
        R"({"formatMajor": 0, "groups": )" + std::string (300, '[') + std::string (300, ']') + "}";
    // The parser also takes single-quoted strings; a double quote inside one must not hide
    // the nesting that follows.
    const std::string hiddenDepth = R"({"groups": ['"', )" + std::string (100000, '[');

    // Covers valid JSON whose root is not an object, blank text, broken syntax and excessive
    // depth, which share one message. Only the first 40 characters are printed on failure, since
    // some texts are 100000 long.
    for (const auto& text : {std::string ("[]"), std::string (R"([{"formatMajor": 0}])"), std::string ("42"),
                             std::string (R"("project")"), std::string ("true"), std::string ("null"), std::string (""),
                             std::string ("   "), std::string ("{\"projectName\": "), std::string ("not json"),
                             std::string ("{'a' 1}"), deepArray, deepObject, hiddenDepth})
        EXPECT_EQ (readError (text), "Invalid QO Studio project JSON.") << text.substr (0, 40);

    // Other tests compare against these constants, so the literal wording is fixed here; otherwise
    // a changed message would go unnoticed.
    EXPECT_STREQ (project::invalidProjectJsonMessage, "Invalid QO Studio project JSON.");
    EXPECT_STREQ (project::unsupportedProjectFormatMessage, "Unsupported QO Studio project format version.");
}

TEST (JsonProjectSerializer, NestingWithinTheLimitStillLoadsAndBracketsInTextsDoNotCount)
{
    // With the document and the state object around it this makes 202 open levels, which must
    // load, against 301 in the test above. The limit may move between those two without breaking
    // either test.
    const auto nested = std::string (200, '[') + std::string (200, ']');
    // The project name holds 1000 brackets and then an escaped quote. A depth scan that counted
    // brackets inside strings, or took the escaped quote for the end of the string, would refuse
    // the document or lose its place.
    const auto text = R"({"projectName": ")" + std::string (1000, '[') + R"(\"", "groups": [{}], )" +
                      R"("SequencerState": {"deep": )" + nested + "}}";

    const auto loaded = project::JsonProjectSerializer().read (text);
    EXPECT_EQ (loaded.projectName(), std::string (1000, '[') + "\"");
    EXPECT_FALSE (loaded.sequencerStateJson().empty());
}

//==============================================================================
TEST (JsonProjectSerializer, DocumentWithoutGroupsBecomesANewProjectKeepingTargetAndSequencerState)
{
    // Four ways of having no usable group: no key, an empty list, a list without a single object,
    // and an object where a list belongs. Each must give the same result.
    for (const auto* groups : {"", R"(, "groups": [])", R"(, "groups": [1, "x", null])", R"(, "groups": {"id": 1})"})
    {
        const auto text = std::string (R"({"projectId": "old", "projectName": "OLD", "tempo": 99.0,)") +
                          R"( "audioTracks": [{"id": 3.0}], "activePlaybackTarget": {"kind": "song"},)" +
                          R"( "midiMappings": [{"source": {"number": 1}, "parameter": {"targetKind": "master",)" +
                          R"( "parameterId": "mix.pan", "targetLabel": "M", "parameterLabel": "P"}}],)" +
                          R"( "SequencerState": {"version": 2})" + groups + "}";
        const auto loaded = project::JsonProjectSerializer().read (text);

        // The old id is replaced by a generated one with a fixed prefix, and name, tempo, tracks
        // and mappings are dropped along with it. Only the song target and the sequencer state
        // checked at the end come from the document.
        EXPECT_NE (loaded.projectId(), "old") << groups;
        EXPECT_EQ (loaded.projectId().rfind ("project-", 0), 0u) << groups;
        EXPECT_EQ (loaded.projectName(), "NEW PROJECT") << groups;
        EXPECT_EQ (loaded.tempo(), 120.0) << groups;
        EXPECT_TRUE (loaded.audioTracks().empty()) << groups;
        EXPECT_TRUE (loaded.midiMappings().empty()) << groups;
        ASSERT_EQ (loaded.groups().size(), 4u) << groups;
        EXPECT_EQ (loaded.groups()[3].padTracks().size(), 16u) << groups;
        EXPECT_TRUE (loaded.activePlaybackTarget().isSong()) << groups;
        EXPECT_EQ (canonicalJson (loaded.sequencerStateJson()), R"({"version": 2})") << groups;
    }
}

TEST (JsonProjectSerializer, MissingGroupsAreAddedAtTheLowestFreeNumbers)
{
    const auto loaded = project::JsonProjectSerializer().read (
        R"({"groups": [{"id": 3, "groupIndex": 3, "name": "MINE", "padTracks": [{"name": "ONLY"}]}]})");

    // The document's group stays first and the added ones follow in rising order, giving 3, 1, 2,
    // 4. List position therefore says nothing about a group's number.
    ASSERT_EQ (loaded.groups().size(), 4u);
    const std::uint16_t expectedNumbers[] = {3, 1, 2, 4};
    const char* expectedNames[] = {"MINE", "GROUP A", "GROUP B", "GROUP D"};
    for (size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ (loaded.groups()[index].id(), expectedNumbers[index]);
        EXPECT_EQ (loaded.groups()[index].groupIndex(), expectedNumbers[index]);
        EXPECT_EQ (loaded.groups()[index].name(), expectedNames[index]);
    }

    // Topping up applies to groups, not to pads: the group from the document keeps its single pad,
    // while an added group gets sixteen.
    EXPECT_EQ (loaded.groups()[0].padTracks().size(), 1u);
    const auto& added = loaded.groups()[1];
    ASSERT_EQ (added.padTracks().size(), 16u);
    for (std::uint16_t pad = 1; pad <= 16; ++pad)
    {
        const auto& track = added.padTracks()[pad - 1u];
        EXPECT_EQ (track.id().text(), "pad-track-1-" + std::to_string (pad));
        EXPECT_EQ (track.index(), pad);
        EXPECT_EQ (track.name(), "EMPTY");
        EXPECT_EQ (track.sourceKind(), domain::PadTrackSourceKind::empty);
    }
    EXPECT_EQ (added.mix(), domain::MixState{});
    EXPECT_TRUE (added.insertChain().empty());
    EXPECT_FALSE (added.trackColour().custom);
}

TEST (JsonProjectSerializer, EnsuringGroupsFillsIdsAndIndexesSeparately)
{
    // Ids 1, 2 and 4 are taken, so the free id is 3. Indexes 26, 27 and 1 are taken, so the free
    // index is 2. The new group's name follows its index (GROUP B), while its pad ids follow its
    // id (pad-track-3-16).
    domain::Project three ("p", "P", 120.0, {0, 14}, {}, {}, {}, {}, {}, {}, {});
    three.addGroup ({1, 26, "Z", {}, {}, {}, {}});
    three.addGroup ({2, 27, "27", {}, {}, {}, {}});
    three.addGroup ({4, 1, "A", {}, {}, {}, {}});
    project::ensureMinimumGroups (three);

    ASSERT_EQ (three.groups().size(), 4u);
    EXPECT_EQ (three.groups()[3].id(), 3);
    EXPECT_EQ (three.groups()[3].groupIndex(), 2);
    EXPECT_EQ (three.groups()[3].name(), "GROUP B");
    EXPECT_EQ (three.groups()[3].padTracks()[15].id().text(), "pad-track-3-16");

    // Four is a minimum only; a project with five groups keeps them all.
    auto five = domain::makeNewProject (5);
    project::ensureMinimumGroups (five);
    EXPECT_EQ (five.groups().size(), 5u);
}

TEST (JsonProjectSerializer, GroupNumbersFallBackFromEachOther)
{
    // Either number stands in for the other when one is missing, and both become 1 when neither is
    // usable. Only integers count: "6" and 7.0 are passed over, unlike track ids, where 7.0 is
    // accepted. 65537 does not fit 16 bits and ends as 1, which is also its low 16 bits.
    struct Case
    {
        const char* group;
        std::uint16_t id;
        std::uint16_t groupIndex;
    };

    const Case cases[] = {
        {R"({"groupIndex": 5})", 5, 5},
        {R"({"id": 2})", 2, 2},
        {R"({})", 1, 1},
        {R"({"id": 6, "groupIndex": 7})", 6, 7},
        {R"({"id": "6", "groupIndex": 7.0})", 1, 1},
        {R"({"id": 65537})", 1, 1},
    };

    for (const auto& testCase : cases)
    {
        const auto loaded =
            project::JsonProjectSerializer().read (std::string (R"({"groups": [)") + testCase.group + "]}");
        ASSERT_FALSE (loaded.groups().empty());
        EXPECT_EQ (loaded.groups()[0].id(), testCase.id) << testCase.group;
        EXPECT_EQ (loaded.groups()[0].groupIndex(), testCase.groupIndex) << testCase.group;
        // The fallback name for a group in the document is plain "GROUP" with no letter, unlike
        // the lettered names of groups the reader adds.
        EXPECT_EQ (loaded.groups()[0].name(), "GROUP") << testCase.group;
    }
}

TEST (JsonProjectSerializer, PadIndexAndIdFallBackToPositionAndGroup)
{
    // An "index" wins over "padIndex", and list position comes last. A missing or empty id is
    // built from group and index, but any other text is kept as it stands, even "pad-track-02-09".
    // An empty name that is present stays empty; only a missing one becomes EMPTY. "Custom" with a
    // capital does not match.
    struct Case
    {
        const char* pad;
        std::uint16_t index;
        const char* id;
        const char* name;
        domain::PadTrackNameMode nameMode;
    };

    const Case cases[] = {
        {R"({})", 3, "pad-track-2-3", "EMPTY", domain::PadTrackNameMode::automatic},
        {R"({"padIndex": 5, "index": 7})", 7, "pad-track-2-7", "EMPTY", domain::PadTrackNameMode::automatic},
        {R"({"padIndex": 5})", 5, "pad-track-2-5", "EMPTY", domain::PadTrackNameMode::automatic},
        {R"({"index": 9, "id": ""})", 9, "pad-track-2-9", "EMPTY", domain::PadTrackNameMode::automatic},
        {R"({"index": 9, "id": "pad-track-02-09"})", 9, "pad-track-02-09", "EMPTY",
         domain::PadTrackNameMode::automatic},
        {R"({"id": "kick", "name": "", "nameMode": "custom"})", 3, "kick", "", domain::PadTrackNameMode::custom},
        {R"({"name": "SNARE", "nameMode": "Custom"})", 3, "pad-track-2-3", "SNARE",
         domain::PadTrackNameMode::automatic},
    };

    for (const auto& testCase : cases)
    {
        const auto loaded = project::JsonProjectSerializer().read (documentWithPad (testCase.pad));
        const auto& pad = thirdPadOfGroupTwo (loaded);
        EXPECT_EQ (pad.index(), testCase.index) << testCase.pad;
        EXPECT_EQ (pad.id().text(), testCase.id) << testCase.pad;
        EXPECT_EQ (pad.name(), testCase.name) << testCase.pad;
        EXPECT_EQ (pad.nameMode(), testCase.nameMode) << testCase.pad;
    }
}

TEST (JsonProjectSerializer, PadAlwaysRoutesToItsGroupWhateverTheDocumentSays)
{
    const auto loaded = project::JsonProjectSerializer().read (
        documentWithPad (R"({"mix": {"levelDecibels": -200, "outputRoute": "master", "muted": true}})"));
    const auto& pad = thirdPadOfGroupTwo (loaded);

    // The route in the document is ignored, while the other mix values are taken as they are: -200
    // is not clamped, and the mute flag still loads.
    EXPECT_EQ (pad.mix().outputRoute, domain::PadTrackOutputRoute::parentGroup);
    EXPECT_EQ (pad.mix().levelDecibels, -200.0);
    EXPECT_TRUE (pad.mix().muted);
}

TEST (JsonProjectSerializer, LegacyPadKeysStillLoadTheSample)
{
    // Here the sample sits directly on the pad, with the pitch beside it, whereas the writer puts
    // the sample under "source". The pitch has to find its way from the pad object to the loaded
    // source.
    const auto loaded = project::JsonProjectSerializer().read (documentWithPad (
        R"({"pitchSemitones": -5, "state": "audioSample",
            "audioSampleSource": {"assetId": "a", "packageRelativeAssetPath": "assets/a.wav", "displayName": "OLD"}})"));
    const auto& pad = thirdPadOfGroupTwo (loaded);

    ASSERT_TRUE (pad.audioSampleSource().has_value());
    EXPECT_EQ (pad.audioSampleSource()->asset.displayName, "OLD");
    EXPECT_EQ (pad.pitchSemitones(), -5);
}

TEST (JsonProjectSerializer, PadAutomationOfADroppedInsertIsPruned)
{
    const auto loaded = project::JsonProjectSerializer().read (documentWithPad (
        R"({"insertChain": [{"id": "d", "type": "delay"}, {"id": "p", "type": "pitch"}],
            "automation": {"lanes": [
                {"parameterId": "insert:d:param:0", "points": [{"beat": 0, "value": 0.5}]},
                {"parameterId": "insert:p:param:0", "points": [{"beat": 0, "value": 0.5}]},
                {"parameterId": "pad.pitch", "points": [{"beat": 0, "value": 48}]}]}})"));
    const auto& pad = thirdPadOfGroupTwo (loaded);

    // The insert of type "pitch" is not kept, so one of two remains. Its lane goes with it,
    // because lanes are matched to inserts by the id inside the parameter name. The "pad.pitch"
    // lane names no insert and is left alone.
    ASSERT_EQ (pad.insertChain().size(), 1u);
    ASSERT_EQ (pad.automationLanes().size(), 2u);
    EXPECT_EQ (pad.automationLanes()[0].parameterId, "insert:d:param:0");
    EXPECT_EQ (pad.automationLanes()[1].parameterId, "pad.pitch");
}

//==============================================================================
TEST (JsonProjectSerializer, ActiveInsertsBeyond32AreBypassedInVisitingOrder)
{
    // Five active inserts on each of send A, send B, master, group 1, its first pad, group 2
    // and an audio track, plus one already bypassed: 35 active, so the last three in
    // visiting order (the audio track's third to fifth) are bypassed, and so would a
    // further 5 on the track's second chain... here a second track adds 5 more (40 in all).
    auto chain = [] (const std::string& prefix, bool withBypassed = false)
    {
        // The extra bypassed insert goes in at position 2, so the master chain has six entries
        // with the bypassed one in the middle. It must not use up a place in the limit.
        domain::InsertChain result;
        for (int index = 0; index < 5; ++index)
            result.push_back (internalInsert (prefix + std::to_string (index), domain::InsertEffectType::delay));
        if (withBypassed)
            result.insert (result.begin() + 2, internalInsert (prefix + "off", domain::InsertEffectType::delay, true));
        return result;
    };

    domain::AudioTrack firstTrack (1, "T1", {}, chain ("t1-"), {}, {}, domain::AudioTrackKind::audio, std::nullopt, "");
    domain::AudioTrack secondTrack (2, "T2", {}, chain ("t2-"), {}, {}, domain::AudioTrackKind::audio, std::nullopt,
                                    "");
    // This lane belongs to the first track's fifth insert, one of those the limit will bypass, so
    // it shows whether bypassing also removes automation.
    firstTrack.setAutomationLanes (
        {{domain::insertBypassParameterId ("t1-4"), domain::AutomationCurve::step, true, {{0.0, 0.0}}}});

    domain::Project crowded ("p", "P", 120.0, {0, 14}, {}, {}, chain ("a-"), chain ("b-"), chain ("m-", true),
                             {firstTrack, secondTrack}, {});
    crowded.addGroup ({1,
                       1,
                       "G1",
                       {domain::makeEmptyPadTrack (domain::PadTrackId::fromGroupAndPad (1, 1), 1, "EMPTY")},
                       {},
                       chain ("g1-"),
                       {}});
    crowded.groups()[0].padTracks()[0].setInsertChain (chain ("p1-"));
    crowded.addGroup ({2, 2, "G2", {}, {}, chain ("g2-"), {}});
    // Confirms the starting point: eight chains of five active inserts, with the bypassed one left
    // out. If this number were wrong, the expectations below would prove nothing.
    ASSERT_EQ (crowded.countActiveInserts(), 40);

    const project::JsonProjectSerializer serializer;
    const auto loaded = serializer.read (serializer.write (crowded));

    EXPECT_EQ (loaded.countActiveInserts(), 32);
    EXPECT_EQ (domain::countActiveInserts (loaded.masterInsertChain()), 5);
    // The insert that was bypassed from the start is still in its place and still bypassed; the
    // limit only switches inserts off, never on.
    EXPECT_TRUE (loaded.masterInsertChain()[2].bypassed);
    EXPECT_EQ (domain::countActiveInserts (loaded.groups()[1].insertChain()), 5);

    // Sends, master, both groups and the pad use 6 times 5, or 30 places. Two remain for the first
    // track, so its third to fifth inserts are bypassed and the second track keeps none active.
    const auto& first = loaded.audioTracks()[0].insertChain();
    const bool expectedBypass[] = {false, false, true, true, true};
    for (size_t index = 0; index < 5; ++index)
        EXPECT_EQ (first[index].bypassed, expectedBypass[index]) << index;
    EXPECT_EQ (domain::countActiveInserts (loaded.audioTracks()[1].insertChain()), 0);

    // Bypassing keeps the insert, so its automation stays.
    EXPECT_EQ (loaded.audioTracks()[0].automationLanes().size(), 1u);
}

TEST (JsonProjectSerializer, LimitingActiveInsertsLeavesAProjectWithin32Untouched)
{
    // Comparing the written text before and after covers the whole stored project, not only the
    // bypass flags. The limit works in place, hence the non-const copy.
    auto original = richProject();
    const auto before = project::JsonProjectSerializer().write (original);
    project::limitActiveInserts (original);
    EXPECT_EQ (project::JsonProjectSerializer().write (original), before);
}

//==============================================================================
TEST (JsonProjectSerializer, AudioTrackReaderDropsTracksWithoutIdAndNamesTheRest)
{
    // For a dropped track the last three fields are fillers and are never compared, because the
    // loop moves on first.
    struct Case
    {
        const char* json;
        bool kept;
        const char* name;
        bool instrument;
        domain::AudioTrackChannelMode channelMode;
    };

    // An id must be a positive number; 7.0 passes, but "7" does not. Kind and channel mode ignore
    // case and outer spaces, and unknown words fall back to audio and stereo. On an instrument
    // track a name starting with capital "AUDIO " is replaced, so even "AUDIO DRUMS" becomes
    // "INSTRUMENT 7", while lower-case "audio 7" stays.
    const Case cases[] = {
        {R"({"id": 0})", false, "", false, domain::AudioTrackChannelMode::stereo},
        {R"({"name": "NO ID"})", false, "", false, domain::AudioTrackChannelMode::stereo},
        {R"({"id": -4.0})", false, "", false, domain::AudioTrackChannelMode::stereo},
        {R"({"id": "7"})", false, "", false, domain::AudioTrackChannelMode::stereo},
        {R"(7)", false, "", false, domain::AudioTrackChannelMode::stereo},
        {R"({"id": 7, "name": ""})", true, "AUDIO 7", false, domain::AudioTrackChannelMode::stereo},
        {R"({"id": 7.0})", true, "AUDIO 7", false, domain::AudioTrackChannelMode::stereo},
        {R"({"id": 7, "name": "AUDIO 7", "kind": "instrument"})", true, "INSTRUMENT 7", true,
         domain::AudioTrackChannelMode::stereo},
        {R"({"id": 7, "name": "AUDIO DRUMS", "kind": "instrument"})", true, "INSTRUMENT 7", true,
         domain::AudioTrackChannelMode::stereo},
        {R"({"id": 7, "name": "audio 7", "kind": "instrument"})", true, "audio 7", true,
         domain::AudioTrackChannelMode::stereo},
        {R"({"id": 7, "kind": " Instrument "})", true, "INSTRUMENT 7", true, domain::AudioTrackChannelMode::stereo},
        {R"({"id": 7, "kind": "midi", "channelMode": " MONO "})", true, "AUDIO 7", false,
         domain::AudioTrackChannelMode::mono},
        {R"({"id": 7, "channelMode": "left"})", true, "AUDIO 7", false, domain::AudioTrackChannelMode::stereo},
    };

    for (const auto& testCase : cases)
    {
        const auto track = project::readAudioTrack (parseJson (testCase.json));
        ASSERT_EQ (track.has_value(), testCase.kept) << testCase.json;
        if (! track.has_value())
            continue;

        EXPECT_EQ (track->id(), 7u) << testCase.json;
        EXPECT_EQ (track->name(), testCase.name) << testCase.json;
        EXPECT_EQ (track->isInstrument(), testCase.instrument) << testCase.json;
        EXPECT_EQ (track->channelMode(), testCase.channelMode) << testCase.json;
    }
}

TEST (JsonProjectSerializer, AudioTrackKeepsOnlyACompleteInstrumentOnInstrumentTracks)
{
    // The plugin has no identifier and is dropped, but the track remains an instrument and keeps
    // its MIDI input. A missing plugin must not cost the user the rest of the track.
    const auto incomplete = project::readAudioTrack (parseJson (
        R"({"id": 3, "kind": "instrument", "instrumentPlugin": {"name": "Keys", "formatName": "VST3"},
            "instrumentMidiInputSourceId": "midi-1"})"));
    ASSERT_TRUE (incomplete.has_value());
    EXPECT_FALSE (incomplete->instrumentPlugin().has_value());
    EXPECT_EQ (incomplete->instrumentMidiInputSourceId(), "midi-1");

    // The plugin is complete this time, but the track has no kind and so is an audio track. Both
    // the plugin and the MIDI input are discarded.
    const auto onAudioTrack = project::readAudioTrack (parseJson (
        R"({"id": 3, "instrumentPlugin": {"name": "Keys", "formatName": "VST3", "identifier": "k"},
            "instrumentMidiInputSourceId": "midi-1"})"));
    ASSERT_TRUE (onAudioTrack.has_value());
    EXPECT_FALSE (onAudioTrack->instrumentPlugin().has_value());
    EXPECT_TRUE (onAudioTrack->instrumentMidiInputSourceId().empty());

    const auto complete = project::readAudioTrack (parseJson (
        R"({"id": 3, "kind": "instrument", "instrumentPlugin": {"name": "Keys", "formatName": "VST3", "identifier": "k"}})"));
    ASSERT_TRUE (complete.has_value() && complete->instrumentPlugin().has_value());
    // The document gives no shared instance id, so the reader supplies one of 32 characters. Only
    // the length is checked here.
    EXPECT_EQ (complete->instrumentPlugin()->sharedInstanceId.size(), 32u);
}

TEST (JsonProjectSerializer, LargeTrackIdsSurviveUpTo2To53)
{
    // Ids travel as doubles, which hold each whole number exactly only up to 2 to the power 53.
    // One below that is 9007199254740991, so all 16 digits have to reach the text.
    const domain::AudioTrack track ((1ull << 53) - 1, "BIG", {}, {}, {}, {}, domain::AudioTrackKind::audio,
                                    std::nullopt, "");
    // Goes through actual text, not just the object tree, since digits would be lost when the
    // number is printed.
    const auto readBack = project::readAudioTrack (parseJson (qo::test::jsonText (project::writeAudioTrack (track))));

    ASSERT_TRUE (readBack.has_value());
    EXPECT_EQ (readBack->id(), (1ull << 53) - 1);
}

//==============================================================================
TEST (JsonProjectSerializer, SequencerStateIsEmbeddedOnlyWhenItParsesAsObjectOrArray)
{
    // The text "42" is valid JSON but neither an object nor an array, so it is left out just like
    // broken text. Leaving the key out keeps the rest of the document readable when the state is
    // damaged.
    struct Case
    {
        const char* stateText;
        bool embedded;
    };

    const Case cases[] = {
        {R"({"version": 2})", true}, {R"([1, 2])", true},        {"", false},
        {"not json", false},         {R"({"version": )", false}, {"42", false},
    };

    for (const auto& testCase : cases)
    {
        auto withState = richProject();
        withState.setSequencerStateJson (testCase.stateText);
        const auto document = parseJson (project::JsonProjectSerializer().write (withState));
        EXPECT_EQ (document.hasProperty ("SequencerState"), testCase.embedded) << testCase.stateText;
    }
}

TEST (JsonProjectSerializer, SequencerStateThatIsNotAnObjectOrArrayReadsAsNoState)
{
    // The mirror of the writing rule. A string that itself contains JSON is not unpacked; it
    // counts as no state.
    struct Case
    {
        const char* value;
        bool kept;
    };

    const Case cases[] = {
        {R"("{\"version\": 2}")", false}, {"7", false}, {"null", false}, {R"({"version": 2})", true},
        {R"([{"a": 1}])", true},
    };

    for (const auto& testCase : cases)
    {
        const auto loaded = project::JsonProjectSerializer().read (
            std::string (R"({"groups": [{"id": 1}], "SequencerState": )") + testCase.value + "}");
        EXPECT_EQ (! loaded.sequencerStateJson().empty(), testCase.kept) << testCase.value;
        if (testCase.kept)
        {
            EXPECT_EQ (canonicalJson (loaded.sequencerStateJson()), canonicalJson (testCase.value));
        }
    }
}

// The reader lays the state out from the document's text where it is plain and from the tree
// otherwise: either way the text is the parsed state written indented.
TEST (JsonProjectSerializer, TheSequencerTextReadIsTheParsedStateWrittenIndentedEitherWay)
{
    // The state read from the fixture is already in the reader's layout. Embedding it again in
    // small documents must therefore give back the same characters.
    const auto rich = qo::test::readFixtureText ("project/fixtures/project-0.14.json");
    const auto state = project::JsonProjectSerializer().read (rich).sequencerStateJson();
    ASSERT_FALSE (state.empty());

    // In the third document the key appears twice, first with an empty array. The expected text is
    // that of the second, so the later value wins.
    const std::string documents[] = {
        rich,
        // Plain: laid out from the text.
        R"({"groups": [{"id": 1}], "SequencerState": )" + state + "}",
        // A repeated name and a name with an escape: laid out from the tree.
        R"({"SequencerState": [], "groups": [{"id": 1}], "SequencerState": )" + state + "}",
        R"({"groups": [{"id": 1}], "SequencerState": )" + state + "}",
    };

    for (const auto& document : documents)
    {
        const auto read = project::readProjectDocument (document);
        // Checked twice: against the known text, and against the tree returned beside the project,
        // so the two results of a single read cannot drift apart.
        EXPECT_EQ (read.project.sequencerStateJson(), state);
        EXPECT_EQ (read.project.sequencerStateJson(), project::toJsonText (read.sequencerState, false));
    }
}

//==============================================================================
// A save streams the document in one pass; loads and a save's check read the sequencer state
// straight from the text.

TEST (JsonProjectSerializer, TheStreamedDocumentIsTheWrittenOneOrLeavesItToTheTreeWay)
{
    auto subject =
        project::JsonProjectSerializer().read (qo::test::readFixtureText ("project/fixtures/project-0.14.json"));
    const auto readerLayout = subject.sequencerStateJson();
    // The same state as laid out by the sequencer's own writer. Both layouts have to pass through
    // the streamed way.
    const auto engineLayout = qo::sequencer::writeJsonText (parseJson (readerLayout), false, 15);
    ASSERT_FALSE (readerLayout.empty());

    struct Case
    {
        std::string state;
        project::JsonTextWrite result;
    };

    // An empty state still streams, with the key left out. The refused ones hold a vertical tab,
    // which is not JSON white space, raw bytes outside ASCII, a trailing comma, or no JSON at all.
    const Case cases[] = {
        {readerLayout, project::JsonTextWrite::written},
        {engineLayout, project::JsonTextWrite::written},
        {"", project::JsonTextWrite::written},
        {"[1, {\"a\": []}]", project::JsonTextWrite::written},
        // Texts the engine never writes: the document is written again the tree way.
        {"\v" + readerLayout, project::JsonTextWrite::notPlain},
        {"{\"name\": \"Caf\xc3\xa9\"}", project::JsonTextWrite::notPlain},
        {"[1, 2,]", project::JsonTextWrite::notPlain},
        {"not json", project::JsonTextWrite::notPlain},
    };

    for (const auto& c : cases)
    {
        subject.setSequencerStateJson (c.state);
        // Starts empty for each case, because the callback only appends the pieces in the order
        // they arrive.
        std::string streamed;
        const auto result = project::streamProjectJson (subject,
                                                        [&streamed] (std::string& piece)
                                                        {
                                                            streamed += piece;
                                                            return true;
                                                        });
        EXPECT_EQ (result, c.result) << c.state;

        // After a refusal the pieces collected so far are not compared: they may be an unfinished
        // document, and a caller must discard them.
        if (result == project::JsonTextWrite::written)
        {
            EXPECT_EQ (streamed, project::JsonProjectSerializer().write (subject)) << c.state;
        }
    }
}

TEST (JsonProjectSerializer, ReadingTheStateStraightFromTheTextGivesWhatTheTreeReadingGives)
{
    const project::JsonProjectSerializer serializer;
    auto withSongAssets = domain::makeNewProjectWithFourGroups();
    // Has an asset list inside "Arrangement", the one place from which the song's assets are
    // collected.
    withSongAssets.setSequencerStateJson (R"({"version": 2, "PatternEngine": {"Patterns": [{"name": "P"}]},
        "Arrangement": {"PadClips": [], "AudioAssets": [{"asset": {"packageRelativeAssetPath": "assets/a.wav"}}]}})");
    auto withoutState = richProject();
    withoutState.setSequencerStateJson ("");

    const std::string documents[] = {
        qo::test::readFixtureText ("project/fixtures/project-0.14.json"),
        serializer.write (richProject()),
        serializer.write (withSongAssets),
        serializer.write (withoutState),
        R"({"groups": [{"id": 1}], "SequencerState": [1, {"Arrangement": 2}]})",
        // Only the song's own assets count, not a list of that name elsewhere.
        R"({"groups": [{"id": 1}], "SequencerState": {"PatternEngine": {"AudioAssets": [1]},
            "Arrangement": [{"AudioAssets": [2]}]}})",
        R"({"groups": [{"id": 1}], "SequencerState": {"Arrangement": {"X": {"AudioAssets": [3]}, "AudioAssets": [4]}}})",
    };

    for (const auto& document : documents)
    {
        const auto tree = project::readProjectDocument (document);
        // A copy is needed, because a successful read may take over the buffer it is given;
        // `document` must stay whole for the second read below.
        auto text = document;
        const auto plain = project::readPlainProjectDocument (text, project::SequencerStateText::asStored);
        ASSERT_TRUE (plain.has_value()) << document;

        // The same project, and the same state as JSON (kept on one line as the document holds it).
        EXPECT_EQ (serializer.write (plain->project), serializer.write (tree.project));
        EXPECT_EQ (plain->hasSequencerState, ! tree.sequencerState.isVoid());
        if (plain->hasSequencerState)
        {
            // The plain way keeps the state as the document spells it, while the tree way indents
            // it. Parsing the former and writing it indented makes the two comparable character by
            // character.
            EXPECT_EQ (project::toJsonText (parseJson (plain->project.sequencerStateJson()), false),
                       tree.project.sequencerStateJson());
        }
        else
        {
            EXPECT_EQ (plain->project.sequencerStateJson(), tree.project.sequencerStateJson());
        }
        // Where there is no arrangement, or it is a list instead of an object, both lookups end in
        // an empty value and still have to match.
        EXPECT_EQ (
            qo::test::jsonText (plain->songAudioAssets),
            qo::test::jsonText (tree.sequencerState.getProperty ("Arrangement", {}).getProperty ("AudioAssets", {})));
        // The buffer is emptied exactly when there is a state. Without one it is left filled, so
        // callers cannot assume either outcome.
        EXPECT_EQ (text.empty(), plain->hasSequencerState) << "the document's buffer became the state's text";

        // Checked only: the state is proven to read, and not kept.
        auto again = document;
        // In this mode the state must parse but is not stored, so the project comes back with an
        // empty state text and the buffer stays unchanged.
        const auto checked = project::readPlainProjectDocument (again, project::SequencerStateText::checkedOnly);
        ASSERT_TRUE (checked.has_value());
        EXPECT_TRUE (checked->project.sequencerStateJson().empty());
        EXPECT_EQ (again, document);
    }

    // Forms only the tree way reads as JUCE does; the text is left for it.
    const std::string others[] = {
        R"({"SequencerState": [], "groups": [{"id": 1}], "SequencerState": {"a": 1}})",
        R"({"Sequencer\u0053tate": {"a": 1}})",
        R"({"SequencerState": "{}"})",
        R"({"SequencerState": {"a": "\u0041"}})",
        R"({"SequencerState": {"a": 1,}})",
        R"({"a": 'x', "SequencerState": {}})",
    };

    // An empty result is not an error: it asks the caller to use the tree reader. The same buffer
    // is needed for that, so it must come back unchanged. The cases are a repeated key, an escape
    // in the key, a state given as a string, an escape or trailing comma inside the state, and a
    // single-quoted string elsewhere.
    for (const auto& document : others)
    {
        auto text = document;
        EXPECT_FALSE (project::readPlainProjectDocument (text, project::SequencerStateText::asStored).has_value())
            << document;
        EXPECT_EQ (text, document);
    }

    // Damage outside the state, or a newer format, fails as the tree reading fails.
    for (const auto& [document, message] :
         {std::pair<std::string, const char*>{R"({"SequencerState": {}, "groups": [1 2]})",
                                              project::invalidProjectJsonMessage},
          {R"({"formatMajor": 9, "SequencerState": {}})", project::unsupportedProjectFormatMessage}})
    {
        auto text = document;
        EXPECT_THROW (project::readProjectDocument (document), std::runtime_error);

        // Caught by hand because the message matters as well as the exception. Returning an empty
        // result would also reach the failure line: the missing comma in the group list must be
        // reported at once, not passed on to the tree reader.
        try
        {
            project::readPlainProjectDocument (text, project::SequencerStateText::asStored);
            ADD_FAILURE() << document;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ (error.what(), message);
        }
    }
}

//==============================================================================
TEST (JsonProjectSerializer, TopLevelValuesAreStoredAsReadForValidationToJudge)
{
    // Nothing is corrected on the way in: a tempo of 500, a level of 40 and an empty project id
    // arrive unchanged. Only the missing name gets a default.
    const auto loaded = project::JsonProjectSerializer().read (
        R"({"projectId": "", "tempo": 500, "masterMix": {"levelDecibels": 40},
            "activePlaybackTarget": {"kind": "pattern"}, "groups": [{"id": 1}]})");

    EXPECT_EQ (loaded.projectId(), "");
    EXPECT_EQ (loaded.projectName(), "NEW PROJECT");
    EXPECT_EQ (loaded.tempo(), 500.0);
    EXPECT_EQ (loaded.masterMix().levelDecibels, 40.0);
    EXPECT_TRUE (loaded.activePlaybackTarget().isPattern());

    // A tempo of the wrong type counts as missing and becomes 120. The empty object is enough to
    // count as a group, so the id falls back to the fixed "new-project" instead of a generated
    // one.
    const auto defaults = project::JsonProjectSerializer().read (R"({"tempo": "fast", "groups": [{}]})");
    EXPECT_EQ (defaults.projectId(), "new-project");
    EXPECT_EQ (defaults.tempo(), 120.0);
    EXPECT_EQ (defaults.activePlaybackTarget(), domain::PlaybackTarget::sequence (1));
    EXPECT_EQ (defaults.formatMajor(), 0);
    EXPECT_EQ (defaults.formatMinor(), 14);
}

TEST (JsonProjectSerializer, MappingsAreMergedSoLaterOnesWin)
{
    const auto loaded = project::JsonProjectSerializer().read (R"({"groups": [{}], "midiMappings": [
        {"source": {"kind": "controller", "channel": 1, "number": 7},
         "parameter": {"targetKind": "master", "parameterId": "mix.pan", "targetLabel": "M", "parameterLabel": "PAN"}},
        {"source": {"kind": "controller", "channel": 1, "number": 7},
         "parameter": {"targetKind": "sendA", "parameterId": "mix.pan", "targetLabel": "A", "parameterLabel": "PAN"}},
        {"source": {"kind": "controller", "channel": 0, "number": 8},
         "parameter": {"targetKind": "sendB", "parameterId": "mix.pan", "targetLabel": "B", "parameterLabel": "PAN"}}]})");

    // The first two share kind, channel and number, so only the later one, for send A, remains.
    // The third has channel 0, outside the MIDI range of 1 to 16, and is dropped, which leaves
    // one.
    ASSERT_EQ (loaded.midiMappings().size(), 1u);
    EXPECT_EQ (loaded.midiMappings()[0].parameter.targetKind, domain::MidiMappingTargetKind::sendA);
}

TEST (JsonProjectSerializer, ProjectWhoseMappingsAreAllInvalidWritesAnEmptyArray)
{
    auto withMappings = richProject();
    // The list is reached through a const accessor, so the cast is what lets the test blank the
    // labels in place. The project object itself is not const, which keeps the write well defined.
    auto& mappings = const_cast<domain::MidiMappingList&> (withMappings.midiMappings());
    for (auto& mapping : mappings)
        mapping.parameter.targetLabel.clear();

    const auto document = parseJson (project::JsonProjectSerializer().write (withMappings));
    // The key is present because the project does have mappings, though none can be written. A
    // project without mappings has no such key at all.
    ASSERT_TRUE (document.hasProperty ("midiMappings"));
    EXPECT_EQ (document["midiMappings"].size(), 0);
}

TEST (JsonProjectSerializer, DamagedDocumentsEitherLoadOrFailWithOneOfTheTwoMessages)
{
    const project::JsonProjectSerializer serializer;
    const auto original = serializer.write (richProject());
    // A fixed seed makes each run damage the text in the same way, so a failing round can be
    // repeated. Taking remainders instead of using a standard distribution keeps the sequence
    // equal across standard libraries.
    std::mt19937 generator (7);
    const std::string printable = R"( {}[]",:0123456789.-eE truefalsnull\abc)";

    for (int round = 0; round < 150; ++round)
    {
        auto damaged = original;
        // Each third round cuts the text short at a random point, possibly to nothing. The others
        // overwrite one to five characters: round 4 makes five changes and round 5 makes one. The
        // replacements are mostly characters that mean something in JSON, so the damage often hits
        // the structure.
        if (round % 3 == 0)
            damaged.resize (generator() % damaged.size());
        else
            for (int change = 0; change < 1 + round % 5; ++change)
                damaged[generator() % damaged.size()] = printable[generator() % printable.size()];

        try
        {
            const auto loaded = serializer.read (damaged);
            // Damage that still parses has to give a project within the usual bounds, because
            // topping up the groups and limiting the inserts are part of each load.
            EXPECT_GE (loaded.groups().size(), 4u);
            EXPECT_LE (loaded.countActiveInserts(), 32);
        }
        catch (const std::runtime_error& error)
        {
            // Any other message fails here, and an exception of another type is not caught at all
            // and fails the test too. Callers can therefore rely on these two messages.
            const std::string message = error.what();
            EXPECT_TRUE (message == project::invalidProjectJsonMessage ||
                         message == project::unsupportedProjectFormatMessage)
                << message;
        }
    }
}
