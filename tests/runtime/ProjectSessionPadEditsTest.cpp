/*
 * Checks the session's pad edits one by one: rename, colour, instrument note, MIDI part, source,
 * clearing, pitch nudge, selection and copying a source from pad to pad. An edit is run as a
 * function on the fixture's session through a shared helper that fits the expected outcome:
 * refused, accepted without a change, or marked as one change. The test then reads the pad back to
 * see what was stored. Copying gets the closest look, as it checks two generations, renews insert
 * ids, may write to the source pad as well and has to respect the insert limit.
 */
#include "domain/InsertEffectState.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/PadEditsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using qo::domain::InsertChain;
using qo::domain::MidiInstrumentSource;
using qo::domain::PadTrack;
using qo::domain::PadTrackId;
using qo::domain::PadTrackSource;
using qo::domain::PadTrackSourceKind;
using qo::domain::TrackColour;
using qo::runtime::ProjectSession;
using namespace qo::runtime::test;

namespace project_session_pad_edits_test
{

// Pads 5 to 7 of group 1 hold the damaged content that makeCopyProject plants. Pad 1 of group 2 is
// the spare target for copies.
const PadTrackId namelessAssetPad = PadTrackId::fromGroupAndPad (1, 5);
const PadTrackId invalidChainPad = PadTrackId::fromGroupAndPad (1, 6);
const PadTrackId pathlessAssetPad = PadTrackId::fromGroupAndPad (1, 7);
const PadTrackId otherPad = PadTrackId::fromGroupAndPad (2, 1);

bool isLowerHex32 (const std::string& text)
{
    // The length test is needed as well, since find_first_not_of also returns npos for an empty
    // text.
    return text.size() == 32 && text.find_first_not_of ("0123456789abcdef") == std::string::npos;
}

// Keeps the order of the given types. The bypass flag applies to the whole chain, so a mix of
// active and bypassed inserts cannot be built this way.
InsertChain chainOf (std::initializer_list<qo::domain::InsertEffectType> types, bool bypassed = false)
{
    InsertChain chain;
    for (auto type : types)
    {
        chain.push_back (qo::domain::makeInternalInsertEffect (type));
        chain.back().bypassed = bypassed;
    }
    return chain;
}

/** Replaces a pad in place, bypassing the pad setters' checks: what a damaged file could hold. */
void replacePad (qo::domain::Project& project, const PadTrackId& id, PadTrackSource source, InsertChain chain)
{
    // Index, name, name mode, mix and colour are taken over from the old pad. Source and chain are
    // moved into the match, so this relies on an id occurring once in the project; an id that does
    // not occur changes nothing.
    for (auto& group : project.groups())
        for (auto& pad : group.padTracks())
            if (pad.id() == id)
                pad = PadTrack (id, pad.index(), pad.name(), pad.nameMode(), std::move (source), pad.mix(),
                                std::move (chain), pad.trackColour());
}

qo::domain::Project makeCopyProject()
{
    auto project = makePadEditsProject();
    // Gives the sample pad two inserts of different types, so a copy that mixed up their order
    // would be noticed.
    replacePad (project, samplePad, PadTrackSource::fromAudioSample (makeTestSample ("a1")),
                chainOf ({qo::domain::InsertEffectType::reverb, qo::domain::InsertEffectType::delay}));

    // Each damaged pad lacks just one thing. Here it is the asset id, while the path stays, so a
    // refused copy can be traced to the id alone.
    auto nameless = makeTestSample ("a2");
    nameless.asset.assetId.clear();
    replacePad (project, namelessAssetPad, PadTrackSource::fromAudioSample (nameless), {});

    auto pathless = makeTestSample ("a4");
    pathless.asset.packageRelativeAssetPath.clear();
    replacePad (project, pathlessAssetPad, PadTrackSource::fromAudioSample (pathless), {});

    auto broken = chainOf ({qo::domain::InsertEffectType::reverb});
    // This value makes the chain invalid for the copy. The sample on the same pad is complete, so
    // the chain is the only ground for refusal.
    broken.front().params[0] = 2.0f;
    replacePad (project, invalidChainPad, PadTrackSource::fromAudioSample (makeTestSample ("a3")), broken);
    return project;
}

// Starts each test from a fresh session on the copy project, so edits made by one test do not
// reach the next.
class PadEditsTest : public PadEditsSessionTest
{
protected:
    PadEditsTest()
        : PadEditsSessionTest (makeCopyProject())
    {
    }

    bool copy (const PadTrackId& from, const PadTrackId& to)
    {
        // Read at the moment of the call and passed for source and target alike, so the generation
        // check passes here. Tests of outdated generations call copyPadSource directly.
        const auto generation = session.getModelGeneration();
        return session.copyPadSource (from, to, generation, generation);
    }

    // Dereferences the lookup unchecked, so missingPad must not be passed. The tests call it anew
    // after an edit instead of holding on to an earlier reference.
    const PadTrack& pad (const PadTrackId& id) const { return *session.findPadTrack (id); }
};

} // namespace project_session_pad_edits_test

using namespace project_session_pad_edits_test;

//==============================================================================
TEST_F (PadEditsTest, RenameTrimsBlanksAndRefusesAnEmptyName)
{
    // Tab and newline count as blanks too, so nothing is left after trimming and the edit is
    // refused just like an empty name.
    expectRefusedSilently ("blanks only", [] (ProjectSession& s) { return s.renamePad (samplePad, " \t\n "); });
    expectRefusedSilently ("empty", [] (ProjectSession& s) { return s.renamePad (samplePad, {}); });
    expectRefusedSilently ("missing pad", [] (ProjectSession& s) { return s.renamePad (missingPad, "X"); });
    // Trimming comes before the comparison: "  KICK a1 " becomes "KICK a1", which the pad is
    // already called.
    expectUnchangedSilently ("current name with blanks",
                             [] (ProjectSession& s) { return s.renamePad (samplePad, "  KICK a1 "); });
    // Giving the current name must not turn the automatic name into a custom one, or the pad would
    // stop taking its name from its source.
    EXPECT_EQ (pad (samplePad).nameMode(), qo::domain::PadTrackNameMode::automatic);

    // Only the ends are trimmed: the two blanks between the words stay, and the name mode turns to
    // custom.
    expectMarkedOnce ("new name", samplePad,
                      [] (ProjectSession& s) { return s.renamePad (samplePad, "  Snare  Top \t"); });
    EXPECT_EQ (pad (samplePad).name(), "Snare  Top");
    EXPECT_EQ (pad (samplePad).nameMode(), qo::domain::PadTrackNameMode::custom);
}

// Setting the colour a pad already has counts as a refusal, unlike renaming it to its current
// name, which is accepted without a change.
TEST_F (PadEditsTest, UnchangedColourIsRefused)
{
    const TrackColour red{true, 200, 10, 10};

    // The pad starts with a default TrackColour, so this is the no-change case even before a
    // colour was ever set.
    expectRefusedSilently ("current colour",
                           [] (ProjectSession& s) { return s.setPadTrackColour (samplePad, TrackColour{}); });
    expectRefusedSilently ("missing pad", [red] (ProjectSession& s) { return s.setPadTrackColour (missingPad, red); });
    expectMarkedOnce ("red", samplePad, [red] (ProjectSession& s) { return s.setPadTrackColour (samplePad, red); });
    EXPECT_EQ (pad (samplePad).trackColour(), red);
    expectRefusedSilently ("red again", [red] (ProjectSession& s) { return s.setPadTrackColour (samplePad, red); });
}

// The note is held within 36 to 96, and a plug-in state that arrives without a shared instance id
// is given one when it is stored.
TEST_F (PadEditsTest, InstrumentNoteIsClampedAndGetsASharedInstance)
{
    struct Case
    {
        std::int32_t note;
        std::string sharedInstanceId;
        std::int32_t storedNote;
    };

    // 20 is raised to 36, 127 is lowered to 96 and 61 passes unchanged. The first row leaves the
    // instance id empty, so that one must be made up; the others must keep "abc".
    const Case cases[] = {{20, {}, 36}, {127, "abc", 96}, {61, "abc", 61}};

    for (const auto& c : cases)
    {
        auto state = makeTestPlugin (c.sharedInstanceId);
        state.padNoteMidi = c.note;
        expectMarkedOnce ("note", pluginPad,
                          [state] (ProjectSession& s) { return s.setPadInstrumentNote (pluginPad, state); });

        // Read from the pad and not from the state passed in, because clamping and the new id
        // appear only in what was stored.
        const auto stored = pad (pluginPad).instrumentPlugin();
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ (stored->padNoteMidi, c.storedNote);

        if (c.sharedInstanceId.empty())
            EXPECT_TRUE (isLowerHex32 (stored->sharedInstanceId)) << stored->sharedInstanceId;
        else
            EXPECT_EQ (stored->sharedInstanceId, c.sharedInstanceId);
    }

    // Without its format name the plug-in state is incomplete, and the edit is refused as a whole
    // instead of storing the note by itself.
    auto incomplete = makeTestPlugin ("abc");
    incomplete.formatName.clear();
    const auto complete = makeTestPlugin ("abc");

    expectRefusedSilently ("incomplete state",
                           [incomplete] (ProjectSession& s) { return s.setPadInstrumentNote (pluginPad, incomplete); });
    // The state is complete here, so the refusal comes from the pad, which holds a sample and no
    // plug-in.
    expectRefusedSilently ("sample pad",
                           [complete] (ProjectSession& s) { return s.setPadInstrumentNote (samplePad, complete); });
    expectRefusedSilently ("missing pad",
                           [complete] (ProjectSession& s) { return s.setPadInstrumentNote (missingPad, complete); });
}

TEST_F (PadEditsTest, MidiInstrumentIsClampedAndOnlyForMidiPads)
{
    struct Case
    {
        std::int32_t root, latency, storedRoot, storedLatency;
    };

    // The root note is held within 36 to 96 and the latency within 0 to 100 ms. The first row goes
    // below both ranges (10 to 36, -5 to 0), the second above both (120 to 96, 500 to 100), and
    // the third lies inside.
    const Case cases[] = {{10, -5, 36, 0}, {120, 500, 96, 100}, {48, 30, 48, 30}};

    for (const auto& c : cases)
    {
        MidiInstrumentSource midi;
        midi.midiOutputIdentifier = "out-2";
        midi.rootNoteMidi = c.root;
        midi.latencyCompensationMs = c.latency;
        expectMarkedOnce ("midi", midiPad,
                          [midi] (ProjectSession& s) { return s.setPadMidiInstrument (midiPad, midi); });

        const auto stored = pad (midiPad).midiInstrumentSource();
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ (stored->rootNoteMidi, c.storedRoot);
        EXPECT_EQ (stored->latencyCompensationMs, c.storedLatency);
        // Clamping touches the numbers only; the output identifier is stored as given.
        EXPECT_EQ (stored->midiOutputIdentifier, "out-2");
    }

    // The edit changes an existing MIDI part and does not turn another kind of pad into a MIDI
    // pad. That takes setPadSource.
    expectRefusedSilently ("plug-in pad", [] (ProjectSession& s) { return s.setPadMidiInstrument (pluginPad, {}); });
    expectRefusedSilently ("empty pad", [] (ProjectSession& s) { return s.setPadMidiInstrument (emptyPad, {}); });
    expectRefusedSilently ("missing pad", [] (ProjectSession& s) { return s.setPadMidiInstrument (missingPad, {}); });
}

// setPadSource repairs what it is given instead of refusing it: numbers are clamped, missing parts
// filled in or dropped. Of the calls here only the one for a missing pad is refused.
TEST_F (PadEditsTest, SetSourceStoresTheSourceNormalised)
{
    MidiInstrumentSource wild;
    wild.rootNoteMidi = 10;
    wild.latencyCompensationMs = 500;

    // setPadInstrumentNote refuses an incomplete plug-in state. Here the source is accepted, the
    // plug-in part is dropped and the kind stays instrumentPlugin.
    auto incomplete = makeTestPlugin ({});
    incomplete.identifier.clear();

    // Setting the kind by hand gives a source whose kind and content disagree, which the from...
    // functions used elsewhere do not produce here.
    PadTrackSource sampleKindWithoutSample;
    sampleKindWithoutSample.kind = PadTrackSourceKind::audioSample;

    PadTrackSource midiKindWithoutPart;
    midiKindWithoutPart.kind = PadTrackSourceKind::midiInstrument;

    struct Case
    {
        const char* name;
        PadTrackSource given;
        std::function<void (const PadTrackSource&)> check;
    };

    // A MIDI kind without its part is completed with a default part, but a sample kind without a
    // sample has nothing to fall back on and becomes an empty source.
    const Case cases[] = {
        {"midi part clamped", PadTrackSource::fromMidiInstrument (wild),
         [] (const PadTrackSource& s)
         {
             EXPECT_EQ (s.kind, PadTrackSourceKind::midiInstrument);
             EXPECT_EQ (s.midiInstrument->rootNoteMidi, 36);
             EXPECT_EQ (s.midiInstrument->latencyCompensationMs, 100);
         }},
        {"midi kind without part gets the default", midiKindWithoutPart,
         [] (const PadTrackSource& s) { EXPECT_EQ (s.midiInstrument, MidiInstrumentSource{}); }},
        {"incomplete plug-in dropped", PadTrackSource::fromInstrumentPlugin (incomplete),
         [] (const PadTrackSource& s)
         {
             EXPECT_EQ (s.kind, PadTrackSourceKind::instrumentPlugin);
             EXPECT_FALSE (s.plugin.has_value());
         }},
        {"sample kind without sample becomes empty", sampleKindWithoutSample,
         [] (const PadTrackSource& s) { EXPECT_EQ (s, PadTrackSource{}); }},
        {"sample", PadTrackSource::fromAudioSample (makeTestSample ("b1")),
         [] (const PadTrackSource& s) { EXPECT_EQ (s.audioSample, makeTestSample ("b1")); }},
    };

    // All rows run on the same pad, each replacing what the row before left there, so their order
    // is part of the test.
    for (const auto& c : cases)
    {
        expectMarkedOnce (c.name, samplePad, [&c] (ProjectSession& s) { return s.setPadSource (samplePad, c.given); });
        c.check (pad (samplePad).source());
        // Replacing the source never renames.
        EXPECT_EQ (pad (samplePad).name(), "KICK a1") << c.name;
    }

    expectRefusedSilently ("missing pad", [] (ProjectSession& s) { return s.setPadSource (missingPad, {}); });
}

TEST_F (PadEditsTest, ClearingEmptiesTheSourceAndClearPadAlsoResetsMixAndInserts)
{
    // Differs from the defaults in level, pan and solo, so it shows whether a clearing edit kept
    // the mix or reset it.
    qo::domain::PadTrackMixState loud;
    loud.levelDecibels = -6.0;
    loud.pan = 0.5;
    loud.soloed = true;

    ASSERT_TRUE (session.setPadTrackMix (samplePad, loud));
    ASSERT_TRUE (session.setPadTrackMix (pluginPad, loud));
    // A custom name, to show that clearing only the source leaves the name alone.
    ASSERT_TRUE (session.renamePad (pluginPad, "MINE"));
    // Makes sure there are inserts to remove; otherwise the check after clearPad would prove
    // nothing.
    ASSERT_FALSE (pad (samplePad).insertChain().empty());

    expectMarkedOnce ("clear source", pluginPad, [] (ProjectSession& s) { return s.clearPadSource (pluginPad); });
    EXPECT_EQ (pad (pluginPad).source(), PadTrackSource{});
    EXPECT_EQ (pad (pluginPad).name(), "MINE");
    EXPECT_EQ (pad (pluginPad).mix(), loud);

    // Goes further than clearPadSource: mix and inserts go as well, and the name of this pad,
    // which was never renamed, becomes "EMPTY".
    expectMarkedOnce ("clear pad", samplePad, [] (ProjectSession& s) { return s.clearPad (samplePad); });
    EXPECT_EQ (pad (samplePad).source(), PadTrackSource{});
    EXPECT_EQ (pad (samplePad).name(), "EMPTY");
    EXPECT_EQ (pad (samplePad).mix(), qo::domain::PadTrackMixState{});
    EXPECT_TRUE (pad (samplePad).insertChain().empty());

    expectRefusedSilently ("clear source missing", [] (ProjectSession& s) { return s.clearPadSource (missingPad); });
    expectRefusedSilently ("clear missing", [] (ProjectSession& s) { return s.clearPad (missingPad); });
}

// The nudge adds to the current pitch and holds the result within -24 to 24 semitones. It counts
// as an edit only if the stored pitch changes.
TEST_F (PadEditsTest, NudgeClampsTheSelectedPadsPitchIntoTwoOctaves)
{
    struct Case
    {
        std::int32_t start, delta, expected;
        bool marked;
    };

    // 22 + 5 = 27 is cut to 24, and -20 - 10 = -30 to -24. At 24 a further step up changes
    // nothing. A start of 30 is brought back to 24 even by a nudge of 0, so that row is marked. In
    // the last row the sum lies below the 32-bit range, so a plain 32-bit addition would overflow
    // before the clamp.
    const Case cases[] = {
        {0, 3, 3, true},
        {22, 5, 24, true},
        {24, 1, 24, false},
        {-20, -10, -24, true},
        {30, 0, 24, true},
        {0, std::numeric_limits<std::int32_t>::max(), 24, true},
        {-3, std::numeric_limits<std::int32_t>::min(), -24, true},
    };

    // The nudge takes no pad id and works on the selection, so the rows below mean something only
    // while samplePad is selected.
    ASSERT_EQ (session.getSelectedPadTrackId(), samplePad);

    for (const auto& c : cases)
    {
        // Row three sets 24 on a pad that the row before left at 24, so setPadPitch has to return
        // true for an unchanged pitch too. It also takes 30, which the nudge itself would not
        // store.
        ASSERT_TRUE (session.setPadPitch (samplePad, c.start));
        const auto edit = [&c] (ProjectSession& s) { return s.nudgeSelectedPadPitch (c.delta); };

        if (c.marked)
            expectMarkedOnce ("nudge", samplePad, edit);
        else
            expectUnchangedSilently ("nudge", edit);

        EXPECT_EQ (pad (samplePad).pitchSemitones(), c.expected) << c.start << " " << c.delta;
    }
}

// A project with no groups has no pad that could be selected. The nudge must return false and
// leave the counters at their defaults.
TEST (PadEditsWithoutPads, NudgeIsRefusedWithoutASelectedPad)
{
    ProjectSession session (qo::domain::makeNewProject (0));
    EXPECT_FALSE (session.nudgeSelectedPadPitch (1));
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
}

// The sample pad is selected from the start, so choosing it again must not call the listener.
TEST_F (PadEditsTest, SelectingTheSelectedPadIsSilent)
{
    expectUnchangedSilently ("select", [] (ProjectSession& s) { return s.selectPadTrack (samplePad); });
}

//==============================================================================
TEST_F (PadEditsTest, CopyPadSourceEitherLandsWholeOrChangesNothing)
{
    // Apart from its one defect each copy is well-formed, so no row can be refused for another
    // row's reason. The lambdas that capture the fixture go through copy() and so pass the current
    // generations.
    const NamedEdit refusals[] = {
        {"onto itself", [this] (ProjectSession&) { return copy (samplePad, samplePad); }},
        {"source generation one behind", [] (ProjectSession& s)
         { return s.copyPadSource (samplePad, emptyPad, s.getModelGeneration() - 1, s.getModelGeneration()); }},
        {"target generation one behind", [] (ProjectSession& s)
         { return s.copyPadSource (samplePad, emptyPad, s.getModelGeneration(), s.getModelGeneration() - 1); }},
        {"missing source", [this] (ProjectSession&) { return copy (missingPad, emptyPad); }},
        {"missing target", [this] (ProjectSession&) { return copy (samplePad, missingPad); }},
        {"empty source", [this] (ProjectSession&) { return copy (emptyPad, samplePad); }},
        {"sample without asset id", [this] (ProjectSession&) { return copy (namelessAssetPad, emptyPad); }},
        {"sample without asset path", [this] (ProjectSession&) { return copy (pathlessAssetPad, emptyPad); }},
        {"invalid insert chain", [this] (ProjectSession&) { return copy (invalidChainPad, emptyPad); }},
    };

    // A change first, so "one behind" is a generation the session really had.
    ASSERT_TRUE (session.renamePad (otherPad, "OTHER"));

    for (const auto& refusal : refusals)
        expectRefusedSilently (refusal.name, refusal.edit);
}

TEST_F (PadEditsTest, CopyingASampleCopiesSourceAndInsertsButKeepsTheTargetsMixNameAndColour)
{
    qo::domain::PadTrackMixState quiet;
    quiet.levelDecibels = -12.0;
    const TrackColour blue{true, 0, 0, 255};
    // A copy of the chain, not a reference, so that the check at the end can show that the source
    // pad kept its inserts and their ids.
    const auto sourceChain = pad (samplePad).insertChain();
    ASSERT_EQ (sourceChain.size(), 2u);

    ASSERT_TRUE (session.setPadTrackMix (emptyPad, quiet));
    ASSERT_TRUE (session.setPadTrackColour (emptyPad, blue));
    ASSERT_TRUE (session.renamePad (emptyPad, "TARGET"));

    // The counters are noted and the listener is emptied after the set-up, so only the copy itself
    // is measured.
    const auto generation = session.getModelGeneration();
    const auto sampleGeneration = session.getSampleGeneration();
    listener.calls.clear();

    ASSERT_TRUE (copy (samplePad, emptyPad));

    EXPECT_EQ (pad (emptyPad).source(), pad (samplePad).source());
    EXPECT_EQ (pad (emptyPad).mix(), quiet);
    EXPECT_EQ (pad (emptyPad).trackColour(), blue);
    // Stays because the pad was renamed before. A target whose name is still automatic takes its
    // name from the copied source, as the plug-in copy below shows.
    EXPECT_EQ (pad (emptyPad).name(), "TARGET");

    const auto& copied = pad (emptyPad).insertChain();
    ASSERT_EQ (copied.size(), sourceChain.size());
    for (std::size_t i = 0; i < copied.size(); ++i)
    {
        EXPECT_EQ (copied[i].type, sourceChain[i].type);
        EXPECT_EQ (copied[i].params, sourceChain[i].params);
        // Type and parameters are taken over, but each copied insert gets an id of its own, so an
        // insert id never stands for inserts on both pads.
        EXPECT_NE (copied[i].id, sourceChain[i].id);
        EXPECT_TRUE (isLowerHex32 (copied[i].id)) << copied[i].id;
    }
    EXPECT_EQ (pad (samplePad).insertChain(), sourceChain);

    // Source and inserts arrive together as one step of the model generation. The sample
    // generation moves too, because the pad now plays another sample.
    EXPECT_EQ (session.getModelGeneration(), generation + 1);
    EXPECT_EQ (session.getSampleGeneration(), sampleGeneration + 1);
    EXPECT_EQ (session.getSelectedPadTrackId(), emptyPad);
    EXPECT_EQ (listener.calls,
               (std::vector<std::string>{"padTrackChanged " + emptyPad.text(), "mixerChanged", "selectionChanged"}));
}

// Two pads with the same plug-in share one instance by its id. If the source has no id yet, the
// copy has to give it one first, so this copy also changes the source pad.
TEST_F (PadEditsTest, CopyingAPluginWithoutInstanceMakesBothPadsShareANewOne)
{
    // Selecting the target beforehand keeps selectionChanged out of the calls expected below.
    ASSERT_TRUE (session.selectPadTrack (emptyPad));
    const auto generation = session.getModelGeneration();
    listener.calls.clear();

    ASSERT_TRUE (copy (pluginPad, emptyPad));

    const auto source = pad (pluginPad).instrumentPlugin();
    const auto target = pad (emptyPad).instrumentPlugin();
    ASSERT_TRUE (source.has_value() && target.has_value());
    EXPECT_TRUE (isLowerHex32 (source->sharedInstanceId)) << source->sharedInstanceId;
    // Equality covers the whole plug-in state, the new instance id included.
    EXPECT_EQ (*target, *source);
    EXPECT_EQ (pad (emptyPad).name(), "Synth");

    // Two steps: one for the id written to the source pad, one for the copy onto the target. The
    // listener calls come in the same order.
    EXPECT_EQ (session.getModelGeneration(), generation + 2);
    // No sample was added or replaced, so the sample generation has not moved from 0.
    EXPECT_EQ (session.getSampleGeneration(), 0);
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged " + pluginPad.text(),
                                                         "padTrackChanged " + emptyPad.text(), "mixerChanged"}));

    // The instance now exists: a second copy leaves the source alone.
    listener.calls.clear();
    ASSERT_TRUE (copy (pluginPad, otherPad));
    // Compared with the state read after the first copy: the id made then is reused, and no
    // further one is created.
    EXPECT_EQ (pad (otherPad).instrumentPlugin(), source);
    EXPECT_EQ (listener.calls,
               (std::vector<std::string>{"padTrackChanged " + otherPad.text(), "mixerChanged", "selectionChanged"}));
}

TEST_F (PadEditsTest, CopyingMidiAndStatelessPluginSources)
{
    // The target was never renamed, so it takes the name that goes with a MIDI source.
    ASSERT_TRUE (copy (midiPad, otherPad));
    EXPECT_EQ (pad (otherPad).source(), pad (midiPad).source());
    EXPECT_EQ (pad (otherPad).name(), "MIDI INSTRUMENT");

    // A plug-in pad with no plug-in state. There is nothing to share, so the copy must succeed
    // without creating an instance id.
    PadTrackSource stateless;
    stateless.kind = PadTrackSourceKind::instrumentPlugin;
    ASSERT_TRUE (session.setPadSource (pluginPad, stateless));

    ASSERT_TRUE (copy (pluginPad, samplePad));
    EXPECT_EQ (pad (samplePad).source(), stateless);
    // Still 0 although the last copy replaced the sample on samplePad: the counter moves when a
    // sample is copied in, not when one is dropped this way.
    EXPECT_EQ (session.getSampleGeneration(), 0);
}

TEST_F (PadEditsTest, CopyingOntoAnEqualSourceOnlySelectsTheTarget)
{
    // The first copy makes both sources equal and selects the target. The selection is then moved
    // away again, so the second copy has something left to do.
    ASSERT_TRUE (copy (midiPad, otherPad));
    ASSERT_TRUE (session.selectPadTrack (samplePad));
    // Copies the whole project, so the comparison after the edit is made against the old pads and
    // not against the live ones.
    const auto before = session.getProject();
    const auto counters = SessionCounters::of (session);
    listener.calls.clear();

    // Returns true although no pad changes: a copy that finds its source already in place counts
    // as done. Moving the selection does not touch the counters.
    EXPECT_TRUE (copy (midiPad, otherPad));
    expectSamePads (before, session.getProject());
    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_EQ (listener.calls, std::vector<std::string>{"selectionChanged"});
    EXPECT_EQ (session.getSelectedPadTrackId(), otherPad);
}

namespace project_session_pad_edits_test
{

/** 32 active inserts: 26 on the master, two on the sample pad, one each on the MIDI pad,
    the plug-in pad (whose plug-in has no shared instance yet), the pad with the damaged
    chain and pad 1 of group 2. */
qo::domain::Project makeFullInsertProject()
{
    auto project = makeCopyProject();
    InsertChain master;
    for (int i = 0; i < 26; ++i)
        master.push_back (qo::domain::makeInternalInsertEffect (qo::domain::InsertEffectType::comp));
    // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE (project.setMasterInsertChain (master));

    const auto midiSource = PadTrackSource::fromMidiInstrument (MidiInstrumentSource{});
    replacePad (project, midiPad, midiSource, chainOf ({qo::domain::InsertEffectType::comp}));
    // The plug-in state is built with an empty instance id, which the third refusal below depends
    // on.
    replacePad (project, pluginPad, PadTrackSource::fromInstrumentPlugin (makeTestPlugin ({})),
                chainOf ({qo::domain::InsertEffectType::comp}));
    replacePad (project, otherPad, {}, chainOf ({qo::domain::InsertEffectType::reverb}));
    // Bypassed inserts do not count.
    replacePad (project, emptyPad, {}, chainOf ({qo::domain::InsertEffectType::delay}, true));
    // Fails here if the count above no longer adds up: 26 + 2 + 1 + 1 + 1 + 1 = 32.
    EXPECT_EQ (project.countActiveInserts(), 32);
    return project;
}

// A fixture of its own, because with the project exactly at the limit an ordinary copy from
// PadEditsTest would be refused.
class PadCopyInsertLimitTest : public PadEditsSessionTest
{
protected:
    PadCopyInsertLimitTest()
        : PadEditsSessionTest (makeFullInsertProject())
    {
    }
};

} // namespace project_session_pad_edits_test

using namespace project_session_pad_edits_test;

// The inserts on the target are replaced, so they are taken off the total before the source's are
// added. A result of 32 is accepted and 33 is not.
TEST_F (PadCopyInsertLimitTest, CopyCountsTheTargetsReplacedInsertsAgainstTheLimit)
{
    // The totals would be 32 - 0 + 2 = 34, 32 - 1 + 2 = 33 and 32 - 0 + 1 = 33. The insert on
    // emptyPad is bypassed and so frees no room.
    const NamedEdit refusals[] = {
        {"two more onto a pad without active inserts", [] (ProjectSession& s)
         { return s.copyPadSource (samplePad, emptyPad, s.getModelGeneration(), s.getModelGeneration()); }},
        {"two in place of one", [] (ProjectSession& s)
         { return s.copyPadSource (samplePad, otherPad, s.getModelGeneration(), s.getModelGeneration()); }},
        // The source's plug-in would need a new shared instance; a refused copy must not
        // leave it with one.
        {"plug-in needing a shared instance", [] (ProjectSession& s)
         { return s.copyPadSource (pluginPad, emptyPad, s.getModelGeneration(), s.getModelGeneration()); }},
    };

    for (const auto& refusal : refusals)
        expectRefusedSilently (refusal.name, refusal.edit);

    // One insert replaces one, 32 - 1 + 1 = 32, so the copy goes through although the project is
    // already full.
    EXPECT_TRUE (session.copyPadSource (midiPad, otherPad, session.getModelGeneration(), session.getModelGeneration()));
    EXPECT_EQ (session.getProject().countActiveInserts(), 32);
}
