/*
 * Checks the tools that add, rename, duplicate, colour and delete SONG tracks, and those that give
 * an instrument track its MIDI input, plug-in and editor. A test sends JSON through `call`, takes
 * ids from the answer and uses them to find the track, lane or clip in the session and song, so
 * the answer and the model are compared with each other. `steps.calls` holds the project steps the
 * tools opened; tracks and names set up through the session do not appear there. The instrument
 * tests also supply the MIDI device list and the editor hook, which stand outside the project.
 */
#include "desktop/mcp/tools/tracks/TrackTools.h"

#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The track tools: SONG tracks added and renamed, and the sidebar's custom colours set, each
// one project step; a colour a track already has opens no step.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class TrackToolsTest : public qo::test::TimelineToolTestHost
    {
    };

    TEST_F (TrackToolsTest, AddedTracksAnswerTheirIdsLaneAndMode)
    {
        // With no arguments the track is stereo, in the answer as well as in the session.
        const auto stereo = call ("qo_add_audio_track", "{}");
        const auto trackId = idOf (stereo["audioTrackId"]);

        EXPECT_EQ (steps.calls, (Calls{"begin Add stereo audio track", "commit"}));
        EXPECT_EQ (stereo["channelMode"].toString(), "stereo");
        // `laneOfTrack` returns 0 when it finds no lane, so 0 is ruled out before the two ids are
        // compared.
        EXPECT_NE (idOf (stereo["audioLaneId"]), 0u);
        EXPECT_EQ (idOf (stereo["audioLaneId"]), laneOfTrack (trackId));
        // The next line dereferences the result, so a missing track must end the test here.
        ASSERT_NE (session.findAudioTrack (trackId), nullptr);
        EXPECT_EQ (session.findAudioTrack (trackId)->channelMode(), domain::AudioTrackChannelMode::stereo);

        steps.calls.clear();
        // The mode is trimmed and matched without regard to case. The step is named after the
        // mode, not after the name given.
        const auto mono = call ("qo_add_audio_track", R"({"name": "Drums", "channelMode": " MONO "})");
        EXPECT_EQ (steps.calls, (Calls{"begin Add mono audio track", "commit"}));
        EXPECT_EQ (session.findAudioTrack (idOf (mono["audioTrackId"]))->name(), "Drums");

        const auto instrument = call ("qo_add_instrument_track", "{}");
        EXPECT_EQ (instrument["kind"].toString(), "instrument");
        EXPECT_TRUE (session.findAudioTrack (idOf (instrument["audioTrackId"]))->isInstrument());
        // Just the last entry is compared, which leaves the wording of this step's name open.
        EXPECT_EQ (steps.calls.back(), "commit");

        expectRefusedWithoutChange ("qo_add_audio_track", R"({"channelMode": "quad"})",
                                    "channelMode must be mono or stereo");
        expectRefusedWithoutChange ("qo_add_audio_track", R"({"name": 3})", "name must be a string");
    }

    TEST_F (TrackToolsTest, ADuplicatedAudioTrackTakesItsClipsUnderNewIdsAndTheSongPlays)
    {
        const auto trackId = addAudioTrack();
        ASSERT_TRUE (session.renameAudioTrack (trackId, "Drums"));
        const auto first = addAudioClip (laneOfTrack (trackId), 0);
        const auto second = addAudioClip (laneOfTrack (trackId), 768);
        // Adding tracks and clips leaves the playback target alone, so the switch to the song
        // checked further down must come from the duplicate call.
        ASSERT_FALSE (session.getActivePlaybackTarget().isSong());

        const auto copy =
            call ("qo_duplicate_timeline_track", ("{\"audioTrackId\": " + juce::String (trackId) + "}").toRawUTF8());

        // The step carries the source track's name in upper case: Drums becomes DRUMS.
        EXPECT_EQ (steps.calls, (Calls{"begin Duplicate AUDIO TRACK DRUMS", "commit"}));
        EXPECT_EQ (idOf (copy["sourceAudioTrackId"]), trackId);
        const auto copyId = idOf (copy["audioTrackId"]);
        ASSERT_NE (session.findAudioTrack (copyId), nullptr);
        EXPECT_EQ (copy["kind"].toString(), "audio");
        ASSERT_EQ (copy["audioClipIds"].size(), 2);
        // Each copied clip needs an id that differs from both sources and can be found in the
        // song; a copy that listed the source ids again would fail here.
        for (const auto& clip : *copy["audioClipIds"].getArray())
        {
            EXPECT_NE (idOf (clip), first);
            EXPECT_NE (idOf (clip), second);
            EXPECT_NE (song().findAudioClip (idOf (clip)), nullptr);
        }
        EXPECT_EQ (copy["audioLaneIds"].size(), 1);
        EXPECT_EQ (copy["midiClipIds"].size(), 0);
        // An audio track has no instrument to share, so this reads as empty. The instrument tests
        // below cover the other case.
        EXPECT_EQ (copy["instrumentSharedInstanceId"].toString(), "");
        EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
        EXPECT_EQ (static_cast<int> (copy["modelGeneration"]), session.getModelGeneration());

        // 424242 is a valid id that no track has, while 0 lies outside the range, so the two are
        // refused with different texts.
        expectRefusedWithoutChange ("qo_duplicate_timeline_track", R"({"audioTrackId": 424242})",
                                    "Unknown audioTrackId");
        expectRefusedWithoutChange ("qo_duplicate_timeline_track", R"({"audioTrackId": 0})",
                                    "audioTrackId must be between 1 and 9223372036854775807");
    }

    TEST_F (TrackToolsTest, RenameTrimsTheNameAndLooksTheTrackUpFirst)
    {
        // An instrument track is used on purpose: the rename tool reaches both kinds of track
        // through `audioTrackId`.
        const auto instrumentId = addInstrumentTrack();
        const auto id = juce::String (instrumentId);

        const auto answer =
            call ("qo_rename_audio_track", ("{\"audioTrackId\": " + id + ", \"name\": \"  Keys \"}").toRawUTF8());

        EXPECT_EQ (steps.calls, (Calls{"begin Rename AUDIO TRACK", "commit"}));
        // The spaces around the name are gone from the answer and from the track, so both hold the
        // trimmed text.
        EXPECT_EQ (answer["name"].toString(), "Keys");
        EXPECT_EQ (session.findAudioTrack (instrumentId)->name(), "Keys");

        // The first case has two faults, an unknown track and a blank name, and expects the track
        // to be reported. With a known track the same blank name is trimmed to nothing and refused
        // as empty.
        const std::pair<juce::String, std::string> cases[] = {
            {R"({"audioTrackId": 424242, "name": "  "})", "Unknown audioTrackId"},
            {"{\"audioTrackId\": " + id + ", \"name\": \"  \"}", "name must not be empty"},
            {"{\"audioTrackId\": " + id + "}", "Missing required argument: name"},
            {R"({"audioTrackId": 0, "name": "x"})", "audioTrackId must be between 1 and 9223372036854775807"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_rename_audio_track", arguments.toRawUTF8(), text);
    }

    TEST_F (TrackToolsTest, ThreeSpellingsGiveOneColourAndTheSecondCallOpensNoStep)
    {
        const auto trackId = addAudioTrack();
        // The outer JSON object is left open: the last brace here closes the target alone. Each
        // use adds `colorHex` and the final brace.
        const auto target = R"({"target": {"kind": "audio_track", "audioTrackId": )" + juce::String (trackId) + "}";

        // The digits are read in pairs: 00 is 0, ff is 255 and 7f is 7 × 16 + 15 = 127. The answer
        // writes the hex in upper case whatever case was sent.
        const auto answer = call ("qo_set_timeline_track_color", (target + R"(, "colorHex": "#00ff7f"})").toRawUTF8());

        EXPECT_EQ (steps.calls, (Calls{"begin Change COLOR for AUDIO TRACK " + std::to_string (trackId), "commit"}));
        EXPECT_EQ (qo::test::oneLineJson (answer["trackColour"]),
                   R"({"custom": true, "hex": "#00FF7F", "red": 0, "green": 255, "blue": 127})");
        EXPECT_EQ (session.findAudioTrack (trackId)->trackColour(), (domain::TrackColour{true, 0, 255, 127}));

        // Both spellings, one without the hash and one with spaces and lower case, mean the colour
        // already set. The comparison must therefore be made on the parsed colour, not on the
        // text.
        for (const auto* spelling : {R"("00FF7F")", R"(" #00ff7f ")"})
        {
            steps.calls.clear();
            // An unchanged generation shows that the repeated colour was not stored again, which
            // an empty step list alone would not tell.
            const auto generation = session.getModelGeneration();
            const auto again =
                call ("qo_set_timeline_track_color", (target + ", \"colorHex\": " + spelling + "}").toRawUTF8());
            EXPECT_TRUE (steps.calls.empty()) << spelling;
            EXPECT_EQ (session.getModelGeneration(), generation) << spelling;
            EXPECT_EQ (again["trackColour"]["hex"].toString(), "#00FF7F");
        }

        // Groups count from 1, so index 3 is the third letter, C. The digits 102030 give 0x10,
        // 0x20 and 0x30. Nothing is cleared first because the loop's last call left the record
        // empty.
        call ("qo_set_timeline_track_color", R"({"target": {"kind": "group", "groupIndex": 3}, "colorHex": "102030"})");
        EXPECT_EQ (steps.calls, (Calls{"begin Change COLOR for GROUP C", "commit"}));
        EXPECT_EQ (session.findGroup (3)->trackColour(), (domain::TrackColour{true, 0x10, 0x20, 0x30}));

        // The first text has five digits and fails on length; the second has six characters but z
        // is no hex digit. A number is refused even though 255 could be read as a colour. The last
        // case has a good colour and fails on the target's kind.
        const std::pair<juce::String, std::string> cases[] = {
            {target + R"(, "colorHex": "#00ff7"})", "colorHex must be #RRGGBB or RRGGBB"},
            {target + R"(, "colorHex": "#00ff7z"})", "colorHex must contain only hexadecimal digits"},
            {target + R"(, "colorHex": 255})", "colorHex must be a string"},
            {R"({"target": {"kind": "send_a"}, "colorHex": "#00ff7f"})",
             "Automation target.kind must be pad, group, or audio_track"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_set_timeline_track_color", arguments.toRawUTF8(), text);
    }

} // namespace
} // namespace qo::desktop

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class InstrumentTrackToolsTest : public qo::test::TimelineToolTestHost
    {
    protected:
        // The list the service is given through `useDevices`. Tests change it in place to make a
        // device come or go.
        std::vector<audio::MidiPortChoice> devices{{"jack:keys", "Keys"}};

        void useDevices()
        {
            // The callback captures the fixture and copies the list when asked, so a later change
            // to `devices` is seen without registering again.
            service->setMidiInputDevices ([this] { return devices; });
        }

        // Builds arguments for a track. `more` is added as ready-made JSON members, as with
        // `onTrack (id, synth)`.
        juce::String onTrack (std::uint64_t trackId, const juce::String& more = {})
        {
            return "{\"audioTrackId\": " + juce::String (trackId) + (more.isNotEmpty() ? ", " + more : juce::String()) +
                   "}";
        }
    };

    TEST_F (InstrumentTrackToolsTest, AMidiInputIsCheckedAgainstTheDevicesAtTheCall)
    {
        useDevices();
        const auto trackId = addInstrumentTrack();
        ASSERT_TRUE (session.renameAudioTrack (trackId, "Keys"));

        // The internal keyboard is accepted although `devices` does not list it, and the spaces
        // around its id are trimmed. The step uses the display name, not the id.
        const auto keyboard = call ("qo_set_instrument_track_midi_input_source",
                                    onTrack (trackId, R"("midiInputSourceId": " __internal_keyboard ")").toRawUTF8());
        EXPECT_EQ (steps.calls, (Calls{"begin Change MIDI input to INTERNAL KEYBOARD for KEYS", "commit"}));
        EXPECT_EQ (keyboard["displayName"].toString(), "INTERNAL KEYBOARD");
        EXPECT_TRUE (static_cast<bool> (keyboard["changed"]));

        const auto device = call ("qo_set_instrument_track_midi_input_source",
                                  onTrack (trackId, R"("midiInputSourceId": "jack:keys")").toRawUTF8());
        EXPECT_EQ (device["midiInputSourceId"].toString(), "jack:keys");
        // Choosing the source already set succeeds with `changed` false; it is not refused like a
        // MIDI clip moved to its own start.
        const auto again = call ("qo_set_instrument_track_midi_input_source",
                                 onTrack (trackId, R"("midiInputSourceId": "jack:keys")").toRawUTF8());
        EXPECT_FALSE (static_cast<bool> (again["changed"]));

        // The track still has this source, and the same id was accepted twice above. It is refused
        // now because the list is asked first, before the id is compared with the current source.
        devices.clear(); // the JACK MIDI client left
        expectRefusedWithoutChange ("qo_set_instrument_track_midi_input_source",
                                    onTrack (trackId, R"("midiInputSourceId": "jack:keys")").toRawUTF8(),
                                    "Unknown midiInputSourceId; use qo_get_project_state.midiInputSources");
        // The audio track exists, but this tool looks only among instrument tracks, so it is
        // reported as unknown.
        expectRefusedWithoutChange ("qo_set_instrument_track_midi_input_source",
                                    onTrack (addAudioTrack(), R"("midiInputSourceId": "")").toRawUTF8(),
                                    "Unknown instrument track audioTrackId");
    }

    TEST_F (InstrumentTrackToolsTest, AnInstrumentIsLoadedFromAPluginOrSharedByItsInstanceAndACopySharesIt)
    {
        const auto trackId = addInstrumentTrack();
        ASSERT_TRUE (session.renameAudioTrack (trackId, "Keys"));
        // A plug-in as one JSON member without outer braces, ready to be passed to `onTrack`.
        const juce::String synth = R"("plugin": {"name": "Synth", "formatName": "VST3", "identifier": "vst3:synth"})";

        expectRefusedWithoutChange ("qo_set_instrument_track_input", onTrack (trackId).toRawUTF8(),
                                    "Provide sharedInstanceId or plugin");
        // The id is trimmed before it is tested, so blanks count as empty and not as an unknown
        // instance.
        expectRefusedWithoutChange ("qo_set_instrument_track_input",
                                    onTrack (trackId, R"("sharedInstanceId": "   ")").toRawUTF8(),
                                    "sharedInstanceId must not be empty");
        expectRefusedWithoutChange ("qo_set_instrument_track_input", onTrack (addAudioTrack(), synth).toRawUTF8(),
                                    "Unknown instrument track audioTrackId");
        // A name alone does not describe a plug-in; `synth` above also carries the format and the
        // identifier.
        expectRefusedWithoutChange ("qo_set_instrument_track_input",
                                    onTrack (trackId, R"("plugin": {"name": "Synth"})").toRawUTF8(),
                                    "plugin must contain a valid external plugin descriptor");

        // Both given: the plug-in is loaded.
        const auto loaded = call ("qo_set_instrument_track_input",
                                  onTrack (trackId, R"("sharedInstanceId": "nope", )" + synth).toRawUTF8());
        // The unknown id "nope" did no harm, since the plug-in wins. The step still shows the old
        // name KEYS; from here on the track is called Synth.
        EXPECT_EQ (steps.calls, (Calls{"begin Load instrument SYNTH to MIDI TRACK KEYS", "commit"}));
        EXPECT_EQ (loaded["instrumentPlugin"]["name"].toString(), "Synth");
        // The instance id is created on loading, so it is read from the answer and later used to
        // share the instrument.
        const auto shared = loaded["instrumentPlugin"]["effectiveInstanceId"].toString();
        EXPECT_TRUE (shared.isNotEmpty());

        const auto other = addInstrumentTrack();
        ASSERT_TRUE (session.renameAudioTrack (other, "Bass"));
        // The instance is looked up inside the step, so an unknown one is reverted. With no
        // plug-in to name, the step says INSTRUMENT.
        expectRefusedWithoutChange (
            "qo_set_instrument_track_input", onTrack (other, R"("sharedInstanceId": "nope")").toRawUTF8(),
            "Unknown sharedInstanceId", {"begin Change INPUT INSTRUMENT to INSTRUMENT for MIDI TRACK BASS", "revert"});

        steps.calls.clear();
        // The id is sent with spaces around it and must still match. The step now names the
        // plug-in behind the instance, SYNTH in place of INSTRUMENT.
        const auto assigned = call ("qo_set_instrument_track_input",
                                    onTrack (other, "\"sharedInstanceId\": \" " + shared + " \"").toRawUTF8());
        EXPECT_EQ (steps.calls, (Calls{"begin Change INPUT INSTRUMENT to SYNTH for MIDI TRACK BASS", "commit"}));
        EXPECT_EQ (assigned["instrumentPlugin"]["effectiveInstanceId"].toString(), shared);

        steps.calls.clear();
        // One clip with two notes, so that the copy has something to carry over. The record is
        // cleared above to drop the assignment's step.
        addMidiClip (trackId, 0, 384, {0, 96});
        const auto copy = call ("qo_duplicate_timeline_track", onTrack (trackId).toRawUTF8());
        EXPECT_EQ (steps.calls, (Calls{"begin Duplicate MIDI TRACK SYNTH", "commit"}));
        EXPECT_EQ (copy["kind"].toString(), "instrument");
        EXPECT_EQ (copy["midiClipIds"].size(), 1);
        // The copy gets the source's instance id, so both tracks play through one plug-in instance
        // and no second one is loaded.
        EXPECT_EQ (copy["instrumentSharedInstanceId"].toString(), shared);
    }

    TEST_F (InstrumentTrackToolsTest, TheEditorNeedsAPluginAndTheHookAndDeletingTakesTheTrack)
    {
        const auto trackId = addInstrumentTrack();
        ASSERT_TRUE (session.renameAudioTrack (trackId, "Keys"));
        expectRefusedWithoutChange ("qo_open_instrument_track_editor", onTrack (trackId).toRawUTF8(),
                                    "Instrument track has no assigned instrument plugin");

        // The plug-in is set through the session and not by the tool, so no step is recorded and
        // no editor is asked for yet.
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Synth";
        plugin.formatName = "VST3";
        plugin.identifier = "vst3:synth";
        ASSERT_TRUE (session.setAudioTrackInstrumentPlugin (trackId, plugin));
        // The track now has a plug-in, but the test has not provided an editor hook, so the
        // refusal changes from a missing plug-in to an editor that could not be opened.
        expectRefusedWithoutChange ("qo_open_instrument_track_editor", onTrack (trackId).toRawUTF8(),
                                    "Instrument track editor could not be opened");

        std::vector<std::uint64_t> opened;
        auto hooks = recordingHooks();
        // The hook notes the track id it is given and returns true, which the tool takes to mean
        // that the editor opened.
        hooks.openInstrumentTrackEditor = [&opened] (std::uint64_t id)
        {
            opened.push_back (id);
            return true;
        };
        useHooks (std::move (hooks));
        const auto answer = call ("qo_open_instrument_track_editor", onTrack (trackId).toRawUTF8());
        // Comparing the whole vector checks that the hook ran exactly once and with this track's
        // id.
        EXPECT_EQ (opened, std::vector<std::uint64_t>{trackId});
        EXPECT_TRUE (static_cast<bool> (answer["editorOpened"]));
        EXPECT_EQ (answer["instrumentPlugin"]["name"].toString(), "Synth");

        // An audio track is refused here too, so this tool cannot delete one by mistake.
        expectRefusedWithoutChange ("qo_delete_instrument_track", onTrack (addAudioTrack()).toRawUTF8(),
                                    "Unknown instrument track audioTrackId");
        steps.calls.clear();
        call ("qo_delete_instrument_track", onTrack (trackId).toRawUTF8());
        // The track took its instrument's name when the plug-in was loaded.
        EXPECT_EQ (steps.calls, (Calls{"begin Delete MIDI TRACK SYNTH", "commit"}));
        // The step record shows just that a delete was committed; the failed lookup proves that
        // the track is gone.
        EXPECT_EQ (session.findAudioTrack (trackId), nullptr);
    }

} // namespace
} // namespace qo::desktop
