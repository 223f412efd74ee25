#include "runtime/stems/WakeableCurlTransfer.h"
#include "tests/runtime/stems/FakeStemService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

// A libcurl transfer that another thread ends at once: with its waits made an hour long, a
// transfer the server never answers sees a stop set while it waits only through the wake (the
// stop is asked again only when a wait ends), so without the wake the held test hangs.

using qo::runtime::WakeableCurlTransfer;
using qo::runtime::test::FakeStemService;
using qo::runtime::test::ScriptedAnswer;

namespace wakeable_curl_transfer_test
{
constexpr int anHourMs = 3600 * 1000;

using EasyHandle = std::unique_ptr<CURL, decltype (&curl_easy_cleanup)>;

EasyHandle easyGet (const juce::String& url, std::string& body)
{
    EasyHandle easy (curl_easy_init(), &curl_easy_cleanup);
    curl_easy_setopt (easy.get(), CURLOPT_URL, url.toRawUTF8());
    curl_easy_setopt (easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (easy.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt (
        easy.get(), CURLOPT_WRITEFUNCTION,
        +[] (char* data, size_t size, size_t count, void* target)
        {
            static_cast<std::string*> (target)->append (data, size * count);
            return size * count;
        });
    return easy;
}
} // namespace wakeable_curl_transfer_test

using namespace wakeable_curl_transfer_test;

TEST (WakeableCurlTransfer, AnAnsweredTransferEndsWithItsBody)
{
    FakeStemService fake;
    fake.script ("/files/a.txt", {200, "forty-two", "text/plain"});
    std::string body;
    const auto easy = easyGet (fake.url ("/files/a.txt"), body);
    WakeableCurlTransfer transfer (anHourMs);

    EXPECT_EQ (transfer.perform (easy.get(), [] { return false; }), CURLE_OK);
    EXPECT_EQ (body, "forty-two");
    long status = 0;
    curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ (status, 200);
}

TEST (WakeableCurlTransfer, AStopWithAWakeEndsATransferTheServerHoldsAndOneAskedBeforeItNeverStarts)
{
    FakeStemService fake;
    fake.script ("/files/held", ScriptedAnswer::held());
    std::string body;
    const auto easy = easyGet (fake.url ("/files/held"), body);
    WakeableCurlTransfer transfer (anHourMs);
    std::atomic<bool> stop{false};

    auto performed =
        std::async (std::launch::async, [&] { return transfer.perform (easy.get(), [&] { return stop.load(); }); });
    ASSERT_TRUE (fake.waitForRequests (1));

    // The transfer now waits for an answer that never comes, in a wait of an hour.
    stop = true;
    transfer.wake();
    EXPECT_EQ (performed.get(), CURLE_ABORTED_BY_CALLBACK);

    // A stop asked before the transfer begins: nothing reaches the server.
    WakeableCurlTransfer another (anHourMs);
    EXPECT_EQ (another.perform (easy.get(), [] { return true; }), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ (fake.requests().size(), 1u);
}
