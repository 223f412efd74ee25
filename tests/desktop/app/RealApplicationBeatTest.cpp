#include "audio/devices/AudioDeviceSettingsStore.h"
#include "desktop/app/MessageThreadStallHook.h"
#include "project/ProjectPackage.h"
#include "tests/audio/support/JackMidiSender.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "tests/desktop/app/XServerButtonPresses.h"
#include "tests/desktop/support/BeatProjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// Beats in the real application, heard through a private JACK server: a saved kick, snare and
// hat beat opened by File > Load Recent plays every step of every pad at its tick from the
// first Play, without a pad having been pressed; a pad given its sample by BROWSE joins at
// once; a two-pattern sequence plays both patterns from the first Play; and hits clicked while
// recording land in the pattern on the steps they were played on, though the window's thread is
// held busy over some of them, as do notes from a JACK keyboard, on the steps of their frames.

using namespace qo::test;

namespace
{
constexpr int rate = ApplicationOnJack::sampleRate;
constexpr int toleranceFrames = rate / 500; // 2 ms

/** A control of the footer clicked, and shown active. */
bool clickUntilActive (ApplicationOnJack& application, int control)
{
    const auto& places = application.places;
    const auto area = places.footerControl (control);
    return clickAt (application.windowId, area.getCentre()) &&
           waitForScreen (places.window, [&] (const Screenshot& shot) { return showsActive (shot, places, area); })
               .has_value();
}

/** The xruns the private server has reported so far. */
int serverXruns (ApplicationOnJack& application)
{
    int count = 0;

    for (const auto& line : juce::StringArray::fromLines (application.server.logText()))
        count += line.contains ("XRun") ? 1 : 0;

    return count;
}

/** PLAY, `seconds` of the outputs recorded from just before it, then STOP; the onsets heard
    on the left channel, or nothing with the reason in `problem`. `xruns` counts the periods
    the server reported lost meanwhile (a loaded machine). */
std::vector<PadBeatOnset> recordPlay (ApplicationOnJack& application, double seconds, juce::String& problem,
                                      int* xruns = nullptr)
{
    const auto xrunsBefore = serverXruns (application);
    JackCapture capture (application.folder.file, ApplicationOnJack::outputPorts);
    double recordedRate = 0.0;

    if (! capture.waitUntilRecording())
        problem = "jack_capture did not record";
    else if (! clickUntilActive (application, 1))
        problem = "PLAY did not show active";
    else if (! capture.waitForMoreThan (capture.bytesWritten(), seconds, 2, rate) || ! capture.stop())
        problem = "jack_capture ended early";
    else if (! clickUntilActive (application, 0))
        problem = "STOP did not show active";

    const auto recorded = problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();

    if (problem.isEmpty() && (recordedRate != rate || recorded.getNumChannels() != 2))
        problem = "the recording is not two channels at the server's rate";

    if (problem.isNotEmpty())
    {
        problem += "; jack_capture: " + capture.logText();
        return {};
    }

    if (xruns != nullptr)
        *xruns = serverXruns (application) - xrunsBefore;

    return findPadBeatOnsets (recorded.getReadPointer (0), recorded.getNumSamples(), rate);
}

std::vector<PadBeatHit> withoutTone (std::vector<PadBeatHit> loop, int tone)
{
    std::erase_if (loop, [tone] (const PadBeatHit& hit) { return hit.tone == tone; });
    return loop;
}

/** Chooses `file` in the dialog: a click in its file name field, 64 pixels above its bottom
    edge, the path typed and Return, which shows the file's folder with the file named, and
    Return again, which opens it. */
bool chooseInFileDialog (const juce::String& dialog, const juce::File& file)
{
    const auto geometry = runTool (commandLine ("xdotool", "getwindowgeometry", "--shell", dialog));

    if (! geometry.has_value())
        return false;

    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (*geometry))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    const auto x = values["X"].getIntValue() + values["WIDTH"].getIntValue() / 2;
    const auto y = values["Y"].getIntValue() + values["HEIGHT"].getIntValue() - 64;

    return runTool (commandLine ("xdotool", "mousemove", x, y, "click", "1")).has_value() &&
           runTool (commandLine ("xdotool", "type", "--delay", "5", file.getFullPathName())).has_value() &&
           runTool (commandLine ("xdotool", "key", "Return", "sleep", "0.5", "key", "Return")).has_value();
}

/** The application's log lines on live hits that dropped audio rendered ahead: for a failure's
    message, as they say why a hit could not take the song back to the frame heard. */
juce::String renderAheadLines (const RunningApplication& running)
{
    juce::StringArray lines;

    for (const auto& line : juce::StringArray::fromLines (running.logFile().loadFileAsString()))
        if (line.contains ("render-ahead rewinds="))
            lines.add (line);

    return lines.joinIntoString ("\n");
}

/** Ends the application as a musician does after recording (a termination signal, then SAVE AND
    LEAVE in the quit question) and reads the saved pattern events' start ticks by global pad
    index; nothing (with the failure added) when that did not go so. */
std::optional<std::map<int, std::vector<int>>> savedStepStarts (ApplicationOnJack& application)
{
    const auto& places = application.places;
    auto& running = *application.application;

    if (::kill (running.pid, SIGTERM) != 0)
    {
        ADD_FAILURE() << "the application could not be signalled";
        return std::nullopt;
    }

    const auto asked =
        waitForScreen (
            places.window,
            [&] (const Screenshot& shot)
            {
                const auto inside = places.onScreen (places.decisionPanel().getPosition() + juce::Point<int> (12, 12));
                return shot.at (inside.x, inside.y) == themeColour (qo::ui::ThemeColourRole::modalBackground);
            })
            .has_value();

    if (! asked || ! clickAt (application.windowId, places.decision().save.getCentre()) ||
        running.waitForExit() != std::optional<int> (0))
    {
        ADD_FAILURE() << "no \"Leave QO Studio?\" question answered by SAVE AND LEAVE: nothing was recorded; "
                      << running.describeForFailure();
        return std::nullopt;
    }

    const auto saved = qo::project::openProjectPackage (application.package);

    if (! saved.succeeded)
    {
        ADD_FAILURE() << saved.message;
        return std::nullopt;
    }

    std::map<int, std::vector<int>> starts;
    std::function<void (const juce::var&)> visit = [&] (const juce::var& value)
    {
        if (auto* array = value.getArray())
            for (const auto& element : *array)
                visit (element);

        if (auto* object = value.getDynamicObject())
        {
            if (auto* events = object->getProperty ("events").getArray();
                events != nullptr && object->hasProperty ("globalPadIndex"))
                for (const auto& event : *events)
                    starts[static_cast<int> (object->getProperty ("globalPadIndex"))].push_back (
                        static_cast<int> (event.getProperty ("startTick", -1)));

            for (const auto& property : object->getProperties())
                visit (property.value);
        }
    };
    visit (juce::JSON::parse (juce::String (saved.project.sequencerStateJson())));
    return starts;
}

struct WrittenHit
{
    int pad = 0;
    int tick = 0;
};

/** The steps written, in the order they were played: hits that span less than the pattern's
    length leave their widest gap where the pattern wrapped, so they run from just after it,
    their ticks counted on past the pattern's end. */
std::vector<WrittenHit> hitsInPlayedOrder (const std::map<int, std::vector<int>>& starts, int patternTicks)
{
    std::vector<WrittenHit> hits;

    for (const auto& [pad, ticks] : starts)
        for (const auto tick : ticks)
            hits.push_back ({pad, tick});

    std::sort (hits.begin(), hits.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

    if (hits.size() < 2)
        return hits;

    size_t first = 0;
    int widestGap = -1;

    for (size_t i = 0; i < hits.size(); ++i)
    {
        const auto next = hits[(i + 1) % hits.size()].tick + (i + 1 == hits.size() ? patternTicks : 0);

        if (next - hits[i].tick > widestGap)
        {
            widestGap = next - hits[i].tick;
            first = (i + 1) % hits.size();
        }
    }

    std::rotate (hits.begin(), hits.begin() + static_cast<std::ptrdiff_t> (first), hits.end());

    for (size_t i = 1; i < hits.size(); ++i)
        if (hits[i].tick < hits[i - 1].tick)
            hits[i].tick += patternTicks;

    return hits;
}

/** An empty two-bar pattern at 120 BPM, 1/16 (125 ms a step) recorded into: the application
    started on it with its message thread's stall hook armed for 400 ms, the project loaded, REC
    clicked and PLAY shown active. */
class EmptyPatternRecording
{
public:
    /** `prepare` sets the application up before it starts; `beforeLoad` waits for what must be
        there before the project loads. What went wrong, or empty. */
    juce::String start (const std::function<void (ApplicationOnJack&)>& prepare = {},
                        const std::function<juce::String()>& beforeLoad = {})
    {
        const auto patternId = writer.addPattern ("EMPTY", 2, {});

        if (! writer.session.setPlaybackPattern (writer.engine, patternId) ||
            ! writer.session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()))
            return "the empty pattern could not be made the target";

        if (prepare != nullptr)
            prepare (application);

        if (const auto why = application.start(); why.isNotEmpty())
            return why;

        if (beforeLoad != nullptr)
            if (const auto why = beforeLoad(); why.isNotEmpty())
                return why;

        if (! application.loadRecentProject())
            return "File > Load Recent did not load the project";

        const auto& places = application.places;
        const auto before = takeScreenshot (places.window);

        if (! before.has_value() || ! clickAt (application.windowId, places.footerControl (2).getCentre()) ||
            ! waitForScreen (places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }))
            return "REC did not change its look";

        return clickUntilActive (application, 1) ? juce::String() : "PLAY did not show active";
    }

    const ScopedEnvironmentVariable stall{qo::desktop::MessageThreadStallHook::environmentVariable, "400"};
    BeatProjectWriter writer{rate};
    ApplicationOnJack application{[this] (const juce::File& library) { return writer.save (library, "Empty"); }};
};
} // namespace

TEST (RealApplicationBeat, EveryStepOfEveryPadSoundsFromTheFirstPlayAfterLoadRecentAndAfterBrowse)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    // The hat pad is empty in the saved beat; its steps are there.
    BeatProjectWriter writer (rate, {beatKickPad, beatSnarePad});
    writer.writeBeat();
    ApplicationOnJack application ([&writer] (const juce::File& library) { return writer.save (library, "Beat"); });
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject()) << "File > Load Recent did not load the project";

    juce::String problem;
    int xruns = 0;
    const auto opened = recordPlay (application, 4.3, problem, &xruns);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheLoopedBeat (opened, withoutTone (beatLoop (rate), 2), 2 * rate, toleranceFrames, 5, xruns,
                                    ApplicationOnJack::period),
               "")
        << "kick and snare from the first Play after Load Recent";

    // BROWSE on the empty hat pad: the file typed into the chooser.
    const auto& places = application.places;
    ASSERT_TRUE (application.pressPadCell (2)) << "pad 03 was not selected";
    ASSERT_TRUE (clickAt (application.windowId, places.padDetailsBrowseButton().getCentre()));
    const auto dialog = waitForWindowNamed ("^Choose audio file$");
    ASSERT_TRUE (dialog.has_value()) << "BROWSE opened no file dialog";
    const auto cell = places.padCell (2) + places.window.getPosition();
    const auto before = takeScreenshot (cell);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (chooseInFileDialog (*dialog, writer.tones[2]));
    ASSERT_TRUE (waitForScreen (cell, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value())
        << "pad 03 never showed its new sample";

    const auto browsed = recordPlay (application, 4.3, problem, &xruns);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (
        whyNotTheLoopedBeat (browsed, beatLoop (rate), 2 * rate, toleranceFrames, 9, xruns, ApplicationOnJack::period),
        "")
        << "every pad, the hat too, from the first Play after BROWSE";
}

TEST (RealApplicationBeat, ATwoPatternSequencePlaysBothPatternsInOrderFromTheFirstPlay)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    BeatProjectWriter writer (rate);
    writer.writeSequence();
    ApplicationOnJack application ([&writer] (const juce::File& library) { return writer.save (library, "Sequence"); });
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject()) << "File > Load Recent did not load the project";

    juce::String problem;
    int xruns = 0;
    const auto onsets = recordPlay (application, 8.4, problem, &xruns);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheLoopedBeat (onsets, sequenceLoop (rate), 8 * rate, toleranceFrames, 13, xruns,
                                    ApplicationOnJack::period),
               "");
}

TEST (RealApplicationBeat, EightHitsClickedWhileRecordingLandOnTheStepsOfTheirClickTimesThoughTheWindowIsBusy)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    // An empty two-bar pattern at 120 BPM, 1/16 (125 ms a step): eight hits about two steps
    // apart fit in it without wrapping onto each other, however late a loaded machine runs
    // xdotool. The application holds its message thread busy for 400 ms on a signal sent just
    // before the fifth hit: the hits meanwhile reach the window together, each to be written
    // where it was played.
    EmptyPatternRecording recording;
    ASSERT_EQ (recording.start(), "");
    auto& application = recording.application;
    const auto& places = application.places;

    // One xdotool run clicks kick and snare by turns, 250 ms apart as far as the machine lets
    // it, and signals the stall 10 ms before the fifth hit. The X server's own times of the
    // presses say when each was played.
    XServerButtonPresses presses (testDisplay);
    ASSERT_TRUE (presses.isListening()) << "the X server's raw button events cannot be read";
    auto& running = *application.application;
    auto clicks = commandLine ("xdotool");

    for (int hit = 0; hit < 8; ++hit)
    {
        const auto centre = places.padCell (hit % 2).getCentre();
        clicks.addArray (commandLine ("mousemove", "--window", application.windowId, centre.x, centre.y, "click", "1"));

        if (hit == 3)
            clicks.addArray (
                commandLine ("sleep", "0.24", "exec", "--args", 4, "kill", "-s", "USR2", running.pid, "sleep", "0.01"));
        else if (hit < 7)
            clicks.addArray (commandLine ("sleep", "0.25"));
    }

    ASSERT_TRUE (runTool (clicks).has_value());
    const auto pressedAt = presses.waitFor (8);
    ASSERT_EQ (pressedAt.size(), 8u) << "the X server did not report eight presses";
    ASSERT_TRUE (
        running.waitForFileContaining (running.logFile(), "Test hook: the message thread is held busy for 400 ms"))
        << "the message thread was not held";
    ASSERT_TRUE (clickUntilActive (application, 0)) << "STOP did not show active";

    const auto starts = savedStepStarts (application);
    ASSERT_TRUE (starts.has_value());
    const auto written = hitsInPlayedOrder (*starts, 2 * 16 * beatStepTicks);
    ASSERT_EQ (written.size(), 8u) << "every hit is a step of its own";

    // Each hit as far from the one before as its press was: quantising moves each of the two by
    // less than a step, and the private server's dummy back end, late on a loaded machine, lets
    // the beat drift from the X server's clock by a sixth or so over the few hundred
    // milliseconds between two presses. A hit written where the busy thread handed it over
    // would be three steps late, its gaps off by more than two steps.
    constexpr double stepMilliseconds = 125.0;
    juce::String table;
    double worst = 0.0;

    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ (written[i].pad, static_cast<int> (i % 2)) << "hit " << i << " on the pad clicked";
        table << "\n  hit " << static_cast<int> (i) << ": pressed at +"
              << static_cast<int> (pressedAt[i] - pressedAt[0]) << " ms, written on step "
              << written[i].tick / beatStepTicks;

        if (i > 0)
        {
            const auto stepsWritten = static_cast<double> (written[i].tick - written[i - 1].tick) / beatStepTicks;
            const auto stepsPlayed = static_cast<double> (pressedAt[i] - pressedAt[i - 1]) / stepMilliseconds;
            worst = std::max (worst, std::abs (stepsWritten - stepsPlayed));
        }
    }

    EXPECT_LE (worst, 1.5) << "a hit is not as far from the one before as its press:" << table;
}

// A JACK keyboard's notes land on the steps of their frames, however late the program takes
// them and whatever the server's timer said of those frames: each event comes with its frame
// (the cycle's first frame plus its place in the cycle), and is placed where the audio device
// played that frame, through the frame-to-time pairs of the blocks it played. Placed by the
// server's time of the frame instead, the notes of cycles a loaded server ran back to back
// after stretching one crowd into a few milliseconds while the song's blocks of those frames
// were heard apart, and land a few ticks to a step off.
TEST (RealApplicationBeat, EightNotesFromAJackKeyboardWhileRecordingLandOnTheStepsOfTheirFramesThoughTheWindowIsBusy)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    // The same empty two-bar pattern, played into from a JACK keyboard of the test: notes 48
    // and 49 (pads A1 and A2) by turns, each exactly 12,000 frames (250 ms, two steps) after the
    // one before on the server's own frame clock, whatever the machine's load. The first notes
    // fall into the count-in, the others after it. The message thread is held busy for 400 ms
    // from just after the fourth note: the fifth and sixth reach it late, each to be written on
    // the step of its frame.
    std::unique_ptr<JackMidiSender> keyboard;
    EmptyPatternRecording recording;
    const auto started = recording.start (
        [&keyboard] (ApplicationOnJack& application)
        {
            application.onServerStarted = [&keyboard]() -> juce::String
            {
                keyboard = std::make_unique<JackMidiSender> ("qo-test-keyboard");
                return keyboard->isOpen() ? juce::String() : "the test keyboard could not join the JACK server";
            };
            application.storeSettings = [&keyboard] (juce::PropertiesFile& settings)
            { settings.setValue (qo::audio::AudioDeviceSettingKeys::midiInputIdentifier, keyboard->identifier()); };
        },
        []
        {
            return waitFor ([] { return jackPorts().contains ("QO Studio MIDI:midi_in_1"); }, std::chrono::seconds (30))
                       ? juce::String()
                       : "the MIDI input's port never appeared: " + jackPorts().joinIntoString (", ");
        });
    ASSERT_EQ (started, "");
    auto& application = recording.application;

    constexpr int noteSpacingFrames = rate / 4;
    constexpr int noteLengthFrames = rate / 20;

    for (int hit = 0; hit < 8; ++hit)
    {
        const auto note = 48 + hit % 2;
        ASSERT_TRUE (keyboard->sendAfter (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)),
                                          hit == 0 ? 0 : noteSpacingFrames - noteLengthFrames));
        ASSERT_TRUE (keyboard->sendAfter (juce::MidiMessage::noteOff (1, note), noteLengthFrames));
    }

    auto& running = *application.application;
    ASSERT_TRUE (waitFor ([&] { return keyboard->sentCount() >= 7; }, std::chrono::seconds (10)))
        << "the fourth note was not sent";
    ASSERT_EQ (::kill (running.pid, SIGUSR2), 0);
    ASSERT_TRUE (waitFor ([&] { return keyboard->sentCount() == 16; }, std::chrono::seconds (10)))
        << "the notes were not all sent";
    ASSERT_TRUE (
        running.waitForFileContaining (running.logFile(), "Test hook: the message thread is held busy for 400 ms"))
        << "the message thread was not held";
    ASSERT_TRUE (clickUntilActive (application, 0)) << "STOP did not show active";

    const auto starts = savedStepStarts (application);
    ASSERT_TRUE (starts.has_value());
    const auto written = hitsInPlayedOrder (*starts, 2 * 16 * beatStepTicks);
    ASSERT_EQ (written.size(), 8u) << "every note is a step of its own";

    // The notes are two steps apart to the frame, so each lands on the same place in its step
    // and is quantised alike: any gap but two steps is a note placed elsewhere than its frame.
    juce::String table;

    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ (written[i].pad, static_cast<int> (i % 2)) << "note " << i << " on the pad it plays";
        table << "\n  note " << static_cast<int> (i) << " written on step " << written[i].tick / beatStepTicks;
    }

    for (size_t i = 1; i < written.size(); ++i)
        EXPECT_EQ (written[i].tick - written[i - 1].tick, 2 * beatStepTicks) << "note " << i << table << "\n"
                                                                             << renderAheadLines (running);
}
