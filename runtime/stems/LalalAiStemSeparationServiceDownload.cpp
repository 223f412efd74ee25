#include "runtime/stems/LalalAiStemSeparationService.h"

#include "runtime/stems/WakeableCurlTransfer.h"

#include <curl/curl.h>

#include <memory>

// The download of a result track, on the calling background thread: libcurl hands the body
// over in large pieces, written straight to the file. (juce::WebInputStream reads through
// libcurl in 16 KB steps, appending each to a buffer of its own and moving the rest of that
// buffer down after every read: a copy or two more per byte and a poll per step, which held a
// loopback download to about 250 MB/s.)

namespace qo::runtime
{

namespace
{
    /** The size of the pieces libcurl reads and hands over. */
    constexpr long receiveBufferBytes = 512 * 1024;

    /** What the download's libcurl callbacks share. */
    struct DownloadTransfer
    {
        DownloadTransfer (CURL* curl, const juce::File& file, juce::int64 limit, std::function<bool()> stop)
            : handle (curl)
            , target (file)
            , maximumBytes (limit)
            , stopRequested (std::move (stop))
        {
        }

        CURL* handle = nullptr;
        const juce::File& target;
        juce::int64 maximumBytes = 0;
        std::function<bool()> stopRequested;

        std::unique_ptr<juce::FileOutputStream> out;
        juce::int64 written = 0;
        /** Set when the body was refused before any of it was written (the status, the length). */
        bool bodyRefused = false;
        bool tooLarge = false;
        bool couldNotCreate = false;
        bool writeFailed = false;
    };

    bool isSuccessStatus (long status)
    {
        return status >= 200 && status <= 299;
    }

    /** Opens the file at the first piece of a successful reply announced within the limit. */
    bool openTarget (DownloadTransfer& download)
    {
        long status = 0;
        curl_easy_getinfo (download.handle, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t announced = -1;
        curl_easy_getinfo (download.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);

        if (! isSuccessStatus (status))
            return ! (download.bodyRefused = true);

        if (announced > download.maximumBytes)
        {
            download.bodyRefused = download.tooLarge = true;
            return false;
        }

        download.target.deleteFile();
        download.out = std::make_unique<juce::FileOutputStream> (download.target, 0);

        if (! download.out->openedOk())
        {
            download.out.reset();
            download.couldNotCreate = true;
            return false;
        }

        return true;
    }

    size_t writeDownloadChunk (char* data, size_t size, size_t count, void* transfer)
    {
        auto& download = *static_cast<DownloadTransfer*> (transfer);
        const auto length = size * count;

        if (download.out == nullptr && ! openTarget (download))
            return 0;

        // A reply that does not announce its length is stopped at the limit all the same.
        if (download.written + static_cast<juce::int64> (length) > download.maximumBytes)
        {
            download.tooLarge = true;
            return 0;
        }

        if (! download.out->write (data, length))
        {
            download.writeFailed = true;
            return 0;
        }

        download.written += static_cast<juce::int64> (length);
        return length;
    }

    /** libcurl asks this between pieces received, so a cancel ends a long download between them. */
    int checkDownloadStop (void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<DownloadTransfer*> (transfer)->stopRequested() ? 1 : 0;
    }
} // namespace

bool LalalAiStemSeparationService::downloadTrack (const juce::String& url, const juce::File& target,
                                                  juce::int64 maximumBytes, juce::String& error)
{
    // A track address comes from the service's reply: only https (or http to this computer),
    // never a file:// address that would copy a local file into the project.
    if (! isPermittedServiceUrl (url))
    {
        error = "LALAL.AI returned a download address that is not allowed.";
        return false;
    }

    const auto couldNotConnect = juce::String ("Could not connect to LALAL.AI download.");
    const std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> curl (curl_easy_init(), &curl_easy_cleanup);

    if (curl == nullptr || isAbandoned())
    {
        error = couldNotConnect;
        return false;
    }

    DownloadTransfer download (curl.get(), target, maximumBytes,
                               [this] { return cancelRequested.load() || isAbandoned(); });
    const auto timeoutSeconds = static_cast<long> ((connectionTimeoutMs + 999) / 1000);
    auto* handle = curl.get();
    curl_easy_setopt (handle, CURLOPT_URL, url.toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    // A download carries no key, so it may follow the service's redirects (to its file store),
    // as juce::WebInputStream did, but only to web addresses.
    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (handle, CURLOPT_BUFFERSIZE, receiveBufferBytes);
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, writeDownloadChunk);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, checkDownloadStop);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
    // Give up on a connection that does not open, or that moves fewer than 100 bytes a second,
    // within the connection timeout.
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);

    // A cancel or abandon wakes the transfer's wait, so a stalled download ends at once.
    WakeableCurlTransfer running;

    if (! beginTransfer (running))
    {
        error = couldNotConnect;
        return false;
    }

    const auto outcome = running.perform (handle, download.stopRequested);
    endTransfer();
    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t announced = -1;
    curl_easy_getinfo (handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);

    const auto opened = download.out != nullptr;
    const auto whole = outcome == CURLE_OK && opened;
    auto flushed = true;

    // Only a whole file is flushed to the disk (juce::FileOutputStream::flush syncs it): a
    // cancelled or refused one is deleted at once, so the cancel ends without that wait.
    if (whole)
    {
        download.out->flush();
        flushed = download.out->getStatus().wasOk();
    }

    download.out.reset();

    const auto fail = [&target, &error, opened] (const juce::String& why)
    {
        if (opened)
            target.deleteFile();

        error = why;
        return false;
    };

    const auto tooLarge = juce::String ("LALAL.AI download is larger than the separated audio can be.");

    if (download.tooLarge)
        return fail (tooLarge);

    if (download.couldNotCreate)
        return fail ("Could not create LALAL.AI download file.");

    if (download.writeFailed || ! flushed)
        return fail ("Could not write LALAL.AI download.");

    if (outcome == CURLE_ABORTED_BY_CALLBACK)
        return fail (opened ? juce::String ("LALAL.AI separation cancelled.") : couldNotConnect);

    if (status > 0 && ! isSuccessStatus (status))
        return fail ("LALAL.AI download failed with HTTP " + juce::String (status) + ".");

    if (status <= 0 || (outcome != CURLE_OK && ! opened))
        return fail (couldNotConnect);

    if (announced > maximumBytes)
        return fail (tooLarge);

    if (outcome != CURLE_OK || (announced > 0 && announced > download.written))
        return fail ("LALAL.AI download ended before the whole file was read.");

    if (download.written <= 0 || ! target.existsAsFile() || target.getSize() <= 0)
        return fail ("LALAL.AI download was empty.");

    return true;
}

} // namespace qo::runtime
