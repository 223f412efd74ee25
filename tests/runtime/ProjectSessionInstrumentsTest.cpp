/*
 * Checks how a session assigns, updates, shares and removes instrument plug-ins on pads and audio
 * tracks, and how it stores a track's MIDI input source. Each test starts from a small project
 * held by the fixture, calls the session, then reads the result back from the model. It also
 * compares the session's counters and the recorded listener calls with a baseline taken when the
 * listener was attached. Successful calls must raise the expected notifications in order, while
 * refused calls must leave both counters and listener unchanged. Sharing tests plant plug-ins
 * straight in the model and reopen the session on it.
 */
#include "domain/AudioTrack.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <stdexcept>

using qo::domain::ExternalPluginInsertState;
using qo::domain::PadTrackId;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_instruments_test
{

// Tests that add further tracks use ids 7 and 8, and 99 stands for a track that does not exist, so
// keep these ids distinct from those.
constexpr std::uint64_t instrumentTrackId = 3;
constexpr std::uint64_t audioTrackId = 4;

// Group and pad numbers count from 1 here, whereas the model's containers are indexed from 0: padB
// is groups()[0].padTracks()[4].
const PadTrackId padA = PadTrackId::fromGroupAndPad (1, 1);
const PadTrackId padB = PadTrackId::fromGroupAndPad (1, 5);

using Calls = std::vector<std::string>;

// Builds a state the session accepts: name, formatName and identifier are all filled, and clearing
// any one of them gets it refused. The name and descriptiveName differ on purpose, so a test can
// tell which one ends up as the pad or track name.
ExternalPluginInsertState synth (std::string sharedInstanceId, std::string state = "AAAA")
{
    ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.descriptiveName = "Synth Deluxe";
    plugin.formatName = "VST3";
    plugin.identifier = "vst3:synth";
    plugin.stateBase64 = std::move (state);
    plugin.sharedInstanceId = std::move (sharedInstanceId);
    return plugin;
}

qo::domain::AudioTrack makeTrack (std::uint64_t id, std::string name, qo::domain::AudioTrackKind kind)
{
    return qo::domain::AudioTrack (id, std::move (name), {}, {}, {}, {}, kind, std::nullopt, {});
}

// Holds one track of each kind, so a test can show that a call works on the instrument track and
// is refused on the audio track.
qo::domain::Project projectWithTracks()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (makeTrack (instrumentTrackId, "KEYS", qo::domain::AudioTrackKind::instrument));
    project.addAudioTrack (makeTrack (audioTrackId, "DRUMS", qo::domain::AudioTrackKind::audio));
    return project;
}

// regex_match has to match the whole text, so only exactly 32 lowercase hexadecimal digits pass; a
// longer string that merely contains such a run does not.
bool projectSessionInstrumentsIsRandomId (const std::string& text)
{
    return std::regex_match (text, std::regex ("[0-9a-f]{32}"));
}

// Owns the session under test together with its listener and baseline. The session's initialiser
// has already run when the constructor body calls attach(), and the destructor body detaches the
// listener while both objects still exist.
class SessionInstrumentsTest : public ::testing::Test
{
protected:
    SessionInstrumentsTest() { attach(); }
    ~SessionInstrumentsTest() override { session->removeListener (&listener); }

    /** Starts over with a project prepared directly in the model, as a loaded file would be. */
    void reopen (qo::domain::Project project)
    {
        // Detach first, because the assignment below destroys the old session. References and
        // pointers into its project end with it, so fetch them again after reopening.
        session->removeListener (&listener);
        session = std::make_unique<ProjectSession> (std::move (project));
        attach();
    }

    // Sets the zero point for later comparisons. The calls are cleared and the counters read after
    // the listener is added, so neither setup nor an earlier session counts towards a test's
    // result.
    void attach()
    {
        session->addListener (&listener);
        listener.calls.clear();
        counters = SessionCounters::of (*session);
    }

    // Compares with the last baseline, so a test that makes a successful change first must clear
    // the calls and read the counters again before using this.
    void expectUntouched()
    {
        EXPECT_EQ (SessionCounters::of (*session), counters);
        EXPECT_TRUE (listener.calls.empty());
    }

    // Looks the track up by id on every call, so it reflects the current model. An unknown id
    // throws, which makes the test fail instead of returning an invalid reference.
    const qo::domain::AudioTrack& track (std::uint64_t id) const
    {
        for (const auto& t : session->getProject().audioTracks())
            if (t.id() == id)
                return t;

        throw std::runtime_error ("no such track");
    }

    std::unique_ptr<ProjectSession> session = std::make_unique<ProjectSession> (projectWithTracks());
    RecordingListener listener;
    SessionCounters counters;
};

} // namespace project_session_instruments_test

using namespace project_session_instruments_test;

TEST_F (SessionInstrumentsTest, PadInstrumentKeepsItsNoteWithinWhatAPadCanTrigger)
{
    const struct
    {
        std::int32_t given;
        // Notes are clamped to 36..96 rather than refused: 35 is stored as 36 and 97 as 96, while
        // both limits and 60 pass through unchanged.
        std::int32_t stored;
    } cases[] = {{20, 36}, {35, 36}, {36, 36}, {60, 60}, {96, 96}, {97, 96}, {127, 96}};

    for (const auto& c : cases)
    {
        auto plugin = synth ("shared-1");
        plugin.padNoteMidi = c.given;

        ASSERT_TRUE (session->setPadInstrumentPlugin (padA, plugin)) << c.given;
        EXPECT_EQ (session->findPadTrack (padA)->instrumentPlugin()->padNoteMidi, c.stored) << c.given;
    }
}

TEST_F (SessionInstrumentsTest, PadInstrumentGetsAnInstanceOfItsOwnWhenItHasNone)
{
    // An empty sharedInstanceId asks the session to generate one. Two pads given the same plug-in
    // must get different ids, otherwise they would count as users of one instance.
    ASSERT_TRUE (session->setPadInstrumentPlugin (padA, synth ("")));
    ASSERT_TRUE (session->setPadInstrumentPlugin (padB, synth ("")));

    const auto first = session->findPadTrack (padA)->instrumentPlugin()->sharedInstanceId;
    const auto second = session->findPadTrack (padB)->instrumentPlugin()->sharedInstanceId;
    EXPECT_TRUE (projectSessionInstrumentsIsRandomId (first)) << first;
    EXPECT_TRUE (projectSessionInstrumentsIsRandomId (second)) << second;
    EXPECT_NE (first, second);

    // An id supplied by the caller is stored as it is, even on a pad that already had a generated
    // one.
    ASSERT_TRUE (session->setPadInstrumentPlugin (padB, synth ("kept")));
    EXPECT_EQ (session->findPadTrack (padB)->instrumentPlugin()->sharedInstanceId, "kept");
}

TEST_F (SessionInstrumentsTest, PadInstrumentIsAnnouncedAsAPadChange)
{
    ASSERT_TRUE (session->setPadInstrumentPlugin (padA, synth ("s")));

    const auto* pad = session->findPadTrack (padA);
    EXPECT_EQ (pad->sourceKind(), qo::domain::PadTrackSourceKind::instrumentPlugin);
    // The pad takes its name from descriptiveName, not from the shorter name "Synth".
    EXPECT_EQ (pad->name(), "Synth Deluxe");
    EXPECT_EQ (session->getModelGeneration(), counters.modelGeneration + 1);
    EXPECT_TRUE (session->hasUnsavedChanges());
    EXPECT_EQ (listener.calls, Calls{"padTrackChanged"});
}

TEST_F (SessionInstrumentsTest, IncompleteStatesAndUnknownPadsAreRefused)
{
    // Each state lacks just one field, so every refusal can be traced to that field alone.
    auto noName = synth ("s");
    noName.name.clear();
    auto noFormat = synth ("s");
    noFormat.formatName.clear();
    auto noIdentifier = synth ("s");
    noIdentifier.identifier.clear();

    EXPECT_FALSE (session->setPadInstrumentPlugin (padA, noName));
    EXPECT_FALSE (session->setPadInstrumentPlugin (padA, noFormat));
    EXPECT_FALSE (session->setPadInstrumentPlugin (padA, noIdentifier));
    // The project has eight groups, so group 9 names no pad, and both the plug-in and the sample
    // setter must refuse it.
    EXPECT_FALSE (session->setPadInstrumentPlugin (PadTrackId::fromGroupAndPad (9, 1), synth ("s")));
    EXPECT_FALSE (session->setPadAudioSampleSource (PadTrackId::fromGroupAndPad (9, 1), {}));

    EXPECT_EQ (session->findPadTrack (padA)->sourceKind(), qo::domain::PadTrackSourceKind::empty);
    expectUntouched();
}

TEST_F (SessionInstrumentsTest, PadSampleSourceIsPutBackExactly)
{
    qo::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    sample.asset.packageRelativeAssetPath = "assets/kick.wav";
    sample.asset.displayName = "KICK";
    sample.metadata.sampleRate = 48000.0;
    sample.playback.pitchSemitones = 7;

    // The pad gets a plug-in first, so the sample has something to displace: a pad has one source
    // at a time. Clearing the calls leaves only the sample's own notification to be checked.
    ASSERT_TRUE (session->setPadInstrumentPlugin (padA, synth ("s")));
    listener.calls.clear();

    ASSERT_TRUE (session->setPadAudioSampleSource (padA, sample));

    const auto* pad = session->findPadTrack (padA);
    ASSERT_TRUE (pad->audioSampleSource().has_value());
    EXPECT_EQ (*pad->audioSampleSource(), sample);
    EXPECT_FALSE (pad->instrumentPlugin().has_value());
    // For a sample the pad name comes from the asset's displayName.
    EXPECT_EQ (pad->name(), "KICK");
    EXPECT_EQ (listener.calls, Calls{"padTrackChanged"});
}

TEST_F (SessionInstrumentsTest, ANewPadSourceDropsTheKeptSampleUndo)
{
    qo::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    sample.asset.packageRelativeAssetPath = "assets/kick.wav";
    sample.metadata.lengthInSamples = 48000;
    sample.metadata.sampleRate = 48000.0;

    // Each case is a different way of changing the pad's source, and each must discard the undo
    // kept from an earlier sample removal.
    const struct
    {
        const char* name;
        std::function<void (ProjectSession&)> replaceSource;
    } cases[] = {
        {"instrument", [] (ProjectSession& s) { EXPECT_TRUE (s.setPadInstrumentPlugin (padA, synth ("s"))); }},
        {"sample", [&sample] (ProjectSession& s) { EXPECT_TRUE (s.setPadAudioSampleSource (padA, sample)); }},
        {"removed instance",
         [] (ProjectSession& s)
         {
             // The plug-in is planted directly on the pad, bypassing the session's setter, which
             // would drop the undo itself. The loss of the undo can then be put down to removing
             // the instance. The count is 1 because one pad uses "gone".
             s.findPadTrack (padA)->setInstrumentPlugin (synth ("gone"));
             EXPECT_EQ (s.removeSharedInstrumentInstance ("gone"), 1);
         }},
    };

    for (const auto& c : cases)
    {
        // A new session for each case keeps one case's source or undo from leaking into the next.
        reopen (projectWithTracks());
        ASSERT_TRUE (session->setPadAudioSampleSource (padA, sample));
        // Removing the whole sample keeps it for a one-step undo.
        ASSERT_EQ (session->requestPadSampleRemove (padA, nullptr, {}).status,
                   qo::runtime::PadRemoveOutcome::removedWholeSample);
        // Proves the undo exists beforehand; without this the final check would also pass if no
        // undo had ever been kept.
        ASSERT_TRUE (session->hasPadSampleUndo (padA)) << c.name;

        c.replaceSource (*session);

        EXPECT_FALSE (session->hasPadSampleUndo (padA)) << c.name;
    }
}

TEST_F (SessionInstrumentsTest, TrackInstrumentNamesTheTrackAndIsAnnouncedToTheMixer)
{
    auto plugin = synth ("");
    // Tracks share the pads' lower note limit, so 10 is stored as 36.
    plugin.padNoteMidi = 10;

    ASSERT_TRUE (session->setAudioTrackInstrumentPlugin (instrumentTrackId, plugin));

    const auto stored = track (instrumentTrackId).instrumentPlugin();
    ASSERT_TRUE (stored.has_value());
    EXPECT_TRUE (projectSessionInstrumentsIsRandomId (stored->sharedInstanceId));
    EXPECT_EQ (stored->padNoteMidi, 36);
    EXPECT_EQ (track (instrumentTrackId).name(), "Synth Deluxe");
    EXPECT_EQ (session->getModelGeneration(), counters.modelGeneration + 1);
    // One change raises the generation once but sends two notifications, in this order. The extra
    // parentheses stop the macro from splitting the braced list at its comma.
    EXPECT_EQ (listener.calls, (Calls{"projectChanged", "mixerChanged"}));
}

TEST_F (SessionInstrumentsTest, TrackInstrumentIsRefusedWhereNoInstrumentCanGo)
{
    auto incomplete = synth ("s");
    incomplete.identifier.clear();

    // The three refusals have separate causes: a track of the wrong kind, an unknown id and a
    // state without an identifier.
    EXPECT_FALSE (session->setAudioTrackInstrumentPlugin (audioTrackId, synth ("s")));
    EXPECT_FALSE (session->setAudioTrackInstrumentPlugin (99, synth ("s")));
    EXPECT_FALSE (session->setAudioTrackInstrumentPlugin (instrumentTrackId, incomplete));
    // Updating needs a plug-in already in place.
    EXPECT_FALSE (session->updateAudioTrackInstrumentPluginState (instrumentTrackId, synth ("s")));

    EXPECT_FALSE (track (instrumentTrackId).instrumentPlugin().has_value());
    EXPECT_FALSE (track (audioTrackId).instrumentPlugin().has_value());
    expectUntouched();
}

TEST_F (SessionInstrumentsTest, UpdatingTheStateKeepsTheUsersTrackNameAndAnnouncesEvenAnUnchangedState)
{
    ASSERT_TRUE (session->setAudioTrackInstrumentPlugin (instrumentTrackId, synth ("s", "OLD")));
    // Setting the plug-in named the track "Synth Deluxe". Renaming it in the model imitates a
    // user's choice, which a state update must not overwrite.
    session->findAudioTrack (instrumentTrackId)->setName ("LEAD");
    listener.calls.clear();
    const auto generation = session->getModelGeneration();

    ASSERT_TRUE (session->updateAudioTrackInstrumentPluginState (instrumentTrackId, synth ("s", "NEW")));
    EXPECT_EQ (track (instrumentTrackId).instrumentPlugin()->stateBase64, "NEW");
    EXPECT_EQ (track (instrumentTrackId).name(), "LEAD");

    ASSERT_TRUE (session->updateAudioTrackInstrumentPluginState (instrumentTrackId, synth ("s", "NEW")));
    // Two updates give two steps, although the second carries the same "NEW" state: the update
    // does not compare old and new.
    EXPECT_EQ (session->getModelGeneration(), generation + 2);
    EXPECT_EQ (listener.calls, (Calls{"projectChanged", "mixerChanged", "projectChanged", "mixerChanged"}));
}

//==============================================================================
namespace project_session_instruments_test
{

/** Pads 1 and 5 of group 1 and the instrument track play one instance "shared"; pad 2 of
    group 2 plays a plug-in keyed by its identifier only. */
qo::domain::Project projectSharingOneInstance()
{
    auto project = projectWithTracks();
    auto& pads = project.groups()[0].padTracks();
    // The users of one instance carry different state strings, so a test can see whose copy was
    // returned.
    pads[0].setInstrumentPlugin (synth ("shared", "PAD-1"));
    pads[4].setInstrumentPlugin (synth ("shared", "PAD-5"));

    // Written straight into the model, the empty sharedInstanceId stays empty; going through the
    // session would have filled in a generated one. The identifier also differs from the other
    // plug-ins', so it forms a key of its own.
    auto byIdentifier = synth ("", "PAD-G2");
    byIdentifier.identifier = "vst3:organ";
    project.groups()[1].padTracks()[1].setInstrumentPlugin (byIdentifier);

    for (auto& t : project.audioTracks())
        if (t.isInstrument())
            t.setInstrumentPlugin (synth ("shared", "TRACK"));

    return project;
}

} // namespace project_session_instruments_test

using namespace project_session_instruments_test;

TEST_F (SessionInstrumentsTest, SharedInstancesListTheFirstUserOfEachKey)
{
    reopen (projectSharingOneInstance());

    const auto instances = session->getSharedInstrumentInstances();

    // Four users reduce to two entries: two pads and a track under "shared", and one pad under
    // "vst3:organ". Pads are listed ahead of tracks, and pad 1 comes first, hence "PAD-1" rather
    // than "PAD-5" or "TRACK".
    ASSERT_EQ (instances.size(), 2u);
    EXPECT_EQ (instances[0].sharedInstanceId, "shared");
    EXPECT_EQ (instances[0].stateBase64, "PAD-1");
    EXPECT_EQ (instances[1].identifier, "vst3:organ");
    EXPECT_TRUE (instances[1].sharedInstanceId.empty());
}

TEST_F (SessionInstrumentsTest, ATrackJoinsASharedInstanceByItsKey)
{
    auto project = projectSharingOneInstance();
    // Added before reopening, so the new track is part of the baseline and only the join is
    // announced.
    project.addAudioTrack (makeTrack (7, "", qo::domain::AudioTrackKind::instrument));
    reopen (std::move (project));

    ASSERT_TRUE (session->setAudioTrackSharedInstrument (7, "vst3:organ"));

    const auto joined = track (7).instrumentPlugin();
    ASSERT_TRUE (joined.has_value());
    EXPECT_EQ (joined->stateBase64, "PAD-G2");
    // The identifier becomes the explicit instance, so the track stays with it.
    EXPECT_EQ (joined->sharedInstanceId, "vst3:organ");
    EXPECT_EQ (listener.calls, (Calls{"projectChanged", "mixerChanged"}));
}

TEST_F (SessionInstrumentsTest, JoiningAnInstanceThatDoesNotExistChangesNothing)
{
    reopen (projectSharingOneInstance());

    EXPECT_FALSE (session->setAudioTrackSharedInstrument (instrumentTrackId, "no-such-instance"));
    // An empty key matches nothing, even though the organ pad's sharedInstanceId is empty too.
    EXPECT_FALSE (session->setAudioTrackSharedInstrument (instrumentTrackId, ""));
    EXPECT_FALSE (session->setAudioTrackSharedInstrument (audioTrackId, "shared"));
    EXPECT_FALSE (session->setAudioTrackSharedInstrument (99, "shared"));

    // The track was already a user of "shared" with its own state, so "TRACK" shows that the
    // failed joins did not replace it.
    EXPECT_EQ (track (instrumentTrackId).instrumentPlugin()->stateBase64, "TRACK");
    expectUntouched();
}

TEST_F (SessionInstrumentsTest, RemovingASharedInstanceEmptiesEveryUser)
{
    auto project = projectSharingOneInstance();
    // A track whose name was cleared gets the default name back; a named one keeps its name.
    auto unnamed = makeTrack (8, "", qo::domain::AudioTrackKind::instrument);
    unnamed.setInstrumentPlugin (synth ("shared"));
    // The name is cleared after the plug-in is set, and "KEYS" is likewise written last below, so
    // nothing the plug-in setter does to a name can decide the outcome.
    unnamed.setName ("");
    project.addAudioTrack (std::move (unnamed));
    for (auto& t : project.audioTracks())
        if (t.id() == instrumentTrackId)
            t.setName ("KEYS");
    reopen (std::move (project));

    // Two pads and two instrument tracks use the instance, and the result counts users, not
    // instances.
    EXPECT_EQ (session->removeSharedInstrumentInstance ("shared"), 4);

    for (const auto& id : {padA, padB})
    {
        const auto* pad = session->findPadTrack (id);
        EXPECT_EQ (pad->sourceKind(), qo::domain::PadTrackSourceKind::empty);
        EXPECT_FALSE (pad->instrumentPlugin().has_value());
        EXPECT_EQ (pad->name(), "EMPTY");
    }

    EXPECT_FALSE (track (instrumentTrackId).instrumentPlugin().has_value());
    EXPECT_EQ (track (instrumentTrackId).name(), "KEYS");
    // The default name is built from the track's id, here 8.
    EXPECT_EQ (track (8).name(), "INSTRUMENT 8");
    // The other instance is left alone.
    EXPECT_TRUE (session->findPadTrack (PadTrackId::fromGroupAndPad (2, 2))->instrumentPlugin().has_value());

    // The generation rises once per emptied user. Each pad sends one notification and each track
    // two, pads first, which makes 2 + 2 * 2 = 6 calls.
    EXPECT_EQ (session->getModelGeneration(), counters.modelGeneration + 4);
    EXPECT_EQ (listener.calls, (Calls{"padTrackChanged", "padTrackChanged", "projectChanged", "mixerChanged",
                                      "projectChanged", "mixerChanged"}));
}

TEST_F (SessionInstrumentsTest, RemovingAnInstanceNobodyUsesCountsNothing)
{
    reopen (projectSharingOneInstance());

    // The empty key must not sweep up plug-ins that merely lack a sharedInstanceId, such as the
    // one on pad 2 of group 2.
    EXPECT_EQ (session->removeSharedInstrumentInstance (""), 0);
    EXPECT_EQ (session->removeSharedInstrumentInstance ("unknown"), 0);
    expectUntouched();
}

TEST_F (SessionInstrumentsTest, MidiInputSourceIsStoredOnceAndOnlyOnInstrumentTracks)
{
    ASSERT_TRUE (session->setInstrumentTrackMidiInputSource (instrumentTrackId, "midi:keystation"));
    EXPECT_EQ (track (instrumentTrackId).instrumentMidiInputSourceId(), "midi:keystation");
    // Unlike a plug-in change, a new input source is not announced to the mixer.
    EXPECT_EQ (listener.calls, Calls{"projectChanged"});

    listener.calls.clear();
    // Moves the baseline past the successful call above, so the check at the end covers the
    // refusals only.
    counters = SessionCounters::of (*session);

    // Storing the value already present returns false and announces nothing, in contrast to a
    // plug-in state update, which announces even an equal state.
    EXPECT_FALSE (session->setInstrumentTrackMidiInputSource (instrumentTrackId, "midi:keystation"));
    EXPECT_FALSE (session->setInstrumentTrackMidiInputSource (audioTrackId, "midi:keystation"));
    EXPECT_FALSE (session->setInstrumentTrackMidiInputSource (99, "midi:keystation"));
    expectUntouched();
}
