/*
 * Checks how the update settings are read, judged and turned into a signature address, without
 * touching the network. Stored properties go through fromProperties, which falls back to built-in
 * values, and isUsable then decides whether the resulting feed and key may be used for a check.
 * The signature address is derived from the feed address alone, so those cases set no key.
 */
#include "desktop/update/UpdateCheckSettings.h"

#include "desktop/update/UpdateCheckSignature.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    TEST (UpdateCheckSettings, TheSettingsFileOverridesTheBuiltInFeedAndKey)
    {
        // With nothing stored, the feed and the key both come from the built-in constants, and
        // together they must already pass isUsable.
        juce::PropertySet empty;
        const auto defaults = UpdateCheckSettings::fromProperties (empty);
        EXPECT_EQ (defaults.appcastUrl, UpdateCheckSettings::defaultAppcastUrl);
        EXPECT_EQ (defaults.publicKey, UpdateCheckSettings::defaultPublicKey);
        EXPECT_EQ (defaults.companyName, "hollin");
        EXPECT_EQ (defaults.applicationName, "QO Studio");
        EXPECT_EQ (defaults.applicationVersion, "0.2.1");
        EXPECT_TRUE (defaults.isUsable());
        // A 32-byte Ed25519 public key takes 44 Base64 characters: eleven groups of four, the last
        // one ending in a single padding sign.
        EXPECT_EQ (defaults.publicKey.length(), 44);
        EXPECT_TRUE (decodeUpdateSigningPublicKey (defaults.publicKey).has_value());

        juce::PropertySet stored;
        // The spaces around the address are deliberate: reading must trim them, as the expectation
        // below has none.
        stored.setValue ("desktop.updates.appcastUrl", " https://feeds.example/qo.xml ");
        stored.setValue ("desktop.updates.publicKey", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
        const auto configured = UpdateCheckSettings::fromProperties (stored);
        EXPECT_EQ (configured.appcastUrl, "https://feeds.example/qo.xml");
        EXPECT_EQ (configured.publicKey, "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
        EXPECT_EQ (configured.applicationVersion, "0.2.1");

        // A value of spaces alone is empty after trimming and counts as not set, so the built-in
        // feed is used instead of an empty address.
        juce::PropertySet blank;
        blank.setValue ("desktop.updates.appcastUrl", "  ");
        EXPECT_EQ (UpdateCheckSettings::fromProperties (blank).appcastUrl, UpdateCheckSettings::defaultAppcastUrl);
    }

    TEST (UpdateCheckSettings, OnlyAnHttpsFeedWithAWholeKeyCanBeChecked)
    {
        const juce::String key = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
        struct Case
        {
            const char* url;
            juce::String publicKey;
            bool usable;
            // The expected answer of isUsable (true), which also lets plain http through, but just
            // for the loopback hosts. It loosens nothing about the key or about other schemes such
            // as ftp.
            bool usableInTests;
        };
        // The first rows vary the address with a good key, the later ones vary the key with a good
        // address, so each refusal has one cause. Dropping four leading characters removes three
        // bytes, leaving 29 of the 32 that a key needs.
        const Case cases[] = {
            {"https://feeds.example/qo.xml", key, true, true},
            {"HTTPS://feeds.example/qo.xml", key, true, true},
            {"http://feeds.example/qo.xml", key, false, false},
            {"http://127.0.0.1:8080/qo.xml", key, false, true},
            {"http://localhost/qo.xml", key, false, true},
            {"ftp://127.0.0.1/qo.xml", key, false, false},
            {"https://", key, false, false},
            {"qo.xml", key, false, false},
            {"https://feeds.example/qo.xml", "", false, false},
            {"https://feeds.example/qo.xml", key.dropLastCharacters (1), false, false}, // padding missing
            {"https://feeds.example/qo.xml", key.substring (4), false, false},          // too short
            {"https://feeds.example/qo.xml", key + "AAAA", false, false},               // too long
            {"https://feeds.example/qo.xml", "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo=", false,
             false}, // URL-safe alphabet
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.url) + " / " + c.publicKey);
            UpdateCheckSettings settings;
            settings.appcastUrl = c.url;
            settings.publicKey = c.publicKey;
            EXPECT_EQ (settings.isUsable(), c.usable);
            EXPECT_EQ (settings.isUsable (true), c.usableInTests);
        }
    }

    // The suffix .sig belongs to the path, so it goes in front of a query or a fragment. Appended
    // to the whole address, it would change the channel value to "linux.sig" and still request the
    // feed itself.
    TEST (UpdateCheckSettings, TheSignatureSitsBesideTheFeed)
    {
        struct Case
        {
            const char* feed;
            const char* signature;
        };
        const Case cases[] = {
            {"https://feeds.example/qo/appcast.xml", "https://feeds.example/qo/appcast.xml.sig"},
            {"https://feeds.example/appcast.xml?channel=linux", "https://feeds.example/appcast.xml.sig?channel=linux"},
            {"https://feeds.example/appcast#top", "https://feeds.example/appcast.sig#top"},
        };

        for (const auto& c : cases)
        {
            UpdateCheckSettings settings;
            settings.appcastUrl = c.feed;
            EXPECT_EQ (settings.signatureUrl(), c.signature);
        }
    }
} // namespace
} // namespace qo::desktop
