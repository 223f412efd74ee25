/*
 * Checks how a track normalises its state on construction and which later changes its setters
 * accept. Instrument tracks can hold a plug-in and a MIDI input id, while audio tracks drop or
 * refuse both. The tests build a track through the helpers, call a setter that reports success as
 * a bool, then read the getters back, so a refusal is judged by the result and by the state left
 * behind. Insert chain and automation lanes are linked: lanes are accepted and pruned against the
 * chain currently set.
 */
#include "domain/AudioTrack.h"

#include <gtest/gtest.h>

using namespace qo::domain;

namespace
{
// Builds a plug-in record that tracks accept as complete. Tests spoil a copy by clearing one
// field, name or identifier, so the identifier must stay filled in here or the accepting cases
// would fail.
ExternalPluginInsertState makePlugin (std::string name, std::string descriptiveName = {})
{
    ExternalPluginInsertState plugin;
    plugin.name = std::move (name);
    plugin.descriptiveName = std::move (descriptiveName);
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Keys-99";
    return plugin;
}

// The default id of 7 shows up in results: an unnamed instrument is expected to become INSTRUMENT
// 7.
AudioTrack makeTrack (AudioTrackKind kind, std::string name = "TRACK",
                      std::optional<ExternalPluginInsertState> plugin = std::nullopt, std::string midiInput = {},
                      std::uint64_t id = 7)
{
    return {id,   std::move (name),   MixState{},           InsertChain{}, TrackColour{}, AudioTrackChannelMode::stereo,
            kind, std::move (plugin), std::move (midiInput)};
}

AutomationLane makeLane (std::string parameterId, double value)
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.points = {{1.0, value}};
    return lane;
}
} // namespace

TEST (AudioTrack, ConstructionNormalisesByKind)
{
    auto incomplete = makePlugin ("Keys");
    // An empty name alone is enough for the constructor to drop the plug-in, although the
    // identifier is still set.
    incomplete.name.clear();

    struct Case
    {
        const char* what;
        AudioTrackKind kind;
        std::string name;
        std::optional<ExternalPluginInsertState> plugin;
        std::string midiInput;
        std::string expectedName;
        bool hasPlugin;
        std::string expectedMidiInput;
    };
    // The out-of-range kind 4 loses its plug-in and MIDI input just as audio does, so the
    // constructor has to ask whether the kind is instrument, not whether it differs from audio.
    const Case cases[] = {
        {"audio drops plug-in and input", AudioTrackKind::audio, "VOX", makePlugin ("Keys"), "midi-in", "VOX", false,
         ""},
        {"unnamed audio stays unnamed", AudioTrackKind::audio, "", std::nullopt, "", "", false, ""},
        {"unknown kind behaves as audio", static_cast<AudioTrackKind> (4), "X", makePlugin ("Keys"), "midi-in", "X",
         false, ""},
        {"unnamed instrument is named after its id", AudioTrackKind::instrument, "", std::nullopt, "midi-in",
         "INSTRUMENT 7", false, "midi-in"},
        {"instrument keeps a complete plug-in", AudioTrackKind::instrument, "KEYS", makePlugin ("Keys"), "", "KEYS",
         true, ""},
        {"instrument drops an incomplete plug-in", AudioTrackKind::instrument, "KEYS", incomplete, "", "KEYS", false,
         ""},
    };
    for (const auto& c : cases)
    {
        const auto track = makeTrack (c.kind, c.name, c.plugin, c.midiInput);
        EXPECT_EQ (track.name(), c.expectedName) << c.what;
        EXPECT_EQ (track.instrumentPlugin().has_value(), c.hasPlugin) << c.what;
        EXPECT_EQ (track.instrumentMidiInputSourceId(), c.expectedMidiInput) << c.what;
        EXPECT_EQ (track.isInstrument(), c.kind == AudioTrackKind::instrument) << c.what;
        EXPECT_TRUE (track.automationLanes().empty()) << c.what;
    }
}

TEST (AudioTrack, SetInstrumentPluginRenamesInstrumentTracksOnly)
{
    auto instrument = makeTrack (AudioTrackKind::instrument, "OLD");
    // The descriptive name is preferred for the track name, so OLD becomes Grand Keys while the
    // stored plug-in keeps its own name, Keys. Without a descriptive name, as with Bass below, the
    // plain name is used.
    EXPECT_TRUE (instrument.setInstrumentPlugin (makePlugin ("Keys", "Grand Keys")));
    EXPECT_EQ (instrument.name(), "Grand Keys");
    ASSERT_TRUE (instrument.instrumentPlugin().has_value());
    EXPECT_EQ (instrument.instrumentPlugin()->name, "Keys");

    EXPECT_TRUE (instrument.setInstrumentPlugin (makePlugin ("Bass")));
    EXPECT_EQ (instrument.name(), "Bass");

    auto incomplete = makePlugin ("Lead");
    incomplete.identifier.clear();
    // A refused plug-in must change nothing: Lead has a name but no identifier, so the track name
    // and the plug-in both remain Bass.
    EXPECT_FALSE (instrument.setInstrumentPlugin (incomplete));
    EXPECT_EQ (instrument.name(), "Bass");
    EXPECT_EQ (instrument.instrumentPlugin()->name, "Bass");

    auto audio = makeTrack (AudioTrackKind::audio, "VOX");
    EXPECT_FALSE (audio.setInstrumentPlugin (makePlugin ("Keys", "Grand Keys")));
    EXPECT_EQ (audio.name(), "VOX");
    EXPECT_FALSE (audio.instrumentPlugin().has_value());
}

TEST (AudioTrack, ClearInstrumentPlugin)
{
    auto withoutPlugin = makeTrack (AudioTrackKind::instrument, "KEYS");
    EXPECT_FALSE (withoutPlugin.clearInstrumentPlugin());

    auto audio = makeTrack (AudioTrackKind::audio);
    EXPECT_FALSE (audio.clearInstrumentPlugin());

    auto named = makeTrack (AudioTrackKind::instrument, "KEYS", makePlugin ("Keys"));
    EXPECT_TRUE (named.clearInstrumentPlugin());
    EXPECT_FALSE (named.instrumentPlugin().has_value());
    EXPECT_EQ (named.name(), "KEYS");

    // Id 42 differs from the helper's default, which proves that the number in the fallback name
    // comes from the track. A non-empty name, as in the case above, survives the clear.
    auto unnamed = makeTrack (AudioTrackKind::instrument, "KEYS", makePlugin ("Keys"), {}, 42);
    unnamed.setName ("");
    EXPECT_TRUE (unnamed.clearInstrumentPlugin());
    EXPECT_EQ (unnamed.name(), "INSTRUMENT 42");
}

TEST (AudioTrack, MidiInputSourceIdOnlyOnInstrumentTracksAndOnlyWhenChanged)
{
    auto instrument = makeTrack (AudioTrackKind::instrument);
    EXPECT_TRUE (instrument.setInstrumentMidiInputSourceId ("midi-in-1"));
    EXPECT_EQ (instrument.instrumentMidiInputSourceId(), "midi-in-1");
    // The result tells whether the id changed, so repeating the same id gives false, while going
    // back to an empty id counts as a change.
    EXPECT_FALSE (instrument.setInstrumentMidiInputSourceId ("midi-in-1"));
    EXPECT_TRUE (instrument.setInstrumentMidiInputSourceId (""));

    auto audio = makeTrack (AudioTrackKind::audio);
    EXPECT_FALSE (audio.setInstrumentMidiInputSourceId ("midi-in-1"));
    EXPECT_TRUE (audio.instrumentMidiInputSourceId().empty());
}

TEST (AudioTrack, MixChainAndAutomationFollowTheChannelRules)
{
    auto track = makeTrack (AudioTrackKind::audio);
    MixState mix;
    mix.sendBLevel = 0.7;
    EXPECT_TRUE (track.setMix (mix));
    EXPECT_EQ (track.mix(), mix);
    MixState bad;
    bad.sendALevel = 1.5;
    // A send level of 1.5 is refused rather than clamped, so the earlier mix with sendBLevel 0.7
    // must still be in place.
    EXPECT_FALSE (track.setMix (bad));
    EXPECT_EQ (track.mix(), mix);

    auto insert = makeInternalInsertEffect (InsertEffectType::reverb);
    // The parameter and lane calls below find the insert by this id, so the chain must be set
    // before them.
    insert.id = "insert-3";
    ASSERT_TRUE (track.setInsertChain ({insert}));
    EXPECT_TRUE (track.setInsertParameter ("insert-3", 2, 0.1f));
    // Unlike the mix setter, the lane setter clamps: 2.0 is accepted and stored as 1.0.
    ASSERT_TRUE (track.setAutomationLane (makeLane ("insert:insert-3:param:3", 2.0)));
    EXPECT_DOUBLE_EQ (track.automationLanes()[0].points[0].value, 1.0);
    ASSERT_TRUE (track.setAutomationLane (makeLane ("mix.pan", 0.25)));
    EXPECT_FALSE (track.setAutomationLane (makeLane ("pad.start", 0.25)));

    // Emptying the chain also removes the lane bound to insert-3, while mix.pan depends on no
    // insert and stays.
    ASSERT_TRUE (track.setInsertChain ({}));
    ASSERT_EQ (track.automationLanes().size(), 1u);
    EXPECT_EQ (track.automationLanes()[0].parameterId, "mix.pan");

    EXPECT_TRUE (track.setAutomationLanes ({}));
    EXPECT_TRUE (track.automationLanes().empty());
    EXPECT_FALSE (track.removeAutomationLane ("mix.pan"));

    track.setName ("DRUMS");
    EXPECT_EQ (track.name(), "DRUMS");
    EXPECT_TRUE (track.setTrackColour ({true, 0, 0, 255}));
    EXPECT_EQ (track.trackColour(), (TrackColour{true, 0, 0, 255}));
}

TEST (AudioTrack, EnumValuesAreStable)
{
    // Pins the numbers so that reordering the enumerators is noticed here.
    EXPECT_EQ (static_cast<std::int32_t> (AudioTrackKind::audio), 0);
    EXPECT_EQ (static_cast<std::int32_t> (AudioTrackKind::instrument), 1);
    EXPECT_EQ (static_cast<std::int32_t> (AudioTrackChannelMode::stereo), 0);
    EXPECT_EQ (static_cast<std::int32_t> (AudioTrackChannelMode::mono), 1);
    // Constructed directly because makeTrack fixes the channel mode to stereo.
    const AudioTrack mono (1, "M", {}, {}, {}, AudioTrackChannelMode::mono, AudioTrackKind::audio, std::nullopt, {});
    EXPECT_EQ (mono.channelMode(), AudioTrackChannelMode::mono);
    EXPECT_EQ (mono.id(), 1u);
}
