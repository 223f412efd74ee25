#pragma once

#include "desktop/overlays/ProjectOverlayLayout.h"
#include "desktop/settings/SettingsProjectPage.h"
#include "tests/audio/support/JackFrameRecorder.h"
#include "tests/audio/support/PadBeat.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/SettingsWindowsMoves.h"
#include "tests/desktop/app/XServerButtonPresses.h"
#include "tests/desktop/support/BeatProjects.h"
#include "tests/desktop/support/WindowsOnScreen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

/*
    A musician's session in the real application, step by step: a private
    display and JACK server, the application started from a home of its own,
    and a small vocabulary of what a musician does (load the recent project,
    press a pad, play and stop, quit and start again, lose the server) and of
    how the result is heard (the application's outputs recorded by a JACK
    client of the test on the server's frame clock, so a click and the sound
    after it are frames of one timeline). Each step answers empty or what
    went wrong; a journey test chains them and stops at the first problem.

    Later features add their steps here and their moves to a journey.

    Waits are on what the application shows, lists or plays; their bounds only
    keep a broken run from hanging.
*/
namespace qo::test
{

/** The song every journey plays: the beat's one-bar pattern in group A's lane at every bar
    of `bars`, a stereo audio track whose clip is a 40 ms 700 Hz burst at bar 2 step 1
    (between two hits of the beat, a tone of no pad), and a MIDI track with a note on every
    beat of the song and no instrument (its header and clip show, it sounds nothing). Target
    SONG. */
struct JourneySong
{
    static constexpr int bars = 16;
    static constexpr int barTicks = 4 * beatQuarterTicks;
    static constexpr int clipTick = barTicks + beatStepTicks;
    static constexpr double clipFrequency = 700.0;

    /** Writes the song as "<name>.qostudio" in `library`; the package or nothing. */
    static juce::File write (const juce::File& library, const juce::String& name, int sampleRate)
    {
        BeatProjectWriter writer (sampleRate);
        std::vector<std::pair<domain::PadTrackId, std::vector<int>>> steps;

        for (const auto& pad : beatPadSteps)
            steps.push_back ({pad.pad, pad.steps});

        const auto pattern = writer.addPattern ("BEAT", 1, steps);

        for (int bar = 0; bar < bars; ++bar)
            if (writer.engine.addPatternToArrangement (pattern, sequencer::Tick{bar * barTicks},
                                                       sequencer::Tick{barTicks}) == 0)
                return {};

        writer.session.commitSequencerEdit (writer.engine, false);

        const auto frames = static_cast<int> (padBeatToneSeconds * sampleRate);
        const auto clip = writePadSampleWav (
            "journey-clip.wav", 2, frames, sampleRate,
            [sampleRate] (int, int frame)
            {
                return padBeatAmplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                        clipFrequency * frame / sampleRate));
            });

        if (! writer.session.addAudioClipFromFile (writer.engine, clip, clipTick, 0, 0, "CLIP").ok)
            return {};

        std::uint64_t keys = 0;

        if (! writer.session.addInstrumentTrack (writer.engine, keys))
            return {};

        auto& arrangement = writer.engine.getArrangement();
        const auto notes = arrangement.addMidiClip (keys, 0, bars * barTicks);

        for (sequencer::Tick tick = 0; tick < bars * barTicks; tick += beatQuarterTicks)
            if (notes == 0 || arrangement.addMidiNote (notes, tick, beatQuarterTicks / 2, 60, 100) == 0)
                return {};

        writer.session.commitSequencerEdit (writer.engine, false);

        if (! writer.session.setActivePlaybackTarget (domain::PlaybackTarget::song()))
            return {};

        return writer.save (library, name);
    }

    /** Every onset the song plays in its first `count` bars, as frames from bar 1's first
        kick, with the tone (-1 for the clip). */
    static std::vector<PadBeatOnset> expectedOnsets (int count, int sampleRate)
    {
        std::vector<PadBeatOnset> onsets;

        for (int bar = 0; bar < count; ++bar)
        {
            for (const auto& pad : beatPadSteps)
                for (const auto step : pad.steps)
                    onsets.push_back (
                        {static_cast<int> (beatFramesForTicks (bar * barTicks + step * beatStepTicks, sampleRate)),
                         pad.tone});

            if (bar == 1)
                onsets.push_back ({static_cast<int> (beatFramesForTicks (clipTick, sampleRate)), -1});
        }

        std::sort (onsets.begin(), onsets.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
        return onsets;
    }
};

/** Why `heard` is not `expected` played from some frame on, within `toleranceFrames` for
    every onset (the first bar's too); empty when it is. The start is taken from the
    onsets after the first bar, so a late first bar shows as late. */
/** The offset (frames) at which most of the later onsets sit, heard against expected; both
    hold at least `expected.size()` onsets. */
inline int commonOnsetOffset (const std::vector<PadBeatOnset>& heard, const std::vector<PadBeatOnset>& expected)
{
    std::vector<int> offsets;

    for (std::size_t i = expected.size() / 4; i < expected.size(); ++i)
        offsets.push_back (heard[i].frame - expected[i].frame);

    std::nth_element (offsets.begin(), offsets.begin() + static_cast<long> (offsets.size() / 2), offsets.end());
    return offsets[offsets.size() / 2];
}

/** The figure beside `whyNotPlayedOnTime`: how far (ms) the furthest of the first `count`
    onsets sat from its place; -1 when fewer were heard. */
inline double furthestOnsetOffMs (const std::vector<PadBeatOnset>& heard, const std::vector<PadBeatOnset>& expected,
                                  std::size_t count)
{
    if (heard.size() < expected.size() || expected.size() < count || expected.empty())
        return -1.0;

    const auto start = commonOnsetOffset (heard, expected);
    double furthest = 0.0;

    for (std::size_t i = 0; i < count; ++i)
        furthest = std::max (furthest, std::abs (static_cast<double> (heard[i].frame - start - expected[i].frame)));

    return furthest * 1000.0 / ApplicationOnJack::sampleRate;
}

inline juce::String whyNotPlayedOnTime (const std::vector<PadBeatOnset>& heard,
                                        const std::vector<PadBeatOnset>& expected, int toleranceFrames)
{
    if (heard.size() < expected.size())
    {
        juce::String listing;

        for (const auto& onset : heard)
            listing << juce::String ((onset.frame - heard.front().frame) * 1000.0 / ApplicationOnJack::sampleRate, 1)
                    << " ms tone " << onset.tone << "; ";

        return "heard " + juce::String (heard.size()) + " onsets where " + juce::String (expected.size()) +
               " are due: " + listing;
    }

    const auto start = commonOnsetOffset (heard, expected);
    juce::String problems;

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const auto late = heard[i].frame - start - expected[i].frame;
        const auto toneHeard = heard[i].tone < 0 ? -1 : heard[i].tone;

        if (std::abs (late) > toleranceFrames || toneHeard != expected[i].tone)
            problems << "onset " << static_cast<int> (i) << " (tone " << expected[i].tone << ") came "
                     << juce::String (late * 1000.0 / ApplicationOnJack::sampleRate, 1) << " ms off as tone "
                     << heard[i].tone << "; ";
    }

    return problems;
}

class MusicianJourney
{
public:
    static constexpr int rate = ApplicationOnJack::sampleRate;
    static constexpr int footerStop = 0;
    static constexpr int footerPlay = 1;

    MusicianJourney()
        : app ([] (const juce::File& library) { return JourneySong::write (library, "Journey", rate); })
    {
    }

    /** ALSA's default device becomes one that is listed but fails to open, as Debian's
        PulseAudio plug-in does with no sound server running; for the application started
        next. */
    void useAlsaDefaultThatFails()
    {
        const auto config = app.folder.file.getChildFile ("failing-default-alsa.conf");
        config.replaceWithText ("pcm.!default {\n"
                                "    type pulse\n"
                                "    server \"unix:/nonexistent/qo-no-sound-server\"\n"
                                "    hint { show on description \"Default ALSA Output\" }\n"
                                "}\n"
                                "ctl.!default { type pulse server \"unix:/nonexistent/qo-no-sound-server\" }\n");
        alsaConfiguration.emplace ("ALSA_CONFIG_PATH", config.getFullPathName());
    }

    /** The server, then the application from a home holding only the project: no device
        stored, so it must find the running server by itself. Waits for its ports. */
    juce::String startFirstTime()
    {
        if (const auto why = app.server.start(); why.isNotEmpty())
            return why;

        if (const auto why = app.startApplication (false); why.isNotEmpty())
            return why;

        return app.waitForApplicationPorts();
    }

    juce::String loadRecent()
    {
        return app.loadRecentProject() ? juce::String() : "File > Load Recent did not load the project";
    }

    /** Runs a step and notes its wall time in `stepTimes`, which the journeys print beside their
        figures: what a step adds to a journey's run time is read there. */
    juce::String timed (const char* name, const std::function<juce::String()>& step)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto why = step();
        stepTimes << name << " " << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 1)
                  << " s; ";
        return why;
    }

    juce::String stepTimes;

    /** CTRL+, (SETTINGS), its PROJECT page and LOAD on the recent projects' first row:
        SETTINGS closes and pad A1's cell shows the loaded pad. What went wrong, or empty. */
    juce::String loadFromTheProjectPage()
    {
        const settingsmoves::SettingsWindowsPlaces at (app.places);
        const auto list = desktop::computeSettingsProjectPageLayout (at.frame.page).list;
        const auto row = desktop::settingsProjectRowBounds (0, list.getWidth()) + list.getPosition();
        const auto load = app.places.inWindow (
            desktop::computeProjectListRowLayout (row.getWidth(), row.getHeight()).load + row.getPosition());
        const auto cell = app.places.padCell (0) + app.places.window.getPosition();
        const auto before = takeScreenshot (cell);

        if (! before.has_value() || ! pressKeys ({"ctrl+comma"}) ||
            ! waitForScreen (app.places.window, [&] (const Screenshot& shot) { return at.showsSettings (shot); })
                  .has_value())
            return "CTRL+, did not open SETTINGS";

        // The PROJECT tab first: SETTINGS may open on the page it showed last.
        if (! clickAt (app.windowId, at.tab (0).getCentre()) || ! clickAt (app.windowId, load.getCentre()))
            return "the first row's LOAD could not be clicked";

        if (! waitForScreen (app.places.window, [&] (const Screenshot& shot) { return ! at.showsSettings (shot); })
                  .has_value())
            return "LOAD did not close SETTINGS";

        return waitForScreen (cell, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value()
                   ? juce::String()
                   : "LOAD on the PROJECT page did not load the project";
    }

    /** Pad A1 pressed; its kick heard within the bound. */
    juce::String pressPadAndHear()
    {
        auto recorder = listen (60.0);

        if (recorder == nullptr)
            return "the recorder could not reach the application's outputs";

        if (! app.pressPadCell (1) || ! app.pressPadCell (0))
            return "the presses on the pads were not taken";

        // Heard within ten seconds of the recording from the press taken on.
        const auto pressed = recorder->framesRecorded();

        if (! waitWhileRecording (
                *recorder,
                [&] { return ! onsetsOf (*recorder).empty() || recorder->framesRecorded() > pressed + 10 * rate; }))
            return describeStall (*recorder);

        return ! onsetsOf (*recorder).empty() ? juce::String() : "pad A1's press was not heard";
    }

    /** PLAY for the song's first two bars, then STOP: why they were not heard as `expected`
        within 2 ms, or empty. */
    juce::String whyTwoBarsNotHeardOnTime (const std::vector<PadBeatOnset>& expected)
    {
        juce::String problem;
        const auto heard = playAndRecord (4.4, problem);

        if (problem.isNotEmpty())
            return problem;

        return whyNotPlayedOnTime (heard, expected, rate / 500);
    }

    /** PLAY, `seconds` of the outputs from just before its first sound (within 10 s of the
        click), then STOP: the onsets heard. */
    std::vector<PadBeatOnset> playAndRecord (double seconds, juce::String& problem)
    {
        constexpr double startBoundSeconds = 10.0;
        auto recorder = listen (seconds + startBoundSeconds + 2.0);

        if (recorder == nullptr)
        {
            problem = "the recorder could not reach the application's outputs";
            return {};
        }

        const auto clicked = recorder->now();

        if (! clickFooter (footerPlay))
        {
            problem = "PLAY could not be clicked";
            return {};
        }

        // The song is recorded for `seconds` from its first sound: on a loaded machine the
        // click itself may reach the application late, which is not what is compared here.
        std::int64_t firstSound = -1;
        std::int64_t looked = clicked;
        const auto sounded = waitWhileRecording (
            *recorder,
            [&]
            {
                // Looked for every 50 ms of sound, not at every poll.
                if (recorder->framesRecorded() < looked + rate / 20)
                    return false;

                looked = recorder->framesRecorded();
                const auto onsets = onsetsOf (*recorder);
                firstSound = onsets.empty() ? -1 : onsets.front().frame;
                return firstSound >= 0 ||
                       recorder->framesRecorded() > clicked + static_cast<std::int64_t> (startBoundSeconds * rate);
            });

        if (! sounded || firstSound < 0)
        {
            problem = ! sounded
                          ? describeStall (*recorder)
                          : "PLAY was not heard within " + juce::String (startBoundSeconds, 0) + " s of its click";
            clickFooter (footerStop);
            return {};
        }

        const auto end =
            std::max<std::int64_t> (clicked, firstSound - rate / 10) + static_cast<std::int64_t> (seconds * rate);

        if (! waitWhileRecording (*recorder, [&] { return recorder->framesRecorded() > end; }))
            problem = describeStall (*recorder);

        clickFooter (footerStop);
        recorder->close();
        return onsetsOf (*recorder);
    }

    /** `times` times: PLAY, a while of the song, STOP; each STOP must end the sound within
        `limitMs` of its press (no onset later), and each PLAY must have sounded before it. A
        press is timed where the X server saw it and placed on the recording by when the
        recorder's cycles ran: neither the tool that sends the click nor this thread, both late
        on a loaded machine, moves it. */
    juce::String stopPromptly (int times, double limitMs)
    {
        latestHitAfterStopMs = 0.0;

        XServerButtonPresses presses (app.display.display.name);

        if (! presses.isListening())
            return "the X server's button presses could not be watched";

        // Room for every round however late the clicks come on a loaded machine: frames past the
        // end would not be recorded, and a round's PLAY would seem silent.
        auto recorder = listen (times * 6.0 + 20.0);

        if (recorder == nullptr)
            return "the recorder could not reach the application's outputs";

        juce::String problems;
        const auto limitFrames = static_cast<std::int64_t> (limitMs * rate / 1000.0);

        for (int round = 0; round < times; ++round)
        {
            const auto playClicked = JackFrameRecorder::monotonicMicroseconds();
            const auto recordedBeforePlay = recorder->framesRecorded();

            if (! clickFooter (footerPlay))
                return "PLAY could not be clicked";

            // Playing a while, varied so that STOP lands at many places of the beat.
            const auto playFrames = static_cast<std::int64_t> ((0.8 + 0.037 * round) * rate);

            if (! waitWhileRecording (*recorder,
                                      [&] { return recorder->framesRecorded() > recordedBeforePlay + playFrames; }))
                return describeStall (*recorder);

            const auto pressesBefore = presses.seenSoFar().size();

            if (! clickFooter (footerStop))
                return "STOP could not be clicked";

            const auto clickSent = JackFrameRecorder::monotonicMicroseconds();
            const auto seen = presses.waitFor (pressesBefore + 1);

            if (seen.size() <= pressesBefore)
                return "round " + juce::String (round) + ": the X server never saw STOP's press";

            const auto pressed = JackFrameRecorder::monotonicMicroseconds() -
                                 XServerButtonPresses::microsecondsAgo (seen[pressesBefore]);

            // The press lies between PLAY's click and the end of the tool that sent it (with the
            // millisecond the server's time drops): otherwise the clocks disagree and nothing
            // measured from it would mean anything.
            if (pressed < playClicked - 1000 || pressed > clickSent + 1000)
                return "round " + juce::String (round) + ": STOP's press placed " +
                       juce::String ((pressed - clickSent) / 1000.0, 1) + " ms after the click was sent, " +
                       juce::String ((pressed - playClicked) / 1000.0, 1) + " ms after PLAY's";

            std::int64_t settled = -1;

            if (! waitWhileRecording (*recorder,
                                      [&]
                                      {
                                          if (const auto frame = recorder->firstFrameAfter (clickSent); frame >= 0)
                                              settled = frame + static_cast<std::int64_t> (0.5 * rate);

                                          return settled >= 0 && recorder->framesRecorded() > settled;
                                      }))
                return describeStall (*recorder);

            const auto playFrom = recorder->firstFrameAfter (playClicked);
            const auto stopPressed = recorder->firstFrameAfter (pressed);

            if (playFrom < 0 || stopPressed < 0)
                return "round " + juce::String (round) + ": the recorder forgot the cycles of PLAY and STOP";

            const auto onsets = onsetsOf (*recorder);
            const auto played = std::count_if (onsets.begin(), onsets.end(),
                                               [&] (const PadBeatOnset& onset)
                                               { return onset.frame > playFrom && onset.frame < stopPressed; });
            const auto late =
                std::find_if (onsets.begin(), onsets.end(),
                              [&] (const PadBeatOnset& onset) { return onset.frame > stopPressed + limitFrames; });

            // The figure: the last hit that began after the press, however soon.
            for (const auto& onset : onsets)
                if (onset.frame > stopPressed && onset.frame <= settled)
                    latestHitAfterStopMs = std::max (latestHitAfterStopMs,
                                                     static_cast<double> (onset.frame - stopPressed) * 1000.0 / rate);

            if (played == 0)
                problems << "round " << round << ": PLAY was not heard; ";

            if (late != onsets.end())
                problems << "round " << round << ": a hit "
                         << juce::String ((late->frame - stopPressed) * 1000.0 / rate, 1)
                         << " ms after STOP's press (the tool had sent the click "
                         << juce::String ((clickSent - pressed) / 1000.0, 1) << " ms after it); ";
        }

        return problems;
    }

    /** SIGTERM (the quit question is not asked: nothing changed), exit 0, then the
        application again in the same home, with its laid-out window and its ports. How long
        after the window showed (was mapped, not merely made) the ports were listed is
        `portsAfterWindowMs` (negative when they came first), seen by a JACK client of the test
        that asks the server every few milliseconds. */
    juce::String quitAndStartAgain()
    {
        if (const auto why = whyItDidNotEndCleanly (*app.application); why.isNotEmpty())
            return "quitting: " + why;

        JackFrameRecorder watcher (0.1, rate, "qo-test-port-watch");

        if (! watcher.isOpen())
            return "the test's JACK client could not open";

        earlierRuns.push_back (std::move (app.application));
        const auto home = earlierRuns.back()->home;
        startedAgainAtMs = juce::Time::getMillisecondCounterHiRes();
        app.application = std::make_unique<RunningApplication> (findApplicationExecutable(), std::vector<std::string>{},
                                                                app.display.display.name.toStdString(),
                                                                std::function<void (const juce::File&)>{}, home);
        const auto portsListed = [&watcher] {
            return watcher.hasPort (ApplicationOnJack::outputPorts[0]) &&
                   watcher.hasPort (ApplicationOnJack::outputPorts[1]);
        };
        std::optional<double> portsMs;
        const auto notePorts = [&]
        {
            if (! portsMs.has_value() && portsListed())
                portsMs = juce::Time::getMillisecondCounterHiRes();
        };

        if (app.application->pid <= 0)
            return "the application did not start again";

        // The window is looked for by a tool started again and again; the ports meanwhile by
        // the test's own client, between those looks.
        std::optional<double> windowMs;
        waitFor (
            [&]
            {
                notePorts();

                // The program makes its window at once and shows it once it is built: what a
                // musician waits for is the window showing.
                if (const auto id = findMainWindow(); id.isNotEmpty() && isWindowShowing (displayLookedAt(), id))
                {
                    app.windowId = id;
                    windowMs = juce::Time::getMillisecondCounterHiRes();
                }

                app.application->collectExitStatus();
                return windowMs.has_value() || app.application->exitStatus.has_value();
            },
            std::chrono::seconds (60));

        if (! windowMs.has_value())
            return (findMainWindow().isEmpty()
                        ? "after the restart, " + whyTheMainWindowNeverAppeared (*app.application)
                        : "the main window was made but never shown after the restart; " +
                              app.application->describeForFailure()) +
                   "\njackd: " + app.server.logText();

        waitFor (
            [&]
            {
                notePorts();
                return portsMs.has_value();
            },
            std::chrono::seconds (60));

        if (! portsMs.has_value())
            return "the application's JACK ports never appeared after the restart; " +
                   app.application->describeForFailure();

        portsAfterWindowMs = *portsMs - *windowMs;
        windowSeenAtMs = *windowMs;
        portsSeenAtMs = *portsMs;
        juce::String lastSeen;
        app.places = waitForLaidOutWindow (app.windowId, nullptr, &lastSeen);
        return app.places.window.isEmpty() ? "the window never laid out after the restart: " + lastSeen +
                                                 "\nthe application: " + app.application->describeForFailure()
                                           : juce::String();
    }

    double portsAfterWindowMs = 0.0;
    /** The last hit heard after a STOP press in `stopPromptly`, from the press; 0 when none. */
    double latestHitAfterStopMs = 0.0;
    /** When the test started the program again and saw its window and its ports, on the
        system's monotonic clock (the program's start-up lines use it too). */
    double startedAgainAtMs = 0.0;
    double windowSeenAtMs = 0.0;
    double portsSeenAtMs = 0.0;

    /** The server, then the application whose settings choose JACK; waits for its ports. */
    juce::String startWithJackStored() { return app.start(); }

    /** View > Metronome and TYPE PLAY; the song played `seconds` sounds a click on every beat
        with its hits; STOP, then TYPE REC again (later plays hear no click) and Close. */
    juce::String hearMetronomeWhilePlaying (double seconds)
    {
        if (const auto why = settingsmoves::showMetronomeWindow (app); why.isNotEmpty())
            return why;

        if (const auto why = settingsmoves::chooseMetronomeType (app, 1); why.isNotEmpty())
            return why;

        auto recorder = listen (seconds + 10.0);

        if (recorder == nullptr)
            return "the recorder could not reach the application's outputs";

        // From when PLAY shows active: the transport plays.
        const auto& places = app.places;
        const auto play = places.footerControl (footerPlay);

        if (! clickFooter (footerPlay) ||
            ! waitForScreen (places.window, [&] (const Screenshot& shot) { return showsActive (shot, places, play); })
                  .has_value())
            return "PLAY did not show active";

        const auto from = recorder->now();
        const auto end = from + static_cast<std::int64_t> (seconds * rate);
        const auto recorded = waitWhileRecording (*recorder, [&] { return recorder->framesRecorded() > end; });
        clickFooter (footerStop);
        recorder->close();

        if (! recorded)
            return describeStall (*recorder);

        // The song's hits sound with the clicks. The strongest click pitch within the first
        // beat after the song's first hit is a click; from there every beat is looked at (within
        // 5 ms): each sounds 1760 Hz or 1320 Hz, and of every four the bar's first alone is the
        // higher.
        // Only what was recorded before STOP's click is looked at.
        const auto frames = static_cast<int> (
            std::min<std::int64_t> ({recorder->framesRecorded(), recorder->recording().getNumSamples(), end}));
        const auto* samples = recorder->recording().getReadPointer (0);
        const auto onsets = findPadBeatOnsets (samples, frames, rate);
        const auto window = rate / 100;
        const auto firstHit = std::find_if (onsets.begin(), onsets.end(),
                                            [from] (const PadBeatOnset& onset) { return onset.frame >= from; });

        if (firstHit == onsets.end() || firstHit->frame + rate / 2 + window >= frames)
            return "the song was not heard";

        const auto clickAt = [&] (int searchFrom, int searchTo)
        {
            std::pair<int, float> best{searchFrom, 0.0f};

            for (auto frame = std::max (0, searchFrom); frame < searchTo && frame + window < frames;
                 frame += rate / 1000)
                if (const auto strength = std::max (settingsmoves::toneStrength (samples, frame, window, 1760.0, rate),
                                                    settingsmoves::toneStrength (samples, frame, window, 1320.0, rate));
                    strength > best.second)
                    best = {frame, strength};

            return best;
        };

        juce::String missing;
        std::vector<bool> barClicks;
        auto beat = clickAt (firstHit->frame, firstHit->frame + rate / 2).first;

        for (; beat + window + rate / 200 < frames; beat += rate / 2)
        {
            const auto [frame, strength] = clickAt (beat - rate / 200, beat + rate / 200);

            if (strength < 0.05f)
                missing << "the beat at frame " << beat << " (" << strength << "); ";

            barClicks.push_back (settingsmoves::toneStrength (samples, frame, window, 1760.0, rate) >
                                 settingsmoves::toneStrength (samples, frame, window, 1320.0, rate));
        }

        if (barClicks.size() < 8 || missing.isNotEmpty())
            return "no click on every beat: " + juce::String (barClicks.size()) + " beats from frame " +
                   juce::String (firstHit->frame) + " of " + juce::String (frames) + " (PLAY shown at " +
                   juce::String (from) + "); " + missing;

        for (size_t first = 0; first + 4 <= barClicks.size(); first += 4)
            if (std::count (barClicks.begin() + static_cast<long> (first),
                            barClicks.begin() + static_cast<long> (first + 4), true) != 1)
                return "not one bar click in every four beats";

        if (const auto why = settingsmoves::chooseMetronomeType (app, 0); why.isNotEmpty())
            return why;

        return settingsmoves::closeMetronomeWindow (app);
    }

    /** Preferences, SHORTCUTS: OPEN MIXER given `key` in the editor, stored; SETTINGS closed. */
    juce::String giveOpenMixer (const juce::String& key)
    {
        if (const auto why = settingsmoves::openShortcutsPage (app); why.isNotEmpty())
            return why;

        if (const auto why = settingsmoves::typeIntoShortcutEditor (app, 11, {key, "Return"}); why.isNotEmpty())
            return why;

        if (! settingsmoves::waitForStoredValue (*app.application, "desktop.shortcut.openMixer", key))
            return "OPEN MIXER's " + key + " was not stored";

        return settingsmoves::closeSettings (app);
    }

    /** Preferences, UI: the lower workspace's background picked anew in the colour editor
    (`pickedPaneColour`); the pane shows it once SETTINGS is closed. */
    juce::String pickLowerPaneColour()
    {
        using Role = ui::ThemeColourRole;

        if (! pressKeys ({"ctrl+comma"}))
            return "CMND/CTRL+, could not be pressed";

        if (const auto why = settingsmoves::pickColourForRow (
                app, themeColour (Role::desktopLowerWorkspaceBackground),
                ui::themeColourSettingKey (Role::desktopLowerWorkspaceBackground), pickedPaneColour);
            why.isNotEmpty())
            return why;

        if (const auto why = settingsmoves::closeSettings (app); why.isNotEmpty())
            return why;

        // The pick is the colour the settings hold once the pane shows it: on a loaded machine the
        // drag's last steps can reach the program after the editor's colour first held still, and
        // the colour read then was not the last one.
        const auto key = ui::themeColourSettingKey (Role::desktopLowerWorkspaceBackground);
        const auto margin = settingsmoves::SettingsWindowsPlaces (app.places).paneMargin();
        const auto original = themeColour (Role::desktopLowerWorkspaceBackground);
        juce::Colour seen;
        const auto shown =
            waitForScreen (app.places.window,
                           [&] (const Screenshot& shot)
                           {
                               pickedPaneColour =
                                   juce::Colour::fromString (settingsmoves::storedValue (*app.application, key));
                               seen = shot.at (margin.x, margin.y);
                               return pickedPaneColour != original && seen == pickedPaneColour.withAlpha (1.0f);
                           });

        return shown.has_value()
                   ? juce::String()
                   : "the pane shows " + seen.toString() + ", not the picked colour " + pickedPaneColour.toString();
    }

    juce::Colour pickedPaneColour;

    /** Clicks pads 02 and 03 by turns for `seconds`: each click must change the pad's look
        within `limitMs` of the press the X server saw. The pad is read straight from the X server
        every few milliseconds while the tool sends the click (it lingers after its press), and
        the answer is the end of the first read after the press that differs from the last read
        before it: what that adds is the length of one read and the rest between two, so it never
        flatters the program. A click during which one read took longer than `unmeasurableMs` (the
        X server itself was held up, so no look could show a change in time) is not judged but
        counted: more of those than judged clicks is a problem of its own. Neither the tool nor
        this thread, both late on a loaded machine, moves the press. What went wrong, or empty;
        `slowest` gets the slowest answer judged (ms). */
    juce::String answersClicksFor (double seconds, double limitMs, double* slowest = nullptr)
    {
        XServerButtonPresses presses (app.display.display.name);

        if (! presses.isListening())
            return "the X server's button presses could not be watched";

        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        constexpr double unmeasurableMs = 50.0;
        juce::String problems;
        double slowestMs = 0.0;
        int judged = 0;
        int unmeasured = 0;

        for (int click = 0; juce::Time::getMillisecondCounterHiRes() < end; ++click)
        {
            const auto cell = 1 + click % 2;
            const auto area = app.places.padCell (cell) + app.places.window.getPosition();
            juce::MemoryBlock settled;

            // The pad at rest: two looks alike, so a repaint still on its way is not taken for
            // the click's.
            if (! waitForScreen (area,
                                 [&] (const Screenshot& shot)
                                 {
                                     const auto same = shot.pixels == settled;
                                     settled = shot.pixels;
                                     return same;
                                 }))
                return "the pad never held still";

            const auto pressesBefore = presses.seenSoFar().size();
            std::atomic<bool> sent{false};
            std::atomic<bool> sendEnded{false};
            std::thread sender (
                [&]
                {
                    sent.store (clickAt (app.windowId, app.places.padCell (cell).getCentre()));
                    sendEnded.store (true);
                });

            struct Read
            {
                std::int64_t started = 0;
                std::int64_t ended = 0;
                juce::MemoryBlock pixels;
            };

            std::vector<Read> reads;
            std::int64_t pressed = -1;
            std::int64_t shown = -1;
            std::int64_t longestRead = 0;
            juce::String why;
            const auto giveUp = JackFrameRecorder::monotonicMicroseconds() + 10'000'000;

            std::int64_t sendEndedAt = -1;

            while (shown < 0 && JackFrameRecorder::monotonicMicroseconds() < giveUp)
            {
                // A press the server never reported within two seconds of the tool's end: gone.
                if (pressed < 0 && sendEnded.load())
                {
                    if (sendEndedAt < 0)
                        sendEndedAt = JackFrameRecorder::monotonicMicroseconds();
                    else if (JackFrameRecorder::monotonicMicroseconds() - sendEndedAt > 2'000'000)
                        break;
                }

                Read read;
                read.started = JackFrameRecorder::monotonicMicroseconds();

                if (! readScreenAreaPixels (displayLookedAt(), area, read.pixels, why))
                    break;

                read.ended = JackFrameRecorder::monotonicMicroseconds();
                longestRead = std::max (longestRead, read.ended - read.started);
                reads.push_back (std::move (read));

                if (pressed < 0 && presses.seenSoFar().size() > pressesBefore)
                    pressed = JackFrameRecorder::monotonicMicroseconds() -
                              XServerButtonPresses::microsecondsAgo (presses.seenSoFar()[pressesBefore]);

                if (pressed >= 0)
                {
                    const auto* baseline = &settled;

                    for (const auto& earlier : reads)
                        if (earlier.ended < pressed)
                            baseline = &earlier.pixels;

                    for (const auto& later : reads)
                        if (later.ended >= pressed && later.pixels != *baseline)
                        {
                            shown = later.ended;
                            break;
                        }
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }

            sender.join();

            if (why.isNotEmpty())
                return "no screenshot: " + why;

            if (! sent.load())
                return "the click could not be sent";

            if (pressed < 0)
                return "click " + juce::String (click) + ": the X server never saw its press";

            const auto tookMs = static_cast<double> (shown - pressed) / 1000.0;

            if (static_cast<double> (longestRead) / 1000.0 > unmeasurableMs)
            {
                ++unmeasured;
                continue;
            }

            ++judged;

            if (shown < 0)
                problems << "click " << click << " never showed; ";
            else if (tookMs > limitMs)
                problems << "click " << click << " showed " << juce::String (tookMs, 1)
                         << " ms after its press (a read took up to " << juce::String (longestRead / 1000.0, 1)
                         << " ms); ";

            slowestMs = std::max (slowestMs, shown < 0 ? 10'000.0 : tookMs);
        }

        if (unmeasured > judged)
            problems << unmeasured << " clicks could not be timed (a look at the screen took over "
                     << juce::String (unmeasurableMs, 0) << " ms), " << judged << " could; ";

        if (slowest != nullptr)
            *slowest = slowestMs;

        return problems;
    }

    /** The application's outputs heard within `seconds`: its ports listed, connected to a
        recorder, and an onset of the beat recorded. */
    juce::String hearsTheBeatWithin (double seconds)
    {
        if (const auto why = app.waitForApplicationPorts(); why.isNotEmpty())
            return why;

        auto recorder = listen (seconds + 5.0);

        if (recorder == nullptr)
            return "the recorder could not reach the application's outputs";

        const auto enough = static_cast<std::int64_t> (seconds * rate);

        if (! waitWhileRecording (*recorder, [&]
                                  { return ! onsetsOf (*recorder).empty() || recorder->framesRecorded() > enough; }))
            return describeStall (*recorder);

        return ! onsetsOf (*recorder).empty() ? juce::String() : "nothing was heard";
    }

    /** How often the application logged a JACK client opened on its message thread. */
    int jackOpensOnTheMessageThread() const
    {
        return countLines (app.application->logFile().loadFileAsString(),
                           "QO Studio JACK: client opened on the message thread");
    }

    juce::String log() const { return app.application->logFile().loadFileAsString(); }

    /** The running program's start-up waits and the message-thread ticks it logged as slow, one
        per line: what a loaded run is read by. */
    juce::String startupAndStallLines() const
    {
        juce::String lines;

        for (const auto& line : juce::StringArray::fromLines (log()))
            if (line.startsWith ("QO Studio start-up") || line.startsWith ("QO Studio JACK: waited") ||
                line.contains (": slow "))
                lines << "  program log: " << line << "\n";

        return lines;
    }

    /** Waits until `reached` is true, for as long as the recording keeps growing: false only once
        the recorder's cycles stopped for `stallSeconds`. How long the sound takes is counted in
        the recording's frames, never in time: a loaded machine may run the server's cycles slower
        than they play, and that must not pass for a stall. A stall is longer than the server's
        client timeout (10 s), the longest one of its cycles waits for a late client. */
    static bool waitWhileRecording (const JackFrameRecorder& recorder, const std::function<bool()>& reached,
                                    double stallSeconds = 30.0)
    {
        auto frames = recorder.framesRecorded();
        auto grew = std::chrono::steady_clock::now();
        auto stalled = false;
        auto done = false;

        // `reached` is asked once per look: it may keep state between looks.
        waitFor (
            [&]
            {
                if ((done = reached()))
                    return true;

                if (const auto now = recorder.framesRecorded(); now != frames)
                {
                    frames = now;
                    grew = std::chrono::steady_clock::now();
                }

                stalled = std::chrono::steady_clock::now() - grew > std::chrono::duration<double> (stallSeconds);
                return stalled;
            },
            std::chrono::hours (2));

        return done;
    }

    /** The failure when a recording of the test stopped growing, saying whose cycles stopped:
        the recorder's progress, the server's ports, connections and log, then every thread of
        the server, the application and this test (the server's synchronous cycles wait for each
        client in turn, so one client that does not finish holds them all). The logs are read
        first and the server's and the application's stacks taken at the same moment: a debugger
        holds the process it looks at, and the other would then show the wait that caused. */
    juce::String describeStall (const JackFrameRecorder& recorder)
    {
        const auto progress = recorder.describeProgress();
        const auto programLog = app.application->describeLog();
        const auto serverLog = app.server.logText();
        const auto connections = runBoundedCommand ({"jack_lsp", "-c"}, {std::chrono::seconds (10), 1, {}});
        auto serverThreads = std::async (std::launch::async, [this] { return app.server.describeThreads(); });
        const auto programState = app.application->describeForFailure (false);
        return "the recording stalled: " + progress + "\nthe server's ports and connections:\n" +
               juce::String (connections.output) + juce::String (connections.report) + "\njackd's log:\n" + serverLog +
               "\njackd's threads:\n" + serverThreads.get() + "\nthe application: " + programLog + "\n" + programState +
               "\nthe test's threads:\n" + juce::String (describeProcessThreads (::getpid()));
    }

    bool clickFooter (int control) { return clickAt (app.windowId, app.places.footerControl (control).getCentre()); }

    /** A recorder of the application's two outputs; null when it cannot connect. */
    std::unique_ptr<JackFrameRecorder> listen (double seconds)
    {
        auto recorder = std::make_unique<JackFrameRecorder> (seconds, rate);

        if (! recorder->isOpen() || ! recorder->connectFrom (ApplicationOnJack::outputPorts[0], 0) ||
            ! recorder->connectFrom (ApplicationOnJack::outputPorts[1], 1))
            return nullptr;

        return recorder;
    }

    static std::vector<PadBeatOnset> onsetsOf (const JackFrameRecorder& recorder)
    {
        const auto frames =
            static_cast<int> (std::min<std::int64_t> (recorder.framesRecorded(), recorder.recording().getNumSamples()));
        return findPadBeatOnsets (recorder.recording().getReadPointer (0), std::max (0, frames), rate);
    }

    static int countLines (const juce::String& text, const juce::String& wanted)
    {
        int count = 0;

        for (const auto& line : juce::StringArray::fromLines (text))
            count += line.contains (wanted) ? 1 : 0;

        return count;
    }

    ApplicationOnJack app;
    std::vector<std::unique_ptr<RunningApplication>> earlierRuns;
    std::optional<ScopedEnvironmentVariable> alsaConfiguration;
};

} // namespace qo::test
