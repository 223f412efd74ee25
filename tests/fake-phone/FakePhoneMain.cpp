#include "FakePhoneDiscovery.h"
#include "FakePhoneTransfer.h"

#include <csignal>
#include <iostream>

/*
    The fake phone as a program of its own, for tests that run it beside the
    desktop (in a test program or the real application):

        qo_fake_phone (--discover <query port> | --connect <host>:<port>) --code <six digits>
                      [--answer-port <port>]
                      [--request <type> [--request-json <text>]
                       | --send <package file> [--project-name <name>] [--transfer-id <id>]
                         [--chunk-size <bytes>] [--drop-after <chunks>] [--resume --resume-token <token>]]

    --discover sends its query to 127.0.0.1 at the query port from a socket on
    127.0.0.1 (at --answer-port, else any free port) and connects to the address
    and port the answer names. --send prepares a transfer of the file (the
    desktop waits for the user's IMPORT), sends it in acknowledged chunks and
    commits it; with --drop-after it closes the connection after that many
    chunks instead, and --resume continues such a transfer with the token the
    prepare gave. Each step prints one JSON line on standard output
    ({"event": "discovered" | "paired" | "reply" | "prepare-sent" | "prepared" | "dropped" |
    "resumed" | "committed" | "failed", …}); the exit status is 0 when every step
    ran, 1 when one failed.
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

    if (const auto path = argumentAfter (arguments, "--send"); path.isNotEmpty())
    {
        juce::MemoryBlock content;

        if (! juce::File (path).loadFileAsData (content))
            return fail ("package");

        const auto* first = static_cast<const std::uint8_t*> (content.getData());
        const Bytes package (first, first + content.getSize());
        PackageManifest manifest;
        manifest.projectName = arguments.contains ("--project-name") ? argumentAfter (arguments, "--project-name")
                                                                     : juce::String ("Phone Song");
        manifest.transferId = arguments.contains ("--transfer-id") ? argumentAfter (arguments, "--transfer-id")
                                                                   : juce::String ("phone-transfer-1");

        if (const auto chunk = argumentAfter (arguments, "--chunk-size").getLargeIntValue(); chunk > 0)
            manifest.chunkSize = static_cast<std::uint64_t> (chunk);

        FakePhoneTransfer transfer (connection, session);
        std::uint64_t offset = 0;

        if (arguments.contains ("--resume"))
        {
            const auto resumed = transfer.resume (manifest, package, argumentAfter (arguments, "--resume-token"));

            if (! resumed.has_value())
                return fail ("resume");

            report ({{"event", "resumed"}, {"body", resumed->body}});

            if (! resumed->flag ("accepted"))
                return 0;

            offset = static_cast<std::uint64_t> (resumed->count ("committedOffset"));
        }
        else
        {
            if (! session.sendSecureJson (connection, protocol::prepare, manifest.toJson (package)))
                return fail ("prepare");

            report ({{"event", "prepare-sent"}});
            const auto prepared = transfer.readReply (150000);

            if (! prepared.has_value())
                return fail ("prepare");

            report ({{"event", "prepared"}, {"body", prepared->body}});

            if (! prepared->flag ("accepted"))
                return 0;
        }

        const auto dropAfter = argumentAfter (arguments, "--drop-after").getIntValue();
        const auto limit = dropAfter > 0 ? std::optional<int> (dropAfter) : std::nullopt;

        if (! transfer.sendChunks (manifest, package, offset, true, limit))
            return fail ("chunks", static_cast<int> (transfer.acks.size()));

        if (limit.has_value())
        {
            connection.close();
            report ({{"event", "dropped"}, {"acked", static_cast<int> (transfer.acks.size())}});
            return 0;
        }

        const auto committed = transfer.commit (manifest, package);

        if (! committed.has_value())
            return fail ("commit");

        report ({{"event", "committed"}, {"body", committed->body}});
        return 0;
    }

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
