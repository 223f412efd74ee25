/*
 * Checks how SequencerArrangement turns into JSON and back, and what it makes of JSON that is
 * incomplete, damaged or out of range. Small builders join raw JSON fragments into a document, the
 * fixture parses it and hands it to readJson(), and the tests then look at the arrangement's lists
 * or at what writeJson() gives. A read replaces the whole state, so one test can run a table of
 * cases on the same arrangement. Round-trip, key-order and refusal tests start from fill(), which
 * builds its content through the engines and the arrangement's own operations. The last test
 * compares the lists with the clips themselves on 300 random documents.
 */
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/sequencer/RandomArrangementDocument.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace qo::sequencer;

namespace sequencer_arrangement_json_test
{
// Malformed text gives a void var instead of an error, and readJson() refuses that, so a typo in a
// test's literal shows up as a failed read.
juce::var parse (const std::string& text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text.c_str()));
}

// Several tests compare whole documents through this text, so a change in key order or in a single
// digit counts as a difference.
std::string toText (const juce::var& value)
{
    return juce::JSON::toString (value, false, 15).toStdString();
}

// The names come in the order they were set, which is what the key-order test compares. The value
// must hold an object, since getDynamicObject() gives null for anything else.
std::vector<std::string> keysOf (const juce::var& object)
{
    std::vector<std::string> keys;

    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.push_back (property.name.toString().toStdString());

    return keys;
}

// Signed because JSON integers are held as signed 64-bit numbers here; the builders cast their
// unsigned ids before calling it.
std::string n (std::int64_t value)
{
    return std::to_string (value);
}

// `clipIds` is raw JSON, so a test can let a lane claim clips of another pad.
std::string padLane (std::uint64_t id, int pad, const std::string& clipIds = "[]")
{
    return R"({"laneId":)" + n (static_cast<std::int64_t> (id)) + R"(,"globalPadIndex":)" + n (pad) + R"(,"clipIds":)" +
           clipIds + "}";
}

// `extra` starts with a comma and goes after the default fields. When it repeats a key the later
// value wins, so `,"timelineLengthTicks":0` replaces the 96 written before it.
std::string padClip (std::uint64_t id, int pad, Tick start, const std::string& extra = "")
{
    return R"({"clipId":)" + n (static_cast<std::int64_t> (id)) + R"(,"globalPadIndex":)" + n (pad) +
           R"(,"timelineStartTick":)" + n (start) + R"(,"timelineLengthTicks":96)" + extra + "}";
}

// Such a clip survives a read only if the phrase it names is in the same document and is accepted.
std::string localClip (std::uint64_t id, int pad, std::uint64_t localPhraseId)
{
    return padClip (id, pad, 0,
                    R"(,"contentKind":"localPhrase","localPhraseId":)" + n (static_cast<std::int64_t> (localPhraseId)));
}

// The phrase spans 384 ticks. It also needs a clip that uses it, as phrases without one are
// dropped at the end of a read.
std::string localPhrase (std::uint64_t id, int pad, const std::string& events = "[]", const std::string& extra = "")
{
    return R"({"localPhraseId":)" + n (static_cast<std::int64_t> (id)) + R"(,"globalPadIndex":)" + n (pad) +
           R"(,"coordinateLengthTicks":384,"events":)" + events + extra + "}";
}

// One second of stereo: 44100 samples at 44100 Hz. The limits in the audio clip cases are worked
// out from this length.
std::string asset (std::uint64_t id, const std::string& extra = "")
{
    return R"({"audioAssetId":)" + n (static_cast<std::int64_t> (id)) +
           R"(,"sourceLengthSamples":44100,"sourceSampleRate":44100.0,"numChannels":2)" + extra + "}";
}

// `autoRemove` is JSON text rather than a bool, so that a test can also pass a value of the wrong
// kind, such as 1.
std::string audioLane (std::uint64_t id, const std::string& autoRemove = "false")
{
    return R"({"audioLaneId":)" + n (static_cast<std::int64_t> (id)) + R"(,"outputRouteId":5,"autoRemoveWhenEmpty":)" +
           autoRemove + "}";
}

/** A clip of 384 ticks playing samples 0..1000 of the asset, on the lane; `extra` overrides. */
std::string audioClip (std::uint64_t id, std::uint64_t lane, std::uint64_t clipAssetId, const std::string& extra = "")
{
    return R"({"audioClipId":)" + n (static_cast<std::int64_t> (id)) + R"(,"audioLaneId":)" +
           n (static_cast<std::int64_t> (lane)) + R"(,"audioAssetId":)" + n (static_cast<std::int64_t> (clipAssetId)) +
           R"(,"timelineStartTick":0,"timelineLengthTicks":384,"sourceStartSample":0,"sourceLengthSamples":1000)" +
           extra + "}";
}

// GoogleTest makes a new fixture object for each test, so every test starts with empty engines and
// an empty arrangement; only the cases inside one test share state.
class SequencerArrangementJsonTest : public ::testing::Test
{
protected:
    // A failed ASSERT leaves only this helper, not the calling test, so the checks after a refused
    // read still run, on the state from before it. The document's text is printed with the
    // failure.
    void read (const std::string& text) { ASSERT_TRUE (arrangement.readJson (parse (text))) << text; }

    // Takes the next id from the written JSON. The value passes through a signed 64-bit number,
    // and the outer cast brings counters of 2^63 and above back from their negative form.
    std::uint64_t counter (const char* key) const
    {
        return static_cast<std::uint64_t> (static_cast<juce::int64> (arrangement.writeJson()["IdCounters"][key]));
    }

    // Keeps the order of the arrangement's list, so comparing with a vector checks the sorting as
    // well as the content.
    std::vector<std::uint64_t> padClipIds() const
    {
        std::vector<std::uint64_t> ids;

        for (const auto& clip : arrangement.padClips())
            ids.push_back (clip.clipId);

        return ids;
    }

    std::vector<std::uint64_t> audioClipIds() const
    {
        std::vector<std::uint64_t> ids;

        for (const auto& clip : arrangement.audioClips())
            ids.push_back (clip.audioClipId);

        return ids;
    }

    /** An arrangement holding one of everything, built through its own operations. */
    void fill()
    {
        // The pattern needs its events, and the sequence its slot, before they are placed below.
        // The probability of 40 on pad 1 gives one phrase a value of its own to carry through the
        // JSON.
        const auto pattern = patterns.createPattern (0, "P");
        patterns.addEvent (pattern, 0, 0, {});
        patterns.addEvent (pattern, 1, 96, {});
        patterns.setPadPhraseProbability (pattern, 1, 40);
        const int sequence = sequences.createSequence ("S");
        sequences.addPatternSlot (patterns, sequence, 0, pattern, 0);

        ASSERT_NE (arrangement.placeSequence (patterns, sequences, sequence, 0), 0u);
        ASSERT_NE (arrangement.placePattern (patterns, pattern, 1536, 768), 0u);

        // The first asset has no content hash and a name with a two-byte UTF-8 character, the
        // second has a hash and a fractional sample rate. The key-order test relies on this order:
        // hash absent at index 0, present at index 1.
        ArrangementAudioAsset file;
        file.audioAssetId = 77;
        file.sourceLengthSamples = 441000;
        file.sourceSampleRate = 44100.0;
        file.numChannels = 2;
        file.asset = {"asset-1", "assets/kick.wav", "Kick \xc3\xa9", "wav", ""};
        ASSERT_TRUE (arrangement.addAudioAsset (file));

        file.audioAssetId = 78;
        file.sourceSampleRate = 48000.5;
        file.asset = {"asset-2", "assets/b.wav", "B", "wav", "f00d"};
        ASSERT_TRUE (arrangement.addAudioAsset (file));

        // The auto-remove lane gets a clip below. Without one a read would drop the lane, and the
        // copy would no longer equal the original.
        const auto lane = arrangement.addAudioLane (5, false);
        const auto autoLane = arrangement.addAudioLane (6, true);
        const auto clip = arrangement.addAudioClip (lane, 77, 0, 384, 0, 44100);
        // -3.7 has no exact binary form, so the comparison after a round trip also shows that the
        // float comes back unchanged from its decimal text.
        arrangement.setAudioClipGainDb (clip, -3.7f);
        arrangement.setAudioClipFades (clip, 10, 20);
        arrangement.setAudioClipReverse (clip, true);
        arrangement.setAudioClipMuted (clip, true);
        ASSERT_NE (arrangement.addAudioClip (autoLane, 78, 768, 384, 1000, 2000), 0u);

        const auto midi = arrangement.addMidiClip (9, 0, 768);
        arrangement.addMidiNote (midi, 10, 48, 64, 100);
        arrangement.addMidiNote (midi, 0, 24, 60, 1);
        arrangement.setMidiClipMuted (midi, true);

        // Differs from 5, the value a read falls back to, so a grid lost on the way would be
        // noticed.
        arrangement.setSongTimelineGrid (2);
    }

    // Only fill() uses the two engines. Reading JSON needs nothing but the document.
    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    SequencerArrangement arrangement;
};

//==============================================================================
TEST_F (SequencerArrangementJsonTest, WriteReadWriteGivesTheSameTextAndState)
{
    fill();
    const auto text = toText (arrangement.writeJson());

    SequencerArrangement copy;
    ASSERT_TRUE (copy.readJson (parse (text)));

    // Equal text alone would also pass if the writer left a field out both times, so the lists are
    // compared as well.
    EXPECT_EQ (toText (copy.writeJson()), text);
    EXPECT_EQ (copy.songTimelineGrid(), 2);
    EXPECT_EQ (copy.padLanes(), arrangement.padLanes());
    EXPECT_EQ (copy.padClips(), arrangement.padClips());
    EXPECT_EQ (copy.sequenceBlocks(), arrangement.sequenceBlocks());
    EXPECT_EQ (copy.localPadPhrases(), arrangement.localPadPhrases());
    EXPECT_EQ (copy.audioAssets(), arrangement.audioAssets());
    EXPECT_EQ (copy.audioLanes(), arrangement.audioLanes());
    EXPECT_EQ (copy.audioClips(), arrangement.audioClips());
    EXPECT_EQ (copy.midiClips(), arrangement.midiClips());
}

TEST_F (SequencerArrangementJsonTest, KeysAreWrittenInTheirFixedOrder)
{
    fill();
    const auto section = arrangement.writeJson();

    // Comparing whole vectors pins the set of keys too: a new, missing or moved key fails here.
    // Index 0 of each list must exist, which fill() takes care of.
    EXPECT_EQ (keysOf (section), (std::vector<std::string>{"SongTimelineGrid", "PadLanes", "PadClips", "SequenceBlocks",
                                                           "LocalPadPhrases", "AudioAssets", "AudioLanes", "AudioClips",
                                                           "MidiClips", "IdCounters"}));
    EXPECT_EQ (keysOf (section["IdCounters"]),
               (std::vector<std::string>{"nextPadLaneId", "nextPadClipId", "nextSequenceBlockId", "nextLocalPhraseId",
                                         "nextLocalEventId", "nextAudioLaneId", "nextAudioClipId", "nextMidiClipId",
                                         "nextMidiNoteId"}));
    EXPECT_EQ (keysOf (section["PadClips"][0]),
               (std::vector<std::string>{"clipId", "sequenceBlockId", "globalPadIndex", "timelineStartTick",
                                         "timelineLengthTicks", "sourceStartTick", "contentKind", "sourcePatternId",
                                         "sourcePhraseId", "localPhraseId"}));
    EXPECT_EQ (keysOf (section["LocalPadPhrases"][0]),
               (std::vector<std::string>{"localPhraseId", "globalPadIndex", "probabilityPercent",
                                         "coordinateLengthTicks", "originPatternId", "originPhraseId", "events"}));
    EXPECT_EQ (
        keysOf (section["AudioClips"][0]),
        (std::vector<std::string>{"audioClipId", "audioLaneId", "audioAssetId", "timelineStartTick",
                                  "timelineLengthTicks", "sourceStartSample", "sourceLengthSamples", "gainDb",
                                  "panPercent", "fadeInTicks", "fadeOutTicks", "reverse", "holdTempo", "muted"}));
    EXPECT_EQ (keysOf (section["MidiClips"][0]["notes"][0]),
               (std::vector<std::string>{"noteId", "startTick", "lengthTicks", "key", "velocity"}));

    // The content hash is written only when there is one.
    EXPECT_EQ (keysOf (section["AudioAssets"][0]["asset"]),
               (std::vector<std::string>{"assetId", "packageRelativeAssetPath", "displayName", "fileExtension"}));
    EXPECT_EQ (keysOf (section["AudioAssets"][1]["asset"]).back(), "contentHash");
}

TEST_F (SequencerArrangementJsonTest, AnAssetWithoutReferenceTextsIsWrittenWithoutIt)
{
    // With no "asset" object in the document the reference texts stay empty, and the writer then
    // leaves out the whole object instead of writing empty strings.
    read (R"({"AudioAssets":[)" + asset (3) + "]}");
    const auto written = arrangement.writeJson()["AudioAssets"][0];

    EXPECT_EQ (keysOf (written),
               (std::vector<std::string>{"audioAssetId", "sourceLengthSamples", "sourceSampleRate", "numChannels"}));

    // The number given as assetId is not turned into the text "4". It reads as empty, while the
    // display name beside it and the asset itself are kept.
    read (R"({"AudioAssets":[)" + asset (3, R"(,"asset":{"displayName":"Snare","assetId":4})") + "]}");
    ASSERT_EQ (arrangement.audioAssets().size(), 1u);
    EXPECT_EQ (arrangement.audioAssets().front().asset.displayName, "Snare");
    EXPECT_EQ (arrangement.audioAssets().front().asset.assetId, "");
}

TEST_F (SequencerArrangementJsonTest, RefusedReadsLeaveTheArrangementAlone)
{
    fill();
    const auto text = toText (arrangement.writeJson());
    const auto revision = arrangement.revision();

    // Only an object is accepted as the section. The revision is compared along with the text, so
    // a refused read must not count as a change either.
    for (const auto& value : {juce::var(), parse ("[]"), parse ("12"), parse (R"("Arrangement")")})
    {
        EXPECT_FALSE (arrangement.readJson (value));
        EXPECT_EQ (toText (arrangement.writeJson()), text);
        EXPECT_EQ (arrangement.revision(), revision);
    }
}

TEST_F (SequencerArrangementJsonTest, AReadReplacesEverythingAsOneChange)
{
    fill();
    const auto revision = arrangement.revision();

    // An empty object is a valid document in which everything is missing, unlike the values that
    // are refused.
    read ("{}");

    // One step for the whole read, however many lists were emptied.
    EXPECT_EQ (arrangement.revision(), revision + 1);
    EXPECT_TRUE (arrangement.padClips().empty());
    EXPECT_TRUE (arrangement.audioAssets().empty());
    EXPECT_TRUE (arrangement.midiClips().empty());
    EXPECT_EQ (arrangement.songTimelineGrid(), 5);
    // Counters do not carry over from the earlier content. They restart at 1, and 0 stays free to
    // mean "no id", as in the results that fill() checks.
    EXPECT_EQ (counter ("nextPadClipId"), 1u);
    EXPECT_EQ (counter ("nextMidiNoteId"), 1u);
}

TEST_F (SequencerArrangementJsonTest, TheGridIsReadByItsName)
{
    struct Case
    {
        const char* value;
        int grid;
    };

    // Names match without regard to case or outer spaces. Anything else gives 5, the same as
    // "1/16"; even the number 4 is not taken as an index. The order matters: "1/64" follows
    // "1/32", so a result of 5 shows a return to the default and not the 6 left by the case
    // before.
    const Case cases[] = {
        {R"("NO")", 0},   {R"("bar")", 1},  {R"(" Bar ")", 1}, {R"("1/2")", 2},  {R"("1/4")", 3},
        {R"("1/8")", 4},  {R"("1/16")", 5}, {R"("1/32")", 6},  {R"("1/64")", 5}, {R"("no ")", 0},
        {R"("1/2T")", 5}, {"4", 5},         {"null", 5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        read (std::string (R"({"SongTimelineGrid":)") + c.value + "}");
        EXPECT_EQ (arrangement.songTimelineGrid(), c.grid);
    }

    read ("{}");
    EXPECT_EQ (arrangement.songTimelineGrid(), 5);
}

TEST_F (SequencerArrangementJsonTest, AudioClipsNeedAValidAssetLaneAndValues)
{
    struct Case
    {
        std::string assetExtra;
        std::string clipExtra;
        bool kept;
    };

    // The clip plays 1000 samples over 384 ticks. Source range: 43100 + 1000 = 44100 just fits the
    // asset, 44000 + 101 = 44101 does not, nor do 1000 samples in an asset of 999. Fades: 200 +
    // 184 = 384 fills the clip, 200 + 185 is one tick too long. A gain of 24 and a pan of -100 are
    // still allowed, and a faulty asset costs the clip too.
    const Case cases[] = {
        {"", "", true},
        {R"(,"numChannels":9)", "", false},
        {R"(,"sourceSampleRate":0)", "", false},
        {R"(,"sourceSampleRate":"44100")", "", false},
        {R"(,"sourceLengthSamples":999)", "", false},
        {"", R"(,"sourceStartSample":44000,"sourceLengthSamples":101)", false},
        {"", R"(,"sourceStartSample":43100)", true},
        {"", R"(,"gainDb":25)", false},
        {"", R"(,"gainDb":24.0)", true},
        {"", R"(,"gainDb":1e300)", false},
        {"", R"(,"panPercent":101)", false},
        {"", R"(,"panPercent":-100)", true},
        {"", R"(,"fadeInTicks":200,"fadeOutTicks":185)", false},
        {"", R"(,"fadeInTicks":200,"fadeOutTicks":184)", true},
        {"", R"(,"timelineLengthTicks":0)", false},
        {"", R"(,"timelineStartTick":-1)", false},
        {"", R"(,"audioLaneId":2)", false},
        {"", R"(,"audioClipId":0)", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.assetExtra + c.clipExtra);
        // Values out of range are not clamped: the clip is left out while the read as a whole
        // still succeeds, which read() asserts.
        read (R"({"AudioAssets":[)" + asset (1, c.assetExtra) + R"(],"AudioLanes":[)" + audioLane (1) +
              R"(],"AudioClips":[)" + audioClip (4, 1, 1, c.clipExtra) + "]}");
        EXPECT_EQ (audioClipIds(), c.kept ? std::vector<std::uint64_t>{4} : std::vector<std::uint64_t>{});
    }
}

TEST_F (SequencerArrangementJsonTest, AudioLanesListTheirClipsAndEmptyAutoRemoveLanesGo)
{
    // Lane 5 claims a clip 7 that is not in the document and says nothing about auto-remove, which
    // then counts as off. Clip 9 is out on its gain of 90, and clip 8 stands before the earlier
    // clip 6.
    read (R"({"AudioAssets":[)" + asset (1) + R"(],"AudioLanes":[)" + audioLane (1) + "," + audioLane (2, "true") +
          "," + audioLane (3, "1") + "," + audioLane (4, "true") + R"(,{"audioLaneId":5,"audioClipIds":[7]}],)" +
          R"("AudioClips":[)" + audioClip (8, 4, 1, R"(,"timelineStartTick":500)") + "," + audioClip (6, 4, 1) + "," +
          audioClip (9, 2, 1, R"(,"gainDb":90)") + "]}");

    std::vector<std::uint64_t> lanes;

    for (const auto& lane : arrangement.audioLanes())
        lanes.push_back (lane.audioLaneId);

    // Lane 2 lost its only clip, lane 3 is auto-remove by a number; lanes 1 and 5 stay empty.
    EXPECT_EQ (lanes, (std::vector<std::uint64_t>{1, 4, 5}));
    // Ordered by start tick, 0 before 500, and not as the document lists them.
    EXPECT_EQ (arrangement.findAudioLane (4)->audioClipIds, (std::vector<std::uint64_t>{6, 8}));
    EXPECT_TRUE (arrangement.findAudioLane (5)->audioClipIds.empty());
    EXPECT_EQ (audioClipIds(), (std::vector<std::uint64_t>{6, 8}));
    EXPECT_EQ (counter ("nextAudioLaneId"), 6u);
    // Clip 8 is the largest id accepted, so the next is 9. Clip 9 was refused for its gain and
    // does not count, or this would be 10.
    EXPECT_EQ (counter ("nextAudioClipId"), 9u);
}

TEST_F (SequencerArrangementJsonTest, PadLanesAreRebuiltFromTheClips)
{
    // Lane 1 claims a clip of pad 3; lane 2 is a second lane of pad 0; pad 5 has no lane.
    read (R"({"PadLanes":[)" + padLane (1, 0, "[20,10]") + "," + padLane (2, 0, "[11]") + "," + padLane (4, 3) +
          R"(],"PadClips":[)" + padClip (11, 0, 500) + "," + padClip (10, 0, 100) + "," + padClip (20, 3, 0) + "," +
          padClip (30, 5, 0) + "]}");

    const auto& lanes = arrangement.padLanes();
    ASSERT_EQ (lanes.size(), 3u);
    // Pad 0 keeps its first lane, and the ids that the document's lanes list are not used: clips
    // go by their own pad index, then by start tick, so 10 at tick 100 comes before 11 at 500.
    EXPECT_EQ (lanes[0].laneId, 1u);
    EXPECT_EQ (lanes[0].clipIds, (std::vector<std::uint64_t>{10, 11}));
    EXPECT_EQ (lanes[1].laneId, 4u);
    EXPECT_EQ (lanes[1].clipIds, (std::vector<std::uint64_t>{20}));
    EXPECT_EQ (lanes[2].globalPadIndex, 5);
    EXPECT_EQ (lanes[2].clipIds, (std::vector<std::uint64_t>{30}));

    // The made lane's id lies above every lane id read, and the counter above it.
    EXPECT_GT (lanes[2].laneId, 4u);
    EXPECT_GT (counter ("nextPadLaneId"), lanes[2].laneId);
    // The arrangement's own list runs by start tick across all pads: 20 and 30 at 0, then 10 at
    // 100 and 11 at 500.
    EXPECT_EQ (padClipIds(), (std::vector<std::uint64_t>{20, 30, 10, 11}));
}

TEST_F (SequencerArrangementJsonTest, TheFirstLaneOfAPadInTheDocumentTakesItsClips)
{
    // The lanes stand with the larger id first, so the test can tell "first in the document" from
    // "smallest id". Lane 2 finds its pad taken and goes.
    read (R"({"PadLanes":[)" + padLane (5, 0) + "," + padLane (2, 0) + R"(],"PadClips":[)" + padClip (1, 0, 0) + "]}");

    ASSERT_EQ (arrangement.padLanes().size(), 1u);
    EXPECT_EQ (arrangement.padLanes().front().laneId, 5u);
    EXPECT_EQ (arrangement.padLanes().front().clipIds, (std::vector<std::uint64_t>{1}));
}

TEST_F (SequencerArrangementJsonTest, PadEntriesAreCheckedOneByOne)
{
    struct Case
    {
        std::string clip;
        bool kept;
    };

    // Index 128 is refused but 256, whose low byte is 0, is kept. The start 9223372036854775800
    // lies 7 below the signed 64-bit maximum, so adding the length of 96 would overflow. The last
    // case must stay last, as the check after the loop looks at its clip.
    const Case cases[] = {
        {padClip (1, 0, 0), true},
        {padClip (1, 128, 0), false},
        {padClip (1, 256, 0), true},
        {padClip (1, 0, -1), false},
        {padClip (1, 0, 0, R"(,"timelineLengthTicks":0)"), false},
        {padClip (1, 0, 0, R"(,"sourceStartTick":-5)"), false},
        {padClip (0, 0, 0), false},
        {padClip (1, 0, 9223372036854775800), false},
        {padClip (1, 0, 0, R"(,"contentKind":"LocalPhrase")"), true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clip);
        read (R"({"PadClips":[)" + c.clip + "]}");
        EXPECT_EQ (padClipIds(), c.kept ? std::vector<std::uint64_t>{1} : std::vector<std::uint64_t>{});
    }

    // "LocalPhrase" with a capital L is not the known kind. The clip is then an ordinary one and
    // stays, though it names no phrase.
    EXPECT_FALSE (arrangement.padClips().front().isLocal());
}

TEST_F (SequencerArrangementJsonTest, BlocksAndLocalPhrasesFollowTheirClips)
{
    // The removals form a chain: a skipped phrase takes its clip along, and a block left without
    // clips goes after that. Block 1 claims clip 99, which does not exist, and must end up with
    // clip 4, the one that names it.
    const std::string text =
        R"({"SequenceBlocks":[{"blockId":1,"sourceSequenceNumber":2,"timelineStartTick":0,"timelineLengthTicks":768,"padClipIds":[99]},)"
        R"({"blockId":2,"timelineStartTick":0,"timelineLengthTicks":768,"padClipIds":[5]}],)"
        R"("LocalPadPhrases":[)" +
        localPhrase (1, 0) + "," + localPhrase (2, 0) + "," + localPhrase (3, 0, "[]", R"(,"probabilityPercent":100)") +
        R"(],"PadClips":[)" +
        padClip (4, 0, 0, R"(,"sequenceBlockId":1,"contentKind":"localPhrase","localPhraseId":1)") + "," +
        padClip (5, 0, 96, R"(,"sequenceBlockId":2,"contentKind":"localPhrase","localPhraseId":3)") + "," +
        padClip (6, 0, 192, R"(,"sequenceBlockId":8)") + "]}";

    read (text);

    // Clip 5 lost its phrase (3 was skipped) and with it block 2 its only clip; phrase 2 is used by no clip.
    EXPECT_EQ (padClipIds(), (std::vector<std::uint64_t>{4, 6}));
    ASSERT_EQ (arrangement.sequenceBlocks().size(), 1u);
    EXPECT_EQ (arrangement.sequenceBlocks().front().padClipIds, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ (arrangement.sequenceBlocks().front().sourceSequenceNumber, 2);
    ASSERT_EQ (arrangement.localPadPhrases().size(), 1u);
    EXPECT_EQ (arrangement.localPadPhrases().front().localPhraseId, 1u);

    // A clip whose block does not exist stays, outside any block.
    EXPECT_EQ (arrangement.findPadClip (6)->sequenceBlockId, 8u);

    // Removed entries still count for the counters.
    EXPECT_EQ (counter ("nextLocalPhraseId"), 3u);
    EXPECT_EQ (counter ("nextSequenceBlockId"), 3u);
    EXPECT_EQ (counter ("nextPadClipId"), 7u);
}

TEST_F (SequencerArrangementJsonTest, LocalPhraseEventsAreCheckedButNotBounded)
{
    // Event 5 starts at 1000, beyond the phrase's 384 ticks, and is still kept. Event 3 has no
    // length, event 2 has slice 65, and the end of event 9 would overflow, so these three are
    // skipped.
    const std::string events = R"([{"eventId":5,"startTick":1000,"lengthTicks":10},{"eventId":3,"startTick":0},)"
                               R"({"eventId":4,"startTick":0,"lengthTicks":10,"velocity":300},)"
                               R"({"eventId":2,"startTick":0,"lengthTicks":10,"sliceNumber":65},)"
                               R"({"eventId":9,"startTick":9223372036854775800,"lengthTicks":10},)"
                               R"({"eventId":1,"startTick":20,"lengthTicks":10}])";

    // The clip is there only to use the phrase, which would otherwise be dropped along with its
    // events.
    read (R"({"LocalPadPhrases":[)" + localPhrase (1, 0, events) + R"(],"PadClips":[)" + localClip (7, 0, 1) + "]}");

    ASSERT_EQ (arrangement.localPadPhrases().size(), 1u);
    std::vector<std::uint64_t> ids;

    for (const auto& event : arrangement.localPadPhrases().front().events)
        ids.push_back (event.eventId);

    // By start tick: 0, 20, 1000.
    EXPECT_EQ (ids, (std::vector<std::uint64_t>{4, 1, 5}));
    // Only the low byte of the velocity is kept: 300 - 256 = 44. The range check comes after that,
    // so the event stays.
    EXPECT_EQ (arrangement.localPadPhrases().front().events.front().velocity, 44);
    // Event 5 is the largest accepted; the skipped event 9 does not count.
    EXPECT_EQ (counter ("nextLocalEventId"), 6u);
}

TEST_F (SequencerArrangementJsonTest, MidiClipContentCoversItsNotes)
{
    struct Case
    {
        std::string fields;
        std::string notes;
        bool kept;
        // Compared only for clips that are kept; the zeros in the other cases are fillers.
        Tick sourceLength;
    };

    const std::string noteTo900 = R"([{"noteId":1,"startTick":800,"lengthTicks":100}])";

    // The source length grows to the end of the last note, here 800 + 100 = 900, and without a
    // stored length it is at least the clip's 768. The clip's window must fit inside: from 100 it
    // ends at 868, too far for 800 but within the 900 that the note brings. A larger stored length
    // such as 2000 stays.
    const Case cases[] = {
        {R"("sourceStartTick":0)", noteTo900, true, 900},
        {R"("sourceStartTick":0)", "[]", true, 768},
        {R"("sourceStartTick":100,"sourceLengthTicks":800)", "[]", false, 0},
        {R"("sourceStartTick":100,"sourceLengthTicks":800)", noteTo900, true, 900},
        {R"("sourceStartTick":0,"sourceLengthTicks":2000)", noteTo900, true, 2000},
        {R"("sourceStartTick":-1)", "[]", false, 0},
        {R"("sourceStartTick":0,"audioTrackId":0)", "[]", false, 0},
        {R"("sourceStartTick":0,"timelineStartTick":9223372036854775800)", "[]", false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fields + c.notes);
        // `fields` comes after the defaults, so a case can replace the track id or the start tick
        // by naming the key again.
        read (R"({"MidiClips":[{"midiClipId":3,"audioTrackId":9,"timelineStartTick":0,"timelineLengthTicks":768,)" +
              c.fields + R"(,"notes":)" + c.notes + "}]}");
        // An ASSERT, because front() below needs the list to hold a clip.
        ASSERT_EQ (arrangement.midiClips().size(), c.kept ? 1u : 0u);

        if (c.kept)
        {
            EXPECT_EQ (arrangement.midiClips().front().sourceLengthTicks, c.sourceLength);
        }
    }
}

TEST_F (SequencerArrangementJsonTest, MidiNotesAreCheckedAndSortedAndAllCount)
{
    // Notes 4 and 2 share start tick 96 and stand in the opposite order to the one expected. The
    // others fail on velocity 0, length 0, key 128 and a missing length.
    read (R"({"MidiClips":[{"midiClipId":3,"audioTrackId":9,"timelineLengthTicks":768,"notes":[)"
          R"({"noteId":4,"startTick":96,"lengthTicks":10},{"noteId":2,"startTick":96,"lengthTicks":10,"key":300},)"
          R"({"noteId":5,"startTick":0,"lengthTicks":10,"velocity":0},{"noteId":6,"startTick":0,"lengthTicks":0},)"
          R"({"noteId":7,"startTick":0,"lengthTicks":10,"key":128},{"noteId":8}]},)"
          R"({"midiClipId":0,"audioTrackId":9,"timelineLengthTicks":768,"notes":[{"noteId":40,"lengthTicks":5}]}]})");

    ASSERT_EQ (arrangement.midiClips().size(), 1u);
    const auto& notes = arrangement.midiClips().front().notes;
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].noteId, 2u);
    // The low byte of 300, as with event velocities. Key 128 has no such way back into range and
    // was refused.
    EXPECT_EQ (notes[0].key, 44);
    // Neither kept note gives a velocity, and only note 4 lacks a key, so 127 and 60 are the
    // values used for missing fields.
    EXPECT_EQ (notes[0].velocity, 127);
    EXPECT_EQ (notes[1].noteId, 4u);
    EXPECT_EQ (notes[1].key, 60);

    // Note 40 belongs to a skipped clip but was accepted, so it still counts.
    EXPECT_EQ (counter ("nextMidiNoteId"), 41u);
    EXPECT_EQ (counter ("nextMidiClipId"), 4u);
}

TEST_F (SequencerArrangementJsonTest, CountersRiseAboveTheLargestIdsRead)
{
    struct Case
    {
        std::string counters;
        std::uint64_t audioClip;
        std::uint64_t padLane;
    };

    // The result is the larger of the stored counter and the largest id plus one. Audio clip 7
    // gives 8, so a stored 3 is raised and a stored 300 stays. A counter given as text, or an
    // IdCounters that is no object, is treated as missing.
    const Case cases[] = {
        {R"(,"IdCounters":{"nextAudioClipId":3})", 8, 3},
        {R"(,"IdCounters":{"nextAudioClipId":300,"nextPadLaneId":50})", 300, 50},
        {R"(,"IdCounters":{"nextAudioClipId":"300"})", 8, 3},
        {R"(,"IdCounters":[300])", 8, 3},
        {"", 8, 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.counters);
        read (R"({"AudioAssets":[)" + asset (1) + R"(],"AudioLanes":[)" + audioLane (2) + R"(],"AudioClips":[)" +
              audioClip (7, 2, 1) + R"(],"PadLanes":[)" + padLane (2, 0) + R"(],"PadClips":[)" + padClip (1, 0, 0) +
              "]" + c.counters + "}");
        EXPECT_EQ (counter ("nextAudioClipId"), c.audioClip);
        EXPECT_EQ (counter ("nextPadLaneId"), c.padLane);
        EXPECT_EQ (counter ("nextAudioLaneId"), 3u);
        EXPECT_EQ (counter ("nextPadClipId"), 2u);
        EXPECT_EQ (counter ("nextMidiClipId"), 1u);
    }
}

TEST_F (SequencerArrangementJsonTest, IdsAndTicksBeyondTheExactRangeOfDoublesRoundTrip)
{
    // 2^53 + 1 has no double; 2^63 + 7 does not fit a signed 64-bit number.
    read (R"({"PadClips":[{"clipId":-9223372036854775801,"globalPadIndex":3,"timelineStartTick":9007199254740993,)"
          R"("timelineLengthTicks":96,"sourcePatternId":9007199254740995}],)"
          R"("IdCounters":{"nextPadClipId":-9223372036854775800}})");

    ASSERT_EQ (arrangement.padClips().size(), 1u);
    const auto& clip = arrangement.padClips().front();
    // Ids of 2^63 and above stand in JSON as the negative number with the same 64 bits: 2^64 -
    // 9223372036854775801 = 9223372036854775815.
    EXPECT_EQ (clip.clipId, 9223372036854775815ull);
    EXPECT_EQ (clip.timelineStartTick, 9007199254740993ll);
    EXPECT_EQ (clip.sourcePatternId, 9007199254740995ull);
    // One above the clip's id. Counters must be compared as unsigned numbers, since as a signed
    // one this value would lie below 1.
    EXPECT_EQ (counter ("nextPadClipId"), 9223372036854775816ull);

    const auto text = toText (arrangement.writeJson());
    // Looks for the exact digits; a detour through double would have written 9007199254740992.
    EXPECT_NE (text.find ("9007199254740993"), std::string::npos);

    SequencerArrangement copy;
    ASSERT_TRUE (copy.readJson (parse (text)));
    EXPECT_EQ (toText (copy.writeJson()), text);
}

TEST_F (SequencerArrangementJsonTest, NonObjectElementsAndWrongKindsAreSkipped)
{
    // A wrong element costs only itself, so clip 2 after the four odd ones is still read. A list
    // that is no array at all counts as empty, and the read still succeeds.
    read (R"({"PadClips":[1,"x",null,[],)" + padClip (2, 0, 0) +
          R"(],"AudioAssets":{"audioAssetId":1},"MidiClips":7})");

    EXPECT_EQ (padClipIds(), (std::vector<std::uint64_t>{2}));
    EXPECT_TRUE (arrangement.audioAssets().empty());
    EXPECT_TRUE (arrangement.midiClips().empty());
}

} // namespace sequencer_arrangement_json_test

using namespace sequencer_arrangement_json_test;

// The reader finds each pad's lane and each id's block once instead of walking the lists per
// clip; on damaged songs every list must still name exactly its clips, once each, and the
// first lane of a pad in the document keep its id.
TEST_F (SequencerArrangementJsonTest, MembershipListsNameEveryClipOnceOnDamagedSongs)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        // Names the seed in every failure, so that a single document can be run again on its own.
        SCOPED_TRACE ("seed " + std::to_string (seed));
        test::RandomArrangementDocument document (seed);
        const auto section = document.section();
        ASSERT_TRUE (arrangement.readJson (section));

        std::map<int, std::uint64_t> documentLaneOfPad;
        std::uint64_t largestLaneId = 0;

        for (const auto& lane : *section["PadLanes"].getArray())
        {
            const auto laneId = static_cast<std::uint64_t> (static_cast<juce::int64> (lane["laneId"]));
            // emplace() leaves an existing entry alone, so the map holds the first lane of each
            // pad in document order. An assignment would keep the last one and turn the
            // expectation round.
            documentLaneOfPad.emplace (static_cast<int> (lane["globalPadIndex"]), laneId);
            // Taken over all the document's lanes, including later ones of the same pad that do
            // not survive, because a newly made lane must not reuse their ids either.
            largestLaneId = std::max (largestLaneId, laneId);
        }

        // The expected membership comes from each clip's own pad and block fields, independently
        // of the lists under test.
        std::map<int, std::set<std::uint64_t>> clipsOfPad;
        std::map<std::uint64_t, std::set<std::uint64_t>> clipsOfBlock;

        for (const auto& clip : arrangement.padClips())
        {
            clipsOfPad[clip.globalPadIndex].insert (clip.clipId);

            // 0 means the clip belongs to no block.
            if (clip.sequenceBlockId != 0)
                clipsOfBlock[clip.sequenceBlockId].insert (clip.clipId);
        }

        std::set<int> padsWithLanes;

        for (const auto& lane : arrangement.padLanes())
        {
            const std::set<std::uint64_t> listed (lane.clipIds.begin(), lane.clipIds.end());
            // A set drops duplicates, so equal sizes show that no clip is listed twice, which the
            // comparison of sets below could not reveal.
            EXPECT_EQ (listed.size(), lane.clipIds.size());
            EXPECT_EQ (listed, clipsOfPad[lane.globalPadIndex]);
            EXPECT_TRUE (padsWithLanes.insert (lane.globalPadIndex).second);

            if (const auto stored = documentLaneOfPad.find (lane.globalPadIndex); stored != documentLaneOfPad.end())
                EXPECT_EQ (lane.laneId, stored->second);
            else
                EXPECT_GT (lane.laneId, largestLaneId);
        }

        // The lookups above have made each lane's pad a key of clipsOfPad, so equal sizes mean
        // that no pad with clips is without a lane.
        EXPECT_EQ (padsWithLanes.size(), clipsOfPad.size());
        std::set<std::uint64_t> blockIds;

        // No count is compared for blocks as it is for pads, because a clip may name a block that
        // does not exist and still be kept.
        for (const auto& block : arrangement.sequenceBlocks())
        {
            const std::set<std::uint64_t> listed (block.padClipIds.begin(), block.padClipIds.end());
            EXPECT_EQ (listed.size(), block.padClipIds.size());
            EXPECT_EQ (listed, clipsOfBlock[block.blockId]);
            EXPECT_TRUE (blockIds.insert (block.blockId).second);
        }

        // A phrase may stay only while some clip plays it. The id alone is not enough, the clip
        // must also be of the local kind.
        for (const auto& phrase : arrangement.localPadPhrases())
            EXPECT_TRUE (std::any_of (arrangement.padClips().begin(), arrangement.padClips().end(),
                                      [&phrase] (const PadClip& clip)
                                      { return clip.isLocal() && clip.localPhraseId == phrase.localPhraseId; }));
    }
}
