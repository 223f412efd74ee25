/*
 * Runs whole update checks against a real HTTP server on the loopback interface. A test puts a
 * feed and its signature on the server, builds settings that trust a chosen key, and compares the
 * status that run returns. The fixture's server and key are shared by its helpers, so a feed
 * signed through serveSigned is valid for settings made with that key. Faults are introduced one
 * at a time, in the feed, the signature, the transfer, the settings or the clock, so that a status
 * points to a single cause.
 */
#include "desktop/update/UpdateCheck.h"

#include "tests/desktop/update/UpdateCheckTestServer.h"

#include <gtest/gtest.h>

#include <optional>

namespace qo::desktop
{
namespace
{
    using test::ServedFile;
    using test::TestSigningKey;
    using test::UpdateCheckTestServer;

    // Builds a feed with one item and puts the same version into the title, the version element,
    // the notes link and the download address. There is no separate display version, so the
    // offered display version is expected to equal the plain one.
    std::string appcastOffering (const std::string& version)
    {
        return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>QO Studio</title>
    <item>
      <title>QO Studio )" +
               version + R"(</title>
      <sparkle:version>)" +
               version + R"(</sparkle:version>
      <sparkle:releaseNotesLink>https://qo.example/notes/)" +
               version + R"(</sparkle:releaseNotesLink>
      <enclosure url="https://qo.example/qo-studio-)" +
               version + R"(.tar.gz" length="1234" type="application/octet-stream"/>
    </item>
  </channel>
</rss>
)";
    }

    // GoogleTest makes a new fixture object for each test, so every test starts with an empty
    // server and a fresh key pair.
    class UpdateCheckTest : public ::testing::Test
    {
    protected:
        // A fatal failure here keeps the test body from running, so a server that got no port is
        // reported as such and not as a wrong check status.
        void SetUp() override { ASSERT_TRUE (server.isListening()); }

        // Leaves the application version at its default of 0.2.1, which is the installed version
        // that the feeds in these tests are measured against.
        UpdateCheckSettings settingsFor (const TestSigningKey& trustedKey) const
        {
            UpdateCheckSettings settings;
            settings.appcastUrl = server.url ("/appcast.xml");
            settings.publicKey = trustedKey.publicKeyBase64();
            return settings;
        }

        // Options for a check against the local server. Without allowLoopbackHttp its http address
        // would be refused before any download. The deadline comes to 3,600,000 ms, or one hour.
        static UpdateCheckDownloader::Options testOptions()
        {
            UpdateCheckDownloader::Options options;
            options.allowLoopbackHttp = true;
            // These tests decide by what the server sends; the program's 30 s deadline could
            // pass on a slow or sanitized run while a large feed still streams. The deadline
            // has its own test with a clock that jumps past it.
            options.totalTimeoutMs = 60.0 * 60.0 * 1000.0;
            return options;
        }

        // Checks the fixture's own feed with its own key. Passing {} instead of leaving the
        // argument out gives the downloader's default options, which do not allow http on
        // loopback.
        UpdateCheckResult runCheck (UpdateCheckDownloader::Options options = testOptions())
        {
            UpdateCheck check (settingsFor (key), std::move (options));
            return check.run();
        }

        // Signs the full text whatever the transfer mode, and serves the signature whole. Calling
        // it again replaces both files, which lets a test loop over several feeds on one server.
        void serveSigned (const std::string& feed, ServedFile::Mode mode = ServedFile::Mode::whole)
        {
            server.serve ("/appcast.xml", {feed, mode});
            server.serve ("/appcast.xml.sig", {key.sign (feed)});
        }

        UpdateCheckTestServer server;
        TestSigningKey key;
    };

    TEST_F (UpdateCheckTest, ANewerSignedReleaseIsOfferedWithItsNotes)
    {
        // The two modes differ in whether the length is announced. The result must be the same, so
        // a missing length alone must not count as a broken transfer.
        for (const auto mode : {ServedFile::Mode::whole, ServedFile::Mode::chunked})
        {
            serveSigned (appcastOffering ("0.3.0"), mode);
            const auto result = runCheck();

            ASSERT_EQ (result.status, UpdateCheckStatus::updateAvailable);
            EXPECT_EQ (result.offeredVersion, "0.3.0");
            EXPECT_EQ (result.offeredDisplayVersion, "0.3.0");
            EXPECT_EQ (result.releaseNotesUrl, "https://qo.example/notes/0.3.0");
            EXPECT_EQ (result.installedVersion, "0.2.1");
            EXPECT_EQ (result.describe ("QO Studio"), "QO Studio 0.3.0 is available (you have 0.2.1).");
        }
    }

    TEST_F (UpdateCheckTest, TheSameOrAnOlderReleaseIsUpToDate)
    {
        // Covers the installed version itself, the same version with a trailing zero, an older
        // one, and a pre-release of the installed one. "0.2.1b3" sorts before "0.2.1", so it must
        // not be offered.
        for (const auto* version : {"0.2.1", "0.2.1.0", "0.2.0", "0.2.1b3"})
        {
            SCOPED_TRACE (version);
            serveSigned (appcastOffering (version));
            const auto result = runCheck();

            EXPECT_EQ (result.status, UpdateCheckStatus::upToDate);
            EXPECT_FALSE (result.offersUpdate());
            // An up-to-date result leaves the offered version empty even though the feed was read
            // and named one.
            EXPECT_TRUE (result.offeredVersion.isEmpty());
        }
    }

    TEST_F (UpdateCheckTest, EveryFaultyFeedGivesItsOwnResultAndNeverAnOffer)
    {
        const auto newer = appcastOffering ("0.3.0");
        const auto older = appcastOffering ("0.1.0");
        // This key makes well-formed signatures that the settings do not trust, which separates a
        // wrong signer from a malformed signature.
        const TestSigningKey otherKey;
        // 1,048,577 bytes, one more than 1 MiB, so the limit is tested right at its edge.
        const std::string oversized (1024 * 1024 + 1, ' ');

        struct Case
        {
            const char* name;
            ServedFile feed;
            // With no value the server answers 404 for the signature. That must end as
            // signatureInvalid, since an unsigned feed may not be used.
            std::optional<ServedFile> signature; // none: not served at all
            UpdateCheckStatus expected;
            // Zero except when the feed request itself gets an error status, as with the 500 in
            // the last case. The 404 for an absent signature is not reported here.
            int httpStatus;
        };
        // Where the feed's size, syntax or transfer is the fault, the signature matches the full
        // feed text. A check that stopped at the signature would therefore give a different status
        // from the expected one. The oversized feed comes with and without a length, because a
        // limit that trusted the announced length alone would miss the chunked one.
        const Case cases[] = {
            {"feed changed after signing",
             {newer},
             ServedFile{key.sign (older)},
             UpdateCheckStatus::signatureInvalid,
             0},
            {"signed with another key",
             {newer},
             ServedFile{otherKey.sign (newer)},
             UpdateCheckStatus::signatureInvalid,
             0},
            {"signature is not Base64 of 64 bytes",
             {newer},
             ServedFile{"c2lnbmF0dXJl\n"},
             UpdateCheckStatus::signatureInvalid,
             0},
            {"signature file empty", {newer}, ServedFile{""}, UpdateCheckStatus::signatureInvalid, 0},
            {"no signature published", {newer}, std::nullopt, UpdateCheckStatus::signatureInvalid, 0},
            {"feed cut short in transfer",
             {newer, ServedFile::Mode::truncated},
             ServedFile{key.sign (newer)},
             UpdateCheckStatus::downloadFailed,
             0},
            {"feed served cut short, signature of the whole",
             {newer.substr (0, newer.size() / 2)},
             ServedFile{key.sign (newer)},
             UpdateCheckStatus::signatureInvalid,
             0},
            {"feed larger than 1 MiB, length announced",
             {oversized},
             ServedFile{key.sign (oversized)},
             UpdateCheckStatus::feedTooLarge,
             0},
            {"feed larger than 1 MiB, no length announced",
             {oversized, ServedFile::Mode::chunked},
             ServedFile{key.sign (oversized)},
             UpdateCheckStatus::feedTooLarge,
             0},
            {"signature file far too large",
             {newer},
             ServedFile{std::string (64 * 1024, 'A')},
             UpdateCheckStatus::feedTooLarge,
             0},
            {"signed garbage",
             {"<rss><channel><item>"},
             ServedFile{key.sign ("<rss><channel><item>")},
             UpdateCheckStatus::feedUnreadable,
             0},
            {"signed non-XML",
             {"\x01\x02 binary"},
             ServedFile{key.sign ("\x01\x02 binary")},
             UpdateCheckStatus::feedUnreadable,
             0},
            {"server error",
             {newer, ServedFile::Mode::whole, 500},
             ServedFile{key.sign (newer)},
             UpdateCheckStatus::downloadFailed,
             500},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // A server of its own for each case keeps files from leaking between them. On a shared
            // one, the case without a signature would find the one left by the case before it.
            UpdateCheckTestServer caseServer;
            ASSERT_TRUE (caseServer.isListening());
            caseServer.serve ("/appcast.xml", c.feed);
            if (c.signature)
                caseServer.serve ("/appcast.xml.sig", *c.signature);

            // settingsFor points at the fixture's server, so the address is replaced and just the
            // trusted key is kept.
            auto settings = settingsFor (key);
            settings.appcastUrl = caseServer.url ("/appcast.xml");
            UpdateCheck check (settings, testOptions());
            const auto result = check.run();

            EXPECT_EQ (result.status, c.expected);
            EXPECT_EQ (result.httpStatus, c.httpStatus);
            EXPECT_FALSE (result.offersUpdate());
            EXPECT_TRUE (result.offeredVersion.isEmpty());
            EXPECT_TRUE (result.releaseNotesUrl.isEmpty());
            // The wording is left open here, but each failure must give the user some text.
            EXPECT_TRUE (result.describe ("QO Studio").isNotEmpty());
        }
    }

    TEST_F (UpdateCheckTest, AFeedNobodyServesIsUnreachable)
    {
        // The inner scope ends before the check starts. Its server has had a real port, and the
        // destructor stops it and joins its thread, so the number is valid but nothing of this
        // test listens there any more.
        int closedPort = 0;
        {
            UpdateCheckTestServer gone;
            closedPort = gone.getPort();
        }

        auto settings = settingsFor (key);
        settings.appcastUrl = "http://127.0.0.1:" + juce::String (closedPort) + "/appcast.xml";
        UpdateCheck check (settings, testOptions());
        const auto result = check.run();

        EXPECT_EQ (result.status, UpdateCheckStatus::feedUnreachable);
        EXPECT_FALSE (result.offersUpdate());
        EXPECT_EQ (result.describe ("QO Studio"),
                   "The update server could not be reached. Check the internet connection and try again.");
    }

    TEST_F (UpdateCheckTest, PlainHttpIsRefusedUnlessATestAllowsItOnLoopback)
    {
        serveSigned (appcastOffering ("0.3.0"));

        // The same feed is checked twice and just the options differ. The second result shows that
        // the feed was fine, so the first refusal comes from the plain http address.
        EXPECT_EQ (runCheck ({}).status, UpdateCheckStatus::notConfigured);
        EXPECT_EQ (runCheck().status, UpdateCheckStatus::updateAvailable);

        // Even with the test switch, http may only reach this machine.
        auto settings = settingsFor (key);
        settings.appcastUrl = "http://updates.hollin.example/appcast.xml";
        UpdateCheck remote (settings, testOptions());
        EXPECT_EQ (remote.run().status, UpdateCheckStatus::notConfigured);
    }

    TEST_F (UpdateCheckTest, AnUnusableKeyChecksNothing)
    {
        serveSigned (appcastOffering ("0.3.0"));
        auto settings = settingsFor (key);
        // The served feed is newer and correctly signed, which leaves the unusable key as the one
        // reason for notConfigured.
        settings.publicKey = "not a key";
        UpdateCheck check (settings, testOptions());

        EXPECT_EQ (check.run().status, UpdateCheckStatus::notConfigured);
    }

    TEST_F (UpdateCheckTest, ATransferPastItsDeadlineTimesOut)
    {
        // A clock that jumps past the deadline once the transfer has begun.
        serveSigned (appcastOffering ("0.3.0"));

        auto options = testOptions();
        // The options are copied on their way into the check, and the clock with them. The shared
        // counter makes all copies count together; a counter held by value would start again in
        // each copy.
        auto calls = std::make_shared<int> (0);
        // The first reading gives 0 and each later one 1,000,000,000 ms, far beyond the one-hour
        // limit of testOptions. The test needs no real waiting.
        options.clockMs = [calls] { return (*calls)++ < 1 ? 0.0 : 1.0e9; };
        const auto result = runCheck (options);

        EXPECT_EQ (result.status, UpdateCheckStatus::timedOut);
        EXPECT_FALSE (result.offersUpdate());
    }

    TEST_F (UpdateCheckTest, ACancelledCheckEndsWithoutAResult)
    {
        serveSigned (appcastOffering ("0.3.0"));
        UpdateCheck check (settingsFor (key), testOptions());
        // Cancelling comes before run, so run must respect a request that is already there and not
        // clear it when it starts.
        check.cancel();

        EXPECT_EQ (check.run().status, UpdateCheckStatus::cancelled);
    }
} // namespace
} // namespace qo::desktop
