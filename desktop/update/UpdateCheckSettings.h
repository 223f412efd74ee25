// What an update check needs to know: where the publisher's feed lives, the
// key its signatures must verify with, and who is asking. The feed address
// and key are values of the user settings file (so a publisher can point a
// build at its own feed) with built-in defaults; the application details
// are fixed by the build. Plain value; any thread.
#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

struct UpdateCheckSettings
{
    /** Settings-file keys of the two configurable values. */
    static constexpr const char* appcastUrlKey = "desktop.updates.appcastUrl";
    static constexpr const char* publicKeyKey = "desktop.updates.publicKey";

    /** Built-in values used when the settings file holds none. */
    static constexpr const char* defaultAppcastUrl = "https://updates.hollin.example/qo-studio/linux/appcast.xml";
    static constexpr const char* defaultPublicKey = "HCxbvwuE3w4KVpEifdLesDGnQsecP7MoprbcGJF9EAk=";

    juce::String appcastUrl{defaultAppcastUrl};
    /** Ed25519 public key, 32 bytes as 44 characters of standard Base64. */
    juce::String publicKey{defaultPublicKey};
    juce::String companyName{"hollin"};
    juce::String applicationName{"QO Studio"};
    /** The installed version that offers are compared against. */
    juce::String applicationVersion{"0.2.1"};

    /** The defaults, with the feed address and key taken from the settings
        file where it holds a non-empty value. Message thread (the settings
        store is not thread-safe). */
    static UpdateCheckSettings fromProperties (const juce::PropertySet& properties);

    /** True when the feed address is an https:// address with a host (or,
        with `allowLoopbackHttp`, an http:// address of the loopback
        interface) and the key decodes to 32 bytes: only then can a check be
        offered. */
    bool isUsable (bool allowLoopbackHttp = false) const;

    /** Where the detached signature of the feed is published: the feed
        address with ".sig" added to its path (before any query). */
    juce::String signatureUrl() const;
};

/** True for an http(s) address of this machine's loopback interface. */
bool isLoopbackAddress (const juce::URL& url);

} // namespace qo::desktop
