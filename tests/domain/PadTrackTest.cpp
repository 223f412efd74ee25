/*
 * Exercises PadTrack's setters as contracts: what is stored as given, what is clamped or fitted,
 * and what is refused with the pad left unchanged. A source can arrive in two ways: setSource
 * normalises it and never renames the pad, while the setters for a single source type may also
 * rename a pad whose name mode is automatic. Playback settings live inside the audio sample, so
 * their setters store nothing when there is none. Tests of refusals take a PadSnapshot before the
 * call and compare it with one taken after.
 */
#include "domain/PadTrack.h"

#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::domain;

namespace
{
// Fills in format name and identifier because a plug-in lacking either counts as incomplete; tests
// clear one of them to get that case. The two names are parameters since the automatic pad name is
// drawn from them.
ExternalPluginInsertState makeSynthPlugin (std::string name, std::string descriptiveName = {})
{
    ExternalPluginInsertState plugin;
    plugin.name = std::move (name);
    plugin.descriptiveName = std::move (descriptiveName);
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Synth-1234";
    return plugin;
}

AudioSampleSource makeSample (std::string displayName = "KICK", double durationSeconds = 2.0)
{
    AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    sample.asset.displayName = std::move (displayName);
    sample.metadata.sampleRate = 44100.0;
    sample.metadata.numChannels = 2;
    sample.metadata.durationSeconds = durationSeconds;
    // Derived from the duration so that the metadata agree: 2.0 s at 44100 Hz gives 88200 samples.
    // The cast drops any fraction.
    sample.metadata.lengthInSamples = static_cast<std::int64_t> (durationSeconds * 44100.0);
    return sample;
}

PadTrack makePad()
{
    return makeEmptyPadTrack (PadTrackId::fromGroupAndPad (1, 1), 1, "EMPTY");
}

PadTrack makeSamplePad()
{
    auto pad = makePad();
    // This setter also renames the automatic pad, so it is called "KICK" from here on, no longer
    // "EMPTY".
    pad.setAudioSampleSource (makeSample());
    return pad;
}

// The type can be chosen because not every type is accepted in a pad's chain; the pruning test
// passes stutter to get a refusal.
InsertEffectState padTrackMakeInsert (std::string id, InsertEffectType type = InsertEffectType::filterLowPass)
{
    auto insert = makeInternalInsertEffect (type);
    insert.id = std::move (id);
    return insert;
}

AutomationLane padTrackMakeLane (std::string parameterId, double value)
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.points = {{0.0, value}};
    return lane;
}

/** Everything a refused setter must leave as it was. */
struct PadSnapshot
{
    // Takes copies, so the snapshot keeps the earlier state while the pad goes on changing.
    explicit PadSnapshot (const PadTrack& pad)
        : name (pad.name())
        , nameMode (pad.nameMode())
        , source (pad.source())
        , mix (pad.mix())
        , insertChain (pad.insertChain())
        , automation (pad.automationLanes())
        , colour (pad.trackColour())
    {
    }

    // Compares all members. Pad state added later needs a member here too, or a refused setter
    // could alter it without any test noticing.
    bool operator== (const PadSnapshot&) const = default;

    std::string name;
    PadTrackNameMode nameMode;
    // Region, loop, envelope, voice, character and chop need no members of their own, as they are
    // held inside the source's audio sample.
    PadTrackSource source;
    PadTrackMixState mix;
    InsertChain insertChain;
    AutomationLaneList automation;
    TrackColour colour;
};
} // namespace

TEST (PadTrack, EmptyPadFromFactory)
{
    const auto pad = makeEmptyPadTrack (PadTrackId::fromGroupAndPad (2, 5), 5, "EMPTY");
    EXPECT_EQ (pad.id().text(), "pad-track-2-5");
    // Both readers give the pad's number within its group, counted from 1, and not the global
    // index, which would be 20 for group 2, pad 5.
    EXPECT_EQ (pad.index(), 5);
    EXPECT_EQ (pad.indexInGroup(), 5);
    EXPECT_EQ (pad.name(), "EMPTY");
    EXPECT_EQ (pad.nameMode(), PadTrackNameMode::automatic);
    EXPECT_EQ (pad.sourceKind(), PadTrackSourceKind::empty);
    EXPECT_EQ (pad.source(), PadTrackSource{});
    EXPECT_EQ (pad.mix(), PadTrackMixState{});
    EXPECT_EQ (pad.mix().outputRoute, PadTrackOutputRoute::parentGroup);
    EXPECT_TRUE (pad.insertChain().empty());
    EXPECT_TRUE (pad.automationLanes().empty());
    EXPECT_FALSE (pad.trackColour().custom);
    // There is no sample to hold a pitch, so the reader falls back to 0.
    EXPECT_EQ (pad.pitchSemitones(), 0);
}

TEST (PadTrack, ConstructorAndSetSourceNormaliseTheSource)
{
    auto incompletePlugin = makeSynthPlugin ("Synth");
    incompletePlugin.formatName.clear();

    PadTrackSource unknownKind = PadTrackSource::fromAudioSample (makeSample());
    // The sample part itself is fine, which shows that an unknown kind discards even usable parts.
    unknownKind.kind = static_cast<PadTrackSourceKind> (5);

    // The kind decides, not the part: the plug-in is thrown away and the pad becomes empty instead
    // of turning into a plug-in pad.
    PadTrackSource sampleKindWithoutSample;
    sampleKindWithoutSample.kind = PadTrackSourceKind::audioSample;
    sampleKindWithoutSample.plugin = makeSynthPlugin ("Synth");

    PadTrackSource midiKindWithoutPart;
    midiKindWithoutPart.kind = PadTrackSourceKind::midiInstrument;

    struct Case
    {
        const char* what;
        PadTrackSource source;
        PadTrackSourceKind kind;
        // MIDI needs two expectations because the two paths differ: the constructor leaves a
        // missing part missing, while setSource puts in a default one.
        bool sample, plugin, midiAfterConstruction, midiAfterSetSource;
    };
    // Only an unknown kind or a sample kind without its sample falls back to empty. An incomplete
    // plug-in loses its part but keeps its kind, so a kind of instrumentPlugin does not guarantee
    // that a plug-in is there.
    const Case cases[] = {
        {"kind 5", unknownKind, PadTrackSourceKind::empty, false, false, false, false},
        {"sample kind without sample", sampleKindWithoutSample, PadTrackSourceKind::empty, false, false, false, false},
        {"incomplete plug-in", PadTrackSource::fromInstrumentPlugin (incompletePlugin),
         PadTrackSourceKind::instrumentPlugin, false, false, false, false},
        {"MIDI kind without part", midiKindWithoutPart, PadTrackSourceKind::midiInstrument, false, false, false, true},
        {"complete plug-in", PadTrackSource::fromInstrumentPlugin (makeSynthPlugin ("Synth")),
         PadTrackSourceKind::instrumentPlugin, false, true, false, false},
    };
    for (const auto& c : cases)
    {
        const PadTrack constructed (PadTrackId::fromGroupAndPad (1, 1), 1, "PAD", PadTrackNameMode::automatic, c.source,
                                    {}, {}, {});
        EXPECT_EQ (constructed.sourceKind(), c.kind) << c.what;
        EXPECT_EQ (constructed.source().audioSample.has_value(), c.sample) << c.what;
        EXPECT_EQ (constructed.source().plugin.has_value(), c.plugin) << c.what;
        EXPECT_EQ (constructed.source().midiInstrument.has_value(), c.midiAfterConstruction) << c.what;

        auto pad = makePad();
        // Gives the pad a name of its own, so a change made by setSource would show.
        pad.setCustomName ("KEEP");
        pad.setSource (c.source);
        EXPECT_EQ (pad.sourceKind(), c.kind) << c.what;
        EXPECT_EQ (pad.source().audioSample.has_value(), c.sample) << c.what;
        EXPECT_EQ (pad.source().plugin.has_value(), c.plugin) << c.what;
        EXPECT_EQ (pad.source().midiInstrument.has_value(), c.midiAfterSetSource) << c.what;
        EXPECT_EQ (pad.name(), "KEEP") << c.what;
    }

    auto pad = makePad();
    pad.setSource (midiKindWithoutPart);
    ASSERT_TRUE (pad.midiInstrumentSource().has_value());
    // The part that setSource filled in has the ordinary defaults: root note 60 and no audio
    // input.
    EXPECT_EQ (pad.midiInstrumentSource()->rootNoteMidi, 60);
    EXPECT_EQ (pad.midiInstrumentSource()->audioInputFirstChannel, -1);
}

TEST (PadTrack, SetSourceNeverRenamesAnAutomaticPad)
{
    auto pad = makePad();
    // Given the same sample, setAudioSampleSource would have renamed this pad to "SNARE".
    pad.setSource (PadTrackSource::fromAudioSample (makeSample ("SNARE")));
    EXPECT_EQ (pad.name(), "EMPTY");
    EXPECT_EQ (pad.nameMode(), PadTrackNameMode::automatic);
}

TEST (PadTrack, PartReadersTestPresenceNotKind)
{
    // Builds a source with more parts than its kind calls for. setSource drops none of the extras,
    // so callers must look at sourceKind() to learn which part is in use.
    PadTrackSource mixed = PadTrackSource::fromAudioSample (makeSample());
    mixed.plugin = makeSynthPlugin ("Synth");
    mixed.midiInstrument = MidiInstrumentSource{};

    auto pad = makePad();
    pad.setSource (mixed);
    EXPECT_EQ (pad.sourceKind(), PadTrackSourceKind::audioSample);
    EXPECT_TRUE (pad.audioSampleSource().has_value());
    EXPECT_TRUE (pad.instrumentPlugin().has_value());
    EXPECT_TRUE (pad.midiInstrumentSource().has_value());

    auto incomplete = makeSynthPlugin ("Synth");
    incomplete.identifier.clear();
    // Unlike setSource, this setter keeps the incomplete plug-in. It stays visible through
    // source().plugin, while instrumentPlugin() hides it; the sample from before is gone.
    pad.setInstrumentPlugin (incomplete);
    EXPECT_EQ (pad.sourceKind(), PadTrackSourceKind::instrumentPlugin);
    EXPECT_TRUE (pad.source().plugin.has_value());
    EXPECT_FALSE (pad.instrumentPlugin().has_value());
    EXPECT_FALSE (pad.audioSampleSource().has_value());
}

TEST (PadTrack, AutomaticNamesFollowTheSource)
{
    MidiInstrumentSource withOutput;
    withOutput.midiOutputIdentifier = "out-1";

    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; one that
        // captured a local variable would not convert.
        void (*change) (PadTrack&);
        const char* automaticName;
    };
    // A plug-in's descriptive name wins over its short name. An incomplete plug-in leaves the old
    // name alone, and a MIDI source without an output is still shown as "EMPTY".
    const Case cases[] = {
        {"clear", [] (PadTrack& p) { p.clearSource(); }, "EMPTY"},
        {"sample", [] (PadTrack& p) { p.setAudioSampleSource (makeSample ("SNARE 01")); }, "SNARE 01"},
        {"unnamed sample", [] (PadTrack& p) { p.setAudioSampleSource (makeSample ("")); }, "AUDIO SAMPLE"},
        {"plug-in", [] (PadTrack& p) { p.setInstrumentPlugin (makeSynthPlugin ("Synth", "Big Synth")); }, "Big Synth"},
        {"plug-in without descriptive name", [] (PadTrack& p) { p.setInstrumentPlugin (makeSynthPlugin ("Synth")); },
         "Synth"},
        {"incomplete plug-in",
         [] (PadTrack& p)
         {
             auto plugin = makeSynthPlugin ("Synth");
             plugin.formatName.clear();
             p.setInstrumentPlugin (plugin);
         },
         "BEFORE"},
        {"MIDI with output",
         [] (PadTrack& p)
         {
             MidiInstrumentSource midi;
             midi.midiOutputIdentifier = "out-1";
             p.setMidiInstrumentSource (midi);
         },
         "MIDI INSTRUMENT"},
        {"MIDI without output", [] (PadTrack& p) { p.setMidiInstrumentSource ({}); }, "EMPTY"},
        {"set source", [] (PadTrack& p) { p.setSource (PadTrackSource::fromAudioSample (makeSample ("X"))); },
         "BEFORE"},
    };
    for (const auto& c : cases)
    {
        // "BEFORE" is a name that none of the changes produces, so a kept name can be told from
        // one reset to "EMPTY".
        PadTrack automatic (PadTrackId::fromGroupAndPad (1, 1), 1, "BEFORE", PadTrackNameMode::automatic, {}, {}, {},
                            {});
        c.change (automatic);
        EXPECT_EQ (automatic.name(), c.automaticName) << c.what;
        EXPECT_EQ (automatic.nameMode(), PadTrackNameMode::automatic) << c.what;

        // The same change must leave a custom name untouched, and must not switch the mode back to
        // automatic.
        auto custom = makePad();
        custom.setCustomName ("MY PAD");
        c.change (custom);
        EXPECT_EQ (custom.name(), "MY PAD") << c.what;
        EXPECT_EQ (custom.nameMode(), PadTrackNameMode::custom) << c.what;
    }
}

TEST (PadTrack, SetMidiInstrumentSourceClampsTheRootNote)
{
    struct Case
    {
        std::int32_t given, stored;
    };
    // Root notes are limited to 36 to 96 without any report: 20 is stored as 36 and 100 as 96,
    // while both ends pass unchanged.
    const Case cases[] = {{20, 36}, {36, 36}, {60, 60}, {96, 96}, {100, 96}};
    for (const auto& c : cases)
    {
        // Starts with a sample so the test also shows that switching to MIDI discards it.
        auto pad = makeSamplePad();
        MidiInstrumentSource midi;
        midi.rootNoteMidi = c.given;
        pad.setMidiInstrumentSource (midi);
        EXPECT_EQ (pad.sourceKind(), PadTrackSourceKind::midiInstrument);
        EXPECT_FALSE (pad.audioSampleSource().has_value());
        ASSERT_TRUE (pad.midiInstrumentSource().has_value());
        EXPECT_EQ (pad.midiInstrumentSource()->rootNoteMidi, c.stored) << c.given;
    }
}

TEST (PadTrack, SampleSettersDoNothingWithoutASample)
{
    auto pad = makePad();
    // The pad has a source, just not a sample, so these setters must look for the sample itself
    // and not merely for a pad that is not empty.
    pad.setMidiInstrumentSource ({});
    const PadSnapshot before (pad);

    EXPECT_FALSE (pad.setSampleRegion ({0.1, 0.5}));
    EXPECT_FALSE (pad.setAdsr ({0.1, 1.0, 0.1, 0.5, 0.1}));
    auto loop = SampleLoopSettings{true, 0.0, 2.0, 0.0, 2.0};
    EXPECT_FALSE (pad.setLoopSettings (loop));
    // The refusal comes before any fitting, so the caller's loop keeps its out-of-range end.
    EXPECT_DOUBLE_EQ (loop.loopEndNormalized, 2.0);
    pad.setPitchSemitones (7);
    pad.setReverse (true);
    pad.setMuteGroup (4);
    EXPECT_FALSE (pad.setVoiceSettings ({VoiceAllocationMode::monophonic, 4, 2, SampleChannelMode::mono}));
    EXPECT_FALSE (pad.setSampleChop (SampleChop{}));

    SampleCharacterSettings character;
    character.marlRate = 10;
    pad.setCharacterSettings (character);
    // Character settings behave differently from the loop: the caller's values are clamped, 10 to
    // 30, even though there is no sample to store them in.
    EXPECT_EQ (character.marlRate, 30);

    EXPECT_EQ (PadSnapshot (pad), before);
    EXPECT_EQ (pad.pitchSemitones(), 0);
}

TEST (PadTrack, SetSampleRegionValidatesAndRefitsTheLoop)
{
    auto pad = makeSamplePad();
    // The values are: active, start, end, crossfade in seconds, release. All three positions lie
    // outside the region set further down, so each of them has to move.
    auto loop = SampleLoopSettings{false, 0.1, 0.9, 1.0, 0.95};
    ASSERT_TRUE (pad.setLoopSettings (loop));

    // A region needs its start below its end and both within 0 to 1: the first is empty, the
    // second starts too low and the third ends too high.
    for (const SampleRegion bad : {SampleRegion{0.3, 0.3}, SampleRegion{-0.1, 0.5}, SampleRegion{0.5, 1.2}})
    {
        const PadSnapshot before (pad);
        EXPECT_FALSE (pad.setSampleRegion (bad));
        EXPECT_EQ (PadSnapshot (pad), before);
    }

    ASSERT_TRUE (pad.setSampleRegion ({0.2, 0.6}));
    // The region is stored as given and the loop is pulled inside it: start 0.1 becomes 0.2, end
    // 0.9 and release 0.95 become 0.6. The loop now lasts (0.6 - 0.2) * 2.0 s = 0.8 s, and the
    // crossfade comes down from 1.0 s to 0.4 s.
    const auto playback = pad.audioSampleSource()->playback;
    EXPECT_EQ (playback.region, (SampleRegion{0.2, 0.6}));
    EXPECT_DOUBLE_EQ (playback.loop.loopStartNormalized, 0.2);
    EXPECT_DOUBLE_EQ (playback.loop.loopEndNormalized, 0.6);
    EXPECT_DOUBLE_EQ (playback.loop.loopReleaseNormalized, 0.6);
    EXPECT_NEAR (playback.loop.crossfadeSeconds, 0.4, 1e-12);
}

TEST (PadTrack, SetLoopSettingsFitsHandsBackAndSwitchesToGate)
{
    auto pad = makeSamplePad();
    // Set before the loops, because setLoopSettings fits them to the region in force at the time
    // of the call.
    ASSERT_TRUE (pad.setSampleRegion ({0.2, 0.6}));

    auto inactive = SampleLoopSettings{false, 0.1, 0.9, 1.0, 0.95};
    // The argument is passed by reference and receives the fitted values, which is why the
    // caller's variable can be compared with the stored loop afterwards.
    EXPECT_TRUE (pad.setLoopSettings (inactive));
    EXPECT_DOUBLE_EQ (inactive.loopStartNormalized, 0.2);
    EXPECT_DOUBLE_EQ (inactive.loopEndNormalized, 0.6);
    EXPECT_EQ (pad.audioSampleSource()->playback.loop, inactive);
    EXPECT_EQ (pad.audioSampleSource()->playback.triggerMode, SampleTriggerMode::oneShot);

    // Start, end and release already lie within 0.2 to 0.6. Being active is what moves the trigger
    // mode from oneShot to gate; the inactive loop above left it alone.
    auto active = SampleLoopSettings{true, 0.3, 0.5, 0.0, 0.55};
    EXPECT_TRUE (pad.setLoopSettings (active));
    EXPECT_EQ (pad.audioSampleSource()->playback.loop, active);
    EXPECT_EQ (pad.audioSampleSource()->playback.triggerMode, SampleTriggerMode::gate);

    // A loop the fitting cannot mend is refused, but the fitted values still come back.
    const PadSnapshot before (pad);
    // The crossfade is NaN, which has no nearest valid value to be fitted to. Had it been stored,
    // the snapshots would differ, since NaN is unequal even to itself.
    auto broken = SampleLoopSettings{true, 0.3, 0.5, std::numeric_limits<double>::quiet_NaN(), 0.55};
    EXPECT_FALSE (pad.setLoopSettings (broken));
    EXPECT_EQ (PadSnapshot (pad), before);

    // Paired with a sample of 0 s: the loop is still accepted, and its crossfade comes back as 0.
    auto unfittable = SampleLoopSettings{true, 0.1, 0.9, 0.0, 0.95};
    auto silentPad = makePad();
    silentPad.setAudioSampleSource (makeSample ("X", 0.0));
    EXPECT_TRUE (silentPad.setLoopSettings (unfittable));
    EXPECT_DOUBLE_EQ (unfittable.crossfadeSeconds, 0.0);
}

TEST (PadTrack, SingleSampleSetters)
{
    auto pad = makeSamplePad();

    // The setter applies no limit to -30, whereas pitch automation clamps its points, for example
    // 30 to 24.
    pad.setPitchSemitones (-30);
    EXPECT_EQ (pad.pitchSemitones(), -30);
    pad.setReverse (true);
    EXPECT_TRUE (pad.audioSampleSource()->playback.reverse);

    struct MuteCase
    {
        std::int32_t given, stored;
    };
    // Mute groups are clamped to 0 to 32 and not refused: -3 becomes 0 and 40 becomes 32.
    for (const auto& c : {MuteCase{-3, 0}, MuteCase{0, 0}, MuteCase{17, 17}, MuteCase{40, 32}})
    {
        pad.setMuteGroup (c.given);
        EXPECT_EQ (pad.audioSampleSource()->playback.muteGroup, c.stored) << c.given;
    }

    EXPECT_TRUE (pad.setAdsr ({0.2, 0.8, 0.3, 0.5, 0.5}));
    const PadSnapshot beforeBadAdsr (pad);
    // Only the first value differs from the envelope accepted above, raised from 0.2 to 0.5. That
    // is enough for a refusal, and the earlier envelope stays.
    EXPECT_FALSE (pad.setAdsr ({0.5, 0.8, 0.3, 0.5, 0.5}));
    EXPECT_EQ (PadSnapshot (pad), beforeBadAdsr);
    EXPECT_EQ (pad.audioSampleSource()->playback.adsr, (AdsrEnvelope{0.2, 0.8, 0.3, 0.5, 0.5}));
}

TEST (PadTrack, SetVoiceSettingsChecksVoicesAndChokeGroup)
{
    struct Case
    {
        std::int32_t maxVoices;
        std::optional<std::int32_t> chokeGroup;
        bool accepted;
    };
    // Voices must be 1 to 64 and a choke group 1 to 16. Having no choke group is written as
    // nullopt, so 0 is refused. Nothing is clamped here, unlike the mute group.
    const Case cases[] = {
        {0, std::nullopt, false},
        {65, std::nullopt, false},
        {1, 0, false},
        {1, 17, false},
        {1, std::nullopt, true},
        {64, 16, true},
        {8, 1, true},
    };
    for (const auto& c : cases)
    {
        auto pad = makeSamplePad();
        const PadSnapshot before (pad);
        // The mode is monophonic in every row and 64 voices are still accepted, so the voice limit
        // is checked without regard to the mode.
        const SampleVoiceSettings voice{VoiceAllocationMode::monophonic, c.maxVoices, c.chokeGroup,
                                        SampleChannelMode::monoRight};
        EXPECT_EQ (pad.setVoiceSettings (voice), c.accepted) << c.maxVoices;
        if (c.accepted)
        {
            EXPECT_EQ (pad.audioSampleSource()->playback.voice, voice);
        }
        else
        {
            EXPECT_EQ (PadSnapshot (pad), before);
        }
    }
}

TEST (PadTrack, SetCharacterSettingsClampsAndHandsBack)
{
    auto pad = makeSamplePad();
    SampleCharacterSettings character;
    character.characterMode = CharacterMode::marl;
    character.marlRate = 10;
    character.marlGain = 150;
    // Clamps through the reference, 10 to 30 and 150 to 99, so the caller ends up with exactly
    // what was stored.
    pad.setCharacterSettings (character);
    EXPECT_EQ (character.marlRate, 30);
    EXPECT_EQ (character.marlGain, 99);
    EXPECT_EQ (pad.audioSampleSource()->playback.character, character);
}

TEST (PadTrack, SetSampleChopStoresOnlyValidChops)
{
    auto pad = makeSamplePad();
    // Goes through the normalising function to get a chop that the setter accepts, then spoils a
    // copy of it.
    const auto chop = normalizeChopCuePositions ({0.0, 0.5}, 1000);
    EXPECT_TRUE (pad.setSampleChop (chop));
    EXPECT_EQ (pad.audioSampleSource()->chop, chop);

    auto invalid = chop;
    // Moving only the first cue is enough to get the whole chop refused.
    invalid.cuePositionsNormalized[0] = 0.001;
    const PadSnapshot before (pad);
    EXPECT_FALSE (pad.setSampleChop (invalid));
    EXPECT_EQ (PadSnapshot (pad), before);
}

TEST (PadTrack, SetMixRequiresAValidStateRoutedToTheGroup)
{
    auto pad = makePad();
    PadTrackMixState mix;
    mix.levelDecibels = -6.0;
    mix.pan = 0.5;
    EXPECT_TRUE (pad.setMix (mix));
    EXPECT_EQ (pad.mix(), mix);

    // The level is within range, so only the route can cause the refusal; it also differs from the
    // stored -6, so a wrongly stored mix would show.
    auto otherRoute = mix;
    otherRoute.levelDecibels = 0.0;
    otherRoute.outputRoute = static_cast<PadTrackOutputRoute> (1);
    auto tooLoud = mix;
    tooLoud.levelDecibels = 12.5;
    for (const auto& refused : {otherRoute, tooLoud})
    {
        EXPECT_FALSE (pad.setMix (refused));
        EXPECT_EQ (pad.mix(), mix);
    }
}

TEST (PadTrack, InsertChainReplacementPrunesAutomation)
{
    auto pad = makePad();
    ASSERT_TRUE (pad.setInsertChain ({padTrackMakeInsert ("insert-3"), padTrackMakeInsert ("insert-4")}));
    ASSERT_TRUE (pad.setAutomationLane (padTrackMakeLane ("insert:insert-3:bypass", 1.0)));
    ASSERT_TRUE (pad.setAutomationLane (padTrackMakeLane ("insert:insert-3:param:0", 0.5)));
    ASSERT_TRUE (pad.setAutomationLane (padTrackMakeLane ("insert:insert-4:bypass", 1.0)));
    ASSERT_TRUE (pad.setAutomationLane (padTrackMakeLane ("pad.pitch", 12.0)));
    ASSERT_TRUE (pad.setAutomationLane (padTrackMakeLane ("mix.pan", -0.5)));

    // The id is in order and the type is at fault. The valid insert-4 beside it must not get
    // through on its own, and the insert-3 lanes must survive the failed call.
    auto invalid = padTrackMakeInsert ("insert-5", InsertEffectType::stutter);
    const PadSnapshot before (pad);
    EXPECT_FALSE (pad.setInsertChain ({padTrackMakeInsert ("insert-4"), invalid}));
    EXPECT_EQ (PadSnapshot (pad), before);

    // A newly built insert takes the place of the old insert-4, yet its lane stays, because lanes
    // are matched to inserts by id. Both insert-3 lanes go, and the rest read back in order of
    // parameter id.
    ASSERT_TRUE (pad.setInsertChain ({padTrackMakeInsert ("insert-4")}));
    std::vector<std::string> remaining;
    for (const auto& lane : pad.automationLanes())
        remaining.push_back (lane.parameterId);
    EXPECT_EQ (remaining, (std::vector<std::string>{"insert:insert-4:bypass", "mix.pan", "pad.pitch"}));
}

TEST (PadTrack, InsertParameterAndAutomationUseThePadCatalogue)
{
    auto pad = makePad();
    ASSERT_TRUE (pad.setInsertChain ({padTrackMakeInsert ("insert-1")}));
    // An out-of-range value is clamped and still counts as accepted, whereas an unknown index or
    // insert id below is refused.
    EXPECT_TRUE (pad.setInsertParameter ("insert-1", 1, 1.7f));
    EXPECT_FLOAT_EQ (pad.insertChain()[0].params[1], 1.0f);
    EXPECT_FALSE (pad.setInsertParameter ("insert-1", 5, 0.5f));
    EXPECT_FALSE (pad.setInsertParameter ("insert-9", 0, 0.5f));

    EXPECT_TRUE (pad.setAutomationLane (padTrackMakeLane ("pad.pitch", 30.0)));
    ASSERT_EQ (pad.automationLanes().size(), 1u);
    EXPECT_DOUBLE_EQ (pad.automationLanes()[0].points[0].value, 24.0);

    const PadSnapshot before (pad);
    // On its own, a lane with an unknown id is refused. Inside a list it is only left out, as
    // "nowhere" is further down, while a repeated id refuses the entire list.
    EXPECT_FALSE (pad.setAutomationLane (padTrackMakeLane ("group.unknown", 1.0)));
    EXPECT_FALSE (pad.setAutomationLanes ({padTrackMakeLane ("mix.pan", 0.0), padTrackMakeLane ("mix.pan", 1.0)}));
    EXPECT_EQ (PadSnapshot (pad), before);

    EXPECT_TRUE (pad.setAutomationLanes ({padTrackMakeLane ("mix.pan", 0.0), padTrackMakeLane ("nowhere", 1.0)}));
    ASSERT_EQ (pad.automationLanes().size(), 1u);
    EXPECT_EQ (pad.automationLanes()[0].parameterId, "mix.pan");

    EXPECT_TRUE (pad.removeAutomationLane ("mix.pan"));
    // The lane is already gone, so the second call has nothing to remove and says so.
    EXPECT_FALSE (pad.removeAutomationLane ("mix.pan"));
    EXPECT_TRUE (pad.automationLanes().empty());
}

TEST (PadTrack, CustomNameAndColour)
{
    auto pad = makePad();
    pad.setCustomName ("LEAD");
    EXPECT_EQ (pad.name(), "LEAD");
    EXPECT_EQ (pad.nameMode(), PadTrackNameMode::custom);

    const TrackColour colour{true, 10, 20, 30};
    EXPECT_TRUE (pad.setTrackColour (colour));
    EXPECT_EQ (pad.trackColour(), colour);
    // Equality covers the last colour value and the custom flag too, so the same numbers with
    // custom off are a different colour.
    EXPECT_NE (pad.trackColour(), (TrackColour{true, 10, 20, 31}));
    EXPECT_NE (pad.trackColour(), (TrackColour{false, 10, 20, 30}));
}
