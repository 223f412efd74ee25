/*
 * Exercises the audio side of SequencerArrangement: assets, the lanes that hold clips, and the
 * edits made to those clips. Most tests take an AudioState snapshot, make a call and compare: a
 * refused call must leave the lists and the revision as they were, while an accepted one must
 * raise the revision by a known amount. Fixture tests share one asset and one lane, whereas tables
 * whose cases reshape a clip build a new arrangement per case. Ids used up by refused calls are
 * outside the snapshot and are checked through the next id given.
 */
#include "sequencer/SequencerArrangement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace qo::sequencer;

namespace sequencer_arrangement_audio_test
{
constexpr std::uint64_t assetId = 7;
// Ten seconds at the 44100 Hz that makeAsset sets.
constexpr std::int64_t assetLength = 441000;

// Returns an asset that addAudioAsset accepts, so a test can spoil one field and know the cause of
// a refusal. The id is also worked into the inner text id, which keeps two assets distinct there
// too.
ArrangementAudioAsset makeAsset (std::uint64_t id = assetId, std::int64_t length = assetLength)
{
    ArrangementAudioAsset asset;
    asset.audioAssetId = id;
    asset.sourceLengthSamples = length;
    asset.sourceSampleRate = 44100.0;
    asset.numChannels = 2;
    asset.asset.assetId = "asset-" + std::to_string (id);
    asset.asset.packageRelativeAssetPath = "assets/take.wav";
    asset.asset.displayName = "TAKE";
    asset.asset.fileExtension = ".wav";
    asset.asset.contentHash = "abc123";
    return asset;
}

/** Gives a fresh arrangement the asset, one lane and one clip on it; the clip's id, 0 when
    any of them was refused. */
std::uint64_t addLoneClip (SequencerArrangement& fresh, bool autoRemoveLane, Tick start, Tick length,
                           std::int64_t sourceStart, std::int64_t sourceLength)
{
    // The asset has to go in first, because a clip that names an absent asset is refused.
    if (! fresh.addAudioAsset (makeAsset()))
        return 0;

    // A lane id of 0 means the lane was refused, and the 0 is passed on as the clip's id.
    const auto lane = fresh.addAudioLane (1, autoRemoveLane);
    return lane != 0 ? fresh.addAudioClip (lane, assetId, start, length, sourceStart, sourceLength) : 0;
}

/** Everything an operation may touch, so a refusal can be shown to change nothing. */
struct AudioState
{
    // The lists are copied, so later edits of the arrangement leave the snapshot alone.
    std::vector<ArrangementAudioAsset> assets;
    std::vector<AudioLane> lanes;
    std::vector<AudioClip> clips;
    // The next clip id is not part of the snapshot: a refused addAudioClip uses up an id and still
    // compares equal.
    std::uint64_t revision;

    explicit AudioState (const SequencerArrangement& a)
        : assets (a.audioAssets())
        , lanes (a.audioLanes())
        , clips (a.audioClips())
        , revision (a.revision())
    {
    }

    // Compares the three lists element by element and then the revision, so even a call that
    // changes something and puts it back shows if it counted a revision.
    bool operator== (const AudioState&) const = default;
};

/** An arrangement with one asset and one lane, and helpers to add clips to it. */
struct SequencerArrangementAudio : testing::Test
{
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // rely on the asset and the lane.
        ASSERT_TRUE (arrangement.addAudioAsset (makeAsset()));
        lane = arrangement.addAudioLane (42, false);
        ASSERT_NE (lane, 0u);
    }

    // The default source range is the first second of the ten-second asset, so tests about ticks
    // need not think about samples.
    std::uint64_t addClip (Tick start, Tick length, std::int64_t sourceStart = 0, std::int64_t sourceLength = 44100)
    {
        return arrangement.addAudioClip (lane, assetId, start, length, sourceStart, sourceLength);
    }

    // The result refers to the arrangement's own clip and not to a copy. A test that needs the old
    // values after an edit has to copy them first.
    const AudioClip& clip (std::uint64_t id) const
    {
        const auto* found = arrangement.findAudioClip (id);
        EXPECT_NE (found, nullptr);
        return *found;
    }

    SequencerArrangement arrangement;
    std::uint64_t lane = 0;
};
} // namespace sequencer_arrangement_audio_test

using namespace sequencer_arrangement_audio_test;

//==============================================================================
TEST (SequencerArrangementAudioAssets, RefusesInvalidAssetsAndKeepsValidOnesInCreationOrder)
{
    SequencerArrangement arrangement;
    // Asset 9 is there for the "taken id" case, and later shows that the list is not sorted by id.
    ASSERT_TRUE (arrangement.addAudioAsset (makeAsset (9)));

    struct Case
    {
        const char* what;
        // Changes one field of a valid asset, so each refusal has a single possible cause.
        std::function<void (ArrangementAudioAsset&)> spoil;
    };

    const Case cases[] = {
        {"id 0", [] (auto& a) { a.audioAssetId = 0; }},
        {"no frames", [] (auto& a) { a.sourceLengthSamples = 0; }},
        {"negative frames", [] (auto& a) { a.sourceLengthSamples = -1; }},
        {"rate 0", [] (auto& a) { a.sourceSampleRate = 0.0; }},
        {"negative rate", [] (auto& a) { a.sourceSampleRate = -44100.0; }},
        {"rate NaN", [] (auto& a) { a.sourceSampleRate = std::nan (""); }},
        {"rate infinite", [] (auto& a) { a.sourceSampleRate = std::numeric_limits<double>::infinity(); }},
        {"no channels", [] (auto& a) { a.numChannels = 0; }},
        {"9 channels", [] (auto& a) { a.numChannels = 9; }},
        {"taken id", [] (auto& a) { a.audioAssetId = 9; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto asset = makeAsset (3);
        c.spoil (asset);
        const AudioState before (arrangement);
        EXPECT_FALSE (arrangement.addAudioAsset (asset));
        EXPECT_EQ (AudioState (arrangement), before);
    }

    // Eight channels is the most that is accepted; the table above refuses nine.
    auto eight = makeAsset (3);
    eight.numChannels = 8;
    const auto revision = arrangement.revision();
    EXPECT_TRUE (arrangement.addAudioAsset (eight));
    EXPECT_EQ (arrangement.revision(), revision + 1);

    // Assets keep the order of creation, not of ids.
    ASSERT_EQ (arrangement.audioAssetCount(), 2);
    EXPECT_EQ (arrangement.audioAssetAt (0)->audioAssetId, 9u);
    EXPECT_EQ (arrangement.audioAssetAt (1)->audioAssetId, 3u);
    // An index past the end and a negative one both give null.
    EXPECT_EQ (arrangement.audioAssetAt (2), nullptr);
    EXPECT_EQ (arrangement.audioAssetAt (-1), nullptr);

    ArrangementAudioAsset copy;
    EXPECT_TRUE (arrangement.getAudioAsset (3, copy));
    // The whole struct is compared, so a field that was not stored or not copied out would show.
    EXPECT_EQ (copy, eight);
    EXPECT_FALSE (arrangement.getAudioAsset (4, copy));
}

TEST_F (SequencerArrangementAudio, AssetInUseIsNotRemoved)
{
    const auto id = addClip (0, 384);
    ASSERT_NE (id, 0u);

    const AudioState before (arrangement);
    // The first call is refused because a clip uses the asset, the other two because no asset has
    // the id 0 or 99.
    EXPECT_FALSE (arrangement.removeAudioAssetIfUnused (assetId));
    EXPECT_FALSE (arrangement.removeAudioAssetIfUnused (0));
    EXPECT_FALSE (arrangement.removeAudioAssetIfUnused (99));
    EXPECT_EQ (AudioState (arrangement), before);

    ASSERT_TRUE (arrangement.removeAudioClip (id));
    // Read after the clip is gone, so that the check below counts the removal of the asset alone.
    const auto revision = arrangement.revision();
    EXPECT_TRUE (arrangement.removeAudioAssetIfUnused (assetId));
    EXPECT_EQ (arrangement.revision(), revision + 1);
    EXPECT_EQ (arrangement.audioAssetCount(), 0);
}

//==============================================================================
TEST_F (SequencerArrangementAudio, LanesTakeIncreasingIdsAndListTheirClips)
{
    const auto revision = arrangement.revision();
    const auto second = arrangement.addAudioLane (43, true);
    EXPECT_EQ (second, lane + 1);
    EXPECT_EQ (arrangement.revision(), revision + 1);
    ASSERT_EQ (arrangement.audioLaneCount(), 2);
    EXPECT_EQ (arrangement.audioLaneAt (1)->outputRouteId, 43u);
    EXPECT_TRUE (arrangement.audioLaneAt (1)->autoRemoveWhenEmpty);
    EXPECT_EQ (arrangement.audioLaneAt (2), nullptr);

    // The later clip is added first, so creation order and timeline order differ and the checks
    // below can tell them apart.
    const auto late = addClip (960, 96);
    const auto early = addClip (0, 96);
    ASSERT_NE (late, 0u);
    ASSERT_NE (early, 0u);

    // The lane lists its clips in timeline order.
    ASSERT_EQ (arrangement.audioLaneClipCount (lane), 2);
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 0)->audioClipId, early);
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 1)->audioClipId, late);
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 2), nullptr);
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, -1), nullptr);
    // An unknown lane counts as having no clips, so asking for its count is not an error.
    EXPECT_EQ (arrangement.audioLaneClipCount (99), 0);
    EXPECT_EQ (arrangement.audioLaneClipAt (99, 0), nullptr);
}

TEST_F (SequencerArrangementAudio, LaneWithClipsGoesOnlyWhenForced)
{
    const auto id = addClip (0, 384);
    ASSERT_NE (id, 0u);

    const AudioState before (arrangement);
    EXPECT_FALSE (arrangement.removeAudioLane (lane, false));
    // Forcing overrides the check for clips, not the check that the lane exists.
    EXPECT_FALSE (arrangement.removeAudioLane (99, true));
    EXPECT_EQ (AudioState (arrangement), before);

    // The lane and its clip go together and count as one change to the revision.
    EXPECT_TRUE (arrangement.removeAudioLane (lane, true));
    EXPECT_EQ (arrangement.revision(), before.revision + 1);
    EXPECT_EQ (arrangement.audioLaneCount(), 0);
    EXPECT_EQ (arrangement.audioClipCount(), 0);

    // An empty lane needs no force, even when it was not created to remove itself.
    const auto empty = arrangement.addAudioLane (1, false);
    EXPECT_TRUE (arrangement.removeAudioLane (empty, false));
}

//==============================================================================
TEST_F (SequencerArrangementAudio, AddAudioClipUsesUpItsIdEvenWhenRefused)
{
    struct Case
    {
        const char* what;
        std::uint64_t lane, asset;
        Tick start, length;
        std::int64_t sourceStart, sourceLength;
    };

    // The limits are tested one step outside. A source start of 440901 plus 100 samples ends at
    // 441001, one past the asset's 441000. A start 10 below the 64-bit maximum leaves no room for
    // 384 ticks, so the end must be checked without overflowing.
    const Case cases[] = {
        {"absent lane", 99, assetId, 0, 384, 0, 100},
        {"absent asset", 1, 99, 0, 384, 0, 100},
        {"negative start", 1, assetId, -1, 384, 0, 100},
        {"no length", 1, assetId, 0, 0, 0, 100},
        {"negative source start", 1, assetId, 0, 384, -1, 100},
        {"no source length", 1, assetId, 0, 384, 0, 0},
        {"past the asset's end", 1, assetId, 0, 384, assetLength - 99, 100},
        {"end past 64 bits", 1, assetId, std::numeric_limits<Tick>::max() - 10, 384, 0, 100},
        {"source end past 64 bits", 1, assetId, 0, 384, 10, std::numeric_limits<std::int64_t>::max()},
    };

    std::uint64_t refused = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const AudioState before (arrangement);
        // A lane of 1 in the table stands for the fixture's lane, whatever its id; any other
        // number is passed as it is.
        EXPECT_EQ (arrangement.addAudioClip (c.lane == 1 ? lane : c.lane, c.asset, c.start, c.length, c.sourceStart,
                                             c.sourceLength),
                   0u);
        // The lists and the revision stay the same, although an id has been used up, which the
        // snapshot does not hold.
        EXPECT_EQ (AudioState (arrangement), before);
        ++refused;
    }

    const auto revision = arrangement.revision();
    // Starting 100 samples before the end and taking 100 ends exactly at 441000, which is still
    // inside the asset.
    const auto id = arrangement.addAudioClip (lane, assetId, 96, 384, assetLength - 100, 100);
    // The nine refused calls took ids 1 to 9, so the first accepted clip gets 10.
    EXPECT_EQ (id, refused + 1);
    EXPECT_EQ (arrangement.revision(), revision + 1);

    const auto& added = clip (id);
    EXPECT_EQ (added.audioLaneId, lane);
    EXPECT_EQ (added.timelineStartTick, 96);
    EXPECT_EQ (added.timelineLengthTicks, 384);
    EXPECT_EQ (added.sourceStartSample, assetLength - 100);
    EXPECT_EQ (added.sourceLengthSamples, 100);
    // A new clip starts with no gain change, no fade-in and all three flags off; the flag test
    // relies on the latter.
    EXPECT_EQ (added.gainDb, 0.0f);
    EXPECT_EQ (added.fadeInTicks, 0);
    EXPECT_FALSE (added.muted || added.reverse || added.holdTempo);
    // The addresses are compared: the lane's accessor must return the stored clip itself, not
    // another with equal fields.
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 0), &added);
}

TEST_F (SequencerArrangementAudio, ClipsStayInTimelineOrderAndMayOverlap)
{
    // This clip is added first and so has the lowest id, yet it starts last. That separates order
    // by start from order by id.
    const auto c = addClip (768, 384);
    const auto a = addClip (0, 384);
    const auto b = addClip (0, 384);

    ASSERT_EQ (arrangement.audioClipCount(), 3);
    EXPECT_EQ (arrangement.audioClipAt (0)->audioClipId, a);
    EXPECT_EQ (arrangement.audioClipAt (1)->audioClipId, b);
    EXPECT_EQ (arrangement.audioClipAt (2)->audioClipId, c);
    EXPECT_EQ (arrangement.audioClipAt (3), nullptr);

    // Onto the place of another clip, and onto its own start: both are changes.
    const auto revision = arrangement.revision();
    // The first call moves the clip from 768 to 0; the second finds it there already and still
    // succeeds, so the revision rises by 2.
    EXPECT_TRUE (arrangement.moveAudioClip (c, 0));
    EXPECT_TRUE (arrangement.moveAudioClip (c, 0));
    EXPECT_EQ (arrangement.revision(), revision + 2);

    // Equal starts are ordered by id, and c was added first.
    EXPECT_EQ (arrangement.audioClipAt (0)->audioClipId, c);
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 0)->audioClipId, c);
    // The order is now c, a, b, all starting at 0, which puts b last.
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 2)->audioClipId, b);

    const AudioState before (arrangement);
    EXPECT_FALSE (arrangement.moveAudioClip (c, -1));
    EXPECT_FALSE (arrangement.moveAudioClip (99, 0));
    EXPECT_EQ (AudioState (arrangement), before);
}

TEST_F (SequencerArrangementAudio, EveryClipOperationRefusesAnUnknownClip)
{
    // With a real clip present, the refusals below come from looking for the id and not from an
    // empty list.
    ASSERT_NE (addClip (0, 384), 0u);
    constexpr std::uint64_t unknown = 99;
    // Starts at 5 so that the split case passes only if the call resets it to 0.
    std::uint64_t out = 5;

    // Each entry returns true if its operation claimed success; the two with an output id also
    // return true if they left it non-zero. Apart from the clip id the arguments are plausible, so
    // the unknown clip is what causes the refusal.
    const std::function<bool()> operations[] = {
        [&] { return arrangement.duplicateAudioClip (unknown, lane, 0) != 0; },
        [&] { return arrangement.removeAudioClip (unknown); },
        [&] { return arrangement.moveAudioClip (unknown, 0); },
        [&] { return arrangement.moveAudioClipToLane (unknown, lane, 0); },
        [&] { return arrangement.setAudioClipLength (unknown, 96); },
        [&] { return arrangement.setAudioClipBounds (unknown, 0, 96, 0, 384, 0, 100); },
        [&] { return arrangement.replaceAudioClipSource (unknown, assetId, 0, 96, 0, 100); },
        [&] { return arrangement.setAudioClipFades (unknown, 0, 0); },
        [&] { return arrangement.setAudioClipGainDb (unknown, 0.0f); },
        [&] { return arrangement.setAudioClipReverse (unknown, true); },
        [&] { return arrangement.setAudioClipHoldTempo (unknown, true); },
        [&] { return arrangement.setAudioClipMuted (unknown, true); },
        [&] { return arrangement.splitAudioClip (unknown, 96, 100, out) || out != 0; },
        [&] { return arrangement.removeAudioClipRegion (unknown, 0, 96, 0, 100, out) || out != 0; },
    };

    // One snapshot serves for all the calls, since none of them may change anything.
    const AudioState before (arrangement);

    for (const auto& operation : operations)
        EXPECT_FALSE (operation());

    EXPECT_EQ (AudioState (arrangement), before);
    EXPECT_EQ (arrangement.findAudioClip (unknown), nullptr);
}

//==============================================================================
TEST_F (SequencerArrangementAudio, DuplicateCopiesEveryFieldOntoTheGivenLane)
{
    // The source range, gain, fades and flag all differ from a new clip's defaults, so a field
    // that was not copied would show in the comparison below.
    const auto source = addClip (0, 384, 100, 200);
    ASSERT_TRUE (arrangement.setAudioClipGainDb (source, -6.0f));
    ASSERT_TRUE (arrangement.setAudioClipFades (source, 10, 20));
    ASSERT_TRUE (arrangement.setAudioClipReverse (source, true));
    // Added before the snapshot, so this lane is part of the state that the refusals must
    // preserve.
    const auto other = arrangement.addAudioLane (43, true);

    // Refusals that take no id.
    const AudioState before (arrangement);
    EXPECT_EQ (arrangement.duplicateAudioClip (source, 99, 0), 0u);
    EXPECT_EQ (arrangement.duplicateAudioClip (source, other, -1), 0u);
    EXPECT_EQ (AudioState (arrangement), before);

    const auto copy = arrangement.duplicateAudioClip (source, other, 768);
    // The copy gets the very next id, which proves that the two refused calls above used none.
    EXPECT_EQ (copy, source + 1);
    EXPECT_EQ (arrangement.revision(), before.revision + 1);

    // Takes the source clip and changes the three fields that a copy may differ in: its id, its
    // lane and its start. Comparing the whole struct then covers all other fields, including ones
    // added later if the struct's equality covers them.
    auto expected = clip (source);
    expected.audioClipId = copy;
    expected.audioLaneId = other;
    expected.timelineStartTick = 768;
    EXPECT_EQ (clip (copy), expected);
    EXPECT_EQ (arrangement.audioLaneClipAt (other, 0)->audioClipId, copy);
    EXPECT_EQ (arrangement.audioLaneClipCount (lane), 1);

    // A copy that fails validation (its end would not fit in 64 bits) still uses up its id.
    const AudioState beforeInvalid (arrangement);
    EXPECT_EQ (arrangement.duplicateAudioClip (source, other, std::numeric_limits<Tick>::max() - 10), 0u);
    EXPECT_EQ (AudioState (arrangement), beforeInvalid);
    // The refused copy took the id copy + 1, so this one gets copy + 2.
    EXPECT_EQ (arrangement.duplicateAudioClip (source, other, 0), copy + 2);
}

TEST_F (SequencerArrangementAudio, RemovingTheLastClipRemovesOnlyAutoRemoveLanes)
{
    const auto autoLane = arrangement.addAudioLane (43, true);
    const auto onKept = addClip (0, 384);
    const auto onAuto = arrangement.addAudioClip (autoLane, assetId, 0, 384, 0, 100);

    const auto revision = arrangement.revision();
    // Removing the clip and its emptied lane counts as a single change.
    EXPECT_TRUE (arrangement.removeAudioClip (onAuto));
    EXPECT_EQ (arrangement.revision(), revision + 1);
    EXPECT_EQ (arrangement.findAudioLane (autoLane), nullptr);

    // The fixture's lane was created without automatic removal, so it stays with no clips.
    EXPECT_TRUE (arrangement.removeAudioClip (onKept));
    ASSERT_NE (arrangement.findAudioLane (lane), nullptr);
    EXPECT_EQ (arrangement.audioLaneClipCount (lane), 0);
}

TEST_F (SequencerArrangementAudio, MovingToAnotherLaneLeavesTheOldLaneList)
{
    const auto autoLane = arrangement.addAudioLane (43, true);
    const auto id = arrangement.addAudioClip (autoLane, assetId, 0, 384, 0, 100);

    const AudioState before (arrangement);
    EXPECT_FALSE (arrangement.moveAudioClipToLane (id, 99, 0));
    // The lane exists this time, so the negative start alone causes the refusal.
    EXPECT_FALSE (arrangement.moveAudioClipToLane (id, lane, -1));
    EXPECT_EQ (AudioState (arrangement), before);

    // The same lane is accepted as a change.
    EXPECT_TRUE (arrangement.moveAudioClipToLane (id, autoLane, 0));
    EXPECT_EQ (arrangement.revision(), before.revision + 1);

    EXPECT_TRUE (arrangement.moveAudioClipToLane (id, lane, 192));
    // Leaving the old lane empty also removes it, but the revision rises by 1 for the whole move.
    EXPECT_EQ (arrangement.revision(), before.revision + 2);
    EXPECT_EQ (clip (id).audioLaneId, lane);
    EXPECT_EQ (clip (id).timelineStartTick, 192);
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 0)->audioClipId, id);
    EXPECT_EQ (arrangement.findAudioLane (autoLane), nullptr);
}

//==============================================================================
TEST_F (SequencerArrangementAudio, SetLengthStretchesAndShortensTheFadeInFirst)
{
    const auto id = addClip (0, 500, 0, 1000);
    // The fades take 200 + 300 = 500 ticks and fill the clip, so any shorter length forces them to
    // give way.
    ASSERT_TRUE (arrangement.setAudioClipFades (id, 200, 300));

    const AudioState before (arrangement);
    // Setting the length it already has is refused, whereas moving a clip to its own start is
    // accepted.
    EXPECT_FALSE (arrangement.setAudioClipLength (id, 500));
    EXPECT_FALSE (arrangement.setAudioClipLength (id, 0));
    EXPECT_FALSE (arrangement.setAudioClipLength (id, -5));
    EXPECT_EQ (AudioState (arrangement), before);

    // At 400 ticks the fades are 100 too long. The fade-out keeps its 300 and the fade-in drops
    // from 200 to 100.
    EXPECT_TRUE (arrangement.setAudioClipLength (id, 400));
    EXPECT_EQ (arrangement.revision(), before.revision + 1);
    EXPECT_EQ (clip (id).timelineLengthTicks, 400);
    // The source range stays as it was, so the same samples now fill fewer ticks.
    EXPECT_EQ (clip (id).sourceLengthSamples, 1000);
    EXPECT_EQ (clip (id).fadeOutTicks, 300);
    EXPECT_EQ (clip (id).fadeInTicks, 100);

    // Now the fade-out alone is longer than the clip: it is cut to the full 200 ticks, which
    // leaves 0 for the fade-in.
    EXPECT_TRUE (arrangement.setAudioClipLength (id, 200));
    EXPECT_EQ (clip (id).fadeOutTicks, 200);
    EXPECT_EQ (clip (id).fadeInTicks, 0);
}

TEST_F (SequencerArrangementAudio, SetBoundsMapsTicksOntoTheReferenceSamples)
{
    struct Case
    {
        const char* what;
        // The reference pairs a tick range with a sample range, and the new edges are mapped along
        // that line. With ticks 0..1000 on samples 0..44100, ticks 250 and 750 map to 11025 and
        // 33075, a length of 22050.
        Tick start, end, referenceStart, referenceEnd;
        // Each edge is rounded by itself and the length is their difference. With ticks 0..3 on
        // samples 0..10, tick 1 gives 3.33, so 3, and tick 2 gives 6.67, so 7: the clip gets 4
        // samples from sample 3. If both edges round to one sample the call is refused.
        std::int64_t referenceStartSample, referenceEndSample;
        bool accepted;
        // Used for accepted cases; refused ones hold zeros here and are compared with the snapshot
        // instead.
        std::int64_t sourceStart, sourceLength;
    };

    // The clip starts as 0..1000 ticks showing samples 0..44100.
    const Case cases[] = {
        {"middle half", 250, 750, 0, 1000, 0, 44100, true, 11025, 22050},
        {"rounds each edge half away from zero", 1, 2, 0, 3, 0, 10, true, 3, 4},
        {"offset reference", 1100, 1500, 1000, 2000, 1000, 2000, true, 1100, 400},
        {"start before the reference", 0, 500, 100, 1000, 0, 44100, false, 0, 0},
        {"end after the reference", 500, 1100, 0, 1000, 0, 44100, false, 0, 0},
        {"empty sample range after rounding", 0, 1, 0, 1000, 0, 2, false, 0, 0},
        {"unchanged", 0, 1000, 0, 1000, 0, 44100, false, 0, 0},
        {"negative start", -1, 500, -10, 1000, 0, 44100, false, 0, 0},
        {"start at end", 500, 500, 0, 1000, 0, 44100, false, 0, 0},
        {"empty tick reference", 0, 500, 1000, 1000, 0, 44100, false, 0, 0},
        {"empty sample reference", 0, 500, 0, 1000, 44100, 44100, false, 0, 0},
        {"samples past the asset", 0, 500, 0, 1000, assetLength, assetLength + 44100, false, 0, 0},
        {"reference too far away", 0, 500, std::numeric_limits<Tick>::min(), 1000, 0, 44100, false, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerArrangement fresh;
        const auto id = addLoneClip (fresh, false, 0, 1000, 0, 44100);
        ASSERT_NE (id, 0u);
        // The fades let the last check show that they are cut to fit, for instance when the clip
        // shrinks to a single tick.
        ASSERT_TRUE (fresh.setAudioClipFades (id, 100, 100));
        const AudioState before (fresh);

        EXPECT_EQ (fresh.setAudioClipBounds (id, c.start, c.end, c.referenceStart, c.referenceEnd,
                                             c.referenceStartSample, c.referenceEndSample),
                   c.accepted);

        if (! c.accepted)
        {
            // A refusal must leave the fades and the revision alone too, not just the bounds.
            EXPECT_EQ (AudioState (fresh), before);
            continue;
        }

        const auto& changed = *fresh.findAudioClip (id);
        EXPECT_EQ (fresh.revision(), before.revision + 1);
        EXPECT_EQ (changed.timelineStartTick, c.start);
        EXPECT_EQ (changed.timelineLengthTicks, c.end - c.start);
        EXPECT_EQ (changed.sourceStartSample, c.sourceStart);
        EXPECT_EQ (changed.sourceLengthSamples, c.sourceLength);
        // Pins that the fades fit together, without fixing how the remaining ticks are shared
        // between them.
        EXPECT_LE (changed.fadeInTicks + changed.fadeOutTicks, changed.timelineLengthTicks);
    }
}

TEST_F (SequencerArrangementAudio, ReplaceSourcePutsAnotherAssetInPlaceOrRestoresTheClip)
{
    // This asset has 1000 samples, exactly as many as the clip shows, so a range shifted by one
    // sample no longer fits.
    ASSERT_TRUE (arrangement.addAudioAsset (makeAsset (8, 1000)));
    const auto id = addClip (0, 500, 0, 1000);
    ASSERT_TRUE (arrangement.setAudioClipFades (id, 100, 300));

    const AudioState before (arrangement);
    // The four calls fail on a negative start, a length of 0, an absent asset, and a range of
    // 1..1001 in an asset of 1000 samples. The clip must keep its old asset and its fades after
    // each.
    EXPECT_FALSE (arrangement.replaceAudioClipSource (id, 8, -1, 500, 0, 1000));
    EXPECT_FALSE (arrangement.replaceAudioClipSource (id, 8, 0, 0, 0, 1000));
    EXPECT_FALSE (arrangement.replaceAudioClipSource (id, 99, 0, 500, 0, 1000));
    EXPECT_FALSE (arrangement.replaceAudioClipSource (id, 8, 0, 500, 1, 1000));
    EXPECT_EQ (AudioState (arrangement), before);

    // The range 0..1000 takes the whole asset and is accepted, and the change of asset, place and
    // length counts once.
    EXPECT_TRUE (arrangement.replaceAudioClipSource (id, 8, 96, 200, 0, 1000));
    EXPECT_EQ (arrangement.revision(), before.revision + 1);
    EXPECT_EQ (clip (id).audioAssetId, 8u);
    EXPECT_EQ (clip (id).timelineStartTick, 96);
    EXPECT_EQ (clip (id).timelineLengthTicks, 200);
    // The new length is 200 ticks, so the fade-out of 300 is cut to 200 and nothing is left for
    // the fade-in of 100.
    EXPECT_EQ (clip (id).fadeOutTicks, 200);
    EXPECT_EQ (clip (id).fadeInTicks, 0);

    // The old asset is now free to go.
    EXPECT_TRUE (arrangement.removeAudioAssetIfUnused (assetId));
}

TEST_F (SequencerArrangementAudio, FadesMustFitTheClip)
{
    const auto id = addClip (0, 500);

    const AudioState before (arrangement);
    // Each fade would fit by itself; together they need 600 of the 500 ticks.
    EXPECT_FALSE (arrangement.setAudioClipFades (id, 300, 300));
    EXPECT_FALSE (arrangement.setAudioClipFades (id, -1, 0));
    EXPECT_FALSE (arrangement.setAudioClipFades (id, 0, -1));
    // The sum of these two does not fit in 64 bits, so the refusal must not depend on simply
    // adding them.
    EXPECT_FALSE (
        arrangement.setAudioClipFades (id, std::numeric_limits<Tick>::max(), std::numeric_limits<Tick>::max()));
    EXPECT_EQ (AudioState (arrangement), before);

    EXPECT_TRUE (arrangement.setAudioClipFades (id, 200, 300));
    // 200 + 300 fills the clip exactly and is accepted. Setting the same fades again succeeds too
    // and counts as another change.
    EXPECT_TRUE (arrangement.setAudioClipFades (id, 200, 300));
    EXPECT_EQ (arrangement.revision(), before.revision + 2);
    EXPECT_EQ (clip (id).fadeInTicks, 200);
    EXPECT_EQ (clip (id).fadeOutTicks, 300);
}

TEST_F (SequencerArrangementAudio, GainIsLimitedAndAlwaysCountsAsAChange)
{
    const auto id = addClip (0, 500);

    struct Case
    {
        float gain;
        bool accepted;
    };

    // The limits -96 and 24 are themselves allowed, and half a decibel beyond either is not. The
    // value 24 comes twice to show that setting the current gain again is still a change.
    const Case cases[] = {
        {24.0f, true},
        {24.0f, true},
        {-96.0f, true},
        {24.5f, false},
        {-96.5f, false},
        {std::nanf (""), false},
        {std::numeric_limits<float>::infinity(), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        // Taken anew for each case, because the clip keeps the gain that the last accepted case
        // gave it.
        const AudioState before (arrangement);
        EXPECT_EQ (arrangement.setAudioClipGainDb (id, c.gain), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (arrangement.revision(), before.revision + 1);
            EXPECT_EQ (clip (id).gainDb, c.gain);
        }
        else
        {
            EXPECT_EQ (AudioState (arrangement), before);
        }
    }
}

TEST_F (SequencerArrangementAudio, FlagSettersRefuseTheCurrentValue)
{
    const auto id = addClip (0, 500);

    using Setter = bool (SequencerArrangement::*) (std::uint64_t, bool);
    // The setters have the same signature, so pointers to members let one loop check the same rule
    // for all of them.
    const Setter setters[] = {&SequencerArrangement::setAudioClipReverse, &SequencerArrangement::setAudioClipHoldTempo,
                              &SequencerArrangement::setAudioClipMuted};

    for (const auto setter : setters)
    {
        const AudioState before (arrangement);
        // The flags of a new clip are off, so switching one off is refused as no change.
        EXPECT_FALSE ((arrangement.*setter) (id, false));
        EXPECT_EQ (AudioState (arrangement), before);

        EXPECT_TRUE ((arrangement.*setter) (id, true));
        EXPECT_EQ (arrangement.revision(), before.revision + 1);
        // Unlike the gain and the fades, a flag that already has the value is refused, and the
        // revision stays where the first call put it.
        EXPECT_FALSE ((arrangement.*setter) (id, true));
        EXPECT_EQ (arrangement.revision(), before.revision + 1);
    }

    // All three flags are on together, so each setter changed a flag of its own and cleared none
    // of the others.
    EXPECT_TRUE (clip (id).reverse && clip (id).holdTempo && clip (id).muted);
}

//==============================================================================
TEST_F (SequencerArrangementAudio, SplitGivesTwoClipsThatMeetAtTheSplit)
{
    // The clip covers ticks 100..1100 and samples 500..10500; the splits below are given in these
    // absolute positions.
    const auto id = addClip (100, 1000, 500, 10000);
    ASSERT_TRUE (arrangement.setAudioClipFades (id, 300, 400));

    struct Refusal
    {
        Tick tick;
        std::int64_t sample;
    };

    // A split has to fall strictly inside the clip in both ticks and samples. The first four hit
    // one edge each, 100 and 1100 in ticks, 500 and 10500 in samples, and the last lies one tick
    // before the start.
    const Refusal refusals[] = {{100, 5000}, {1100, 5000}, {600, 500}, {600, 10500}, {99, 5000}};

    for (const auto& r : refusals)
    {
        const AudioState before (arrangement);
        // A non-zero start value shows that a refused split still resets the output to 0.
        std::uint64_t out = 5;
        EXPECT_FALSE (arrangement.splitAudioClip (id, r.tick, r.sample, out));
        EXPECT_EQ (out, 0u);
        EXPECT_EQ (AudioState (arrangement), before);
    }

    const auto revision = arrangement.revision();
    std::uint64_t right = 0;
    // The left part gets ticks 100..350 and samples 500..3000, the right part ticks 350..1100 and
    // samples 3000..10500. The old id stays with the left part, and the call counts as one change.
    ASSERT_TRUE (arrangement.splitAudioClip (id, 350, 3000, right));
    EXPECT_EQ (arrangement.revision(), revision + 1);
    ASSERT_NE (right, 0u);

    const auto& left = clip (id);
    EXPECT_EQ (left.timelineStartTick, 100);
    EXPECT_EQ (left.timelineLengthTicks, 250);
    EXPECT_EQ (left.sourceStartSample, 500);
    EXPECT_EQ (left.sourceLengthSamples, 2500);
    // The cut itself gets no fades. The left part loses its fade-out, and its fade-in of 300 is
    // shortened to its new length of 250.
    EXPECT_EQ (left.fadeOutTicks, 0);
    EXPECT_EQ (left.fadeInTicks, 250);

    const auto& rightClip = clip (right);
    EXPECT_EQ (rightClip.timelineStartTick, 350);
    EXPECT_EQ (rightClip.timelineLengthTicks, 750);
    EXPECT_EQ (rightClip.sourceStartSample, 3000);
    EXPECT_EQ (rightClip.sourceLengthSamples, 7500);
    EXPECT_EQ (rightClip.fadeInTicks, 0);
    // The fade-out belongs to the old end of the clip, so it goes to the right part, where its 400
    // ticks fit into 750.
    EXPECT_EQ (rightClip.fadeOutTicks, 400);
    EXPECT_EQ (arrangement.audioLaneClipCount (lane), 2);
}

TEST_F (SequencerArrangementAudio, RemovingTheMiddleOfAClipLeavesTwoClipsAndCountsTwice)
{
    const auto id = addClip (0, 1000, 0, 10000);
    ASSERT_TRUE (arrangement.setAudioClipFades (id, 100, 200));

    const auto revision = arrangement.revision();
    std::uint64_t right = 0;
    ASSERT_TRUE (arrangement.removeAudioClipRegion (id, 400, 600, 4000, 6000, right));
    // Cutting out the middle raises the revision by 2, unlike a split or a cut at one end, which
    // raise it by 1.
    EXPECT_EQ (arrangement.revision(), revision + 2);
    ASSERT_NE (right, 0u);
    ASSERT_EQ (arrangement.audioClipCount(), 2);

    // The part before the region keeps the id and the fade-in, and ends where the region begins.
    const auto& left = clip (id);
    EXPECT_EQ (left.timelineStartTick, 0);
    EXPECT_EQ (left.timelineLengthTicks, 400);
    EXPECT_EQ (left.sourceStartSample, 0);
    EXPECT_EQ (left.sourceLengthSamples, 4000);
    EXPECT_EQ (left.fadeInTicks, 100);
    EXPECT_EQ (left.fadeOutTicks, 0);

    const auto& rightClip = clip (right);
    EXPECT_EQ (rightClip.audioLaneId, lane);
    // The right part starts at the region's end and is not moved up, so the gap from 400 to 600
    // stays in the timeline.
    EXPECT_EQ (rightClip.timelineStartTick, 600);
    EXPECT_EQ (rightClip.timelineLengthTicks, 400);
    EXPECT_EQ (rightClip.sourceStartSample, 6000);
    EXPECT_EQ (rightClip.sourceLengthSamples, 4000);
    EXPECT_EQ (rightClip.fadeInTicks, 0);
    EXPECT_EQ (rightClip.fadeOutTicks, 200);

    ASSERT_EQ (arrangement.audioLaneClipCount (lane), 2);
    EXPECT_EQ (arrangement.audioLaneClipAt (lane, 1)->audioClipId, right);
}

TEST_F (SequencerArrangementAudio, RemovingARegionCutsTheHeadTailOrWholeClip)
{
    struct Case
    {
        const char* what;
        // The region in ticks and the matching region in samples. Both have to cut the same part
        // of the clip: a range that takes the head in ticks but reaches past the end in samples is
        // refused.
        Tick t0, t1;
        std::int64_t s0, s1;
        bool accepted;
        // The clip count is checked for refused cases as well, where it stays 1; the four values
        // after it are compared for accepted cases that leave a clip.
        int clipsLeft;
        Tick start, length;
        std::int64_t sourceStart, sourceLength;
    };

    // The clip covers ticks 100..1100 and samples 1000..11000.
    const Case cases[] = {
        {"head", 0, 300, 0, 3000, true, 1, 300, 800, 3000, 8000},
        {"head from the exact start", 100, 300, 1000, 3000, true, 1, 300, 800, 3000, 8000},
        {"tail", 900, 2000, 9000, 20000, true, 1, 100, 800, 1000, 8000},
        {"whole", 0, 2000, 0, 20000, true, 0, 0, 0, 0, 0},
        {"empty tick range", 300, 300, 0, 3000, false, 1, 0, 0, 0, 0},
        {"empty sample range", 0, 300, 3000, 3000, false, 1, 0, 0, 0, 0},
        {"head reaching past the end in samples only", 0, 300, 0, 12000, false, 1, 0, 0, 0, 0},
        {"head ending before the clip", 0, 50, 0, 500, false, 1, 0, 0, 0, 0},
        {"tail starting before the clip in samples", 900, 2000, 500, 20000, false, 1, 0, 0, 0, 0},
        {"middle reaching the sample end", 400, 600, 4000, 11000, false, 1, 0, 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerArrangement fresh;
        // The lane removes itself when empty, which the "whole" case needs. The region may reach
        // beyond the clip: removing ticks 0..300 leaves 300..1100, and samples up to 3000 leaves
        // 3000..11000.
        const auto id = addLoneClip (fresh, true, 100, 1000, 1000, 10000);
        ASSERT_NE (id, 0u);
        // Fades of 500 + 500 fill all 1000 ticks, so any cut makes them too long and they must be
        // shortened.
        ASSERT_TRUE (fresh.setAudioClipFades (id, 500, 500));
        const AudioState before (fresh);

        std::uint64_t out = 5;
        EXPECT_EQ (fresh.removeAudioClipRegion (id, c.t0, c.t1, c.s0, c.s1, out), c.accepted);
        // Holds for accepted cases too, because cutting an end or the whole clip creates no second
        // clip.
        EXPECT_EQ (out, 0u);
        EXPECT_EQ (fresh.audioClipCount(), c.clipsLeft);

        if (! c.accepted)
        {
            EXPECT_EQ (AudioState (fresh), before);
            continue;
        }

        EXPECT_EQ (fresh.revision(), before.revision + 1);

        if (c.clipsLeft == 0)
        {
            // The auto-remove lane went with its last clip.
            EXPECT_EQ (fresh.audioLaneCount(), 0);
            continue;
        }

        const auto& changed = *fresh.findAudioClip (id);
        EXPECT_EQ (changed.timelineStartTick, c.start);
        EXPECT_EQ (changed.timelineLengthTicks, c.length);
        EXPECT_EQ (changed.sourceStartSample, c.sourceStart);
        EXPECT_EQ (changed.sourceLengthSamples, c.sourceLength);
        EXPECT_LE (changed.fadeInTicks + changed.fadeOutTicks, changed.timelineLengthTicks);
    }
}

TEST_F (SequencerArrangementAudio, RemovingARegionOfAReversedClipCutsTheSamplesItsTicksPlay)
{
    struct Part
    {
        Tick start, length;
        std::int64_t sourceStart, sourceLength;
    };

    struct Case
    {
        const char* what;
        Tick t0, t1;
        std::int64_t s0, s1;
        bool accepted;
        // The clips expected afterwards: the first under the original id, a second under the id
        // that the call returns. A refused case lists the untouched clip.
        std::vector<Part> parts;
    };

    // The reversed clip covers ticks 100..1100 and plays samples 11000 down to 1000: tick t
    // plays sample 11000 - 10 (t - 100).
    const Case cases[] = {
        {"head: the source's tail", 0, 300, 9000, 20000, true, {{300, 800, 1000, 8000}}},
        {"tail: the source's head", 900, 2000, 0, 3000, true, {{100, 800, 3000, 8000}}},
        {"middle", 400, 600, 6000, 8000, true, {{100, 300, 8000, 3000}, {600, 500, 1000, 5000}}},
        {"head with the samples of a forward clip", 0, 300, 0, 3000, false, {{100, 1000, 1000, 10000}}},
        {"tail with the samples of a forward clip", 900, 2000, 9000, 20000, false, {{100, 1000, 1000, 10000}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerArrangement fresh;
        const auto id = addLoneClip (fresh, true, 100, 1000, 1000, 10000);
        ASSERT_NE (id, 0u);
        // Reversing swaps which end of the source the clip's head plays. Tick 300 plays sample
        // 9000, so cutting the head removes samples from 9000 up and leaves 1000..9000. For the
        // middle, ticks 400 and 600 play 8000 and 6000: the left part keeps 8000..11000 and the
        // right part 1000..6000.
        ASSERT_TRUE (fresh.setAudioClipReverse (id, true));

        std::uint64_t right = 0;
        EXPECT_EQ (fresh.removeAudioClipRegion (id, c.t0, c.t1, c.s0, c.s1, right), c.accepted);
        // Stops on a wrong count, so the loop below looks up the returned id only if a second clip
        // exists.
        ASSERT_EQ (fresh.audioClipCount(), static_cast<int> (c.parts.size()));

        for (std::size_t i = 0; i < c.parts.size(); ++i)
        {
            const auto* part = fresh.findAudioClip (i == 0 ? id : right);
            ASSERT_NE (part, nullptr) << i;
            EXPECT_EQ (part->timelineStartTick, c.parts[i].start) << i;
            EXPECT_EQ (part->timelineLengthTicks, c.parts[i].length) << i;
            EXPECT_EQ (part->sourceStartSample, c.parts[i].sourceStart) << i;
            EXPECT_EQ (part->sourceLengthSamples, c.parts[i].sourceLength) << i;
            // Both parts must still be reversed, including the newly created one, or the right
            // part would play its samples forwards.
            EXPECT_TRUE (part->reverse) << i;
        }
    }
}
