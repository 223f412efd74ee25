/*
 * Drives ProjectSession's timeline clip calls (import, mute, split) against a real engine
 * arrangement and WAV files on disk, and checks the helpers that name clips and number audio
 * assets. A call's effect is looked for in the project document, the engine's arrangement, the
 * stored asset files, the counters and the listener's log. Refusals are judged by taking a
 * snapshot first and comparing it with expectUnchanged; commits must leave the document holding
 * the engine's serialized state. Set-up steps send callbacks too, so the log is cleared after them
 * and before the step under test.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioAssets.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using qo::runtime::ProjectSession;
using qo::runtime::test::assetFilesOf;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::writeNotAudio;
using qo::runtime::test::writeTestWav;
using ChannelMode = qo::domain::AudioTrackChannelMode;

// The tests sit in their fixtures' namespace: in a batched compile, other files' fixtures of the
// same names (rate) are visible at file scope.
namespace project_session_timeline_clips_test
{

// At this rate 8000 frames last one second, which at 120 BPM is two beats or 192 ticks, at 96
// ticks a beat.
constexpr double rate = 8000.0;

/** Channel 0 counts up, channel 1 counts down: any swap, offset or reversal shows. */
float staircase (int channel, int frame)
{
    // Dividing by a power of two is exact in float, so read-back values can be compared with
    // equality. Frame 2000 gives 0.030517578125 on channel 0 and the same value negated on channel
    // 1; frames below 65536 stay within -1 to 1.
    return (channel == 0 ? 1.0f : -1.0f) * static_cast<float> (frame) / 65536.0f;
}

/** The first frames of channel 0 of an audio file. */
std::vector<float> firstFrames (const juce::File& file, int count)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // A file that cannot be opened gives an empty vector, which the caller's size check turns into
    // a test failure before a frame is looked at.
    if (reader == nullptr)
        return {};

    // The buffer has room for all channels of the file, though only the first is handed back.
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), count);
    reader->read (&buffer, 0, count, 0, true, true);
    // The two pointers select the vector's range constructor, so the frames are copied out before
    // the buffer goes.
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + count};
}

// Gives each test its own engine, session and listener. The session does not own the engine but
// gets it with each call, so a test can also edit the arrangement directly and then see how the
// session copes with a state it did not make.
class SessionTimelineClipsTest : public ::testing::Test
{
protected:
    SessionTimelineClipsTest() { session.addListener (&listener); }
    // Members die in reverse order, the listener first. It must be taken off here, while it and
    // the session both still exist.
    ~SessionTimelineClipsTest() override { session.removeListener (&listener); }

    // Edits through this reference go around the session; tests use it to build lanes without a
    // route and clips whose track does not exist.
    qo::sequencer::SequencerArrangement& arrangement() { return engine->getArrangement(); }

    std::uint64_t appendTrack (ChannelMode mode)
    {
        std::uint64_t id = 0;
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. A refusal is recorded as a failure, but
        // the test runs on.
        EXPECT_TRUE (session.appendAudioTrack (*engine, id, mode));
        return id;
    }

    /** Nothing changed: counters, document, arrangement, listeners and the assets folder. */
    struct Snapshot
    {
        SessionCounters counters;
        std::string json;
        std::string engineState;
        std::size_t trackCount = 0;
        std::size_t assetFiles = 0;
    };

    Snapshot snapshot()
    {
        // The values fill Snapshot by position, so their order must follow the order of its
        // fields.
        return {SessionCounters::of (session), session.getProject().sequencerStateJson(),
                engine->serializeSequencerState(), session.getProject().audioTracks().size(),
                assetFilesOf (session).size()};
    }

    /** The arrangement's id counters may move on: a refused clip uses up its id. */
    void expectUnchanged (const Snapshot& before, const std::string& context, bool idsUsedUp = false)
    {
        const auto now = snapshot();
        EXPECT_EQ (now.counters, before.counters) << context;
        EXPECT_EQ (now.json, before.json) << context;

        // The serialized engine state includes the id counters, so it differs after a refused clip
        // has used up an id. Tests that pass true have to compare the lanes, assets and clips
        // themselves.
        if (! idsUsedUp)
        {
            EXPECT_EQ (now.engineState, before.engineState) << context;
        }

        EXPECT_EQ (now.trackCount, before.trackCount) << context;
        EXPECT_EQ (now.assetFiles, before.assetFiles) << context;
        // This looks at the whole log, not at what was added since the snapshot, so the caller
        // must have cleared it beforehand.
        EXPECT_TRUE (listener.calls.empty()) << context;
    }

    void expectCommittedState()
    {
        EXPECT_TRUE (session.hasUnsavedChanges());
        // The document keeps the arrangement as text. Equality shows that the commit came after
        // the last edit of the engine; an edit made later would be missing from the project.
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
    }

    std::unique_ptr<qo::audio::PadAuditionEngine> engine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
};

//==============================================================================
TEST_F (SessionTimelineClipsTest, ImportRefusalsChangeNothingAndTheFileTestComesFirst)
{
    const auto stereoTrack = appendTrack (ChannelMode::stereo);
    // Route 0 means that the lane leads to no track, while the 77 below is a route to a track that
    // does not exist. The two are refused with different messages.
    const auto unroutedLane = arrangement().addAudioLane (0, false);
    const auto laneOfMissingTrack = arrangement().addAudioLane (77, false);
    const auto wav = writeTestWav ("ok.wav", 2, 8000, rate, staircase);
    const auto missing = wav.getSiblingFile ("missing.wav");
    const auto garbage = writeNotAudio ("garbage.wav");
    listener.calls.clear();

    struct Case
    {
        juce::File file;
        std::uint64_t lane;
        std::uint64_t track;
        const char* message;
    };

    // Several rows are wrong in two ways, which fixes the order of the checks: a missing file is
    // reported even with an unknown lane or track, and an unknown lane even when the given track
    // is good. A 0 for lane or track means that none was named. A folder counts as a missing file.
    const Case cases[] = {
        {missing, 0, 0, "Dropped file is not available."},
        {missing, 999, 0, "Dropped file is not available."},
        {missing, 0, 999, "Dropped file is not available."},
        {wav.getParentDirectory(), 0, 0, "Dropped file is not available."},
        {wav, 999, 0, "Selected audio lane is not available."},
        {wav, 999, stereoTrack, "Selected audio lane is not available."},
        {wav, unroutedLane, 0, "Selected audio lane has no audio track route."},
        {wav, laneOfMissingTrack, 0, "Selected audio lane is not routed to an audio track."},
        {wav, 0, 999, "Selected audio track is not available."},
    };

    // One snapshot serves the whole table, so a trace left by an early row would also fail the
    // later ones.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        const auto result = session.addAudioClipFromFile (*engine, c.file, 0, c.lane, c.track, "X");
        EXPECT_FALSE (result.ok) << c.message;
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (result.audioClipId, 0u);
        expectUnchanged (before, c.message);
    }

    // This file exists and the track is valid, so the refusal can only come from reading the
    // audio. Its wording is left open, but it must not be empty, and no stored copy may stay in
    // the assets folder.
    const auto undecodable = session.addAudioClipFromFile (*engine, garbage, 0, 0, stereoTrack, "X");
    EXPECT_FALSE (undecodable.ok);
    EXPECT_FALSE (undecodable.message.isEmpty());
    expectUnchanged (before, "undecodable");
}

TEST_F (SessionTimelineClipsTest, ImportWithoutLaneOrTrackMakesATrackOfTheFilesChannelMode)
{
    struct Case
    {
        int channels;
        juce::String displayName;
        std::string trackName;
        ChannelMode mode;
    };

    // The track takes the trimmed display name, then the file's name without its extension, then
    // "AUDIO" and its id. The rows share a session and each adds one track, so the third track
    // gets id 3; reordering the rows would change that name.
    const Case cases[] = {
        {1, "  Kick Loop ", "Kick Loop", ChannelMode::mono},
        {2, "   ", "pads-take", ChannelMode::stereo},
        {2, "", "AUDIO 3", ChannelMode::stereo},
    };

    for (const auto& c : cases)
    {
        // The last case's file has a blank name too, so the track is named after its id.
        const auto fileName = c.trackName == "AUDIO 3" ? "  .wav" : "pads-take.wav";
        const auto wav = writeTestWav (fileName, c.channels, 16000, rate, staircase);
        const auto generation = session.getModelGeneration();
        listener.calls.clear();

        const auto result = session.addAudioClipFromFile (*engine, wav, 48, 0, 0, c.displayName);

        ASSERT_TRUE (result.ok) << result.message;
        EXPECT_TRUE (result.message.isEmpty());
        const auto* track = session.findAudioTrack (result.audioTrackId);
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (track->name(), c.trackName);
        EXPECT_EQ (track->channelMode(), c.mode);
        EXPECT_EQ (track->kind(), qo::domain::AudioTrackKind::audio);
        EXPECT_TRUE (track->insertChain().empty());
        EXPECT_EQ (track->mix(), qo::domain::MixState{});
        // A track made by an import goes to the end of the project's list.
        EXPECT_EQ (session.getProject().audioTracks().back().id(), result.audioTrackId);

        const auto* lane = arrangement().findAudioLane (result.audioLaneId);
        ASSERT_NE (lane, nullptr);
        // A lane and its track are tied together only by this id, which is how a later import onto
        // the lane finds the track.
        EXPECT_EQ (lane->outputRouteId, result.audioTrackId);
        EXPECT_FALSE (lane->autoRemoveWhenEmpty);

        const auto* clip = arrangement().findAudioClip (result.audioClipId);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->audioAssetId, result.audioAssetId);
        EXPECT_EQ (clip->timelineStartTick, 48);
        EXPECT_EQ (clip->timelineLengthTicks, 384); // 2 s at the engine's 120 BPM
        EXPECT_EQ (clip->sourceStartSample, 0);
        EXPECT_EQ (clip->sourceLengthSamples, 16000);

        qo::sequencer::ArrangementAudioAsset asset;
        ASSERT_TRUE (arrangement().getAudioAsset (result.audioAssetId, asset));
        EXPECT_EQ (asset.numChannels, c.channels);
        EXPECT_EQ (asset.sourceLengthSamples, 16000);
        // The asset stores a path relative to the session's asset root, so it has to be resolved
        // against that folder and not against the imported file's own.
        EXPECT_TRUE (
            session.getAssetRootDirectory().getChildFile (asset.asset.packageRelativeAssetPath).existsAsFile());

        // Track, lane, asset and clip together count as one change, although three callbacks go
        // out for it.
        EXPECT_EQ (session.getModelGeneration(), generation + 1);
        expectCommittedState();
        EXPECT_EQ (listener.calls,
                   (std::vector<std::string>{"sequencerStateChanged", "projectChanged", "mixerChanged"}));
    }

    EXPECT_EQ (session.getProject().audioTracks().size(), 3u);
}

TEST_F (SessionTimelineClipsTest, ClipLengthFollowsTheTempoAndTheStartIsNeverNegative)
{
    const auto track = appendTrack (ChannelMode::stereo);
    const auto wav = writeTestWav ("two-seconds.wav", 2, 16000, rate, staircase);

    struct Case
    {
        double bpm;
        std::int64_t startTick;
        std::int64_t expectedStart;
        std::int64_t expectedLength;
    };

    // Two seconds at 120 BPM are 4 beats, 4 x 96 = 384 ticks; at 90 BPM they are 3 beats, 288
    // ticks. A start of -500 moves to 0 and the length stays whole: the part before zero is not
    // cut off.
    const Case cases[] = {{120.0, 0, 0, 384}, {90.0, 960, 960, 288}, {90.0, -500, 0, 288}};

    for (const auto& c : cases)
    {
        // The length in ticks is worked out from the engine's tempo at the time of the import, so
        // the tempo has to be set first.
        engine->setTempoBpm (c.bpm);
        listener.calls.clear();

        const auto result = session.addAudioClipFromFile (*engine, wav, c.startTick, 0, track, {});

        ASSERT_TRUE (result.ok) << result.message;
        EXPECT_EQ (result.audioTrackId, track);
        const auto* clip = arrangement().findAudioClip (result.audioClipId);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->timelineStartTick, c.expectedStart) << c.bpm;
        EXPECT_EQ (clip->timelineLengthTicks, c.expectedLength) << c.bpm;
        // A known track: only the sequencer changed.
        EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
    }
}

TEST_F (SessionTimelineClipsTest, ImportOntoALaneUsesThatLaneAndKeepsTheGivenDisplayName)
{
    const auto track = appendTrack (ChannelMode::stereo);
    // Appending a track has also added a lane routed to it. It is the last one at this point, so
    // its id is taken before anything else can add a lane.
    const auto laneId = arrangement().audioLanes().back().audioLaneId;
    const auto laneCount = arrangement().audioLaneCount();
    const auto wav = writeTestWav ("vox.wav", 1, 8000, rate, staircase);
    listener.calls.clear();

    // No track is named, so it must be found through the lane's route. The file is mono and the
    // track stereo, which is no reason to refuse it.
    const auto result = session.addAudioClipFromFile (*engine, wav, 0, laneId, 0, " Lead Vox ");

    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.audioLaneId, laneId);
    EXPECT_EQ (result.audioTrackId, track);
    // The clip goes onto the lane that was named; no further lane is made for it.
    EXPECT_EQ (arrangement().audioLaneCount(), laneCount);
    qo::sequencer::ArrangementAudioAsset asset;
    ASSERT_TRUE (arrangement().getAudioAsset (result.audioAssetId, asset));
    EXPECT_EQ (asset.asset.displayName, "Lead Vox");
    EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
}

TEST_F (SessionTimelineClipsTest, ALateFailureTakesBackTheLaneTheAssetAndTheStoredCopy)
{
    struct Case
    {
        const char* what;
        int channels;
        std::int64_t startTick;
        bool takeLastAssetId;
        const char* message;
    };

    // The rows fail one step later each time: finding an asset id, registering the asset, creating
    // the clip. In the last row only 10 ticks are left below the 64-bit limit, and the clip needs
    // 192 (8000 frames, one second at 120 BPM), so its end would overflow.
    const Case cases[] = {
        {"no asset id left", 2, 0, true, "Could not allocate an audio asset."},
        {"too many channels", 10, 0, false, "Could not register imported audio."},
        {"clip end beyond 64 bits", 2, std::numeric_limits<std::int64_t>::max() - 10, false,
         "Could not create an audio clip."},
    };

    const auto track = appendTrack (ChannelMode::stereo);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // An asset under the largest possible id leaves no number above it to hand out, so the
        // import gets no id.
        if (c.takeLastAssetId)
        {
            qo::sequencer::ArrangementAudioAsset last;
            last.audioAssetId = std::numeric_limits<std::uint64_t>::max();
            last.sourceLengthSamples = 100;
            last.sourceSampleRate = rate;
            last.numChannels = 1;
            ASSERT_TRUE (arrangement().addAudioAsset (last));
        }

        const auto wav = writeTestWav ("late.wav", c.channels, 8000, rate, staircase);
        listener.calls.clear();
        // Taken after the extra asset has been added, which therefore belongs to the state that
        // must be kept.
        const auto before = snapshot();
        const auto lanes = arrangement().audioLanes();
        const auto assets = arrangement().audioAssets();

        // The import runs both ways: with only a track named, and with only an existing lane
        // named. After either failure the list of lanes must be the same, so a lane made for the
        // import has to go and one that was there before has to stay.
        for (const auto lane : {std::uint64_t{0}, lanes.back().audioLaneId})
        {
            const auto result =
                session.addAudioClipFromFile (*engine, wav, c.startTick, lane, lane == 0 ? track : 0, {});

            EXPECT_FALSE (result.ok);
            EXPECT_EQ (result.message, c.message);
            EXPECT_EQ (arrangement().audioLanes(), lanes);
            EXPECT_EQ (arrangement().audioAssets(), assets);
            EXPECT_EQ (arrangement().audioClipCount(), 0);
            // Ids may have been used up here, so the serialized engine state is not compared; the
            // checks of lanes, assets and clip count above stand in for it.
            expectUnchanged (before, c.message, true);
        }

        // Frees the largest id again. Otherwise the following rows would stop at the id as well
        // and never reach the step they are meant to fail at.
        if (c.takeLastAssetId)
        {
            ASSERT_TRUE (arrangement().removeAudioAssetIfUnused (std::numeric_limits<std::uint64_t>::max()));
        }
    }
}

//==============================================================================
TEST_F (SessionTimelineClipsTest, SetAudioClipsMutedCommitsOnlyARealChange)
{
    const auto wav = writeTestWav ("a.wav", 2, 8000, rate, staircase);
    const auto first = session.addAudioClipFromFile (*engine, wav, 0, 0, 0, "A");
    // The second clip goes onto the lane that the first import made. The first covers ticks 0 to
    // 192, so a start at 384 keeps them apart.
    const auto second = session.addAudioClipFromFile (*engine, wav, 384, first.audioLaneId, 0, "B");
    ASSERT_TRUE (first.ok && second.ok);
    listener.calls.clear();
    const auto before = snapshot();

    // False means that nothing changed: for an empty list, for clips already in the wanted state
    // and for an unknown id alike.
    EXPECT_FALSE (session.setAudioClipsMuted (*engine, {}, true));
    EXPECT_FALSE (session.setAudioClipsMuted (*engine, {first.audioClipId, second.audioClipId}, false));
    EXPECT_FALSE (session.setAudioClipsMuted (*engine, {999}, true));
    expectUnchanged (before, "no change");

    // An unknown id next to a real one is passed over and does not hold up the rest of the list.
    EXPECT_TRUE (session.setAudioClipsMuted (*engine, {first.audioClipId, 999}, true));
    EXPECT_TRUE (arrangement().findAudioClip (first.audioClipId)->muted);
    EXPECT_FALSE (arrangement().findAudioClip (second.audioClipId)->muted);
    EXPECT_EQ (session.getModelGeneration(), before.counters.modelGeneration + 1);
    expectCommittedState();
    EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});

    // One clip changes, one already is muted: still one commit.
    listener.calls.clear();
    EXPECT_TRUE (session.setAudioClipsMuted (*engine, {first.audioClipId, second.audioClipId}, true));
    // One more than after the previous call: the count goes up per call that changes something,
    // not per clip named in it.
    EXPECT_EQ (session.getModelGeneration(), before.counters.modelGeneration + 2);
    EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
}

//==============================================================================
TEST (TimelineAudioClipName, NamesTheAssetAndMarksAPartialClip)
{
    struct Case
    {
        std::string displayName;
        std::int64_t sourceStart;
        std::int64_t sourceLength;
        const char* expected;
    };

    // A clip is partial unless it starts at 0 and covers all 1000 samples: 100 to 1000 reaches the
    // end and still gets the suffix. Blank names fall back to TIMELINE AUDIO. The suffix is not
    // added twice, whatever its case, but it has to be a word of its own, so "Drumclip" still gets
    // one.
    const Case cases[] = {
        {"Drums", 0, 1000, "Drums"},
        {"  Drums  ", 0, 1000, "Drums"},
        {"Drums", 100, 900, "Drums CLIP"},
        {"Drums", 0, 500, "Drums CLIP"},
        {"", 0, 1000, "TIMELINE AUDIO"},
        {"   ", 100, 900, "TIMELINE AUDIO CLIP"},
        {"Drums CLIP", 100, 900, "Drums CLIP"},
        {"Drums clip", 100, 900, "Drums clip"},
        {"Drumclip", 100, 900, "Drumclip CLIP"},
    };

    for (const auto& c : cases)
    {
        qo::sequencer::ArrangementAudioAsset asset;
        asset.sourceLengthSamples = 1000;
        asset.asset.displayName = c.displayName;
        qo::sequencer::AudioClip clip;
        clip.sourceStartSample = c.sourceStart;
        clip.sourceLengthSamples = c.sourceLength;

        EXPECT_EQ (ProjectSession::makeTimelineAudioClipName (asset, clip), c.expected) << c.displayName;
    }
}

TEST (TimelineAudioAssets, NextIdIsOneAboveTheLargestAndNoneAfterTheLast)
{
    qo::sequencer::SequencerArrangement arrangement;
    // Numbering starts at 1, which leaves 0 free to mean that there is no id.
    EXPECT_EQ (qo::runtime::nextTimelineAudioAssetId (arrangement), 1u);

    const auto add = [&arrangement] (std::uint64_t id)
    {
        qo::domain::AudioSampleSource sample;
        // Rate, channels, frames and length in seconds, here 100 / 8000 = 0.0125. The asset must
        // take its channel count and length from these values.
        sample.metadata = {rate, 2, 100, 100 / rate};
        sample.asset.displayName = "x";
        const auto asset = qo::runtime::makeTimelineAudioAsset (id, sample);
        EXPECT_EQ (asset.numChannels, 2);
        EXPECT_EQ (asset.sourceLengthSamples, 100);
        EXPECT_EQ (asset.asset.displayName, "x");
        ASSERT_TRUE (arrangement.addAudioAsset (asset));
    };

    // The larger id goes in first, so the result 8 comes from the maximum and not from the asset
    // added last, which would give 4. The gap between 3 and 7 is not filled.
    add (7);
    add (3);
    EXPECT_EQ (qo::runtime::nextTimelineAudioAssetId (arrangement), 8u);

    // Compared unsigned: the top bit set is the largest, not a negative id.
    add (std::uint64_t{1} << 63);
    // Read as a signed number, this id would be the smallest there is; 7 would then count as the
    // largest and the answer would still be 8.
    EXPECT_EQ (qo::runtime::nextTimelineAudioAssetId (arrangement), (std::uint64_t{1} << 63) + 1);

    add (std::numeric_limits<std::uint64_t>::max());
    // One above the largest 64-bit value wraps round to 0, and 0 is the answer for "none left".
    EXPECT_EQ (qo::runtime::nextTimelineAudioAssetId (arrangement), 0u);
}

//==============================================================================
TEST_F (SessionTimelineClipsTest, SplitRefusalsChangeNothing)
{
    const auto monoTrack = appendTrack (ChannelMode::mono);
    const auto stereoTrack = appendTrack (ChannelMode::stereo);
    const auto stereoWav = writeTestWav ("stereo.wav", 2, 8000, rate, staircase);
    const auto monoWav = writeTestWav ("mono.wav", 1, 8000, rate, staircase);

    // This clip has a stereo source on a mono track, the next one a mono source on a stereo track,
    // so each breaks just one of the two stereo conditions.
    const auto onMono = session.addAudioClipFromFile (*engine, stereoWav, 0, 0, monoTrack, "S");
    const auto monoSource = session.addAudioClipFromFile (*engine, monoWav, 0, 0, stereoTrack, "M");
    const auto fileGone = session.addAudioClipFromFile (*engine, stereoWav, 768, 0, stereoTrack, "G");
    ASSERT_TRUE (onMono.ok && monoSource.ok && fileGone.ok);

    // A lane whose track was removed behind the session's back.
    const auto orphanLane = arrangement().addAudioLane (555, false);
    // The clip borrows a registered asset, so what is wrong with it is its lane's route to track
    // 555, which does not exist.
    const auto orphan = arrangement().addAudioClip (orphanLane, onMono.audioAssetId, 0, 96, 0, 8000);
    ASSERT_NE (orphan, 0u);

    qo::sequencer::ArrangementAudioAsset goneAsset;
    ASSERT_TRUE (arrangement().getAudioAsset (fileGone.audioAssetId, goneAsset));
    // Only the stored file goes; the arrangement still lists the asset as stereo, so the clip
    // passes the earlier checks and is refused over its file.
    ASSERT_TRUE (session.getAssetRootDirectory().getChildFile (goneAsset.asset.packageRelativeAssetPath).deleteFile());

    struct Case
    {
        std::uint64_t clip;
        const char* message;
    };

    const Case cases[] = {
        {0, "Selected audio clip is not available."},
        {999, "Selected audio clip is not available."},
        {orphan, "Selected audio clip is not routed to an audio track."},
        {onMono.audioClipId, "Selected audio clip is not on a stereo audio track."},
        {monoSource.audioClipId, "Selected audio clip source is not stereo."},
        {fileGone.audioClipId, "Selected audio clip source file is not available."},
    };

    listener.calls.clear();
    // Taken after the file was deleted, so the asset count to be kept is already without it.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        const auto result = session.splitStereoAudioClip (*engine, c.clip);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.message, c.message);
        // Both ids stay 0 on a refusal, so a caller cannot pick up a track that was never made.
        EXPECT_EQ (result.leftAudioTrackId, 0u);
        EXPECT_EQ (result.rightAudioTrackId, 0u);
        expectUnchanged (before, c.message);
    }
}

TEST_F (SessionTimelineClipsTest, SplitMakesTwoPannedMonoTracksWithTheClipsSettingsAndMutesTheSource)
{
    struct Case
    {
        bool reverse;
        std::int64_t sourceStart;
        std::int64_t sourceLength;
        const char* base;
    };

    // The first row plays the whole file forwards. The second plays frames 2000 to 5999 backwards;
    // it covers half of the file, so its base name gets the CLIP suffix.
    const Case cases[] = {{false, 0, 8000, "Keys"}, {true, 2000, 4000, "Keys CLIP"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.base);
        const auto sourceTrack = appendTrack (ChannelMode::stereo);
        // A track behind the source track tells insertion right after the source from appending at
        // the end of the list.
        const auto otherTrack = appendTrack (ChannelMode::stereo);
        const auto wav = writeTestWav ("keys.wav", 2, 8000, rate, staircase);
        const auto imported = session.addAudioClipFromFile (*engine, wav, 192, 0, sourceTrack, "Keys");
        ASSERT_TRUE (imported.ok) << imported.message;

        const auto clipId = imported.audioClipId;
        const auto sourceLength = c.sourceLength;
        // The 500 ticks do not match the source range, which would last 192 or 96 ticks at 120
        // BPM. A split that worked the length out again instead of copying it would show.
        ASSERT_TRUE (arrangement().replaceAudioClipSource (clipId, imported.audioAssetId, 192, 500, c.sourceStart,
                                                           sourceLength));
        ASSERT_TRUE (arrangement().setAudioClipGainDb (clipId, -6.0f));
        ASSERT_TRUE (arrangement().setAudioClipFades (clipId, 24, 48));
        ASSERT_TRUE (arrangement().setAudioClipHoldTempo (clipId, true));

        if (c.reverse)
        {
            ASSERT_TRUE (arrangement().setAudioClipReverse (clipId, true));
        }

        // Read after the set-up above, so that the difference at the end counts the split alone.
        const auto generation = session.getModelGeneration();
        listener.calls.clear();

        const auto result = session.splitStereoAudioClip (*engine, clipId);

        ASSERT_TRUE (result.ok) << result.message;
        EXPECT_TRUE (result.message.isEmpty());
        // The source clip is silenced, not removed, so the split does not sound twice and the
        // original is still there.
        EXPECT_TRUE (arrangement().findAudioClip (clipId)->muted);

        // The new tracks sit right after the source track, left first.
        std::vector<std::uint64_t> order;

        for (const auto& track : session.getProject().audioTracks())
            order.push_back (track.id());

        const auto at = std::find (order.begin(), order.end(), sourceTrack);
        ASSERT_LE (std::distance (at, order.end()), 4);
        EXPECT_EQ (
            (std::vector<std::uint64_t> (at, at + 4)),
            (std::vector<std::uint64_t>{sourceTrack, result.leftAudioTrackId, result.rightAudioTrackId, otherTrack}));

        struct Side
        {
            std::uint64_t track;
            std::uint64_t lane;
            std::uint64_t clip;
            const char* suffix;
            double pan;
            int channel;
        };

        // Channel 0 goes hard left and channel 1 hard right, so that the two mono tracks together
        // keep the stereo placing of the source.
        const Side sides[] = {
            {result.leftAudioTrackId, result.leftAudioLaneId, result.leftAudioClipId, " L", -1.0, 0},
            {result.rightAudioTrackId, result.rightAudioLaneId, result.rightAudioClipId, " R", 1.0, 1},
        };

        for (const auto& side : sides)
        {
            const auto* track = session.findAudioTrack (side.track);
            ASSERT_NE (track, nullptr);
            EXPECT_EQ (track->name(), std::string (c.base) + side.suffix);
            EXPECT_EQ (track->channelMode(), ChannelMode::mono);
            EXPECT_EQ (track->mix().pan, side.pan);
            EXPECT_EQ (arrangement().findAudioLane (side.lane)->outputRouteId, side.track);
            EXPECT_EQ (arrangement().audioLaneClipCount (side.lane), 1);

            const auto* clip = arrangement().findAudioClip (side.clip);
            ASSERT_NE (clip, nullptr);
            EXPECT_EQ (clip->audioLaneId, side.lane);
            EXPECT_EQ (clip->timelineStartTick, 192);
            EXPECT_EQ (clip->timelineLengthTicks, 500);
            EXPECT_EQ (clip->gainDb, -6.0f);
            EXPECT_EQ (clip->fadeInTicks, 24);
            EXPECT_EQ (clip->fadeOutTicks, 48);
            EXPECT_TRUE (clip->holdTempo);
            // The new file already holds the frames in playing order, so the copy must not be
            // reversed; with the flag set it would play the material the wrong way round again.
            EXPECT_FALSE (clip->reverse);
            EXPECT_FALSE (clip->muted);
            // The new file holds nothing but the clip's range. Source frame 2000 in the second row
            // becomes part of a file that starts at 0, so the old offset must not be carried over.
            EXPECT_EQ (clip->sourceStartSample, 0);
            EXPECT_EQ (clip->sourceLengthSamples, sourceLength);

            // The written channel is the clip's range of that channel, in playing order.
            qo::sequencer::ArrangementAudioAsset asset;
            ASSERT_TRUE (arrangement().getAudioAsset (clip->audioAssetId, asset));
            EXPECT_EQ (asset.numChannels, 1);
            EXPECT_EQ (asset.asset.displayName, std::string (c.base) + side.suffix);
            const auto frames =
                firstFrames (session.getAssetRootDirectory().getChildFile (asset.asset.packageRelativeAssetPath), 3);
            ASSERT_EQ (frames.size(), 3u);

            for (int i = 0; i < 3; ++i)
            {
                // Traced for the second row: 2000 + 4000 - 1 - 0 = 5999, then 5998 and 5997. The
                // first row reads 0, 1 and 2.
                const auto sourceFrame = c.reverse ? c.sourceStart + sourceLength - 1 - i : c.sourceStart + i;
                // An exact match checks channel and position at once: the right side must hold the
                // negative values of the staircase, so swapped channels fail at the first frame
                // that is not 0.
                EXPECT_EQ (frames[(size_t)i], staircase (side.channel, (int)sourceFrame)) << i;
            }
        }

        expectCommittedState();
        // Per side: the track, its pan, its clip; then the final commit.
        EXPECT_EQ (session.getModelGeneration(), generation + 7);
        // Adding the track sends the first three callbacks, the pan mixStateChanged, the clip the
        // last. With both sides and the final commit that makes 5 + 5 + 1 = 11 callbacks for 7
        // counted changes, so the two numbers must not be expected to agree.
        const std::vector<std::string> side{"sequencerStateChanged", "projectChanged", "mixerChanged",
                                            "mixStateChanged", "sequencerStateChanged"};
        auto expected = side;
        expected.insert (expected.end(), side.begin(), side.end());
        expected.push_back ("sequencerStateChanged");
        EXPECT_EQ (listener.calls, expected);
    }
}

} // namespace project_session_timeline_clips_test
