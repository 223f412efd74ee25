#include "audio/devices/JackMidiInputs.h"
#include "audio/devices/MidiDevicePorts.h"
#include "tests/audio/support/JackMidiSender.h"
#include "tests/audio/support/PrivateJackServer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

// MIDI from other JACK clients: a test client's MIDI output is listed as an input, and what it
// sends from a thread of the test arrives at the receiver with the input's identifier; no
// server is ever started by listing, and a server that dies leaves nothing hanging.

using namespace qo::test;
using qo::audio::JackMidiInputs;

namespace
{
/** What the receiver got, from the inputs' delivery thread. */
struct Received
{
    void take (const juce::String& identifier, const juce::MidiMessage& message)
    {
        const std::scoped_lock lock (mutex);
        identifiers.add (identifier);
        messages.push_back (message);
    }

    std::size_t count()
    {
        const std::scoped_lock lock (mutex);
        return messages.size();
    }

    std::mutex mutex;
    juce::StringArray identifiers;
    std::vector<juce::MidiMessage> messages;
};

/** Declared right after the server: once the inputs have gone, their client's close runs on a
    worker of the program's; the server outlives it. A synchronous server stopped while it
    deactivates a client waits there for a cycle that never comes (over 20 s per call). */
struct OurClientsCloseBeforeTheServerGoes
{
    ~OurClientsCloseBeforeTheServerGoes()
    {
        EXPECT_TRUE (qo::audio::JackClients::waitForDeadClientCloses (std::chrono::seconds (20)))
            << "a close of ours still runs";
    }
};

/** Sends from a helper thread, as a keyboard's driver would. */
void sendFromAnotherThread (JackMidiSender& sender, const std::vector<juce::MidiMessage>& messages)
{
    std::thread (
        [&]
        {
            for (const auto& message : messages)
                EXPECT_TRUE (sender.send (message));
        })
        .join();
}

juce::StringArray portsOf (const juce::String& client)
{
    juce::StringArray found;

    for (const auto& port : jackPorts())
        if (port.startsWith (client + ":"))
            found.add (port);

    return found;
}

/** The ports connected to `port` (`jack_lsp -c`: each port, then its connections indented). */
juce::StringArray connectionsOf (const juce::String& port)
{
    const auto listing = runBoundedCommand ({"jack_lsp", "-c"}, {std::chrono::seconds (20), 3, {}});
    juce::StringArray connections;
    auto inPort = false;

    for (const auto& line : juce::StringArray::fromLines (juce::String (listing.output)))
    {
        if (! line.startsWithChar (' ') && ! line.startsWithChar ('\t'))
            inPort = line == port;
        else if (inPort && line.trim().isNotEmpty())
            connections.add (line.trim());
    }

    return connections;
}
} // namespace

TEST (JackMidiInputs, WithoutAServerNothingIsListedAndNoneIsStarted)
{
    ScratchFolder folder;
    NoAudioServerOrCard noServer (folder.file);
    const auto serversBefore = processesNamedFromThisTest ("jackd");
    JackMidiInputs inputs;

    EXPECT_TRUE (inputs.availableInputs().empty());
    inputs.setInputEnabled ("jack:keyboard:out", true);
    EXPECT_EQ (inputs.enabledInputs().size(), 1u) << "kept for a server that comes later";
    EXPECT_TRUE (inputs.availableInputs().empty());
    EXPECT_EQ (processesNamedFromThisTest ("jackd"), serversBefore) << "listing started no server";
    EXPECT_FALSE (JackMidiInputs::isJackIdentifier ("jack:"));
    EXPECT_FALSE (JackMidiInputs::isJackIdentifier ("alsa-seq-1"));
}

TEST (JackMidiInputs, AClientsMidiOutputIsAnInputWhoseMessagesArriveWithItsIdentifier)
{
    ScratchFolder folder;
    PrivateJackServer server (folder.file);
    const OurClientsCloseBeforeTheServerGoes closesFirst;

    if (const auto why = server.start(); why.isNotEmpty())
        GTEST_SKIP() << why;

    JackMidiSender keyboard;
    ASSERT_TRUE (keyboard.isOpen());

    juce::AudioDeviceManager manager;
    qo::audio::SystemMidiDevicePorts ports (manager);
    const auto listed = ports.availableInputs();
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].identifier, keyboard.identifier());
    EXPECT_EQ (listed[0].name, keyboard.portName());

    Received received;
    ports.setMessageReceiver ([&received] (const juce::String& identifier, const juce::MidiMessage& message)
                              { received.take (identifier, message); });
    const auto opensBefore = qo::audio::JackClients::opensOnMessageThread();
    ports.setInputEnabled (keyboard.identifier(), true);
    ASSERT_TRUE (waitFor (
        [&]
        {
            return portsOf (JackMidiInputs::clientName) ==
                   juce::StringArray (juce::String (JackMidiInputs::clientName) + ":midi_in_1");
        }))
        << portsOf (JackMidiInputs::clientName).joinIntoString (", ");
    EXPECT_EQ (qo::audio::JackClients::opensOnMessageThread(), opensBefore)
        << "the inputs' client opened on the message thread (the window would wait for a slow server)";

    sendFromAnotherThread (keyboard, {juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (100)),
                                      juce::MidiMessage::controllerEvent (1, 7, 100),
                                      juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (0))});
    ASSERT_TRUE (waitFor ([&] { return received.count() >= 3; }));

    {
        const std::scoped_lock lock (received.mutex);
        ASSERT_EQ (received.identifiers.size(), 3);

        for (const auto& identifier : received.identifiers)
            EXPECT_EQ (identifier, keyboard.identifier());

        EXPECT_TRUE (received.messages[0].isNoteOn());
        EXPECT_EQ (received.messages[0].getNoteNumber(), 48);
        EXPECT_EQ (received.messages[0].getVelocity(), 100);
        EXPECT_TRUE (received.messages[1].isControllerOfType (7));
        EXPECT_EQ (received.messages[2].getRawDataSize(), 3);
    }

    ports.setInputEnabled (keyboard.identifier(), false);
    EXPECT_TRUE (portsOf (JackMidiInputs::clientName).isEmpty()) << "no input enabled: no client of ours";

    sendFromAnotherThread (keyboard, {juce::MidiMessage::noteOn (1, 50, static_cast<juce::uint8> (90))});
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (received.count(), 3u) << "a disabled input delivers nothing";

    ports.setMessageReceiver ({});
}

TEST (JackMidiInputs, AServerThatDiesLeavesNothingHangingAndTheInputComesBackWithTheNextServer)
{
    ScratchFolder folder;
    auto server = std::make_unique<PrivateJackServer> (folder.file);
    const OurClientsCloseBeforeTheServerGoes closesFirst;

    if (const auto why = server->start(); why.isNotEmpty())
        GTEST_SKIP() << why;

    auto keyboard = std::make_unique<JackMidiSender>();
    ASSERT_TRUE (keyboard->isOpen());
    const auto identifier = keyboard->identifier();

    Received received;
    JackMidiInputs inputs;
    inputs.setReceiver ([&received] (const juce::String& id, const juce::MidiMessage& message)
                        { received.take (id, message); });
    inputs.setInputEnabled (identifier, true);
    ASSERT_TRUE (waitFor ([&] { return portsOf (JackMidiInputs::clientName).size() == 1; }));

    ASSERT_TRUE (server->kill()) << server->logText();
    // The loss reaches us on libjack's thread a moment after the server ended (later on a loaded
    // machine); until then a listing still shows what the server last had.
    EXPECT_TRUE (waitFor ([&] { return inputs.availableInputs().empty(); }));
    keyboard.reset();
    EXPECT_EQ (inputs.enabledInputs().size(), 1u);

    // The same server name again, and the same keyboard: the next listing connects it.
    ASSERT_EQ (server->start(), "");
    keyboard = std::make_unique<JackMidiSender>();
    ASSERT_TRUE (keyboard->isOpen());
    ASSERT_EQ (keyboard->identifier(), identifier);
    ASSERT_TRUE (waitFor ([&] { return ! inputs.availableInputs().empty(); }, std::chrono::seconds (10)));
    // Our client opens on its own thread: the input is back once it is connected.
    const auto ourPort = juce::String (JackMidiInputs::clientName) + ":midi_in_1";
    ASSERT_TRUE (waitFor ([&] { return connectionsOf (ourPort).contains (keyboard->portName()); }))
        << "the input was not connected again";

    sendFromAnotherThread (*keyboard, {juce::MidiMessage::noteOn (2, 60, static_cast<juce::uint8> (64))});
    ASSERT_TRUE (waitFor ([&] { return received.count() >= 1; }));
    EXPECT_EQ (received.messages[0].getChannel(), 2);

    inputs.setReceiver ({});
}

TEST (JackMidiInputs, AKeyboardSwitchedOffAndOnIsConnectedAgainWithoutAnyoneListing)
{
    ScratchFolder folder;
    PrivateJackServer server (folder.file);
    const OurClientsCloseBeforeTheServerGoes closesFirst;

    if (const auto why = server.start(); why.isNotEmpty())
        GTEST_SKIP() << why;

    auto keyboard = std::make_unique<JackMidiSender>();
    ASSERT_TRUE (keyboard->isOpen());
    const auto identifier = keyboard->identifier();
    const auto ourPort = juce::String (JackMidiInputs::clientName) + ":midi_in_1";

    Received received;
    JackMidiInputs inputs;
    inputs.setReceiver ([&received] (const juce::String& id, const juce::MidiMessage& message)
                        { received.take (id, message); });
    inputs.setInputEnabled (identifier, true);
    ASSERT_TRUE (waitFor ([&] { return connectionsOf (ourPort) == juce::StringArray (keyboard->portName()); }));

    // Switched off: its port goes, and with it the connection; our port stays for it.
    keyboard.reset();
    EXPECT_TRUE (connectionsOf (ourPort).isEmpty());
    EXPECT_TRUE (portsOf (JackMidiInputs::clientName).contains (ourPort));

    // Switched on again: the server tells our client of the port, and the input is connected
    // with no listing or enabling by anyone.
    keyboard = std::make_unique<JackMidiSender>();
    ASSERT_TRUE (keyboard->isOpen());
    ASSERT_EQ (keyboard->identifier(), identifier);
    ASSERT_TRUE (waitFor ([&] { return connectionsOf (ourPort).contains (keyboard->portName()); }))
        << "the keyboard that came back was not connected again";

    sendFromAnotherThread (*keyboard, {juce::MidiMessage::controllerEvent (3, 7, 90)});
    ASSERT_TRUE (waitFor ([&] { return received.count() >= 1; }));
    EXPECT_TRUE (received.messages[0].isControllerOfType (7));
    EXPECT_EQ (received.messages[0].getChannel(), 3);

    inputs.setReceiver ({});
}

TEST (JackMidiInputs, AMessageTakesTheTimeItsFrameWasHeardByTheFrameClockAndTheServersTimeWhenItCannotTell)
{
    ScratchFolder folder;
    PrivateJackServer server (folder.file);
    const OurClientsCloseBeforeTheServerGoes closesFirst;

    if (const auto why = server.start(); why.isNotEmpty())
        GTEST_SKIP() << why;

    JackMidiSender keyboard;
    ASSERT_TRUE (keyboard.isOpen());

    // The frame clock tells a moment of its own for each frame, but only once it has been asked
    // for it before (the audio device plays the frame just after our client read it): the
    // delivery waits for the device rather than taking the server's time.
    using Heard = qo::audio::DeviceFrameMoment::Heard;
    std::mutex asking;
    std::vector<std::uint32_t> asked;
    auto tells = true;
    const auto heardSeconds = [] (std::uint32_t frame)
    { return 1000.0 + static_cast<double> (frame % 48000u) / 48000.0; };

    Received received;
    JackMidiInputs inputs;
    inputs.setReceiver ([&received] (const juce::String& id, const juce::MidiMessage& message)
                        { received.take (id, message); });
    inputs.setFrameClock (
        [&] (std::uint32_t frame)
        {
            const std::scoped_lock lock (asking);
            const auto again = ! asked.empty() && asked.back() == frame;
            asked.push_back (frame);

            if (! tells)
                return qo::audio::DeviceFrameMoment{};

            return again ? qo::audio::DeviceFrameMoment{Heard::at, heardSeconds (frame)}
                         : qo::audio::DeviceFrameMoment{Heard::notYet, 0.0};
        });
    inputs.setInputEnabled (keyboard.identifier(), true);
    const auto ourPort = juce::String (JackMidiInputs::clientName) + ":midi_in_1";
    ASSERT_TRUE (waitFor ([&] { return connectionsOf (ourPort).contains (keyboard.portName()); }));

    // Three notes exactly 1,000 frames apart on the server's clock.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (keyboard.sendAfter (juce::MidiMessage::noteOn (1, 48 + i, static_cast<juce::uint8> (100)),
                                         i == 0 ? 0 : 1000));

    ASSERT_TRUE (waitFor ([&] { return received.count() >= 3; }));

    {
        const std::scoped_lock lock (asking);
        const std::scoped_lock lockReceived (received.mutex);
        ASSERT_EQ (asked.size(), 6u) << "each frame asked for until the device had played it";

        for (std::size_t i = 0; i < 3; ++i)
        {
            const auto frame = asked[2 * i];
            EXPECT_EQ (asked[2 * i + 1], frame);
            EXPECT_DOUBLE_EQ (received.messages[i].getTimeStamp(), heardSeconds (frame)) << "note " << i;

            if (i > 0)
            {
                EXPECT_EQ (frame - asked[2 * i - 2], 1000u) << "note " << i << " carries its own frame";
            }
        }
    }

    // A clock that cannot tell (no JACK device plays): the server's time of the frame, on the
    // engine's clock.
    {
        const std::scoped_lock lock (asking);
        tells = false;
    }

    ASSERT_TRUE (keyboard.send (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100))));
    ASSERT_TRUE (waitFor ([&] { return received.count() >= 4; }));

    {
        const std::scoped_lock lockReceived (received.mutex);
        const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        EXPECT_NEAR (received.messages[3].getTimeStamp(), now, 5.0);
    }

    inputs.setReceiver ({});
    inputs.setFrameClock ({});
}
