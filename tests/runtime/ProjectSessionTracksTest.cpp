/*
 * Exercises adding, removing, duplicating, renaming and colouring tracks through a session, whose
 * tracks live in the project while lanes and clips live in the engine's arrangement. The fixture's
 * attach takes a snapshot of both sides; a test then makes its call and checks for either one
 * complete commit or no trace at all. Tests that need particular tracks build a project and pass
 * it to reopen, put clips straight into the arrangement and call attach again so that this
 * preparation is not counted. The last test covers the rewriting of automation parameter ids on
 * its own.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/AudioTrack.h"
#include "domain/ProjectFactory.h"
#include "runtime/InsertParameterIdRemap.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <regex>
#include <stdexcept>

using qo::domain::AudioTrack;
using qo::domain::AudioTrackChannelMode;
using qo::domain::AudioTrackKind;
using qo::domain::InsertEffectType;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_tracks_test
{

using Calls = std::vector<std::string>;
using Ids = std::vector<std::uint64_t>;

// Order matters in the comparison. These are the callbacks of an edit that changes both the
// arrangement and the tracks; an edit of the tracks alone sends the last two or just the middle
// one.
const Calls arrangementEditCalls{"sequencerStateChanged", "projectChanged", "mixerChanged"};

// Builds a stereo track without an instrument plugin. Adding it to a project creates no lane, so
// tests that need lanes add them to the arrangement themselves.
AudioTrack makeTrack (std::uint64_t id, std::string name, AudioTrackKind kind = AudioTrackKind::audio,
                      qo::domain::InsertChain chain = {})
{
    return AudioTrack (id, std::move (name), {}, std::move (chain), {}, AudioTrackChannelMode::stereo, kind,
                       std::nullopt, {});
}

qo::domain::ExternalPluginInsertState plugin (std::string name, std::string sharedInstanceId)
{
    qo::domain::ExternalPluginInsertState state;
    state.name = std::move (name);
    state.formatName = "VST3";
    // Reads the name from the state because the parameter has been moved from by now. "Verb" gives
    // "vst3:Verb".
    state.identifier = "vst3:" + state.name;
    state.sharedInstanceId = std::move (sharedInstanceId);
    return state;
}

// Works on a copy, so the caller's insert keeps its flag and its id can still be compared later.
qo::domain::InsertEffectState bypassed (qo::domain::InsertEffectState insert)
{
    insert.bypassed = true;
    return insert;
}

/** `count` active inserts for a chain that is not the one under test. */
qo::domain::InsertChain activeInserts (int count)
{
    qo::domain::InsertChain chain;

    for (int i = 0; i < count; ++i)
        chain.push_back (qo::domain::makeInternalInsertEffect (InsertEffectType::limit));

    return chain;
}

// The whole text has to match: exactly 32 lowercase hexadecimal digits, nothing before or after.
bool isRandomId (const std::string& text)
{
    return std::regex_match (text, std::regex ("[0-9a-f]{32}"));
}

/** What the duplication must restore on failure, as one comparable text per track. */
std::vector<std::string> describeTracks (const ProjectSession& session)
{
    std::vector<std::string> lines;

    for (const auto& track : session.getProject().audioTracks())
    {
        // A track 1 called DRUMS with two inserts becomes "1|DRUMS|" followed by both insert ids.
        // Joining the parts this way lets a single comparison catch a changed id, name, instance
        // or insert order.
        auto line = std::to_string (track.id()) + "|" + track.name();

        if (const auto instrument = track.instrumentPlugin())
            line += "|" + instrument->sharedInstanceId;

        for (const auto& insert : track.insertChain())
            line += "|" + insert.id;

        lines.push_back (line);
    }

    return lines;
}

// Keeps a session, an engine and the state both had at the last attach. Every check of "changed"
// or "unchanged" is relative to that moment, so only one edit should lie between attach and
// expectCommitted.
class SessionTracksTest : public ::testing::Test
{
protected:
    // The engine has to exist before attach, which serializes its arrangement.
    SessionTracksTest()
    {
        startEngine();
        attach();
    }

    ~SessionTracksTest() override { session->removeListener (&listener); }

    /** A new session and an engine with an empty song, as after loading the project. */
    void reopen (qo::domain::Project project)
    {
        // The listener leaves the old session before that is destroyed. The engine is replaced
        // after the session, so no session outlives the engine it worked with, and the new one
        // starts without old lanes or clips.
        session->removeListener (&listener);
        session = std::make_unique<ProjectSession> (std::move (project));
        startEngine();
        attach();
    }

    /** An engine whose song knows one audio file. */
    void startEngine()
    {
        engine = std::make_unique<qo::audio::PadAuditionEngine>();
        qo::sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = assetId;
        // Eight seconds at 48 kHz, 384000 samples, well above the 48000 that addClip uses.
        asset.sourceLengthSamples = 48000 * 8;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.assetId = "asset-1";
        asset.asset.packageRelativeAssetPath = "assets/loop.wav";
        EXPECT_TRUE (arrangement().addAudioAsset (asset));
    }

    // Also called in the middle of tests to make the present state the new baseline. The tests
    // that do so still expect every callback once, so registering the same listener again must not
    // double them.
    void attach()
    {
        session->addListener (&listener);
        listener.calls.clear();
        counters = SessionCounters::of (*session);
        arrangementBefore = engine->serializeSequencerState();
        tracksBefore = describeTracks (*session);
    }

    /** Nothing changed since `attach`: counters, callbacks, tracks and the arrangement. */
    void expectUntouched()
    {
        // Covers both sides, since a half-finished edit could leave a lane in the engine while the
        // project's tracks look right.
        EXPECT_EQ (SessionCounters::of (*session), counters);
        EXPECT_TRUE (listener.calls.empty());
        EXPECT_EQ (describeTracks (*session), tracksBefore);
        EXPECT_EQ (engine->serializeSequencerState(), arrangementBefore);
    }

    void expectCommitted (const Calls& calls)
    {
        // One step exactly: an edit that touches several lanes, clips and tracks still counts as a
        // single change of the model.
        EXPECT_EQ (session->getModelGeneration(), counters.modelGeneration + 1);
        EXPECT_TRUE (session->hasUnsavedChanges());
        // The project keeps its own copy of the arrangement as text. It has to be refreshed by the
        // edit, otherwise the two sides would disagree.
        EXPECT_EQ (session->getProject().sequencerStateJson(), engine->serializeSequencerState());
        EXPECT_EQ (listener.calls, calls);
    }

    qo::sequencer::SequencerArrangement& arrangement() { return engine->getArrangement(); }

    // A lane belongs to a track through its output route. The ids come in the arrangement's order,
    // which the duplicate tests rely on when they compare lists.
    Ids lanesOf (std::uint64_t trackId)
    {
        Ids ids;

        for (const auto& lane : arrangement().audioLanes())
            if (lane.outputRouteId == trackId)
                ids.push_back (lane.audioLaneId);

        return ids;
    }

    // MIDI clips name their track directly, so they are found without going through a lane.
    Ids midiClipsOf (std::uint64_t trackId)
    {
        Ids ids;

        for (const auto& clip : arrangement().midiClips())
            if (clip.audioTrackId == trackId)
                ids.push_back (clip.midiClipId);

        return ids;
    }

    std::uint64_t addClip (std::uint64_t laneId, qo::sequencer::Tick start)
    {
        // An id of 0 means that the arrangement refused the clip.
        const auto id = arrangement().addAudioClip (laneId, assetId, start, 384, 0, 48000);
        EXPECT_NE (id, 0u);
        return id;
    }

    std::uint64_t addMidiClip (std::uint64_t trackId, qo::sequencer::Tick start)
    {
        const auto id = arrangement().addMidiClip (trackId, start, 384);
        EXPECT_NE (id, 0u);
        // The note is placed 96 ticks after the clip's start, at 864 for a clip at 768, so a
        // copied clip can be checked for its content too.
        EXPECT_NE (arrangement().addMidiNote (id, start + 96, 96, 60, 100), 0u);
        return id;
    }

    const AudioTrack& track (std::uint64_t id) const
    {
        for (const auto& t : session->getProject().audioTracks())
            if (t.id() == id)
                return t;

        // There is no track to return a reference to. GoogleTest reports the exception as a
        // failure of the running test.
        throw std::runtime_error ("no such track");
    }

    // Gives the project's order and not the order of ids: a track inserted behind track 1 can have
    // the highest id and still come second.
    Ids trackOrder() const
    {
        Ids ids;

        for (const auto& t : session->getProject().audioTracks())
            ids.push_back (t.id());

        return ids;
    }

    static constexpr std::uint64_t assetId = 11;

    std::unique_ptr<qo::audio::PadAuditionEngine> engine;
    // Built here so that attach and removeListener find a session from the start. It is declared
    // after the engine and therefore destroyed before it.
    std::unique_ptr<ProjectSession> session =
        std::make_unique<ProjectSession> (qo::domain::makeNewProjectWithEightGroups());
    RecordingListener listener;
    SessionCounters counters;
    std::string arrangementBefore;
    std::vector<std::string> tracksBefore;
};

} // namespace project_session_tracks_test

using namespace project_session_tracks_test;

TEST_F (SessionTracksTest, AppendingToAnEmptyProjectMakesAudio1WithItsLane)
{
    // Preset to a value no track has, so the check shows that the call really wrote the id.
    std::uint64_t newId = 42;
    ASSERT_TRUE (session->appendAudioTrack (*engine, newId, AudioTrackChannelMode::mono));

    EXPECT_EQ (newId, 1u);
    const auto& created = track (1);
    EXPECT_EQ (created.name(), "AUDIO 1");
    EXPECT_EQ (created.kind(), AudioTrackKind::audio);
    EXPECT_EQ (created.channelMode(), AudioTrackChannelMode::mono);
    EXPECT_EQ (created.mix(), qo::domain::MixState{});
    EXPECT_TRUE (created.insertChain().empty());

    const auto lanes = lanesOf (1);
    ASSERT_EQ (lanes.size(), 1u);
    // The lane made together with a track stays when its last clip is removed.
    EXPECT_FALSE (arrangement().findAudioLane (lanes[0])->autoRemoveWhenEmpty);
    expectCommitted (arrangementEditCalls);
}

TEST_F (SessionTracksTest, NewIdsFollowTheLargestId)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    // Ids 5 and 1, in this order, tell the rules apart: counting the tracks would give 3 and
    // following the last one would give 2, but the largest id gives 6. Audio and instrument tracks
    // draw from the same sequence.
    project.addAudioTrack (makeTrack (5, "B"));
    project.addAudioTrack (makeTrack (1, "A"));
    reopen (std::move (project));

    std::uint64_t newId = 0;
    ASSERT_TRUE (session->appendAudioTrack (*engine, newId, AudioTrackChannelMode::stereo));
    EXPECT_EQ (newId, 6u);
    ASSERT_TRUE (session->addInstrumentTrack (*engine, newId));
    EXPECT_EQ (newId, 7u);
    EXPECT_EQ (trackOrder(), (Ids{5, 1, 6, 7}));
}

TEST_F (SessionTracksTest, NoTrackIsMadeOnceTheLargestIdIsTaken)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    // No id above the largest 64-bit value exists, and wrapping around would give 0, which the
    // session uses for "no track".
    project.addAudioTrack (makeTrack (std::numeric_limits<std::uint64_t>::max(), "LAST"));
    reopen (std::move (project));

    std::uint64_t newId = 42;
    EXPECT_FALSE (session->appendAudioTrack (*engine, newId, AudioTrackChannelMode::stereo));
    // A failed call overwrites the caller's value with 0, so an old id cannot be mistaken for a
    // new track.
    EXPECT_EQ (newId, 0u);
    newId = 42;
    EXPECT_FALSE (session->addInstrumentTrack (*engine, newId));
    EXPECT_EQ (newId, 0u);

    const auto result = session->duplicateAudioTrack (*engine, std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, "Could not allocate a duplicated track id.");
    expectUntouched();
}

TEST_F (SessionTracksTest, AddingAfterATrackPlacesTheNewTrackDirectlyBehindIt)
{
    std::uint64_t id = 0;

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (session->appendAudioTrack (*engine, id, AudioTrackChannelMode::stereo));

    // The second argument is the track to go behind. Id 4 lands between 1 and 2, although it is
    // the newest.
    ASSERT_TRUE (session->addAudioTrack (*engine, 1, id, AudioTrackChannelMode::stereo));
    EXPECT_EQ (id, 4u);
    EXPECT_EQ (trackOrder(), (Ids{1, 4, 2, 3}));
    EXPECT_EQ (lanesOf (4).size(), 1u);
}

TEST_F (SessionTracksTest, AddingAfterAMissingTrackLeavesNoLaneBehind)
{
    std::uint64_t id = 0;
    ASSERT_TRUE (session->appendAudioTrack (*engine, id, AudioTrackChannelMode::stereo));
    // Makes the state with one track the baseline, so that the refused call is judged alone.
    attach();

    id = 42;
    EXPECT_FALSE (session->addAudioTrack (*engine, 9, id, AudioTrackChannelMode::stereo));
    EXPECT_EQ (id, 0u);
    // The one lane is that of the first track. A new lane without a track would have nothing to
    // route to.
    EXPECT_EQ (arrangement().audioLaneCount(), 1);
    expectUntouched();
}

TEST_F (SessionTracksTest, AnInstrumentTrackNeedsNoLane)
{
    std::uint64_t id = 0;
    ASSERT_TRUE (session->addInstrumentTrack (*engine, id));

    EXPECT_EQ (id, 1u);
    EXPECT_EQ (track (1).name(), "INSTRUMENT 1");
    EXPECT_TRUE (track (1).isInstrument());
    EXPECT_FALSE (track (1).instrumentPlugin().has_value());
    EXPECT_EQ (arrangement().audioLaneCount(), 0);
    // The arrangement is left alone, and so the sequencer callback is missing from the list below.
    EXPECT_EQ (engine->serializeSequencerState(), arrangementBefore);
    EXPECT_EQ (session->getModelGeneration(), counters.modelGeneration + 1);
    EXPECT_EQ (listener.calls, (Calls{"projectChanged", "mixerChanged"}));
}

TEST_F (SessionTracksTest, RemovingATrackTakesItsTimelineContentWithIt)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (makeTrack (1, "GONE"));
    project.addAudioTrack (makeTrack (2, "STAYS"));
    reopen (std::move (project));

    const auto goneLane = arrangement().addAudioLane (1, false);
    // Two lanes of different kinds, each with a clip, make sure that removal does not stop at the
    // first lane. The MIDI clip has to be found separately because it sits on no lane.
    const auto secondGoneLane = arrangement().addAudioLane (1, true);
    const auto stayingLane = arrangement().addAudioLane (2, false);
    addClip (goneLane, 0);
    addClip (secondGoneLane, 384);
    const auto stayingClip = addClip (stayingLane, 0);
    addMidiClip (1, 0);
    const auto stayingMidiClip = addMidiClip (2, 0);
    // The lanes and clips were written to the engine behind the session's back, so the baseline is
    // taken again.
    attach();

    ASSERT_TRUE (session->removeAudioTrack (*engine, 1));

    EXPECT_EQ (trackOrder(), Ids{2});
    EXPECT_TRUE (lanesOf (1).empty());
    EXPECT_EQ (lanesOf (2), Ids{stayingLane});
    // One of three audio clips is left; the check after it shows that it is the right one.
    EXPECT_EQ (arrangement().audioClipCount(), 1);
    EXPECT_NE (arrangement().findAudioClip (stayingClip), nullptr);
    EXPECT_TRUE (midiClipsOf (1).empty());
    EXPECT_EQ (midiClipsOf (2), Ids{stayingMidiClip});
    expectCommitted (arrangementEditCalls);
}

TEST_F (SessionTracksTest, RemovingNoTrackIsRefused)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (makeTrack (1, "A"));
    reopen (std::move (project));

    // Neither 0 nor an unused id names a track, and both must return without an edit.
    EXPECT_FALSE (session->removeAudioTrack (*engine, 0));
    EXPECT_FALSE (session->removeAudioTrack (*engine, 2));
    expectUntouched();
}

//==============================================================================
TEST_F (SessionTracksTest, DuplicateNamesFollowTheTrimmedSourceName)
{
    // The copy's name is the trimmed source name plus " COPY". If trimming leaves nothing, the
    // copy gets a numbered default name that fits its kind.
    const struct
    {
        const char* sourceName;
        AudioTrackKind kind;
        const char* copyName;
    } cases[] = {
        {"Bass ", AudioTrackKind::audio, "Bass COPY"},
        {"  Lead Vox\t", AudioTrackKind::audio, "Lead Vox COPY"},
        {"   ", AudioTrackKind::audio, "AUDIO 2"},
        {"   ", AudioTrackKind::instrument, "INSTRUMENT 2"},
    };

    for (const auto& c : cases)
    {
        auto project = qo::domain::makeNewProjectWithEightGroups();
        project.addAudioTrack (makeTrack (1, c.sourceName, c.kind));
        reopen (std::move (project));

        const auto result = session->duplicateAudioTrack (*engine, 1);

        ASSERT_TRUE (result.success) << c.copyName << ": " << result.message;
        EXPECT_EQ (track (2).name(), c.copyName);
        // Trimming applies to the copy alone; the source keeps its surrounding spaces.
        EXPECT_EQ (track (1).name(), c.sourceName);
    }
}

TEST_F (SessionTracksTest, DuplicateCopiesChannelInsertsAutomationAndClips)
{
    auto comp = qo::domain::makeInternalInsertEffect (InsertEffectType::comp);
    comp.params[2] = 0.25f;
    auto hosted = qo::domain::makeExternalPluginInsertEffect (plugin ("Verb", "verb-instance"));
    // The track receives copies of both inserts, so their original ids remain at hand for the
    // comparisons after the duplication.
    auto source = makeTrack (1, "DRUMS", AudioTrackKind::audio, {comp, bypassed (hosted)});
    qo::domain::MixState mix;
    mix.levelDecibels = -6.0;
    mix.pan = 0.5;
    source.setMix (mix);
    source.setTrackColour ({true, 10, 20, 30});
    // This lane is tied to one insert by the id inside its name and has to be rewritten for the
    // copy. The lane "mix.pan" contains no insert id and must come over unchanged.
    ASSERT_TRUE (source.setAutomationLane (
        {"insert:" + comp.id + ":param:2", qo::domain::AutomationCurve::step, true, {{0.0, 0.1}, {4.0, 0.9}}}));
    ASSERT_TRUE (source.setAutomationLane ({"mix.pan", qo::domain::AutomationCurve::linear, true, {{0.0, -1.0}}}));

    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (std::move (source));
    project.addAudioTrack (makeTrack (2, "OTHER"));
    reopen (std::move (project));

    const auto firstLane = arrangement().addAudioLane (1, false);
    const auto secondLane = arrangement().addAudioLane (1, true);
    const auto otherLane = arrangement().addAudioLane (2, false);
    addClip (firstLane, 0);
    addClip (firstLane, 768);
    addClip (secondLane, 384);
    addClip (otherLane, 0);
    attach();

    const auto result = session->duplicateAudioTrack (*engine, 1);

    ASSERT_TRUE (result.success) << result.message;
    EXPECT_TRUE (result.message.empty());
    EXPECT_EQ (result.sourceAudioTrackId, 1u);
    EXPECT_EQ (result.audioTrackId, 3u);
    EXPECT_FALSE (result.isInstrument);
    EXPECT_TRUE (result.instrumentSharedInstanceId.empty());
    // The copy gets the next free id, 3, but its place is directly behind its source and before
    // track 2.
    EXPECT_EQ (trackOrder(), (Ids{1, 3, 2}));

    const auto& copy = track (3);
    EXPECT_EQ (copy.name(), "DRUMS COPY");
    EXPECT_EQ (copy.mix(), mix);
    EXPECT_EQ (copy.trackColour(), (qo::domain::TrackColour{true, 10, 20, 30}));

    // The inserts are the same effects under new ids, the hosted one in its own instance.
    ASSERT_EQ (copy.insertChain().size(), 2u);
    const auto& copiedComp = copy.insertChain()[0];
    const auto& copiedHosted = copy.insertChain()[1];
    EXPECT_TRUE (isRandomId (copiedComp.id));
    EXPECT_NE (copiedComp.id, comp.id);
    EXPECT_NE (copiedHosted.id, hosted.id);
    EXPECT_EQ (copiedComp.type, InsertEffectType::comp);
    EXPECT_EQ (copiedComp.params, comp.params);
    EXPECT_TRUE (copiedHosted.bypassed);
    // A hosted effect must not keep "verb-instance", or the copy and the source would drive one
    // plugin instance. Instrument plugins are treated the opposite way.
    EXPECT_TRUE (isRandomId (copiedHosted.plugin.sharedInstanceId));
    EXPECT_EQ (copiedHosted.plugin.name, "Verb");

    // Automation follows the copied inserts; the source keeps its own.
    ASSERT_EQ (copy.automationLanes().size(), 2u);
    const auto* remapped =
        qo::domain::findAutomationLane (copy.automationLanes(), "insert:" + copiedComp.id + ":param:2");
    ASSERT_NE (remapped, nullptr);
    EXPECT_EQ (remapped->curve, qo::domain::AutomationCurve::step);
    EXPECT_EQ (remapped->points.size(), 2u);
    EXPECT_NE (qo::domain::findAutomationLane (copy.automationLanes(), "mix.pan"), nullptr);
    EXPECT_NE (qo::domain::findAutomationLane (track (1).automationLanes(), "insert:" + comp.id + ":param:2"), nullptr);

    // Lanes keep their flags, clips their places; the other track's content is not copied.
    const auto newLanes = lanesOf (3);
    // The result lists the new lanes in the order of the source's lanes, so they can be paired by
    // index.
    EXPECT_EQ (result.audioLaneIds, newLanes);
    ASSERT_EQ (newLanes.size(), 2u);
    EXPECT_FALSE (arrangement().findAudioLane (newLanes[0])->autoRemoveWhenEmpty);
    EXPECT_TRUE (arrangement().findAudioLane (newLanes[1])->autoRemoveWhenEmpty);

    std::vector<std::pair<std::uint64_t, qo::sequencer::Tick>> copiedClips;

    for (const auto clipId : result.audioClipIds)
    {
        const auto* clip = arrangement().findAudioClip (clipId);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->audioAssetId, assetId);
        copiedClips.emplace_back (clip->audioLaneId, clip->timelineStartTick);
    }

    EXPECT_EQ (copiedClips, (std::vector<std::pair<std::uint64_t, qo::sequencer::Tick>>{
                                {newLanes[0], 0}, {newLanes[0], 768}, {newLanes[1], 384}}));
    // Four clips existed, and the three on track 1 were copied.
    EXPECT_EQ (arrangement().audioClipCount(), 7);
    EXPECT_TRUE (result.midiClipIds.empty());
    expectCommitted (arrangementEditCalls);
}

// The limit is 32 active inserts. The copy adds two, so 30 in the project still fits with 32 in
// total, while 31 would reach 33 and is refused.
TEST_F (SessionTracksTest, DuplicateKeepsTheActiveInsertLimit)
{
    const struct
    {
        int activeInProject;
        bool succeeds;
    } cases[] = {{29, true}, {30, true}, {31, false}, {32, false}};

    for (const auto& c : cases)
    {
        // The track brings two active inserts and a bypassed one, which does not count.
        const qo::domain::InsertChain chain{qo::domain::makeInternalInsertEffect (InsertEffectType::reverb),
                                            qo::domain::makeInternalInsertEffect (InsertEffectType::delay),
                                            bypassed (qo::domain::makeInternalInsertEffect (InsertEffectType::comp))};
        auto project = qo::domain::makeNewProjectWithEightGroups();
        // The project's count includes the two active inserts of the track itself, hence the
        // subtraction: for 30 the master chain holds 28.
        ASSERT_TRUE (project.setMasterInsertChain (activeInserts (c.activeInProject - 2)));
        project.addAudioTrack (makeTrack (1, "FX", AudioTrackKind::audio, chain));
        reopen (std::move (project));
        arrangement().addAudioLane (1, false);
        attach();

        const auto result = session->duplicateAudioTrack (*engine, 1);

        EXPECT_EQ (result.success, c.succeeds) << c.activeInProject;

        if (c.succeeds)
            continue;

        EXPECT_EQ (result.message, "Duplicating this track would exceed the active insert limit.");
        // A refused result carries no ids of a new track or lane that a caller might go on to use.
        EXPECT_EQ (result.audioTrackId, 0u);
        EXPECT_TRUE (result.audioLaneIds.empty());
        expectUntouched();
    }
}

TEST_F (SessionTracksTest, DuplicateOfAMissingTrackIsRefused)
{
    for (const std::uint64_t id : {std::uint64_t{0}, std::uint64_t{9}})
    {
        const auto result = session->duplicateAudioTrack (*engine, id);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.message, "Selected track is not available.");
        // The requested id is echoed even when the call is refused.
        EXPECT_EQ (result.sourceAudioTrackId, id);
    }

    expectUntouched();
}

TEST_F (SessionTracksTest, DuplicatedInstrumentTracksShareOneInstance)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    // The source has no shared instance id yet, so the duplication has to create one and write it
    // to both tracks.
    auto source = AudioTrack (1, "", {}, {}, {}, {}, AudioTrackKind::instrument, plugin ("Piano", ""), {});
    source.setName ("MY PIANO");
    project.addAudioTrack (std::move (source));
    reopen (std::move (project));
    addMidiClip (1, 0);
    addMidiClip (1, 768);

    const auto result = session->duplicateAudioTrack (*engine, 1);

    ASSERT_TRUE (result.success) << result.message;
    EXPECT_TRUE (result.isInstrument);
    EXPECT_TRUE (isRandomId (result.instrumentSharedInstanceId));
    // The source is changed as well: both tracks must name the same instance, or the copy would
    // load a second one.
    EXPECT_EQ (track (1).instrumentPlugin()->sharedInstanceId, result.instrumentSharedInstanceId);
    EXPECT_EQ (track (2).instrumentPlugin()->sharedInstanceId, result.instrumentSharedInstanceId);
    EXPECT_EQ (track (1).name(), "MY PIANO");
    EXPECT_EQ (track (2).name(), "MY PIANO COPY");
    EXPECT_TRUE (result.audioLaneIds.empty());
    EXPECT_TRUE (lanesOf (2).empty());
    EXPECT_EQ (result.midiClipIds, midiClipsOf (2));
    ASSERT_EQ (result.midiClipIds.size(), 2u);
    // The second clip keeps its place at 768 and its one note; ids are new, so it is looked up
    // through the result.
    EXPECT_EQ (arrangement().findMidiClip (result.midiClipIds[1])->timelineStartTick, 768);
    EXPECT_EQ (arrangement().findMidiClip (result.midiClipIds[1])->notes.size(), 1u);
}

TEST_F (SessionTracksTest, OnlyAnAudioTrackWithoutLanesGetsANewLane)
{
    const struct
    {
        // An audio track without a lane would have no place for clips, so its copy gets one even
        // though the source had none. An instrument track can do without.
        AudioTrackKind kind;
        std::size_t lanes;
    } cases[] = {{AudioTrackKind::audio, 1}, {AudioTrackKind::instrument, 0}};

    for (const auto& c : cases)
    {
        auto project = qo::domain::makeNewProjectWithEightGroups();
        project.addAudioTrack (makeTrack (1, "T", c.kind));
        reopen (std::move (project));

        const auto result = session->duplicateAudioTrack (*engine, 1);

        ASSERT_TRUE (result.success) << result.message;
        EXPECT_EQ (lanesOf (2).size(), c.lanes);
        EXPECT_EQ (result.audioLaneIds, lanesOf (2));
    }
}

// Makes the duplication fail partway, after one MIDI clip could still be copied, and checks that
// neither the project nor the engine keeps any part of the attempt.
TEST_F (SessionTracksTest, AFailedDuplicateRollsEverythingBack)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (
        AudioTrack (1, "KEYS", {}, {}, {}, {}, AudioTrackKind::instrument, plugin ("Piano", ""), {}));
    reopen (std::move (project));
    // An audio lane with a clip is added to the instrument track, so that a rollback has more than
    // MIDI clips to account for.
    addClip (arrangement().addAudioLane (1, false), 0);
    addMidiClip (1, 0);
    addMidiClip (1, 384);

    // The MIDI clip counter is one id short of running out: the second copy gets no id.
    auto section = arrangement().writeJson();
    // JUCE's var stores a signed number. As an unsigned 64-bit value, -1 is the largest possible
    // id: the first copy may take it and none is left for the second.
    section["IdCounters"].getDynamicObject()->setProperty ("nextMidiClipId", juce::var (juce::int64{-1}));
    ASSERT_TRUE (arrangement().readJson (section));
    // Taken after the counter was changed, otherwise the comparison at the end would see the
    // test's own change.
    attach();

    const auto result = session->duplicateAudioTrack (*engine, 1);

    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, "Could not duplicate a MIDI clip for the track.");
    EXPECT_TRUE (result.audioLaneIds.empty());
    EXPECT_TRUE (result.midiClipIds.empty());
    // The source's instrument has not taken the instance id meant for sharing.
    EXPECT_TRUE (track (1).instrumentPlugin()->sharedInstanceId.empty());
    expectUntouched();
}

//==============================================================================
TEST_F (SessionTracksTest, RenameStoresTheTrimmedName)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (makeTrack (1, "Lead"));
    reopen (std::move (project));

    // A name is refused if it is blank or if trimming turns it into the present one. "  Lead  " is
    // therefore no change and must not mark the project as modified.
    for (const auto* refused : {"Lead", "  Lead  ", "   ", ""})
        EXPECT_FALSE (session->renameAudioTrack (1, refused)) << refused;

    EXPECT_FALSE (session->renameAudioTrack (2, "Bass"));
    expectUntouched();

    ASSERT_TRUE (session->renameAudioTrack (1, "  Bass \t"));
    EXPECT_EQ (track (1).name(), "Bass");
    EXPECT_EQ (session->getModelGeneration(), counters.modelGeneration + 1);
    // No sequencer callback is expected, since a name is not part of the arrangement.
    EXPECT_EQ (listener.calls, (Calls{"projectChanged", "mixerChanged"}));
}

TEST_F (SessionTracksTest, ColoursAreStoredOnlyWhenTheyChange)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (makeTrack (1, "A"));
    reopen (std::move (project));
    const qo::domain::TrackColour red{true, 255, 0, 0};
    // Same RGB values as red but a different flag. The flag takes part in the comparison, so
    // switching between the two counts as a change.
    const qo::domain::TrackColour sameRgbNotCustom{false, 255, 0, 0};

    // A new track has the default colour, so setting the default again must be refused, just like
    // giving a group its own colour.
    EXPECT_FALSE (session->setAudioTrackColour (1, {}));
    EXPECT_FALSE (session->setAudioTrackColour (2, red));
    EXPECT_FALSE (session->setGroupColour (1, session->findGroup (1)->trackColour()));
    EXPECT_FALSE (session->setGroupColour (9, red));
    expectUntouched();

    ASSERT_TRUE (session->setAudioTrackColour (1, red));
    ASSERT_TRUE (session->setAudioTrackColour (1, sameRgbNotCustom));
    ASSERT_TRUE (session->setGroupColour (2, red));

    EXPECT_EQ (track (1).trackColour(), sameRgbNotCustom);
    EXPECT_EQ (session->findGroup (2)->trackColour(), red);
    // Three stored colours make three steps, for tracks and groups alike, and each one announces
    // the project alone without the mixer.
    EXPECT_EQ (session->getModelGeneration(), counters.modelGeneration + 3);
    EXPECT_EQ (listener.calls, (Calls{"projectChanged", "projectChanged", "projectChanged"}));
}

// An id is rewritten only if it starts with "insert:", a known insert id follows and another colon
// comes after that. "insert:old" has no such tail and "pad.insert:old:bypass" starts differently,
// so both pass through unchanged, as does an insert missing from the map.
TEST (RemapInsertParameterId, RewritesOnlyTheInsertIdOfKnownInserts)
{
    const std::map<std::string, std::string> newIds{{"old", "new"}, {"a:b", "never"}};
    const struct
    {
        const char* given;
        const char* expected;
    } cases[] = {
        {"insert:old:param:2", "insert:new:param:2"},
        {"insert:old:bypass", "insert:new:bypass"},
        {"insert:other:bypass", "insert:other:bypass"},
        {"insert:old", "insert:old"},
        {"insert::bypass", "insert::bypass"},
        {"mix.pan", "mix.pan"},
        {"pad.insert:old:bypass", "pad.insert:old:bypass"},
        {"", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::runtime::remapInsertParameterId (c.given, newIds), c.expected) << c.given;
}
