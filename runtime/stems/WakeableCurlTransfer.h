#pragma once

#include <curl/curl.h>

#include <functional>

namespace qo::runtime
{

/**
    One libcurl transfer run in a multi handle of its own, so that another thread can end its
    waits at once. `curl_easy_perform` sees a stop only in the progress callback, which libcurl
    calls between pieces and about once a second while a connection is quiet: a shutdown waiting
    on a stalled upload or download would wait that second. Here the waiting thread sleeps in
    `curl_multi_poll`, which `wake` (`curl_multi_wakeup`) ends from any thread; the stop question
    is asked after every wake-up.

    Build one per transfer on the transferring thread; `wake` may be called from any thread while
    the object lives (the owner keeps it registered under a lock of its own for that).
*/
class WakeableCurlTransfer
{
public:
    /** `longestWaitMs` bounds each wait when nothing wakes it (tests lengthen it to prove the
        wake). */
    explicit WakeableCurlTransfer (int longestWaitMs = 1000);
    ~WakeableCurlTransfer();

    /** Runs `easy` to its end on the calling thread and answers its result; when `stopRequested`
        answers true before the end, the transfer is dropped and the result is
        CURLE_ABORTED_BY_CALLBACK, as the progress callback's stop gives. */
    CURLcode perform (CURL* easy, const std::function<bool()>& stopRequested);

    /** Any thread: the transfer's current or next wait returns at once. */
    void wake() noexcept;

private:
    CURLM* multi = nullptr;
    int longestWait = 1000;

    WakeableCurlTransfer (const WakeableCurlTransfer&) = delete;
    WakeableCurlTransfer& operator= (const WakeableCurlTransfer&) = delete;
};

} // namespace qo::runtime
