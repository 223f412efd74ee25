#include "tests/desktop/journey/MusicianJourney.h"
#include "tests/desktop/journey/JourneyAssistantSteps.h"
#include "tests/desktop/journey/JourneyBounceSteps.h"
#include "tests/desktop/journey/JourneyBrowserSteps.h"
#include "tests/desktop/journey/JourneyBrowserToolsSteps.h"
#include "tests/desktop/journey/JourneyFittedTextSteps.h"
#include "tests/desktop/journey/JourneyInsertEditSteps.h"
#include "tests/desktop/journey/JourneyMidiSteps.h"
#include "tests/desktop/journey/JourneyPadToolsSteps.h"
#include "tests/desktop/journey/JourneyPhoneSteps.h"
#include "tests/desktop/journey/JourneyRenderSteps.h"
#include "tests/desktop/journey/JourneyRulerLoopSteps.h"
#include "tests/desktop/journey/JourneySongPageToolsSteps.h"
#include "tests/desktop/journey/JourneyStemsSteps.h"
#include "tests/desktop/journey/JourneyTrackToolsSteps.h"
#include "tests/desktop/journey/JourneyWorkspaceToolsSteps.h"
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <iostream>

// A musician's sessions in the real application, from a home holding one project and no
// settings, on a private JACK server, heard through a JACK client of the test:
//
// 1. First start, with ALSA's default device failing to open: the application finds the running
//    server by itself and a pad press sounds.
//    The song (a beat in group A's lane on every bar, a stereo audio track's clip at bar 2, a
//    MIDI track's notes) loaded with Load Recent plays on time from its first bar; STOP clicked
//    twenty times while it plays ends the sound within 100 ms of each press the X server saw,
//    and no JACK client is opened on the message thread meanwhile (the track headers paint from
//    the device side's lists). With LOOP on, the loop's start dragged on the ruler from bar 1 to
//    bar 3 shows at once, and PLAY from bar 1 plays bar 1 first, bar 2's clip after it. The
//    metronome, set to PLAY in its window, clicks every beat of the song, and is set back to REC;
//    in the preferences OPEN MIXER gets F5 and the lower workspace a colour of the musician's.
//    Ctrl+Shift+R and RENDER write the song into the library's "Renders": 44100 Hz, 24 bit, the
//    beat and the clip at their ticks. Bar 1's pattern clip clicked in GROUP A's row and Ctrl+B
//    bounce it to a new track; with GROUP A muted, PLAY sounds bar 1 from the bounce alone, on
//    time, and two Ctrl+Z take the mute and the bounce back. A JACK MIDI controller is chosen as the MIDI input, its
//    CC 7 learnt for the group level and the project saved. Quit and start again: the device
//    comes back by itself, its ports within 2 s of the window, the pane keeps its colour, the
//    MIDI input is open again and the learnt controller moves the level, the song loaded again
//    (LOAD on the PROJECT page of SETTINGS) plays as before, first bar included, within 2 ms, and F5 shows the MIXER
//    page. The musician switches the AI tool server on from the header; an assistant deletes the song's audio clip
//    through the official client, the song plays on time without it, and Ctrl+Z brings it back;
//    it bounces the clip to a new track, the song plays on time from the bounce with the source
//    muted, and Ctrl+Z takes the bounce back.
//    The assistant puts the kick pad an octave up after reading it and its transients; Ctrl+Z
//    takes that back and the song plays as written. On the BROWSER page a sample of a folder in
//    the home is heard the moment its row is clicked, and the preview's STOP silences it; the
//    assistant finds that sample by a search across folders and loads it onto A16, and Ctrl+Z
//    takes it off again. The header's phone opens IMPORT FROM APP; the phone on 127.0.0.1 pairs
//    with the code shown and sends its song; IMPORT opens it and it plays.
// 2. Started with the server stored, the song loaded: GROUP A gets a DELAY whose MIX is turned up
//    in its window: A1's kick echoes; Ctrl+Z takes the MIX back, Ctrl+Z the insert, and Ctrl+Y
//    twice brings A1's echoes back as they were; Ctrl+S saves. SCAN on the VST page of SETTINGS
//    finds the synth the home's ~/.vst3 holds; with the tool server switched on from the header,
//    an assistant adds an instrument track and loads the synth onto it from the browser's
//    instrument list; Ctrl+Z takes the synth off and Ctrl+S saves. On the STEMS page of SETTINGS
//    the musician types the stem service's key and saves it with SAVE KEY. The assistant separates the drums of the
//    song's clip through the stem service (a loopback fake, carrying the saved key): the stem and the rest come back as
//    two tracks, and Ctrl+Z takes both away. The server killed by its pid while the beat plays: the window keeps
//    answering clicks, the log says the server went, the server started again brings the sound back. Stopped, the SONG
//    page with the MIXER below it and each page of SETTINGS are shown at 1280 x 720 and at 1600 x 1000; SIGTERM then
//    ends the application with status 0, and its drawn-text check found no text drawn wider than its box on the way.

using namespace qo::test;

namespace qo::test::journey
{

constexpr int twoMilliseconds = MusicianJourney::rate / 500;

class Journey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
            GTEST_SKIP() << why;
    }

    MusicianJourney journey;
};

} // namespace qo::test::journey

using qo::test::journey::Journey;
using qo::test::journey::twoMilliseconds;

TEST_F (Journey, FirstStartPlaysTheSongOnTimeStopsAtOnceAndComesBackAfterARestart)
{
    JourneyPhone phone; // before the first start: the transfer stays on 127.0.0.1
    journey.useAlsaDefaultThatFails();
    ASSERT_EQ (journey.startFirstTime(), "");
    ASSERT_EQ (journey.loadRecent(), "");
    ASSERT_EQ (journey.pressPadAndHear(), "") << journey.log();

    const auto expected = JourneySong::expectedOnsets (4, MusicianJourney::rate);
    juce::String problem;
    const auto before = journey.playAndRecord (8.4, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotPlayedOnTime (before, expected, twoMilliseconds), "") << "the first play after Load Recent";

    const auto opensBefore = journey.jackOpensOnTheMessageThread();
    EXPECT_EQ (journey.stopPromptly (20, 100.0), "");
    EXPECT_EQ (journey.jackOpensOnTheMessageThread(), opensBefore)
        << "JACK clients opened on the message thread while the song played:\n"
        << journey.log();
    EXPECT_EQ (qo::test::journey::dragTheLoopStartAndHearBarOneFirst (journey), "") << journey.log();

    EXPECT_EQ (journey.hearMetronomeWhilePlaying (5.0), "");
    ASSERT_EQ (journey.giveOpenMixer ("F5"), "");
    ASSERT_EQ (journey.pickLowerPaneColour(), "");
    EXPECT_EQ (qo::test::journey::renderTheSongFromTheDialog (journey), "") << journey.log();
    EXPECT_EQ (journey.timed ("bounce", [&] { return qo::test::journey::bounceBarOneAndHearItAlone (journey); }), "")
        << journey.log();

    JourneyMidiSteps midi (journey);
    ASSERT_EQ (midi.learnAControllerAndSave(), "") << journey.log();

    ASSERT_EQ (journey.quitAndStartAgain(), "") << journey.log();
    EXPECT_LT (journey.portsAfterWindowMs, 2000.0)
        << "the ports came late after the window (the program started at monotonic "
        << juce::roundToInt (journey.startedAgainAtMs) << " ms, its window seen at "
        << juce::roundToInt (journey.windowSeenAtMs) << " ms, the ports at " << juce::roundToInt (journey.portsSeenAtMs)
        << " ms):\n"
        << journey.log();
    EXPECT_TRUE (qo::test::settingsmoves::paneShows (journey.app, journey.pickedPaneColour))
        << "the pane lost its colour";
    ASSERT_EQ (journey.timed ("project page load", [&] { return journey.loadFromTheProjectPage(); }), "");
    EXPECT_EQ (midi.learntControllerStillWorks(), "") << journey.log();

    const auto after = journey.playAndRecord (8.4, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotPlayedOnTime (after, expected, twoMilliseconds), "") << "the first play after the restart";
    // And against what was heard before saving, onset by onset from the first bar on.
    const std::vector<PadBeatOnset> heardBefore (
        before.begin(), before.begin() + static_cast<long> (std::min (before.size(), expected.size())));
    EXPECT_EQ (whyNotPlayedOnTime (after, heardBefore, twoMilliseconds), "")
        << "the first play after the restart against the recording made before saving";
    // The figures a loaded run is judged by, printed whatever the outcome.
    const auto firstBar = JourneySong::expectedOnsets (1, MusicianJourney::rate).size();
    std::cout << "journey figures: latest hit after a STOP press " << journey.latestHitAfterStopMs
              << " ms; first bar furthest off " << furthestOnsetOffMs (before, expected, firstBar)
              << " ms before saving, " << furthestOnsetOffMs (after, expected, firstBar)
              << " ms after the restart; ports " << journey.portsAfterWindowMs << " ms after the window\n";
    std::cout << "journey step times: " << journey.stepTimes << "\n" << journey.startupAndStallLines();
    EXPECT_EQ (qo::test::settingsmoves::keyShowsMixer (journey.app, "F5"), "");
    JourneyAssistant assistant;
    EXPECT_EQ (assistant.deleteTheClipAndHearItUndone (journey), "") << journey.log();
    EXPECT_EQ (assistant.bounceTheClipAndTakeItBack (journey), "") << journey.log();
    EXPECT_EQ (JourneyPadTools().pitchTheKickAndHearItUndone (journey), "") << journey.log();
    EXPECT_EQ (JourneySongPageTools().takeTheCutToolAndReadTheRecordingState (journey), "") << journey.log();
    EXPECT_EQ (JourneyWorkspaceTools().chooseLightInvertThePadsAndTakeBoth (journey), "") << journey.log();
    EXPECT_EQ (qo::test::journey::previewASampleInTheBrowser (journey), "") << journey.log();
    EXPECT_EQ (JourneyBrowserTools().findTheSampleLoadItAndTakeItBack (journey), "") << journey.log();
    EXPECT_EQ (phone.importSongAndHearIt (journey), "") << journey.log();

    EXPECT_EQ (whyItDidNotEndCleanly (*journey.app.application), "");
}

TEST_F (Journey, TheWindowAnswersWhileTheServerIsGoneAndTheSoundComesBackWithIt)
{
    const ScopedEnvironmentVariable checkTexts (qo::desktop::DrawnTextCheckHook::environmentVariable, "1");
    JourneyTrackTools trackTools;
    const auto synthMissing = trackTools.prepare (journey);
    JourneyStems stems;
    ASSERT_EQ (journey.startWithJackStored(), "");
    ASSERT_EQ (journey.loadRecent(), "");
    EXPECT_EQ (qo::test::journey::insertedit::editAnInsertUndoAndRedoIt (journey), "") << journey.log();

    if (synthMissing.isEmpty())
    {
        EXPECT_EQ (journey.timed ("plug-in scan", [&] { return trackTools.scanThePluginsOnTheVstPage (journey); }), "")
            << journey.log();
        EXPECT_EQ (trackTools.loadTheSynthOntoATrackAndTakeItBack (journey), "") << journey.log();
    }
    EXPECT_EQ (journey.timed ("stems key", [&] { return stems.saveTheKeyOnTheStemsPage (journey); }), "")
        << journey.log();
    EXPECT_EQ (stems.separateTheClipAndTakeItBack (journey), "") << journey.log();
    ASSERT_TRUE (journey.clickFooter (MusicianJourney::footerPlay));
    ASSERT_EQ (journey.hearsTheBeatWithin (10.0), "");

    const auto opensBefore = journey.jackOpensOnTheMessageThread();
    ASSERT_TRUE (journey.app.server.kill()) << "jackd did not end";
    // A window that waits inside libjack for a stopping server freezes for seconds. Counted from
    // the press the X server saw to the first look at the pad that shows it: 50-90 ms at load 15
    // with the server there or gone, once 154 ms just after the loss, so the bound leaves room
    // for a loaded machine. No JACK client is opened on the message thread while the server is
    // gone or when it comes back: the probes and the device's client open on their own threads.
    EXPECT_EQ (journey.answersClicksFor (4.0, 300.0), "") << journey.log();
    EXPECT_TRUE (journey.log().contains ("QO Studio JACK: the server is gone")) << journey.log();
    EXPECT_EQ (journey.jackOpensOnTheMessageThread(), opensBefore)
        << "a JACK client was opened on the message thread while the server was gone:\n"
        << journey.log();

    ASSERT_EQ (journey.app.server.start(), "");
    EXPECT_EQ (journey.hearsTheBeatWithin (20.0), "") << journey.log();
    EXPECT_EQ (journey.jackOpensOnTheMessageThread(), opensBefore)
        << "a JACK client was opened on the message thread when the server came back:\n"
        << journey.log();

    ASSERT_TRUE (journey.clickFooter (MusicianJourney::footerStop));
    EXPECT_EQ (qo::test::journey::fittedtext::showTheSongMixerAndSettingsAtBothSizes (journey), "") << journey.log();

    EXPECT_EQ (whyItDidNotEndCleanly (*journey.app.application), "");
    EXPECT_EQ (qo::test::journey::fittedtext::textsWiderThanTheirBoxes (journey.log()), "");
    std::cout << "journey step times: " << journey.stepTimes << "\n" << journey.startupAndStallLines();
}
