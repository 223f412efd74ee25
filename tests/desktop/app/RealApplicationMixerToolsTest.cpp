#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/RealApplicationToolBeat.h"
#include "tests/desktop/plugins/PluginFixtures.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The mixer, insert and track tools in the real application on a private JACK server, steered
// by the official client: "A1 Sine", with the gain fixture (a copy that starts at half gain) in
// ~/.vst3 and in the known list the application's scan child made. GROUP A set to -6 dB by
// qo_set_mixer_channel plays A1 6.0 dB lower and GROUP A's strip beside the pads shows another
// level, which Ctrl+Z takes back with the sound; a "filter-low-pass" insert on pad A1 with its
// Cutoff at 0 takes A1 at least 20 dB down, and the same insert replaced by the gain fixture
// that qo_get_external_insert_plugins lists plays A1 6.02 dB below its dry level. A new
// instrument track with a MIDI clip, coloured #00FF7F, shows the clip in that colour on the SONG
// timeline; the sine fixture (scanned beside the gain fixture), as the browser lists it, loaded
// onto that track shows in the project's state, and Ctrl+Z takes it off; loaded onto pad A3,
// its editor window opened by qo_pad_open_instrument_editor shows. Every insert and track tool is
// also called once in a way it refuses.

using namespace qo::test;
using namespace qo::test::tool_beat;

namespace
{
Burst realApplicationMixerToolsBurstOf (const juce::AudioBuffer<float>& recorded)
{
    return findBurst (recorded.getReadPointer (0), recorded.getNumSamples(), ApplicationOnJack::sampleRate);
}

/** Whether the shot holds spring green (#00FF7F) as the SONG timeline draws a clip in it: laid
    over the dark lane at 82 % or brightened for its edge, green leads and blue stays half of it. */
bool realApplicationMixerToolsShowsSpringGreen (const Screenshot& shot)
{
    for (int y = shot.area.getY(); y < shot.area.getBottom(); ++y)
        for (int x = shot.area.getX(); x < shot.area.getRight(); ++x)
            if (const auto pixel = shot.at (x, y); pixel.getGreen() >= 170 && pixel.getRed() <= 90 &&
                                                   pixel.getBlue() >= 60 && pixel.getGreen() - pixel.getBlue() >= 70)
                return true;

    return false;
}
} // namespace

class RealApplicationMixerTools : public RealApplicationToolBeat
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        if (const auto why = qo::desktop::test::whyPluginFixturesAreMissing(); why.isNotEmpty())
            fixturesMissing = why;

        auto application = RealApplicationToolBeat::makeApplication();
        application->prepareHome = [this] (const juce::File& home)
        {
            installed = qo::desktop::test::installFixture (qo::desktop::test::gainFixtureBundle, "QoGainHalfGain",
                                                           home.getChildFile (".vst3"));
            synth = qo::desktop::test::installFixture (qo::desktop::test::sineFixtureBundle, "QoSineFixture",
                                                       home.getChildFile (".vst3"));
        };
        application->storeSettings = [this] (juce::PropertiesFile& settings)
        {
            if (const auto known = qo::desktop::test::scannedKnownListOf ({installed, synth}))
                settings.setValue (qo::desktop::PluginScanSettings::knownListKey, known.get());
        };
        return application;
    }

    /** A1 pressed again and heard: its burst, the recording failing the test. A press that
        sounds nothing at all, unless `maySoundNothing` (an insert that takes it far down), fails
        with what the application and the server said and where the application's threads were. */
    Burst pressA1 (bool maySoundNothing = false)
    {
        juce::String problem;
        const auto recorded = app->recordPressOnLoadedA1 (1.0, problem);
        const auto burst = realApplicationMixerToolsBurstOf (recorded);
        EXPECT_EQ (problem, "");

        if (problem.isEmpty() && burst.length() == 0 && ! maySoundNothing)
        {
            const auto unreadable =
                std::any_of (recorded.getReadPointer (0), recorded.getReadPointer (0) + recorded.getNumSamples(),
                             [] (float sample) { return ! std::isfinite (sample); });
            ADD_FAILURE() << "A1 sounded nothing"
                          << (unreadable ? " (the recording holds NaN or infinite samples)" : "")
                          << "; the application: " << app->application->describeForFailure()
                          << "\njackd: " << app->server.logText();
        }

        return burst;
    }

    static float decibelsBelow (const Burst& burst, const Burst& reference)
    {
        return juce::Decibels::gainToDecibels (burst.peak / reference.peak, -200.0f);
    }

    juce::String fixturesMissing;
    juce::File installed, synth;
};

TEST_F (RealApplicationMixerTools, ToolsMixInsertAndColourWhatTheMusicianHearsAndSees)
{
    if (fixturesMissing.isNotEmpty())
        GTEST_SKIP() << fixturesMissing;

    juce::String problem;
    const auto dry = realApplicationMixerToolsBurstOf (app->recordPressOnA1 (1.0, problem));
    ASSERT_EQ (problem, "");
    ASSERT_GT (dry.length(), 0) << "A1 did not sound";

    // GROUP A's level: the strip beside the pads shows it and A1 follows; Ctrl+Z takes both back.
    const auto stripArea = app->places.padsStrip (false);
    const auto strip =
        qo::desktop::layoutChannelStrip (stripArea.withZeroOrigin(), qo::desktop::ChannelStripKind::group, true);
    const auto valueBox = app->places.window.getPosition() + strip.valueBox.getPosition() + stripArea.getPosition();
    const auto valueOnScreen = strip.valueBox.withPosition (valueBox);
    const auto levelBefore = takeScreenshot (valueOnScreen);
    ASSERT_TRUE (levelBefore.has_value());

    callAll ({{"qo_set_mixer_channel", R"({"target": {"kind": "group", "groupIndex": 1}, "levelDecibels": -6})", {}},
              {"qo_set_mixer_channel", R"({"target": {"kind": "group", "groupIndex": 1}})",
               "No mixer fields were provided"}});
    const auto levelShown =
        waitForScreen (valueOnScreen, [&] (const Screenshot& shot) { return ! shot.sameAs (*levelBefore); });
    EXPECT_TRUE (levelShown.has_value()) << "the strip did not show the new level";

    if (levelShown.has_value())
        keepScreenshotForReader (*levelShown, "group-a-level-minus-6.png");

    EXPECT_NEAR (decibelsBelow (pressA1(), dry), -6.0f, 0.2f);

    ASSERT_TRUE (pressUndo());
    EXPECT_TRUE (
        waitForScreen (valueOnScreen, [&] (const Screenshot& shot) { return shot.sameAs (*levelBefore); }).has_value())
        << "Ctrl+Z did not bring the strip's level back";
    EXPECT_NEAR (decibelsBelow (pressA1(), dry), 0.0f, 0.2f);

    // A low-pass insert on pad A1 with its cutoff at the bottom.
    const juce::String padA1 = R"({"kind": "pad", "groupIndex": 1, "padIndex": 1})";
    const auto added = callAll (
        {{"qo_add_insert", R"({"target": )" + padA1 + R"(, "effectType": "filter-low-pass"})", {}},
         {"qo_add_insert", R"({"target": )" + padA1 + R"(, "effectType": "pitch"})", "effectType is not assignable"}});
    ASSERT_EQ (added.size(), 2);
    const auto lowPass = added[0]["addedEffect"]["effectId"].toString();
    const auto onA1 = [&] (const juce::String& effectId, const juce::String& more)
    { return R"({"target": )" + padA1 + R"(, "effectId": ")" + effectId + "\"" + more + "}"; };

    callAll ({{"qo_set_internal_effect_param", onA1 (lowPass, R"(, "paramName": "Cutoff", "normalized": 0)"), {}},
              {"qo_set_internal_effect_param", onA1 (lowPass, R"(, "paramName": "cut off", "normalized": 0)"),
               "Unknown paramName for this effect: cut off"},
              {"qo_set_insert_param", onA1 (lowPass, R"(, "paramIndex": 4, "normalized": 0)"),
               "paramIndex is outside this effect's parameter layout"}});
    EXPECT_LE (decibelsBelow (pressA1 (true), dry), -20.0f);

    // The same place taken by the gain fixture, as the insert chooser lists it.
    const auto listed = callAll ({{"qo_get_external_insert_plugins", "{}", {}}});
    ASSERT_EQ (listed.size(), 1);
    juce::var gain;

    if (const auto* plugins = listed[0]["plugins"].getArray())
        for (const auto& plugin : *plugins)
            if (plugin["name"].toString() == "QoGainFixture")
                gain = plugin;

    ASSERT_TRUE (gain.isObject()) << juce::JSON::toString (listed[0]);
    const auto replaced = callAll (
        {{"qo_replace_external_plugin_insert",
          onA1 (lowPass, R"(, "plugin": )" + juce::JSON::toString (gain, true)),
          {}},
         {"qo_replace_external_plugin_insert", onA1 ("insert-0", R"(, "plugin": )" + juce::JSON::toString (gain, true)),
          "Unknown effectId for target"}});
    ASSERT_EQ (replaced.size(), 2);
    const auto plugin = replaced[0]["replacementEffect"]["effectId"].toString();
    EXPECT_NEAR (decibelsBelow (pressA1(), dry), -6.02f, 0.2f);

    // Each insert tool once more, as it should be called and as it is refused.
    const auto copies = callAll (
        {{"qo_get_internal_effect_types", "{}", {}},
         {"qo_get_insert_chain", R"({"target": )" + padA1 + "}", {}},
         {"qo_get_insert_chain", R"({"target": {"kind": "bus"}})",
          "target.kind must be pad, group, audio_track, send_a, send_b, or master"},
         {"qo_duplicate_insert",
          R"({"sourceTarget": )" + padA1 +
              R"(, "destinationTarget": {"kind": "group", "groupIndex": 2}, )"
              R"("effectId": ")" +
              plugin + R"(", "insertIndex": 0})",
          {}},
         {"qo_duplicate_insert",
          R"({"sourceTarget": )" + padA1 + R"(, "destinationTarget": )" + padA1 + R"(, "effectId": ")" + plugin +
              R"(", "insertIndex": 0})",
          "sourceTarget and destinationTarget are the same; use qo_reorder_insert"},
         {"qo_set_insert_param", onA1 (plugin, R"(, "paramIndex": 0, "normalized": 0.5)"),
          "qo_set_insert_param only supports internal insert effects"},
         {"qo_reorder_insert", onA1 (plugin, R"(, "insertIndex": 2)"), "insertIndex is outside this insert chain"},
         {"qo_reorder_insert", onA1 (plugin, R"(, "insertIndex": 1)"), {}}});
    ASSERT_EQ (copies.size(), 8);
    EXPECT_EQ (copies[0]["effectTypes"].size(), 16);
    EXPECT_EQ (copies[1]["chain"].size(), 1);
    const auto groupB = R"({"target": {"kind": "group", "groupIndex": 2}, "effectId": ")" +
                        copies[3]["duplicatedEffect"]["effectId"].toString() + "\"";

    const auto chainEdits =
        callAll ({{"qo_set_insert_bypass", groupB + "}", {}},
                  {"qo_set_insert_bypass", groupB + R"(, "bypassed": 1})", "bypassed must be a boolean"},
                  {"qo_replace_insert", groupB + R"(, "effectType": "reverb"})", {}},
                  {"qo_replace_insert", groupB + R"(, "effectType": "reverb"})", "Unknown effectId for target"},
                  {"qo_remove_insert", onA1 (plugin, {}), {}},
                  {"qo_remove_insert", onA1 (plugin, {}), "Unknown effectId for target"}});
    ASSERT_EQ (chainEdits.size(), 6);
    EXPECT_TRUE (static_cast<bool> (chainEdits[0]["bypassed"]));
    EXPECT_EQ (chainEdits[2]["replacementEffect"]["type"].toString(), "reverb");
    EXPECT_EQ (chainEdits[4]["removedEffect"]["kind"].toString(), "external_plugin");
    EXPECT_NEAR (decibelsBelow (pressA1(), dry), 0.0f, 0.2f) << "A1 plays dry again";

    // A new track coloured on the SONG timeline, and the track tools once each way.
    const auto body =
        app->places.inWindow (app->places.playerLayout().upperBodyArea) + app->places.window.getPosition();
    const auto bodyBefore = takeScreenshot (body);
    ASSERT_TRUE (bodyBefore.has_value());
    EXPECT_FALSE (realApplicationMixerToolsShowsSpringGreen (*bodyBefore));

    const auto tracks = callAll (
        {{"qo_add_audio_track", R"({"name": "Drums"})", {}},
         {"qo_add_audio_track", R"({"channelMode": "quad"})", "channelMode must be mono or stereo"},
         {"qo_add_instrument_track", "{}", {}},
         {"qo_add_instrument_track", "{}", {}},
         {"qo_add_instrument_track", R"({"expectedGeneration": "x"})", "expectedGeneration must be an integer"}});
    ASSERT_EQ (tracks.size(), 5);
    const auto drums = tracks[0]["audioTrackId"].toString();
    const auto keys = tracks[2]["audioTrackId"].toString();
    const auto spare = tracks[3]["audioTrackId"].toString();
    const auto onTrack = [] (const juce::String& id, const juce::String& more)
    { return R"({"audioTrackId": )" + id + more + "}"; };

    const auto trackEdits = callAll (
        {{"qo_timeline_draw_midi_clip", onTrack (keys, R"(, "timelineStartTick": 0, "timelineLengthTicks": 1536)"), {}},
         {"qo_set_timeline_track_color",
          R"({"target": {"kind": "audio_track", "audioTrackId": )" + keys + R"(}, "colorHex": " #00ff7f "})",
          {}},
         {"qo_set_timeline_track_color",
          R"({"target": {"kind": "audio_track", "audioTrackId": )" + keys + R"(}, "colorHex": "#00ff7"})",
          "colorHex must be #RRGGBB or RRGGBB"},
         {"qo_rename_audio_track", onTrack (drums, R"(, "name": "Beat")"), {}},
         {"qo_rename_audio_track", onTrack (drums, R"(, "name": "  ")"), "name must not be empty"},
         {"qo_duplicate_timeline_track", onTrack (drums, ""), {}},
         {"qo_duplicate_timeline_track", onTrack ("424242", ""), "Unknown audioTrackId"},
         {"qo_set_instrument_track_input", onTrack (keys, ""), "Provide sharedInstanceId or plugin"},
         {"qo_set_instrument_track_input", onTrack (keys, R"(, "sharedInstanceId": "none")"),
          "Unknown sharedInstanceId"},
         {"qo_set_instrument_track_midi_input_source",
          onTrack (keys, R"(, "midiInputSourceId": "__internal_keyboard")"),
          {}},
         {"qo_set_instrument_track_midi_input_source", onTrack (keys, R"(, "midiInputSourceId": "jack:gone")"),
          "Unknown midiInputSourceId; use qo_get_project_state.midiInputSources"},
         {"qo_open_instrument_track_editor", onTrack (keys, ""), "Instrument track has no assigned instrument plugin"},
         {"qo_delete_instrument_track", onTrack (drums, ""), "Unknown instrument track audioTrackId"},
         {"qo_delete_instrument_track", onTrack (spare, ""), {}}});
    ASSERT_EQ (trackEdits.size(), 14);
    EXPECT_EQ (trackEdits[1]["trackColour"]["hex"].toString(), "#00FF7F");
    EXPECT_EQ (trackEdits[5]["kind"].toString(), "audio");

    const auto coloured =
        waitForScreen (body, [&] (const Screenshot& shot) { return realApplicationMixerToolsShowsSpringGreen (shot); });
    EXPECT_TRUE (coloured.has_value()) << "the SONG timeline does not show the track's colour";

    if (coloured.has_value())
        keepScreenshotForReader (*coloured, "song-track-coloured.png");

    // The synth fixture, as the browser lists the instruments, loaded onto the new track: the
    // project's state shows it there and Ctrl+Z takes it off again as one step.
    const auto instruments = callAll ({{"qo_browser_list_instruments", "{}", {}}});
    ASSERT_EQ (instruments.size(), 1);
    juce::var sine;

    if (const auto* choices = instruments[0]["instruments"].getArray())
        for (const auto& instrument : *choices)
            if (instrument["plugin"]["name"].toString() == "QoSineFixture")
                sine = instrument["plugin"];

    ASSERT_TRUE (sine.isObject()) << juce::JSON::toString (instruments[0]);
    const auto loaded = callAll (
        {{"qo_set_instrument_track_input", onTrack (keys, R"(, "plugin": )" + juce::JSON::toString (sine, true)), {}},
         {"qo_set_instrument_track_input", onTrack (drums, R"(, "plugin": )" + juce::JSON::toString (sine, true)),
          "Unknown instrument track audioTrackId"}});
    ASSERT_EQ (loaded.size(), 2);
    EXPECT_EQ (loaded[0]["instrumentPlugin"]["name"].toString(), "QoSineFixture");

    const auto instrumentOfKeys = [&]
    {
        const auto state = callAll ({{"qo_get_project_state", "{}", {}}});

        if (state.size() == 1)
            if (const auto* stateTracks = state[0]["audioTracks"].getArray())
                for (const auto& track : *stateTracks)
                    if (track["audioTrackId"].toString() == keys)
                        return track["instrumentPlugin"]["name"].toString();

        return juce::String ("no track");
    };

    EXPECT_EQ (instrumentOfKeys(), "QoSineFixture");
    ASSERT_TRUE (pressUndo());

    // The key press reaches the window through the X server, the next call through the tool
    // server: asked again until the state shows the step taken back (or 40 tries).
    auto afterUndo = instrumentOfKeys();

    for (int attempt = 0; attempt < 40 && afterUndo.isNotEmpty(); ++attempt)
    {
        juce::Thread::sleep (250);
        afterUndo = instrumentOfKeys();
    }

    EXPECT_EQ (afterUndo, "") << "Ctrl+Z did not take the synth off the track";

    // The same synth on pad A3, and its editor window (the generic one: the fixture has none of
    // its own) opened by the pad tool shows on the display.
    const juce::String padA3 = R"("groupIndex": 1, "padIndex": 3)";
    const auto editor = callAll ({{"qo_browser_load_instrument_to_pad",
                                   R"({"plugin": )" + juce::JSON::toString (sine, true) + ", " + padA3 + "}",
                                   {}},
                                  {"qo_pad_open_instrument_editor", "{" + padA3 + "}", {}}});
    ASSERT_EQ (editor.size(), 2);
    const auto window = waitForWindowNamed ("^QoSineFixture$");
    ASSERT_TRUE (window.has_value()) << "no editor window of the synth showed";
}
