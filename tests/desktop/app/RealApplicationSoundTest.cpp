#include "tests/desktop/app/PressOnA1Reference.h"

#include <gtest/gtest.h>

// The real application heard through a private JACK server: File > Load Recent opens a project
// whose pad A1 holds a 1 kHz sine, a real press on A1 is recorded by jack_capture and matches
// the same press rendered by the controller's engine on a fake device; and a server killed while
// A1 sounds leaves the application answering and ending cleanly.

using namespace qo::test;

namespace
{
constexpr int realApplicationSoundRate = ApplicationOnJack::sampleRate;
constexpr int realApplicationSoundPeriod = ApplicationOnJack::period;
constexpr int realApplicationSoundBurstFrames = realApplicationSoundRate / 2;

using RealApplicationSound = PressOnA1Reference;
} // namespace

TEST_F (RealApplicationSound, APressOnA1AfterLoadRecentIsHeardAsTheEngineRendersIt)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack application (realApplicationSoundBurstFrames);
    ASSERT_EQ (application.start(), "");

    const auto reference = renderReferenceFor (application);
    ASSERT_NEAR (reference.length(), realApplicationSoundBurstFrames, 2 * realApplicationSoundPeriod);

    // The press was taken when its look was drawn: two seconds of recording later the half
    // second burst is over and silence follows it.
    juce::String problem;
    const auto recorded = application.recordPressOnA1 (2.0, problem);
    ASSERT_EQ (problem, "");
    expectOneBurstLike (recorded, reference, realApplicationSoundBurstFrames, realApplicationSoundPeriod,
                        realApplicationSoundRate);

    EXPECT_EQ (whyItDidNotEndCleanly (*application.application), "");
}

TEST (RealApplicationSoundServer, AServerKilledWhileA1SoundsLeavesTheApplicationAnsweringAndEndingCleanly)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    // A minute of sine: A1 still sounds when the server goes.
    ApplicationOnJack application (60 * realApplicationSoundRate);
    ASSERT_EQ (application.start(), "");

    // The recording shows A1 still sounding near its end, just before the server is killed (a
    // machine loaded by other work may drop a few of the last periods: the sine is a minute long,
    // so sound in the last quarter second means it has not ended).
    juce::String problem;
    const auto recorded = application.recordPressOnA1 (0.5, problem);
    ASSERT_EQ (problem, "");
    const auto sounding = findBurst (recorded.getReadPointer (0), recorded.getNumSamples(), realApplicationSoundRate);
    ASSERT_GT (sounding.length(), 0) << "A1 did not sound";
    ASSERT_GT (sounding.last, recorded.getNumSamples() - realApplicationSoundRate / 4)
        << "A1 stopped before the recording did";

    // A server that did not end has not told its clients: its log says why.
    const auto serverEnded = application.server.kill();

    // The application finds the device gone and no other to open.
    auto& running = *application.application;
    ASSERT_TRUE (running.waitForFileContaining (running.logFile(), "QO Studio desktop audio: recovery"))
        << "no recovery after the server went; jackd " << (serverEnded ? "ended" : "did not end") << ", its log:\n"
        << application.server.logText() << "\nthe application's " << running.describeForFailure();
    EXPECT_TRUE (juce::StringArray::fromLines (running.logFile().loadFileAsString())
                     .contains ("QO Studio desktop audio: recovery ERROR reason=desktop-device-change "
                                "error=DEFAULT AUDIO DEVICE UNAVAILABLE"))
        << running.logFile().loadFileAsString();

    // It answers: a click on NOTES selects NOTES.
    const auto& places = application.places;
    const auto selectedBar = themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);
    const auto notes = places.modeButton (1);
    ASSERT_TRUE (clickAt (application.windowId, notes.getCentre()));
    const auto bar = places.onScreen ({notes.getX() + 3, notes.getBottom() - 1});
    EXPECT_TRUE (
        waitForScreen (places.window, [&] (const Screenshot& shot) { return shot.at (bar.x, bar.y) == selectedBar; })
            .has_value())
        << "the window did not answer a click after the server went";

    auto recoveries = 0;
    for (const auto& line : juce::StringArray::fromLines (running.logFile().loadFileAsString()))
        recoveries += line.startsWith ("QO Studio desktop audio: recovery") ? 1 : 0;
    EXPECT_EQ (recoveries, 1) << "the recovery's own device changes started no other";

    // And it ends cleanly on a termination signal.
    EXPECT_EQ (whyItDidNotEndCleanly (running), "");
}
