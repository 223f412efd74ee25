#include "tests/desktop/app/BrowserHome.h"
#include "tests/desktop/app/BrowserPageMoves.h"
#include "tests/desktop/app/RealApplicationToolBeat.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

// The browser tools in the real application, through the official client, on a private JACK
// server, the home holding the BROWSER tests' Samples: a folder opened by the tool is the one
// the BROWSER page shows when clicked; "Kick 808.wav" previewed by the tool is heard at 1 kHz at
// the preview's volume and the stop silences it; tags assigned by the tool are stored and Ctrl+Z
// takes them out of the settings file; the kick loaded onto A2 sounds at a press and Ctrl+Z
// silences the pad; two files dropped on the SONG play together from its start and one Ctrl+Z
// takes both tracks away. Then every browser tool once as it should be called and once refused.

using namespace qo::test;
using namespace qo::test::tool_beat;

namespace qo::test::browser_tools
{

class RealApplicationBrowserTools : public RealApplicationToolBeat
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        auto application = std::make_unique<ApplicationOnJack> (a1BurstFrames);
        application->prepareHome = [] (const juce::File& home) { browser::fillHome (home); };
        return application;
    }

    static juce::String quoted (const juce::File& file) { return juce::JSON::toString (file.getFullPathName()); }

    /** The outputs' left channel over `seconds` once `whileRecording` ran; empty with the
        reason in `problem` when the recording failed. */
    juce::AudioBuffer<float> recordWhile (double seconds, const std::function<void()>& whileRecording,
                                          juce::String& problem)
    {
        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        double recordedRate = 0.0;

        if (! capture.waitUntilRecording())
        {
            problem = "jack_capture did not record";
            return {};
        }

        whileRecording();

        if (! capture.waitForMoreThan (capture.bytesWritten(), seconds, 2, beatRate) || ! capture.stop())
        {
            problem = "jack_capture ended early; " + capture.logText();
            return {};
        }

        return capture.read (recordedRate);
    }

    /** The level of `frequency` in [start, start + length) of channel 0, as an amplitude. */
    static double toneLevel (const juce::AudioBuffer<float>& recorded, int start, int length, double frequency)
    {
        const auto* samples = recorded.getReadPointer (0);
        double re = 0.0;
        double im = 0.0;

        for (int i = 0; i < length && start + i < recorded.getNumSamples(); ++i)
        {
            const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / beatRate;
            re += samples[start + i] * std::cos (phase);
            im += samples[start + i] * std::sin (phase);
        }

        return 2.0 * std::sqrt (re * re + im * im) / length;
    }

    int audioTrackCount() const
    {
        const auto state = callAll ({{"qo_get_project_state", "{}", {}}});
        return state.size() == 1 && state[0]["audioTracks"].isArray() ? state[0]["audioTracks"].size() : -1;
    }
};

} // namespace qo::test::browser_tools

using qo::test::browser_tools::RealApplicationBrowserTools;

TEST_F (RealApplicationBrowserTools, FilesAreOpenedHeardTaggedLoadedAndDroppedAndCtrlZTakesTheStepsBack)
{
    using namespace qo::test::browser;
    const auto home = app->application->home;
    const auto samples = home.getChildFile ("Samples");
    const auto drums = samples.getChildFile ("Drums");
    const auto kick = samples.getChildFile ("Kick 808.wav");

    // The tool opens Samples; BROWSER clicked shows its six rows, the last one filled.
    callAll ({{"qo_browser_open_folder", "{\"path\": " + quoted (samples) + "}", {}}});
    const BrowserPlaces browser (app->places);
    const auto browserButton = app->places.inWindow (app->places.playerLayout().footerButtonAreas[7]).getCentre();
    ASSERT_TRUE (clickAndWait (*app, browserButton, browser.pane)) << "the BROWSER page did not show";
    const auto rows = listedNames (samples);
    ASSERT_EQ (rows.size(), 6);
    const auto rowFill = themeColour (qo::ui::ThemeColourRole::groupSelectorBackground);
    const auto lastRow = app->places.onScreen (browser.row (5, 6).getTopRight() + juce::Point<int> (-6, 4));
    EXPECT_TRUE (waitForScreen (browser.pane + app->places.window.getPosition(), [&] (const Screenshot& shot)
                                { return nearColour (shot.at (lastRow.x, lastRow.y), rowFill); })
                     .has_value())
        << "the page does not list Samples";

    // The preview: 1 kHz at -12 dBFS x 0.8 through the output stage's 0.9, then silence.
    juce::String problem;
    const auto previewed = recordWhile (
        1.5,
        [&]
        {
            callAll ({{"qo_browser_preview_audio", "{\"path\": " + quoted (kick) + "}", {}}});
            juce::Thread::sleep (700);
            callAll ({{"qo_browser_stop_preview", "{}", {}}});
        },
        problem);
    ASSERT_EQ (problem, "");
    const auto peaks = windowPeaks (previewed);
    const auto loud = std::find_if (peaks.begin(), peaks.end(), [] (float db) { return db > -60.0f; });
    ASSERT_NE (loud, peaks.end()) << "the preview was not heard";
    const auto first = static_cast<std::size_t> (loud - peaks.begin());
    ASSERT_LT (first + 3, peaks.size());
    EXPECT_NEAR (peaks[first + 2], -13.94f + juce::Decibels::gainToDecibels (0.9f), 0.2f);
    EXPECT_NEAR (toneLevel (previewed, static_cast<int> (first + 2) * (beatRate / 50), beatRate / 10, 1000.0),
                 juce::Decibels::decibelsToGain (-13.94f) * 0.9, 0.02);
    EXPECT_LT (peaks.back(), -60.0f) << "the stop did not silence the preview";

    // Tags, stored, and Ctrl+Z takes them back out of the settings file.
    const auto product = app->application->productFolder();
    callAll ({{"qo_browser_assign_tags_to_audio", "{\"path\": " + quoted (kick) + R"(, "tags": ["kick"]})", {}}});
    ASSERT_TRUE (storedAudioTags (product).contains ("Kick 808.wav")) << storedAudioTags (product);
    ASSERT_TRUE (pressUndo());
    EXPECT_TRUE (
        waitFor ([&] { return ! storedAudioTags (product).contains ("Kick 808.wav"); }, std::chrono::seconds (20)))
        << "Ctrl+Z left the tags stored: " << storedAudioTags (product);

    // The kick onto A2: a press plays it at 1 kHz; Ctrl+Z and the press is silent.
    callAll (
        {{"qo_browser_load_audio_to_pad", "{\"path\": " + quoted (kick) + R"(, "groupIndex": 1, "padIndex": 2})", {}}});
    const auto padsButton = app->places.inWindow (app->places.playerLayout().footerButtonAreas[0]).getCentre();
    ASSERT_TRUE (clickAndWait (*app, padsButton, browser.pane)) << "the PADS page did not show";
    const auto pressed = recordPressOnA2 (*app, problem);
    ASSERT_EQ (problem, "");
    ASSERT_GT (pressed.length(), beatRate / 2) << "A2 was not heard";
    EXPECT_NEAR (pressed.zeroCrossings / 2.0 / (pressed.length() / static_cast<double> (beatRate)), 1000.0, 10.0);
    ASSERT_TRUE (pressUndo());
    // The kick lasts 3 s and a voice already sounding plays on to its end when Ctrl+Z takes the
    // sample off the pad: the second listen waits for it to ring out before pressing.
    const auto undone = recordPressOnA2 (*app, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (undone.length(), 0) << "A2 still sounds after Ctrl+Z";

    // Two files on the SONG: PLAY and both are heard from its start; one Ctrl+Z takes both away.
    const auto tracksBefore = audioTrackCount();
    callAll ({{"qo_browser_add_audio_files_to_song_timeline",
               "{\"paths\": [" + quoted (drums.getChildFile ("clap.wav")) + ", " +
                   quoted (drums.getChildFile ("snare.WAV")) + "]}",
               {}}});
    ASSERT_EQ (audioTrackCount(), tracksBefore + 2);
    const auto played = recordWhile (
        1.5,
        [&] {
            callAll ({{"qo_transport", R"({"action": "play"})", {}}});
        },
        problem);
    callAll ({{"qo_transport", R"({"action": "stop"})", {}}});
    ASSERT_EQ (problem, "");
    const auto song = findBurst (played.getReadPointer (0), played.getNumSamples(), beatRate);
    ASSERT_GE (song.first, 0) << "PLAY was not heard";
    const auto window = beatRate / 5;
    EXPECT_GT (toneLevel (played, song.first + beatRate / 100, window, 400.0), 0.1) << "clap.wav not heard";
    EXPECT_GT (toneLevel (played, song.first + beatRate / 100, window, 700.0), 0.1) << "snare.WAV not heard";
    ASSERT_TRUE (pressUndo());
    EXPECT_TRUE (waitFor ([&] { return audioTrackCount() == tracksBefore; }, std::chrono::seconds (20)))
        << "one Ctrl+Z did not take both tracks away";

    // Every browser tool once as it should be called and once refused, where it can be.
    const auto drumsRow = R"({"index": )" + juce::String (listedNames (samples).indexOf ("Drums")) + "}";
    const auto a = quoted (drums.getChildFile ("clap.wav"));
    const auto missing = quoted (drums.getChildFile ("nothing.wav"));
    callAll ({
        {"qo_browser_get_state", "{}", {}},
        {"qo_browser_list_current_folder", "{}", {}},
        {"qo_browser_list_instruments", "{}", {}},
        {"qo_browser_open_folder", "{\"path\": " + quoted (samples) + "}", {}},
        {"qo_browser_open_folder", R"({"path": "Samples"})", "Folder is not available"},
        {"qo_browser_search", R"({"query": "kick 808"})", {}},
        {"qo_browser_search", R"({"query": ""})", {}},
        {"qo_browser_set_tag_filters", R"({"tags": ["kick", "nope"]})", {}},
        {"qo_browser_set_tag_filters", R"({"tags": []})", {}},
        {"qo_browser_assign_tags_to_audio", "{\"path\": " + a + R"(, "tags": ["snare"]})", {}},
        {"qo_browser_assign_tags_to_audio", "{\"path\": " + a + R"(, "tags": ["NOPE"]})",
         "No valid existing tags were provided"},
        {"qo_browser_analyze_tags", "{\"path\": " + quoted (drums) + "}", {}},
        {"qo_browser_get_analyze_status", "{}", {}},
        {"qo_browser_preview_audio", "{\"path\": " + a + "}", {}},
        {"qo_browser_preview_audio", "{\"path\": " + missing + "}", "Audio file is not available"},
        {"qo_browser_stop_preview", "{}", {}},
        {"qo_browser_list_folder_slots", "{}", {}},
        {"qo_browser_assign_folder_slot", "{\"slotIndex\": 4, \"path\": " + quoted (drums) + "}", {}},
        {"qo_browser_assign_folder_slot", "{\"slotIndex\": 2, \"path\": " + quoted (drums) + "}",
         "slotIndex must be 3-10"},
        {"qo_browser_clear_folder_slot", R"({"slotIndex": 4})", {}},
        {"qo_browser_clear_folder_slot", R"({"slotIndex": 11})", "slotIndex must be 3-10"},
        {"qo_browser_add_tag", R"({"tag": "risers"})", {}},
        {"qo_browser_remove_tag", R"({"tag": "risers"})", {}},
        {"qo_browser_prune_missing_tags", "{}", {}},
        {"qo_browser_find_samples", R"({"query": "kick", "recursive": true})", {}},
        {"qo_browser_find_samples", R"({"folderPath": "Samples"})", "Folder is not available"},
        {"qo_browser_open_folder", drumsRow, {}},
        {"qo_browser_load_audio_to_pad", "{\"path\": " + a + R"(, "groupIndex": 1, "padIndex": 3})", {}},
        {"qo_browser_load_audio_to_pad", "{\"path\": " + missing + R"(, "groupIndex": 1, "padIndex": 3})",
         "Dropped file is not available."},
        {"qo_browser_load_instrument_to_pad", R"({"plugin": {}, "groupIndex": 1, "padIndex": 3})",
         "plugin must contain a valid external plugin descriptor"},
        {"qo_browser_add_audio_to_song_timeline", "{\"path\": " + a + "}", {}},
        {"qo_browser_add_audio_to_song_timeline", "{\"path\": " + missing + "}", "Dropped file is not available."},
        {"qo_browser_add_audio_files_to_song_timeline", "{\"paths\": [" + a + ", " + missing + "]}",
         "Dropped file is not available: nothing.wav"},
        {"qo_timeline_create_audio_clip", "{\"path\": " + a + R"(, "timelineStartTick": 384})", {}},
        {"qo_timeline_create_audio_clip", "{\"path\": " + a + R"(, "timelineStartTick": -1})",
         "timelineStartTick must be between 0 and 9223372036854775807"},
    });
}
