#include "runtime/stems/WakeableCurlTransfer.h"

namespace qo::runtime
{

// Each wait lasts at most the longest wait; a wake or socket activity ends it earlier, and
// libcurl shortens it itself when one of its timers (connect, low speed) is due sooner.

WakeableCurlTransfer::WakeableCurlTransfer (int longestWaitMs)
    : multi (curl_multi_init())
    , longestWait (longestWaitMs)
{
}

WakeableCurlTransfer::~WakeableCurlTransfer()
{
    if (multi != nullptr)
        curl_multi_cleanup (multi);
}

CURLcode WakeableCurlTransfer::perform (CURL* easy, const std::function<bool()>& stopRequested)
{
    if (multi == nullptr || easy == nullptr)
        return CURLE_FAILED_INIT;

    if (curl_multi_add_handle (multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;

    auto result = CURLE_OK;

    for (;;)
    {
        if (stopRequested != nullptr && stopRequested())
        {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }

        int running = 0;

        if (curl_multi_perform (multi, &running) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }

        if (running == 0)
        {
            int queued = 0;
            result = CURLE_RECV_ERROR;

            while (const auto* message = curl_multi_info_read (multi, &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    result = message->data.result;

            break;
        }

        if (curl_multi_poll (multi, nullptr, 0, longestWait, nullptr) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }
    }

    curl_multi_remove_handle (multi, easy);
    return result;
}

void WakeableCurlTransfer::wake() noexcept
{
    if (multi != nullptr)
        curl_multi_wakeup (multi);
}

} // namespace qo::runtime
