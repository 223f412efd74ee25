/*
 * Drives the running application from outside: pad tool calls change "A1 Sine", a pressed pad
 * makes it sound, and the JACK recording is measured for frequency and peak. The fixture turns one
 * press into a Heard value, and the test compares later values with the first. Each of the two
 * heard edits is undone before the next measurement, so pitch and level are judged separately
 * against the same baseline. The table of tool calls comes last because it reshapes several pads
 * and nothing is listened to afterwards.
 */
#include "tests/desktop/app/RealApplicationToolBeat.h"

#include <gtest/gtest.h>

#include <cmath>

// A pad shaped by an assistant in the real application, heard through a private JACK server:
// "A1 Sine" (a 1 kHz burst at -12 dBFS) loaded through qo_load_project; qo_set_pad_pitch 12 on
// A1 and a press on A1 is heard at 2 kHz, Ctrl+Z and it is 1 kHz again; qo_normalize_pad polled
// to "succeeded" and the press is 12 dB louder, Ctrl+Z and it is as before. Then every pad tool
// is called once as it should be and once in a way it refuses, through the official client.

using namespace qo::test;
using namespace qo::test::tool_beat;

// Adds listening to the tool-call fixture: one press becomes a burst and its frequency, so a test
// can compare presses without handling recordings itself.
class RealApplicationPadTools : public RealApplicationToolBeat
{
protected:
    /** A press on A1 (after one on the silent pad 02) recorded: the left channel's burst, or the
        problem. */
    struct Heard
    {
        Burst burst;
        /** Measured between the zero crossings of the burst's middle half, away from its edges. */
        double frequency = 0.0;
    };

    // The caller must pass an empty problem: it is not cleared here, and text left from an earlier
    // press would make this one return an empty Heard. The test therefore asserts that it is empty
    // after each press.
    Heard pressA1 (juce::String& problem)
    {
        // Pad 02 first, so that the press on A1 changes the screen as a press that was taken does.
        if (! app->pressPadCell (1))
        {
            problem = "the press on pad 02 was not taken";
            return {};
        }

        // Started only after the press on pad 02, so the recording is about the press on A1. The
        // capture is local, so each call makes a new one.
        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        double recordedRate = 0.0;

        // The chain keeps the first failure and skips the steps after it. The recorder has to be
        // running before A1 is pressed, or the start of the burst could be lost. bytesWritten() is
        // read after the press, so the further second is counted from there and not from the start
        // of the recording.
        if (! capture.waitUntilRecording())
            problem = "jack_capture did not record";
        else if (! app->pressPadCell (0))
            problem = "the press on A1 was not taken";
        else if (! capture.waitForMoreThan (capture.bytesWritten(), 1.0, 2, beatRate) || ! capture.stop())
            problem = "jack_capture ended early";

        if (problem.isNotEmpty())
            return {};

        const auto recorded = capture.read (recordedRate);
        const auto* samples = recorded.getReadPointer (0);
        Heard heard;
        heard.burst = findBurst (samples, recorded.getNumSamples(), beatRate);
        // Uses the burst just found, as the frequency is taken from positions relative to its
        // first and last samples.
        heard.frequency = middleFrequency (samples, heard.burst);
        return heard;
    }

    // Counts sign changes in the middle half and divides the cycles between the first and last one
    // by the time between them. For example, at 48000 samples a second a 1 kHz tone changes sign
    // every 24 samples: three crossings span 48 samples, or 1 ms, and (3 - 1) / 2 = 1 cycle in 1
    // ms gives 1000 Hz.
    static double middleFrequency (const float* samples, const Burst& burst)
    {
        const auto from = burst.first + burst.length() / 4;
        const auto to = burst.last - burst.length() / 4;
        int firstCrossing = -1;
        int lastCrossing = -1;
        int crossings = 0;

        for (int i = from + 1; i <= to; ++i)
        {
            // Zero counts as positive, so a sample of exactly 0 on the way from negative to
            // positive gives one crossing, not two.
            if ((samples[i - 1] < 0.0f) == (samples[i] < 0.0f))
                continue;

            firstCrossing = firstCrossing < 0 ? i : firstCrossing;
            lastCrossing = i;
            ++crossings;
        }

        // Three crossings enclose one full cycle. With one or none the span below would be zero,
        // so 0.0 stands for no measurable tone.
        if (crossings < 3)
            return 0.0;

        return (crossings - 1) / 2.0 / ((lastCrossing - firstCrossing) / static_cast<double> (beatRate));
    }
};

TEST_F (RealApplicationPadTools, PitchAndNormalizeAreHeardAndCtrlZTakesThemBackAndEveryPadToolAnswers)
{
    const auto notLoaded = whyTheProjectDidNotLoad (app->package);
    ASSERT_TRUE (notLoaded.isEmpty()) << notLoaded;

    juce::String problem;
    const auto before = pressA1 (problem);
    ASSERT_EQ (problem, "");
    // Stops the test here if the baseline is wrong, since the later peaks are divided by this
    // one's.
    ASSERT_NEAR (before.frequency, 1000.0, 10.0);

    // Twelve semitones double the frequency, 1000 Hz to 2000 Hz; both checks allow 1 %. The empty
    // third field marks a call that should succeed, while a text there is the refusal expected.
    callAll ({{"qo_set_pad_pitch", R"({"groupIndex": 1, "padIndex": 1, "semitones": 12})", {}}});
    const auto octaveUp = pressA1 (problem);
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (octaveUp.frequency, 2000.0, 20.0) << "an octave up";

    ASSERT_TRUE (pressUndo());
    // Reads the pad's state as well as its sound, so a failure tells an undo that did not happen
    // from one that is not heard.
    const auto undonePitch = callAll ({{"qo_get_pad", R"({"groupIndex": 1, "padIndex": 1})", {}}});
    ASSERT_EQ (undonePitch.size(), 1);
    EXPECT_EQ (static_cast<int> (undonePitch[0]["sample"]["pitchSemitones"]), 0) << "Ctrl+Z takes the pitch back";
    const auto backToOne = pressA1 (problem);
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (backToOne.frequency, 1000.0, 10.0);

    // NORMALIZE as a job, polled until it ends.
    const auto started = callAll ({{"qo_normalize_pad", R"({"groupIndex": 1, "padIndex": 1})", {}}});
    ASSERT_EQ (started.size(), 1);
    const auto jobId = started[0]["jobId"].toString();
    juce::var status;

    // Waits at most 80 times 250 ms, 20 seconds plus the time of the calls. A job still running
    // then leaves "running" in status and fails the assertion below.
    for (int poll = 0; poll < 80; ++poll)
    {
        const auto read = callAll ({{"qo_get_job_status", "{\"jobId\": \"" + jobId + "\"}", {}}});

        // The size is tested first, so read[0] is reached only when there is an answer. The
        // assignment keeps the last answer for the check after the loop, and a status other than
        // "running" ends the polling.
        if (read.size() != 1 || (status = read[0])["status"].toString() != "running")
            break;

        juce::Thread::sleep (250);
    }

    ASSERT_EQ (status["status"].toString(), "succeeded") << juce::JSON::toString (status);
    const auto louder = pressA1 (problem);
    ASSERT_EQ (problem, "");
    // The burst peaks at -12 dBFS, about 0.25 of full scale; raised to full scale that is a ratio
    // of about 4, or 12 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (louder.burst.peak / before.burst.peak), 12.0f, 0.2f);

    ASSERT_TRUE (pressUndo());
    const auto restored = pressA1 (problem);
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (juce::Decibels::gainToDecibels (restored.burst.peak / before.burst.peak), 0.0f, 0.2f) << "Ctrl+Z";

    // Every pad tool once as it should be called and once as it refuses.
    const auto pad = [] (int group, int padNumber, const juce::String& more)
    { return "{\"groupIndex\": " + juce::String (group) + ", \"padIndex\": " + juce::String (padNumber) + more + "}"; };
    // The order matters, as calls build on earlier ones. Pad 2 is cleared after receiving a copy,
    // pad 3 becomes an instrument pad with no plugin, so removing or opening one is refused, and
    // pads 5 and 6 stay without a sample for the refusals that need that. Some pairs sit on either
    // side of a limit: ADSR fractions 0.5 + 0.3 + 0.2 make 1 and pass, 0.5 + 0.3 + 0.3 make 1.1
    // and do not.
    const auto answered = callAll (
        {{"qo_get_pad", pad (1, 1, ""), {}},
         {"qo_get_pad", pad (1, 17, ""), "padIndex must be between 1 and 16"},
         {"qo_set_pad_pitch", pad (1, 1, ", \"semitones\": 2"), {}},
         {"qo_set_pad_pitch", pad (1, 5, ", \"semitones\": 2"), "Pad has no sample; assign one first"},
         {"qo_set_pad_trigger_mode", pad (1, 1, ", \"triggerMode\": \"gate\""), {}},
         {"qo_set_pad_trigger_mode", pad (1, 1, ", \"triggerMode\": \"GATE\""), "triggerMode must be one_shot or gate"},
         {"qo_set_pad_adsr",
          pad (1, 1,
               ", \"attackFraction\": 0.5, \"attackLevel\": 1, \"decayFraction\": 0.3, \"sustainLevel\": 1, "
               "\"releaseFraction\": 0.2"),
          {}},
         {"qo_set_pad_adsr",
          pad (1, 1,
               ", \"attackFraction\": 0.5, \"attackLevel\": 1, \"decayFraction\": 0.3, \"sustainLevel\": 1, "
               "\"releaseFraction\": 0.3"),
          "ADSR is invalid; attackFraction + decayFraction + releaseFraction must be <= 1"},
         {"qo_set_pad_region", pad (1, 1, ", \"startNormalized\": 0, \"endNormalized\": 0.9"), {}},
         {"qo_set_pad_region", pad (1, 1, ", \"startNormalized\": 0.5, \"endNormalized\": 0.5"),
          "Region is invalid; startNormalized must be lower than endNormalized"},
         {"qo_set_pad_chop", pad (1, 1, ", \"cuePositionsNormalized\": [0.5, 0.25]"), {}},
         {"qo_set_pad_chop", pad (1, 1, ", \"cuePositionsNormalized\": [\"0.5\"]"),
          "Every chop cue position must be numeric"},
         {"qo_set_pad_sample_bpm", pad (1, 1, ", \"bpm\": 120.04"), {}},
         {"qo_set_pad_sample_bpm", pad (1, 1, ", \"bpm\": 19"), "bpm must be between 20 and 320"},
         {"qo_rename_pad", pad (1, 1, ", \"name\": \"  kick  \""), {}},
         {"qo_rename_pad", pad (1, 1, ", \"name\": \"   \""), "name cannot be empty"},
         {"qo_copy_pad_source",
          R"({"sourceGroupIndex": 1, "sourcePadIndex": 1, "targetGroupIndex": 1, "targetPadIndex": 2})",
          {}},
         {"qo_copy_pad_source",
          R"({"sourceGroupIndex": 1, "sourcePadIndex": 1, "targetGroupIndex": 1, "targetPadIndex": 1})",
          "Failed to copy pad source"},
         {"qo_clear_pad", pad (1, 2, ""), {}},
         {"qo_clear_pad", pad (9, 2, ""), "groupIndex must be between 1 and 8"},
         {"qo_pad_set_source_type", pad (1, 3, ", \"sourceType\": \"instrumentPlugin\""), {}},
         {"qo_pad_set_source_type", pad (1, 3, ", \"sourceType\": \"sample\""),
          "sourceType must be audioSample, instrumentPlugin, or midiInstrument"},
         {"qo_pad_set_instrument_instance", pad (1, 3, ", \"sharedInstanceId\": \"\""), {}},
         {"qo_pad_set_instrument_instance", pad (1, 3, ", \"sharedInstanceId\": \"nobody\""),
          "Unknown shared VST instrument instance"},
         {"qo_pad_set_instrument_note", pad (1, 3, ", \"midiNote\": 97"), "midiNote must be between 36 and 96"},
         {"qo_pad_remove_instrument", pad (1, 3, ""), "Pad has no assigned instrument plugin"},
         {"qo_pad_open_instrument_editor", pad (1, 3, ""), "Pad has no assigned instrument plugin"},
         {"qo_list_midi_instrument_io", "{}", {}},
         {"qo_pad_set_midi_instrument_output", pad (1, 4, ", \"midiOutputIdentifier\": \"usb-1\""), {}},
         {"qo_pad_set_midi_instrument_output", pad (1, 4, ", \"midiOutputIdentifier\": 5"),
          "midiOutputIdentifier must be a string"},
         {"qo_pad_set_midi_instrument_root_note", pad (1, 4, ", \"midiNote\": 48"), {}},
         {"qo_pad_set_midi_instrument_root_note", pad (1, 4, ", \"midiNote\": 35"),
          "midiNote must be between 36 and 96"},
         {"qo_pad_set_midi_instrument_audio_input", pad (1, 4, ", \"audioInputFirstChannel\": 0"), {}},
         {"qo_pad_set_midi_instrument_audio_input", pad (1, 4, ", \"audioInputFirstChannel\": -2"),
          "audioInputFirstChannel must be between -1 and 127"},
         {"qo_pad_set_midi_instrument_latency_compensation", pad (1, 4, ", \"latencyCompensationMs\": 40"), {}},
         {"qo_pad_set_midi_instrument_latency_compensation", pad (1, 4, ", \"latencyCompensationMs\": 101"),
          "latencyCompensationMs must be between 0 and 100"},
         {"qo_truncate_pad", pad (1, 6, ""), "Pad has no sample; assign one first"},
         {"qo_resample_pad", pad (1, 6, ""), "Pad has no sample; assign one first"},
         {"qo_analyze_pad_sample", pad (1, 6, ""), "Pad has no sample; assign one first"},
         {"qo_stretch_pad", pad (1, 1, ", \"targetBeats\": 0.2"), "targetBeats must be between 0.25 and 256"},
         {"qo_analyze_pad_sample", pad (1, 1, ""), {}},
         {"qo_analyze_pad_waveform", pad (1, 1, ""), {}},
         {"qo_analyze_pad_waveform", pad (1, 1, ", \"sensitivity\": 2"), "sensitivity must be between 0 and 1"},
         {"qo_chop_pad_by_transients", pad (1, 1, ""), {}},
         {"qo_chop_pad_by_transients", pad (1, 6, ""), "Pad has no sample; assign one first"}});
    // The checks below pick answers by position in the table, counted from 0, so adding or
    // removing a call means renumbering those after it. Asserting the size first keeps the indexes
    // in range.
    ASSERT_EQ (answered.size(), 45);
    // Position 40 is the accepted qo_analyze_pad_sample on A1, not the refused one on pad 6 at 38.
    EXPECT_TRUE (static_cast<bool> (answered[40]["ok"])) << juce::JSON::toString (answered[40]);
    // The name was sent as "  kick  ", so the spaces around it are trimmed.
    EXPECT_EQ (answered[14]["name"].toString(), "kick");
    EXPECT_EQ (answered[20]["sourceKind"].toString(), "instrumentPlugin");
    // Pad 4 was given no source type in the table; setting its MIDI output is enough to make it a
    // MIDI instrument.
    EXPECT_EQ (answered[28]["sourceKind"].toString(), "midiInstrument");
    EXPECT_TRUE (answered[27]["audioInputs"].isArray()) << juce::JSON::toString (answered[27]);
    // Position 41 is the waveform analysis called without a sensitivity; its first recommended cue
    // is the very start, 0.
    EXPECT_EQ (static_cast<double> (answered[41]["recommendedCuePositionsNormalized"][0]), 0.0)
        << juce::JSON::toString (answered[41]);
}
