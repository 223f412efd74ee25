// Fetches one small file of the update feed over HTTPS with bounds on size
// and time, so a broken or hostile server can neither fill memory nor keep
// a check running. JUCE's web stream (curl). `fetch` runs on the checking
// worker thread; `cancel` may be called from any thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

namespace qo::desktop
{

class UpdateCheckDownloader
{
public:
    struct Options
    {
        /** Files larger than this are refused, announced or not. */
        size_t maximumBytes = 1024 * 1024;
        int connectionTimeoutMs = 10000;
        /** The whole transfer, connection included. */
        double totalTimeoutMs = 30000.0;
        /** Lets plain http:// reach the loopback interface (127.0.0.1 or
            localhost) only. Never read from settings: tests that serve a feed
            from a local server set it; the program always insists on https. */
        bool allowLoopbackHttp = false;
        /** Milliseconds of a monotonic clock; the high-resolution counter
            when empty. */
        std::function<double()> clockMs;
    };

    enum class Failure
    {
        none,
        /** The address is not one this downloader may fetch. */
        refusedAddress,
        /** No connection could be made, or no answer came. */
        unreachable,
        /** The server answered with a status other than 200. */
        httpStatus,
        tooLarge,
        /** The transfer ended before the announced length, or broke off. */
        incomplete,
        timedOut,
        cancelled
    };

    struct Outcome
    {
        Failure failure = Failure::none;
        int httpStatus = 0;
        juce::MemoryBlock bytes;

        bool succeeded() const noexcept { return failure == Failure::none; }
    };

    explicit UpdateCheckDownloader (Options options);

    UpdateCheckDownloader (const UpdateCheckDownloader&) = delete;
    UpdateCheckDownloader& operator= (const UpdateCheckDownloader&) = delete;

    /** Downloads the whole file with a GET, following no redirects (a
        redirect could leave https). Blocks; worker thread. */
    Outcome fetch (const juce::URL& url);

    /** Breaks off a fetch in progress and makes every later fetch answer
        `cancelled` at once. Any thread. */
    void cancel();

private:
    bool isAllowed (const juce::URL& url) const;
    double now() const;

    Options options;
    std::mutex streamLock;
    juce::WebInputStream* activeStream = nullptr;
    bool cancelled = false;
};

} // namespace qo::desktop
