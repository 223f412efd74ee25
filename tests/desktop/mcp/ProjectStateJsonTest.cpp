/*
 * Reads a whole project as one JSON object and checks its keys, their order and the values behind
 * them. The fixture holds a test project; a test edits it through the session, the engine or the
 * arrangement, commits arrangement edits, and then takes a snapshot with state(). Optional
 * callbacks in ProjectStateSources stand for the host and add sections or MIDI devices to that
 * snapshot. A snapshot does not follow later edits, so it has to be taken after the changes it
 * should show.
 */
#include "desktop/mcp/ProjectStateJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::ProjectStateSources;
using qo::desktop::projectStateToJson;
using qo::desktop::test::jsonText;
using qo::desktop::test::keysOf;
using qo::domain::PadTrackId;
using Keys = std::vector<std::string>;

namespace
{

// The fixed top-level keys in the order they are written. Host sections come after them, so the
// test for those appends its own names to a copy of this list. A new fixed key must be entered
// here at its exact place.
const Keys stateKeys{"ok",
                     "modelGeneration",
                     "projectName",
                     "dirty",
                     "tempoBpm",
                     "signatureNumerator",
                     "signatureDenominator",
                     "signature",
                     "transport",
                     "selection",
                     "groups",
                     "patterns",
                     "sequences",
                     "timelineItems",
                     "sequenceBlocks",
                     "padClips",
                     "sequenceSongLayout",
                     "songLayout",
                     "audioTracks",
                     "loadedInstruments",
                     "midiInputSources",
                     "audioClips",
                     "midiClips",
                     "ticksPerBar"};

// Derives identifier and file from the name, so plug-ins with different names also differ in
// these. An empty sharedInstanceId leaves the identifier to name the instance.
qo::domain::ExternalPluginInsertState instrument (std::string name, std::string sharedInstanceId)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = std::move (name);
    plugin.formatName = "VST3";
    // Reads plugin.name and not the parameter, which has been moved from and may be empty by now.
    plugin.identifier = "vst3:" + plugin.name;
    plugin.fileOrIdentifier = "/plugins/" + plugin.name + ".vst3";
    plugin.sharedInstanceId = std::move (sharedInstanceId);
    return plugin;
}

class ProjectStateJsonTest : public ::testing::Test
{
protected:
    // Without an argument no host callback is set, so the result holds the fixed keys only.
    juce::var state (const ProjectStateSources& sources = {})
    {
        return projectStateToJson (project.session, *project.engine, sources);
    }

    /** The pad object of that group and pad (both 1-based). */
    static juce::var padOf (const juce::var& projectState, int group, int pad)
    {
        // The arrays count from 0, so group 2 pad 3 is read from groups[1] and pads[2].
        return projectState["groups"][group - 1]["pads"][pad - 1];
    }

    // Keeps the order of the list, which is what the sorting test compares. The argument must be
    // an array, as getArray() gives a null pointer for other values.
    static Keys kindsOf (const juce::var& items)
    {
        Keys kinds;

        for (const auto& item : *items.getArray())
            kinds.push_back (item["kind"].toString().toStdString());

        return kinds;
    }

    // GoogleTest makes a new fixture for each test, so no edit carries over from one to the next.
    qo::desktop::test::ProjectStateTestProject project;
};

TEST_F (ProjectStateJsonTest, NewProjectHasExactlyTheTwentyFourKeysInOrder)
{
    const auto projectState = state();

    EXPECT_EQ (keysOf (projectState), stateKeys);
    EXPECT_EQ (projectState["ok"], juce::var (true));
    // Four beats of 96 ticks make the 384 of a 4/4 bar.
    EXPECT_EQ (static_cast<int> (projectState["ticksPerBar"]), 384);
    EXPECT_EQ (projectState["signature"].toString(), "4/4");
    // The tempo has to be a double even when it is a whole number, so its type does not change
    // with its value.
    EXPECT_TRUE (projectState["tempoBpm"].isDouble());
    EXPECT_EQ (jsonText (projectState["selection"]), R"({"groupIndex": 1, "padIndex": 1})");
    // The same layout is written under two keys, and their texts must match; a later test repeats
    // this with a block placed.
    EXPECT_EQ (jsonText (projectState["songLayout"]), jsonText (projectState["sequenceSongLayout"]));
    EXPECT_EQ (projectState["groups"].size(), 8);
    EXPECT_EQ (jsonText (projectState["groups"][1]["trackColour"]),
               R"({"custom": false, "hex": "", "red": 0, "green": 0, "blue": 0})");
    EXPECT_EQ (keysOf (projectState["groups"][1]), (Keys{"groupIndex", "name", "trackColour", "pads"}));
    EXPECT_EQ (static_cast<int> (projectState["groups"][1]["groupIndex"]), 2);
    EXPECT_EQ (projectState["groups"][1]["pads"].size(), 16);

    // The lists of an untouched project are present but empty, so a reader can go through them
    // without asking whether the key exists.
    for (const auto* emptyList :
         {"timelineItems", "sequenceBlocks", "padClips", "audioTracks", "loadedInstruments", "audioClips", "midiClips"})
    {
        SCOPED_TRACE (emptyList);
        // size() is 0 for a value that is not an array too, so the type has to be checked before
        // the size means something.
        ASSERT_TRUE (projectState[emptyList].isArray());
        EXPECT_EQ (projectState[emptyList].size(), 0);
    }
}

TEST_F (ProjectStateJsonTest, PadsReportTheirNumberInTheGroupAndTheirGlobalIndex)
{
    struct Case
    {
        int group, pad, globalPadIndex;
    };
    // With 16 pads a group, group 2 pad 3 is (2 - 1) * 16 + 3 - 1 = 18. The other rows are the
    // first pad, the end of the first group and the last pad of the project.
    const Case cases[]{{1, 1, 0}, {2, 3, 18}, {1, 16, 15}, {8, 16, 127}};
    const auto projectState = state();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "group " << c.group << " pad " << c.pad);
        const auto pad = padOf (projectState, c.group, c.pad);
        EXPECT_EQ (static_cast<int> (pad["padIndex"]), c.pad);
        EXPECT_EQ (static_cast<int> (pad["globalPadIndex"]), c.globalPadIndex);
    }
}

TEST_F (ProjectStateJsonTest, EmptyPadReportsNoSampleNoMuteGroupAndNoAnalysis)
{
    // An empty pad keeps all its keys: texts are empty, numbers 0 and flags false, and the
    // analysis is an object that says "analyzed": false.
    EXPECT_EQ (jsonText (padOf (state(), 2, 3)),
               R"({"padIndex": 3, "globalPadIndex": 18, "name": "EMPTY", "hasSample": false, "hasInstrument": false, )"
               R"("hasMidiInstrument": false, "sourceKind": "empty", "sampleName": "", "sampleAnalysis": )"
               R"({"analyzed": false}, "instrumentName": "", "instrumentSharedInstanceId": "", "midiOutputName": "", )"
               R"("midiAudioInputName": "", "muteGroup": 0, "trackColour": {"custom": false, "hex": "", "red": 0, )"
               R"("green": 0, "blue": 0}})");
}

TEST_F (ProjectStateJsonTest, PadsReportTheirSampleInstrumentOrMidiInstrument)
{
    qo::domain::AudioSampleSource sample;
    sample.asset.displayName = "KICK 01";
    sample.playback.muteGroup = 4;
    // Only the key is filled in; the sample takes a copy, so root 9 and minor must come back below
    // as "A" and "minor".
    qo::domain::AudioSampleAnalysis analysis;
    analysis.keyRoot = 9;
    analysis.keyMode = qo::domain::KeyMode::minor;
    sample.analysis = analysis;
    ASSERT_TRUE (project.session.setPadAudioSampleSource (PadTrackId::fromGroupAndPad (1, 1), sample));

    // The descriptive name is set beside the plain one because the pad's instrumentName has to
    // show the former.
    auto plugin = instrument ("Keys", "shared-keys");
    plugin.descriptiveName = "Keys Deluxe";
    ASSERT_TRUE (project.session.setPadInstrumentPlugin (PadTrackId::fromGroupAndPad (1, 2), plugin));

    qo::domain::MidiInstrumentSource midi;
    // Channel 2 is the third input counted from 0, which fits the name "IN 3". The pad object
    // reports the two names, not the channel number.
    midi.midiOutputName = "SYNTH OUT";
    midi.audioInputFirstChannel = 2;
    midi.audioInputName = "IN 3";
    ASSERT_TRUE (project.session.setPadSource (PadTrackId::fromGroupAndPad (1, 3),
                                               qo::domain::PadTrackSource::fromMidiInstrument (midi)));
    // The first member marks the colour as custom and the rest are red, green and blue: 0, 255 and
    // 127 become "#00FF7F".
    ASSERT_TRUE (project.session.setPadTrackColour (PadTrackId::fromGroupAndPad (1, 3), {true, 0, 255, 127}));

    // One snapshot after all three edits, so the pads are also checked side by side.
    const auto projectState = state();
    const auto withSample = padOf (projectState, 1, 1);
    const auto withInstrument = padOf (projectState, 1, 2);
    const auto withMidi = padOf (projectState, 1, 3);

    EXPECT_EQ (withSample["sourceKind"].toString(), "audioSample");
    EXPECT_EQ (withSample["hasSample"], juce::var (true));
    EXPECT_EQ (withSample["sampleName"].toString(), "KICK 01");
    EXPECT_EQ (static_cast<int> (withSample["muteGroup"]), 4);
    EXPECT_EQ (withSample["sampleAnalysis"]["keyName"].toString(), "A");
    EXPECT_EQ (withSample["sampleAnalysis"]["keyMode"].toString(), "minor");

    EXPECT_EQ (withInstrument["sourceKind"].toString(), "instrumentPlugin");
    EXPECT_EQ (withInstrument["hasInstrument"], juce::var (true));
    EXPECT_EQ (withInstrument["hasSample"], juce::var (false));
    EXPECT_EQ (withInstrument["instrumentName"].toString(), "Keys Deluxe");
    EXPECT_EQ (withInstrument["instrumentSharedInstanceId"].toString(), "shared-keys");

    EXPECT_EQ (withMidi["sourceKind"].toString(), "midiInstrument");
    EXPECT_EQ (withMidi["hasMidiInstrument"], juce::var (true));
    EXPECT_EQ (withMidi["midiOutputName"].toString(), "SYNTH OUT");
    EXPECT_EQ (withMidi["midiAudioInputName"].toString(), "IN 3");
    EXPECT_EQ (withMidi["trackColour"]["hex"].toString(), "#00FF7F");

    // Only the plug-in on pad 2 is listed. The MIDI instrument on pad 3 plays outside hardware or
    // software through a port and adds no entry.
    EXPECT_EQ (projectState["loadedInstruments"].size(), 1);
    EXPECT_EQ (projectState["loadedInstruments"][0]["effectiveInstanceId"].toString(), "shared-keys");
}

TEST_F (ProjectStateJsonTest, TimelineItemsAtOneTickListBlocksAndMidiClipsBeforeLanesInKindOrder)
{
    const auto patternId = project.addPattern ("BEAT", {0});
    // A new project plays sequence 1, so the edit may already have laid the pattern into it.
    project.session.assignPatternToSequence (*project.engine, 1, patternId, 0);
    // Checks that the slot is there, whichever of the two ways it came about. The block placed
    // below needs it to bring a pad clip along.
    ASSERT_GT (project.engine->getSequenceEngine().findSequence (1)->patternSlots.size(), 0u);
    const auto trackId = project.addInstrumentTrack();
    const auto audioTrackId = project.addAudioTrack();
    // Audio clips are placed on a lane, not on a track, so the lane has to be looked up first.
    const auto laneId = project.laneOfTrack (audioTrackId);

    // Placed in the reverse of the listed order, so only the sort can put them right.
    const auto audioClipId = project.addAudioClip (laneId, 0);
    const auto midiClipId = project.arrangement().addMidiClip (trackId, 0, 384);
    // Sequence 1 goes to tick 0 like the two clips before it, which leaves the kind alone to
    // decide the order.
    const auto blockId = project.arrangement().placeSequence (project.engine->getPatternEngine(),
                                                              project.engine->getSequenceEngine(), 1, 0);
    // An id of 0 means that nothing was added, so the test stops here and does not compare lists
    // with a missing item.
    ASSERT_NE (audioClipId, 0u);
    ASSERT_NE (midiClipId, 0u);
    ASSERT_NE (blockId, 0u);
    project.commit();

    const auto projectState = state();
    const auto items = projectState["timelineItems"];

    // At equal ticks the block comes first, then the MIDI clip, then what lies on lanes, the pad
    // clip before the audio clip. The pad clip was not placed by hand; it came with the block.
    EXPECT_EQ (kindsOf (items), (Keys{"sequence_block", "midi_clip", "pad_clip", "audio_clip"}));
    // A juce::var has a signed 64-bit number but no unsigned one, so both sides are cast to the
    // same type before they are compared.
    EXPECT_EQ (static_cast<juce::int64> (items[0]["id"]), static_cast<juce::int64> (blockId));
    EXPECT_EQ (static_cast<int> (items[2]["laneIndex"]), 0);
    // The parent of a pad clip is its sequence block, so the flat timeline list still shows which
    // items belong together.
    EXPECT_EQ (static_cast<juce::int64> (items[2]["parentId"]), static_cast<juce::int64> (blockId));
    EXPECT_EQ (static_cast<juce::int64> (items[3]["audioTrackId"]), static_cast<juce::int64> (audioTrackId));

    EXPECT_EQ (projectState["sequenceBlocks"].size(), 1);
    EXPECT_EQ (projectState["padClips"].size(), 1);
    // The block names its pad clips by id, and that id must be found in the separate padClips
    // list.
    EXPECT_EQ (projectState["sequenceBlocks"][0]["padClipIds"][0], projectState["padClips"][0]["padClipId"]);
    EXPECT_EQ (projectState["padClips"][0]["contentKind"].toString(), "local_phrase");
    EXPECT_EQ (jsonText (projectState["songLayout"]), jsonText (projectState["sequenceSongLayout"]));
    EXPECT_EQ (static_cast<int> (projectState["songLayout"]["entryCount"]), 1);

    const auto audioClip = projectState["audioClips"][0];
    EXPECT_EQ (
        keysOf (audioClip),
        (Keys{"audioClipId", "audioTrackId", "audioLaneId", "audioAssetId", "timelineStartTick", "timelineLengthTicks",
              "sourceStartSample", "sourceLengthSamples", "gainDb", "panPercent", "reverse", "holdTempo", "muted"}));
    // The clip was added with a lane id only; the track id in the JSON has to be found from that
    // lane.
    EXPECT_EQ (static_cast<juce::int64> (audioClip["audioTrackId"]), static_cast<juce::int64> (audioTrackId));
    EXPECT_EQ (static_cast<juce::int64> (audioClip["sourceLengthSamples"]), 48000);
}

TEST_F (ProjectStateJsonTest, MidiNotesCountFromTheClipsPlayedRangeAndMayStartBeforeIt)
{
    const auto trackId = project.addInstrumentTrack();
    auto& arrangement = project.arrangement();
    // The clip starts at tick 384 and is 384 long. Its notes are added at song ticks 384 and 576,
    // the start of the clip and half a bar later.
    const auto clipId = arrangement.addMidiClip (trackId, 384, 384);
    const auto noteId = arrangement.addMidiNote (clipId, 384, 48, 60, 100);
    arrangement.addMidiNote (clipId, 576, 24, 67, 90);
    // The window's left edge moves in by a quarter: the first note now lies before it.
    ASSERT_TRUE (arrangement.setMidiClipBounds (clipId, 480, 768, 384, 768));
    project.commit();

    const auto clip = state()["midiClips"][0];

    EXPECT_EQ (keysOf (clip),
               (Keys{"midiClipId", "audioTrackId", "timelineStartTick", "timelineLengthTicks",
                     "timelineEndTickExclusive", "sourceStartTick", "sourceLengthTicks", "muted", "notes"}));
    // The visible clip now runs from 480 to 768, while its content still begins at 384.
    // sourceStartTick is the part cut off at the left: 480 - 384 = 96.
    EXPECT_EQ (static_cast<int> (clip["timelineStartTick"]), 480);
    EXPECT_EQ (static_cast<int> (clip["timelineEndTickExclusive"]), 768);
    EXPECT_EQ (static_cast<int> (clip["sourceStartTick"]), 96);
    // startTick counts from the start of the content, 384 - 384 = 0, and clipLocalStartTick from
    // the visible edge, 384 - 480 = -96. A negative value therefore marks a note that begins
    // before the visible clip; it is listed all the same.
    EXPECT_EQ (jsonText (clip["notes"][0]), R"({"noteId": )" + std::to_string (noteId) +
                                                R"(, "startTick": 0, "clipLocalStartTick": -96, "lengthTicks": 48, )"
                                                R"("key": 60, "velocity": 100})");
    // The second note at 576 lies 576 - 480 = 96 ticks after the visible edge.
    EXPECT_EQ (static_cast<int> (clip["notes"][1]["clipLocalStartTick"]), 96);
}

TEST_F (ProjectStateJsonTest, AudioAndInstrumentTracksReportTheirOwnKeys)
{
    // Tracks are listed in the order they are added, so the audio track is expected at 0 and the
    // instrument track at 1.
    const auto audioTrackId = project.addAudioTrack();
    const auto instrumentTrackId = project.addInstrumentTrack();
    ASSERT_TRUE (project.session.setAudioTrackInstrumentPlugin (instrumentTrackId, instrument ("Bass", "")));
    ASSERT_TRUE (project.session.setInstrumentTrackMidiInputSource (instrumentTrackId, "__internal_keyboard"));

    const auto tracks = state()["audioTracks"];

    ASSERT_EQ (tracks.size(), 2);
    // An audio track has no instrument keys at all, not empty ones, so a reader should look at
    // "kind" before asking for them.
    EXPECT_EQ (keysOf (tracks[0]), (Keys{"audioTrackId", "name", "kind", "channelMode", "trackColour"}));
    EXPECT_EQ (static_cast<juce::int64> (tracks[0]["audioTrackId"]), static_cast<juce::int64> (audioTrackId));
    EXPECT_EQ (tracks[0]["kind"].toString(), "audio");
    EXPECT_EQ (keysOf (tracks[1]), (Keys{"audioTrackId", "name", "kind", "channelMode", "trackColour",
                                         "instrumentMidiInputSourceId", "instrumentPlugin"}));
    EXPECT_EQ (tracks[1]["kind"].toString(), "instrument");
    EXPECT_EQ (tracks[1]["instrumentMidiInputSourceId"].toString(), "__internal_keyboard");
    EXPECT_EQ (tracks[1]["instrumentPlugin"]["name"].toString(), "Bass");
}

TEST_F (ProjectStateJsonTest, PatternsAndSequencesAreListedInStoreOrder)
{
    // The first pattern gets three events, two of them on one pad, and the second has no name and
    // no events but must be listed as well.
    const auto first = project.addPattern ("INTRO", {0, 1, 1});
    const auto second = project.addPattern ("", {});
    // Filled in by createSequence with the number it gives out, which the expected text below then
    // uses.
    int sequenceNumber = 0;
    ASSERT_TRUE (project.session.createSequence (*project.engine, "VERSE", sequenceNumber, false));

    const auto projectState = state();
    const auto patterns = projectState["patterns"];

    // A new project may bring patterns and sequences of its own, so the added ones are looked for
    // from the end of each list and only a lower limit is set for the size.
    ASSERT_GE (patterns.size(), 2);
    const auto last = patterns.size() - 1;
    EXPECT_EQ (static_cast<juce::int64> (patterns[last - 1]["patternId"]), static_cast<juce::int64> (first));
    EXPECT_EQ (static_cast<juce::int64> (patterns[last]["patternId"]), static_cast<juce::int64> (second));
    EXPECT_EQ (static_cast<int> (patterns[last - 1]["eventCount"]), 3);

    const auto sequences = projectState["sequences"];
    ASSERT_GE (sequences.size(), 2);
    EXPECT_EQ (jsonText (sequences[sequences.size() - 1]),
               R"({"sequenceNumber": )" + std::to_string (sequenceNumber) + R"(, "name": "VERSE", "bars": 2})");
}

TEST_F (ProjectStateJsonTest, HostSectionsFollowTheFixedKeysOnlyWhenSet)
{
    int calls = 0;
    // Makes a callback that counts its calls and returns an object marked with the given name. The
    // counter is captured by reference, so all callbacks share it and it has to outlive them; the
    // name pointer is copied and refers to a string literal.
    const auto section = [&calls] (const char* name)
    {
        return [&calls, name]
        {
            ++calls;
            // The var takes a counted reference to the object and frees it with the last one, so
            // there is no delete here.
            auto* object = new juce::DynamicObject();
            object->setProperty ("from", juce::String (name));
            return juce::var (object);
        };
    };

    struct Case
    {
        bool metronome, device, import;
        Keys extraKeys;
    };
    // Each section is tried alone and then all together; the last row also fixes their order after
    // the shared keys.
    const Case cases[]{{false, false, false, {}},
                       {true, false, false, {"metronome"}},
                       {false, true, false, {"audioDeviceSettings"}},
                       {false, false, true, {"audioImportSettings"}},
                       {true, true, true, {"metronome", "audioDeviceSettings", "audioImportSettings"}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.extraKeys.size() << " sections");
        // A callback that is not assigned stays empty, and its key must then be missing, not null.
        ProjectStateSources sources;

        if (c.metronome)
            sources.metronome = section ("metronome");
        if (c.device)
            sources.audioDeviceSettings = section ("device");
        if (c.import)
            sources.audioImportSettings = section ("import");

        // The counter is shared by all cases, so without the reset the earlier calls would be
        // counted again.
        calls = 0;
        const auto projectState = state (sources);
        auto expectedKeys = stateKeys;
        expectedKeys.insert (expectedKeys.end(), c.extraKeys.begin(), c.extraKeys.end());

        EXPECT_EQ (keysOf (projectState), expectedKeys);
        // As many calls as sections: one snapshot must not run a host callback twice, nor run it
        // without writing its key.
        EXPECT_EQ (calls, static_cast<int> (c.extraKeys.size()));
    }

    // The values are given by position, so this line depends on the order of the members in
    // ProjectStateSources. The 24 fixed keys and three sections make 27.
    ProjectStateSources all{section ("metronome"), section ("device"), section ("import"), {}};
    const auto projectState = state (all);
    EXPECT_EQ (keysOf (projectState).size(), 27u);
    // The mark "device" differs from the key, which shows that the value came from that callback
    // and not from a neighbour.
    EXPECT_EQ (projectState["audioDeviceSettings"]["from"].toString(), "device");
}

TEST_F (ProjectStateJsonTest, MidiInputSourcesComeFromTheHostsDeviceList)
{
    ProjectStateSources sources;
    // The second port has no name, to see what is shown in its place.
    sources.midiInputDevices = [] { return std::vector<qo::audio::MidiPortChoice>{{"hw:1", "KEYSTEP"}, {"hw:2", ""}}; };

    // Two fixed entries come first, all inputs with an empty identifier and the internal keyboard,
    // then the ports in the order given. A port without a name shows its identifier, so "hw:2"
    // appears twice in the last entry.
    EXPECT_EQ (
        jsonText (state (sources)["midiInputSources"]),
        R"([{"identifier": "", "displayName": "ALL MIDI + KEYBOARD", "internalKeyboard": false}, )"
        R"({"identifier": "__internal_keyboard", "displayName": "INTERNAL KEYBOARD", "internalKeyboard": true}, )"
        R"({"identifier": "hw:1", "displayName": "KEYSTEP", "internalKeyboard": false}, )"
        R"({"identifier": "hw:2", "displayName": "hw:2", "internalKeyboard": false}])");
    // Without the callback the two fixed entries remain, so the list is never empty.
    EXPECT_EQ (state()["midiInputSources"].size(), 2);
}

TEST_F (ProjectStateJsonTest, EveryReadSeesTheCurrentProject)
{
    // Taken before the edits and compared afterwards; it must keep its old generation, or the
    // later check for a greater one would fail.
    const auto before = state();
    ASSERT_TRUE (project.session.setTempo (*project.engine, 96.0));
    ASSERT_TRUE (project.session.setTimeSignature (*project.engine, 6, 8));
    const auto after = state();

    // Only growth is asked for, since how far the number rises for two edits is not part of the
    // rule.
    EXPECT_GT (static_cast<int> (after["modelGeneration"]), static_cast<int> (before["modelGeneration"]));
    EXPECT_EQ (after["dirty"], juce::var (true));
    EXPECT_DOUBLE_EQ (static_cast<double> (after["tempoBpm"]), 96.0);
    EXPECT_EQ (after["signature"].toString(), "6/8");
    // A 6/8 bar has 384 * 6 / 8 = 288 ticks, so the value follows the signature and is not a
    // constant.
    EXPECT_EQ (static_cast<int> (after["ticksPerBar"]), 288);
    EXPECT_EQ (after["transport"]["signature"].toString(), "6/8");
}

TEST (PadLabel, NamesTheGroupByItsLetter)
{
    struct Case
    {
        int group, pad;
        const char* label;
    };
    // Both numbers are 1-based, with letters running from A for group 1 to H for group 8. The pad
    // number is written without a leading zero.
    const Case cases[]{{1, 1, "GROUP A PAD 1"}, {2, 12, "GROUP B PAD 12"}, {8, 16, "GROUP H PAD 16"}};

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::padLabel (c.group, c.pad), c.label);
}

} // namespace
