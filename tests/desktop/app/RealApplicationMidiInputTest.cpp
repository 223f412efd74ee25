#include "audio/devices/AudioDeviceSettingsStore.h"
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "tests/audio/support/JackMidiSender.h"
#include "tests/desktop/app/PressOnA1Reference.h"

#include <gtest/gtest.h>

#include <csignal>

// A MIDI keyboard playing the real application: the stored MIDI input names a keyboard's port
// (a JACK client of the test, or, where ALSA's sequencer exists, a virtual JUCE output), note 48
// at velocity 100 presses pad A1 of the loaded project, and jack_capture hears the press as the
// controller's engine renders the same note on a fake device. Then the server is killed under the
// application's audio and MIDI clients: it does not hang and ends cleanly on SIGTERM.

using namespace qo::test;

namespace real_application_midi_input_test
{
constexpr int realApplicationMidiInputRate = ApplicationOnJack::sampleRate;
constexpr int period = ApplicationOnJack::period;
constexpr int realApplicationMidiInputBurstFrames = realApplicationMidiInputRate / 2;

/** The controller of the test process on a fake device of the server's rate and period. */
struct RealApplicationMidiInput : PressOnA1Reference
{
    /** Loads the project in the application, records its outputs while `send` plays note 48 and
        compares what was heard with the reference. */
    void expectNote48Heard (ApplicationOnJack& application, const std::function<bool (const juce::MidiMessage&)>& send)
    {
        // Note 48 at velocity 100 and its note-off, routed as the application routes a MIDI
        // input's notes.
        const auto reference = renderReferenceFor (
            application,
            [this]
            {
                controller().getMidiInputRouting().handleMidiNoteMessage (48, 100, true, "reference");
                controller().getMidiInputRouting().handleMidiNoteMessage (48, 127, false, "reference");
            });
        ASSERT_NEAR (reference.length(), realApplicationMidiInputBurstFrames, 2 * period);

        ASSERT_TRUE (application.loadRecentProject()) << "File > Load Recent did not load the project";

        JackCapture capture (application.folder.file, ApplicationOnJack::outputPorts);
        ASSERT_TRUE (capture.waitUntilRecording()) << capture.logText();
        ASSERT_TRUE (send (juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (100))));
        ASSERT_TRUE (send (juce::MidiMessage::noteOff (1, 48)));
        ASSERT_TRUE (capture.waitForMoreThan (capture.bytesWritten(), 2.0, 2, realApplicationMidiInputRate) &&
                     capture.stop())
            << capture.logText();

        double recordedRate = 0.0;
        const auto recorded = capture.read (recordedRate);
        ASSERT_EQ (recordedRate, realApplicationMidiInputRate);
        expectOneBurstLike (recorded, reference, realApplicationMidiInputBurstFrames, period,
                            realApplicationMidiInputRate);
    }
};

} // namespace real_application_midi_input_test

using namespace real_application_midi_input_test;

TEST_F (RealApplicationMidiInput, AJackKeyboardPlaysA1AndADyingServerLeavesTheApplicationEndingCleanly)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack application (realApplicationMidiInputBurstFrames);
    std::unique_ptr<JackMidiSender> keyboard;
    application.onServerStarted = [&keyboard]() -> juce::String
    {
        keyboard = std::make_unique<JackMidiSender> ("qo-test-keyboard");
        return keyboard->isOpen() ? juce::String() : "the test keyboard could not join the JACK server";
    };
    application.storeSettings = [&keyboard] (juce::PropertiesFile& settings)
    { settings.setValue (qo::audio::AudioDeviceSettingKeys::midiInputIdentifier, keyboard->identifier()); };
    ASSERT_EQ (application.start(), "");

    // The application's MIDI client connects to the keyboard when it opens the stored input.
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("QO Studio MIDI:midi_in_1"); }, std::chrono::seconds (30)))
        << jackPorts().joinIntoString (", ") << "\n"
        << application.application->logFile().loadFileAsString();

    expectNote48Heard (application,
                       [&keyboard] (const juce::MidiMessage& message) { return keyboard->send (message); });

    // The server goes under the application's audio and MIDI clients, and under the keyboard.
    auto& running = *application.application;
    const auto serverEnded = application.server.kill();
    ASSERT_TRUE (running.waitForFileContaining (running.logFile(), "QO Studio desktop audio: recovery"))
        << "no recovery after the server went; jackd " << (serverEnded ? "ended" : "did not end") << "\n"
        << running.describeForFailure();
    keyboard.reset();

    EXPECT_EQ (whyItDidNotEndCleanly (running), "");
}

TEST_F (RealApplicationMidiInput, AnAlsaSequencerKeyboardPlaysA1)
{
    if (! juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq): JUCE's virtual MIDI ports need one; the JACK "
                        "keyboard test covers MIDI input on this machine";

    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    auto keyboard = juce::MidiOutput::createNewDevice ("QO Test Keys");
    ASSERT_NE (keyboard, nullptr);
    const auto identifier = keyboard->getIdentifier();

    ApplicationOnJack application (realApplicationMidiInputBurstFrames);
    application.storeSettings = [&identifier] (juce::PropertiesFile& settings)
    { settings.setValue (qo::audio::AudioDeviceSettingKeys::midiInputIdentifier, identifier); };
    ASSERT_EQ (application.start(), "");

    expectNote48Heard (application,
                       [&keyboard] (const juce::MidiMessage& message)
                       {
                           keyboard->sendMessageNow (message);
                           return true;
                       });

    EXPECT_EQ (whyItDidNotEndCleanly (*application.application), "");
}
