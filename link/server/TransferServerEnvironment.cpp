/*
 * Decides which surroundings the transfer server runs in. The process environment is either the
 * plain defaults or those defaults moved to loopback, and an injected function takes precedence
 * over the system's computer name or the standard advertiser. Neither route fills in the project
 * services, so the caller has to supply them.
 */
#include "link/server/TransferServerEnvironment.h"

namespace qo::link
{

juce::String TransferServerEnvironment::getComputerName() const
{
    return computerName != nullptr ? computerName() : juce::SystemStats::getComputerName();
}

std::unique_ptr<QOLocalNetworkAdvertiser> TransferServerEnvironment::createAdvertiser() const
{
    if (makeAdvertiser != nullptr)
        return makeAdvertiser();

    // Works on a copy, so the name filled in below does not change this environment's own
    // settings.
    auto endpoint = discovery;

    if (endpoint.computerName.isEmpty())
        endpoint.computerName = getComputerName();

    return std::make_unique<QOBonjourAdvertiser> (endpoint, getClock());
}

TransferServerEnvironment TransferServerEnvironment::forProcess()
{
    const auto value = juce::SystemStats::getEnvironmentVariable (loopbackVariable, {});

    // A variable set to empty text counts as unset; any other value narrows, even "0".
    if (value.isEmpty())
        return {};

    return narrowedToLoopback ({}, value);
}

TransferServerEnvironment TransferServerEnvironment::narrowedToLoopback (TransferServerEnvironment environment,
                                                                         const juce::String& value)
{
    const juce::String loopback ("127.0.0.1");
    environment.bindAddress = loopback;
    environment.shownAddress = loopback;
    environment.discovery.bindAddress = loopback;
    environment.discovery.destinationAddress = loopback;
    environment.discovery.advertisedAddress = loopback;

    juce::StringArray ports;
    ports.addTokens (value, ",", {});

    // Anything but two numbers leaves the ports alone, yet the addresses above have already moved.
    // "5454,5455" sets bind port 5454 and destination port 5455; "1" sets neither.
    if (ports.size() == 2 && ports[0].trim().containsOnly ("0123456789") && ports[1].trim().containsOnly ("0123456789"))
    {
        const auto bindPort = ports[0].trim().getIntValue();
        const auto destinationPort = ports[1].trim().getIntValue();

        // An empty half, as in "5454,", passes the digit test but reads as 0 and is refused here.
        // Both ports change together or not at all.
        if (bindPort > 0 && bindPort < 65536 && destinationPort > 0 && destinationPort < 65536)
        {
            environment.discovery.bindPort = bindPort;
            environment.discovery.destinationPort = destinationPort;
        }
    }

    return environment;
}

} // namespace qo::link
