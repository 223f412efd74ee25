#include "project/ProjectPackage.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "tests/desktop/support/BeatProjects.h"

#include <gtest/gtest.h>

#include <csignal>

// Beats in the real application, heard through a private JACK server: a saved kick, snare and
// hat beat opened by File > Load Recent plays every step of every pad at its tick from the
// first Play, without a pad having been pressed; a pad given its sample by BROWSE joins at
// once; a two-pattern sequence plays both patterns from the first Play; and hits clicked while
// recording all land in the pattern.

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

TEST (RealApplicationBeat, EightHitsClicked250MillisecondsApartWhileRecordingWriteEightSteps)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    // An empty one-bar pattern at 120 BPM, 1/16: the hits are two steps apart.
    BeatProjectWriter writer (rate);
    const auto patternId = writer.addPattern ("EMPTY", 1, {});
    ASSERT_TRUE (writer.session.setPlaybackPattern (writer.engine, patternId));
    ASSERT_TRUE (writer.session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    ApplicationOnJack application ([&writer] (const juce::File& library) { return writer.save (library, "Empty"); });
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject()) << "File > Load Recent did not load the project";

    const auto& places = application.places;
    const auto rec = places.footerControl (2);
    const auto before = takeScreenshot (places.window);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (clickAt (application.windowId, rec.getCentre()));
    ASSERT_TRUE (
        waitForScreen (places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value())
        << "REC did not change its look";
    ASSERT_TRUE (clickUntilActive (application, 1)) << "PLAY did not show active";

    // One xdotool run clicks kick and snare by turns, 250 ms apart.
    auto clicks = commandLine ("xdotool");

    for (int hit = 0; hit < 8; ++hit)
    {
        const auto centre = places.padCell (hit % 2).getCentre();
        clicks.addArray (commandLine ("mousemove", "--window", application.windowId, centre.x, centre.y, "click", "1"));

        if (hit < 7)
            clicks.addArray (commandLine ("sleep", "0.25"));
    }

    ASSERT_TRUE (runTool (clicks).has_value());
    ASSERT_TRUE (clickUntilActive (application, 0)) << "STOP did not show active";

    // The quit question's SAVE AND LEAVE writes the recorded pattern.
    auto& running = *application.application;
    ASSERT_EQ (::kill (running.pid, SIGTERM), 0);
    ASSERT_TRUE (waitForScreen (places.window,
                                [&] (const Screenshot& shot)
                                {
                                    const auto inside = places.onScreen (places.decisionPanel().getPosition() +
                                                                         juce::Point<int> (12, 12));
                                    return shot.at (inside.x, inside.y) ==
                                           themeColour (qo::ui::ThemeColourRole::modalBackground);
                                })
                     .has_value())
        << "no \"Leave QO Studio?\" question: nothing was recorded";
    ASSERT_TRUE (clickAt (application.windowId, places.decision().save.getCentre()));
    ASSERT_EQ (running.waitForExit(), std::optional<int> (0));

    const auto saved = qo::project::openProjectPackage (application.package);
    ASSERT_TRUE (saved.succeeded) << saved.message;
    const auto state = juce::JSON::parse (juce::String (saved.project.sequencerStateJson()));
    std::vector<int> starts;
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
                    starts.push_back (static_cast<int> (event.getProperty ("startTick", -1)));

            for (const auto& property : object->getProperties())
                visit (property.value);
        }
    };
    visit (state);
    std::sort (starts.begin(), starts.end());
    EXPECT_EQ (starts.size(), 8u) << "every hit is a step";
    EXPECT_EQ (std::adjacent_find (starts.begin(), starts.end()), starts.end()) << "each on a step of its own";
}
