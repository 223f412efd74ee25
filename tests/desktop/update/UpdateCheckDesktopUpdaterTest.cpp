/*
 * Runs the Linux updater against a local test server that serves a feed and its signature. A check
 * works in the background and hands its result to a callback on the message thread, so the tests
 * have to run the message loop before they look at the results. They cover overlapping checks,
 * closing in the middle of a transfer, and configurations that must not start a check.
 */
#include "desktop/update/UpdateCheckDesktopUpdater.h"

#include "tests/desktop/update/UpdateCheckTestServer.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <vector>

namespace qo::desktop
{
namespace
{
    using test::ServedFile;
    using test::TestSigningKey;
    using test::UpdateCheckTestServer;

    // The tests sign this exact text and serve it unchanged, because the signature has to match
    // the bytes that are downloaded.
    constexpr const char* newerFeed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><sparkle:version>0.3.0</sparkle:version><sparkle:shortVersionString>0.3</sparkle:shortVersionString>
<sparkle:releaseNotesLink>https://qo.example/notes/0.3.0</sparkle:releaseNotesLink></item>
</channel></rss>)";

    class UpdateCheckDesktopUpdaterTest : public ::testing::Test
    {
    protected:
        // Points the updater at the test server and gives it the public half of the key that signs
        // the feeds. The server speaks plain HTTP on loopback, which has to be allowed explicitly.
        // A test can still alter the settings before it calls makeUpdater.
        void SetUp() override
        {
            ASSERT_TRUE (server.isListening());
            settings.appcastUrl = server.url ("/appcast.xml");
            settings.publicKey = key.publicKeyBase64();
            options.allowLoopbackHttp = true;
        }

        // The callback captures the fixture, so the updater must not outlive it; the tests keep it
        // in a local variable. The results need no lock, as they are written and read on the
        // message thread.
        std::unique_ptr<LinuxDesktopUpdater> makeUpdater()
        {
            return std::make_unique<LinuxDesktopUpdater> (
                settings,
                [this] (const UpdateCheckResult& result)
                {
                    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                    results.push_back (result);
                },
                options);
        }

        UpdateCheckTestServer server;
        TestSigningKey key;
        UpdateCheckSettings settings;
        UpdateCheckDownloader::Options options;
        std::vector<UpdateCheckResult> results;
    };

    TEST_F (UpdateCheckDesktopUpdaterTest, HandsOneResultToTheShellPerCheck)
    {
        server.serve ("/appcast.xml", {newerFeed});
        server.serve ("/appcast.xml.sig", {key.sign (newerFeed)});
        auto updater = makeUpdater();
        ASSERT_TRUE (updater->canCheckForUpdates());

        updater->checkForUpdatesWithUi();
        updater->checkForUpdatesWithUi(); // while the first runs: answered by the same result
        EXPECT_TRUE (updater->isChecking());
        ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! results.empty(); }));
        EXPECT_FALSE (updater->isChecking());

        ASSERT_EQ (results.size(), 1u);
        EXPECT_EQ (results[0].status, UpdateCheckStatus::updateAvailable);
        EXPECT_EQ (results[0].offeredDisplayVersion, "0.3");
        EXPECT_EQ (results[0].releaseNotesUrl, "https://qo.example/notes/0.3.0");

        // A later check runs again and sees the feed as it is now.
        server.serve ("/appcast.xml.sig", {key.sign ("something else")});
        updater->checkForUpdatesWithUi();
        ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return results.size() == 2; }));
        // The feed is unchanged, but its signature now belongs to another text, so the release is
        // no longer offered.
        EXPECT_EQ (results[1].status, UpdateCheckStatus::signatureInvalid);
    }

    TEST_F (UpdateCheckDesktopUpdaterTest, ClosingDuringACheckEndsItWithoutAResult)
    {
        // The server takes this request but holds back the answer, which keeps the check running
        // for as long as the test needs.
        server.serve ("/appcast.xml", {"", ServedFile::Mode::held});
        auto updater = makeUpdater();
        updater->checkForUpdatesWithUi();
        // Waits until the request has reached the server, so that the updater is closed during a
        // transfer and not before it began.
        ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return server.heldRequestCount() == 1; }));

        // Returns although the server has not answered: the transfer is broken off.
        updater.reset();
        server.release();
        // The updater joined its worker: whatever it posted is delivered (or dropped) by now.
        ASSERT_TRUE (qo::test::drainPostedMessages());

        EXPECT_TRUE (results.empty());
    }

    TEST_F (UpdateCheckDesktopUpdaterTest, AnUnusableConfigurationOffersNoCheck)
    {
        settings.publicKey = {};
        auto updater = makeUpdater();

        EXPECT_FALSE (updater->canCheckForUpdates());
        // Asking anyway must do nothing: no check starts, and after the posted messages have run
        // there is still no result.
        updater->checkForUpdatesWithUi();
        EXPECT_FALSE (updater->isChecking());
        ASSERT_TRUE (qo::test::drainPostedMessages());
        EXPECT_TRUE (results.empty());
    }

    TEST_F (UpdateCheckDesktopUpdaterTest, TheApplicationsUpdaterReadsTheSettingsFile)
    {
        juce::PropertySet properties;
        // With no stored values the built-in settings are enough to offer a check.
        EXPECT_TRUE (createDesktopUpdater (properties, {})->canCheckForUpdates());

        // Plain HTTP is refused here, as this path does not set the loopback option the fixture
        // uses.
        properties.setValue (UpdateCheckSettings::appcastUrlKey, "http://feeds.example/appcast.xml");
        EXPECT_FALSE (createDesktopUpdater (properties, {})->canCheckForUpdates());

        // The address is acceptable again, which leaves the key as the only reason for the refusal
        // below.
        properties.setValue (UpdateCheckSettings::appcastUrlKey, "https://feeds.example/appcast.xml");
        properties.setValue (UpdateCheckSettings::publicKeyKey, "AAAA");
        EXPECT_FALSE (createDesktopUpdater (properties, {})->canCheckForUpdates());
    }
} // namespace
} // namespace qo::desktop
