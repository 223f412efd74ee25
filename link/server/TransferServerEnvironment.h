#pragma once

#include "link/discovery/QOLocalNetworkAdvertiser.h"
#include "link/server/TransferProjectServices.h"
#include "link/wire/TransferClock.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/*
    What the transfer server takes from its surroundings, so tests can run it
    on 127.0.0.1 with their own ports, clock and waits. The application uses
    `forProcess`: every interface, the ports 49320..49380, multicast DNS on
    5353 — unless the environment variable QOSTUDIO_TRANSFER_LOOPBACK is set,
    which can only narrow: the listener, the responder, its destination and the
    advertised address all move to 127.0.0.1 (a value "<port>,<port>" also
    moves the responder's own UDP port and the port its messages go to, so a
    test never needs the system's port 5353).
*/
namespace qo::link
{

/** The waits of a connection and the lifetimes of transfer files, in milliseconds. */
struct TransferWaits
{
    int clientHelloMs = 15000;
    int clientProofMs = 15000;
    int firstRequestMs = 30000;
    int frameMs = 60000;
    int decisionMs = 120000;
    /** How long a resume state lives from its creation (progress does not extend it). */
    std::int64_t resumeLifetimeMs = 1800000;
    /** How old a transfer folder without "resume.json" may grow before the sweep removes it. */
    std::int64_t orphanFolderLifetimeMs = 86400000;
};

struct TransferServerEnvironment
{
    /** Null: the system clock. */
    const TransferClock* clock = nullptr;
    TransferWaits waits;
    /** Address the listener binds (empty: every interface). */
    juce::String bindAddress;
    int firstPort = 49320;
    int lastPort = 49380;
    /** The address shown for a manual connection (empty: the first non-loopback IPv4 address). */
    juce::String shownAddress;
    MdnsResponderEndpoint discovery;
    /** The computer's name (empty function: the system's). */
    std::function<juce::String()> computerName;
    /** Folders, names and the import of received packages. */
    TransferProjectServices project;
    /** The advertiser (empty function: a `QOBonjourAdvertiser` on `discovery`). */
    std::function<std::unique_ptr<QOLocalNetworkAdvertiser>()> makeAdvertiser;

    const TransferClock& getClock() const noexcept { return clock != nullptr ? *clock : systemTransferClock(); }
    juce::String getComputerName() const;
    std::unique_ptr<QOLocalNetworkAdvertiser> createAdvertiser() const;

    static constexpr const char* loopbackVariable = "QOSTUDIO_TRANSFER_LOOPBACK";

    /** The application's environment: defaults, narrowed by the loopback variable when it is set. */
    static TransferServerEnvironment forProcess();
    /** The defaults narrowed to 127.0.0.1 as the variable's value `value` asks. */
    static TransferServerEnvironment narrowedToLoopback (TransferServerEnvironment environment,
                                                         const juce::String& value);
};

} // namespace qo::link
