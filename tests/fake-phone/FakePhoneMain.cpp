#include "FakePhoneDiscovery.h"
#include "FakePhoneSession.h"

#include <csignal>
#include <iostream>

/*
    The fake phone as a program of its own, for tests that run it beside the
    desktop (in a test program or the real application):

        qo_fake_phone (--discover <query port> | --connect <host>:<port>) --code <six digits>
                      [--answer-port <port>] [--request <type> [--request-json <text>]]

    --discover sends its query to 127.0.0.1 at the query port from a socket on
    127.0.0.1 (at --answer-port, else any free port) and connects to the address
    and port the answer names. Each step prints one JSON line on standard
    output ({"event": "discovered" | "paired" | "reply" | "failed", …}); the
    exit status is 0 when every step ran, 1 when one failed.
*/
namespace
{
using namespace qo::fakephone;

void report (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    std::cout << jsonText (object (properties)) << std::endl;
}

int fail (const juce::String& stage, const juce::var& detail = {})
{
    report ({{"event", "failed"}, {"stage", stage}, {"detail", detail}});
    return 1;
}

juce::String argumentAfter (const juce::StringArray& arguments, const juce::String& name)
{
    const auto index = arguments.indexOf (name);
    return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : juce::String();
}
} // namespace

int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);
    juce::StringArray arguments;

    for (int index = 1; index < argc; ++index)
        arguments.add (juce::String::fromUTF8 (argv[index]));

    const auto code = argumentAfter (arguments, "--code");
    juce::String host;
    int port = 0;

    if (const auto queryPort = argumentAfter (arguments, "--discover"); queryPort.isNotEmpty())
    {
        DiscoverySocket discovery (argumentAfter (arguments, "--answer-port").getIntValue());

        if (! discovery.isBound() || ! discovery.sendQuery ("127.0.0.1", queryPort.getIntValue()))
            return fail ("discovery");

        const auto answer = discovery.receiveAnswer (10000);

        if (! answer.has_value())
            return fail ("discovery");

        host = answer->address;
        port = answer->port;
        report ({{"event", "discovered"},
                 {"address", host},
                 {"port", port},
                 {"instance", answer->instanceName},
                 {"crypto", answer->txt.count ("crypto") > 0 ? answer->txt.at ("crypto") : juce::String()}});
    }
    else
    {
        const auto target = argumentAfter (arguments, "--connect");
        host = target.upToLastOccurrenceOf (":", false, false);
        port = target.fromLastOccurrenceOf (":", false, false).getIntValue();
    }

    Connection connection (host, port, 5000);

    if (! connection.isOpen())
        return fail ("connect");

    FakePhoneSession session;
    const auto outcome = session.pair (connection, code);

    if (! outcome.ready)
        return fail (outcome.failure, outcome.handshakeError);

    report ({{"event", "paired"}, {"sessionId", session.getSessionId()}});

    if (const auto type = argumentAfter (arguments, "--request"); type.isNotEmpty())
    {
        const auto body = argumentAfter (arguments, "--request-json");

        if (! session.sendSecure (connection, static_cast<std::uint32_t> (type.getIntValue()),
                                  jsonBytes (juce::JSON::parse (body.isNotEmpty() ? body : juce::String ("{}")))))
            return fail ("request");

        const auto reply = session.readSecure (connection, 20000);

        if (! reply.has_value())
            return fail ("reply");

        report ({{"event", "reply"}, {"type", static_cast<int> (reply->type)}, {"body", parseJson (reply->payload)}});
    }

    return 0;
}
