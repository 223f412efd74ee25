#include "runtime/stems/LalalAiStemSeparationService.h"

#include "runtime/stems/WakeableCurlTransfer.h"

#include <curl/curl.h>

#include <memory>

namespace qo::runtime
{

// The service's requests, on the calling background thread; the transfer in flight is
// registered so the message thread's cancel (or the owner's abandon) can end it at once.

namespace
{
    /** Replies past this size are not read on (a JSON reply is a few hundred bytes). */
    constexpr int maximumReplyBytes = 4 * 1024 * 1024;

    /** What a request's libcurl callbacks share: the body being sent, the reply being read
        and the question whether to stop. */
    struct UploadTransfer
    {
        juce::InputStream& source;
        juce::MemoryOutputStream reply;
        std::function<bool()> stopRequested;
    };

    size_t readUploadChunk (char* buffer, size_t size, size_t count, void* transfer)
    {
        auto& upload = *static_cast<UploadTransfer*> (transfer);
        const auto read = upload.source.read (buffer, static_cast<int> (size * count));
        return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t> (read);
    }

    /** Keeps the reply up to its limit; past it the transfer is ended (the reply so far is read). */
    size_t keepReplyChunk (char* data, size_t size, size_t count, void* transfer)
    {
        auto& upload = *static_cast<UploadTransfer*> (transfer);
        const auto length = size * count;

        if (upload.reply.getDataSize() + length > static_cast<size_t> (maximumReplyBytes))
            return 0;

        upload.reply.write (data, length);
        return length;
    }

    /** libcurl asks this between chunks sent, so a cancel ends a long upload between them. */
    int checkUploadStop (void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<UploadTransfer*> (transfer)->stopRequested() ? 1 : 0;
    }
} // namespace

LalalAiStemSeparationService::~LalalAiStemSeparationService()
{
    abandon();
}

bool LalalAiStemSeparationService::requestCancel()
{
    const auto wasSet = cancelRequested.exchange (true);
    ++cancelCount;
    const std::lock_guard lock (streamLock);

    if (activeTransfer != nullptr)
        activeTransfer->wake();

    return wasSet;
}

void LalalAiStemSeparationService::abandon()
{
    // Raised too, so that work a job does before its first request (its source's render)
    // stops as a cancel stops it.
    cancelRequested.store (true);
    const std::lock_guard lock (streamLock);
    abandoned = true;

    if (activeTransfer != nullptr)
        activeTransfer->wake();
}

bool LalalAiStemSeparationService::isAbandoned()
{
    const std::lock_guard lock (streamLock);
    return abandoned;
}

bool LalalAiStemSeparationService::beginTransfer (WakeableCurlTransfer& transfer)
{
    const std::lock_guard lock (streamLock);

    if (abandoned)
        return false;

    activeTransfer = &transfer;
    return true;
}

void LalalAiStemSeparationService::endTransfer()
{
    const std::lock_guard lock (streamLock);
    activeTransfer = nullptr;
}

juce::String LalalAiStemSeparationService::normaliseKey (const juce::String& key)
{
    return key.removeCharacters ("\r\n").trim();
}

LalalAiStemSeparationService::Answer LalalAiStemSeparationService::sendOverHttp (const juce::String& url,
                                                                                 const juce::MemoryBlock* postData,
                                                                                 const juce::String& headers)
{
    // Every request is a POST; its body goes out the way an upload's does, so a cancel or
    // abandon wakes a request that waits for the service's answer at once. A cancel ends only
    // the request in flight when it comes: the job's own /cancel/ and /delete/ follow it.
    const juce::MemoryBlock empty;
    juce::MemoryInputStream body (postData != nullptr ? *postData : empty, false);
    const auto cancelsBefore = cancelCount.load();
    return sendFileOverHttp (url, body, headers,
                             [this, cancelsBefore] { return cancelCount.load() != cancelsBefore || isAbandoned(); });
}

LalalAiStemSeparationService::Reply LalalAiStemSeparationService::exchange (const juce::String& url,
                                                                            const juce::MemoryBlock* postData,
                                                                            const juce::String& headers,
                                                                            const juce::String& unreachable,
                                                                            const juce::String& unreadable)
{
    Answer answer;

    if (isPermittedServiceUrl (url))
        answer = transport != nullptr ? transport (url, postData, headers) : sendOverHttp (url, postData, headers);

    return readAnswer (answer, unreachable, unreadable);
}

LalalAiStemSeparationService::Reply LalalAiStemSeparationService::readAnswer (const Answer& answer,
                                                                              const juce::String& unreachable,
                                                                              const juce::String& unreadable)
{
    Reply reply;
    reply.statusCode = answer.statusCode;

    if (! answer.answered)
    {
        reply.connectionFailed = true;
        reply.error = unreachable;
        return reply;
    }

    reply.body = answer.body;

    if (reply.body.isNotEmpty())
    {
        const auto parsed = juce::JSON::parse (reply.body, reply.json);

        if (parsed.failed())
        {
            reply.json = juce::var();
            reply.error = unreadable + parsed.getErrorMessage();
        }
    }

    return reply;
}

LalalAiStemSeparationService::Reply LalalAiStemSeparationService::postJson (const juce::String& baseUrl,
                                                                            const juce::String& path,
                                                                            const juce::var& body,
                                                                            const juce::String& key)
{
    // On one line: an empty request is exactly "{}" (JUCE's multi-line form puts a line break in it).
    const auto text = juce::JSON::toString (body, true, 15);
    const juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto headers =
        "Content-Type: application/json\r\nAccept: application/json\r\nX-License-Key: " + normaliseKey (key) + "\r\n";
    return exchange (resolveApiBaseUrl (baseUrl) + path, &data, headers, "Could not connect to LALAL.AI.",
                     "LALAL.AI returned unreadable JSON: ");
}

LalalAiStemSeparationService::Reply LalalAiStemSeparationService::uploadSource (const juce::String& baseUrl,
                                                                                const juce::String& path,
                                                                                const juce::File& source,
                                                                                const juce::String& key)
{
    juce::FileInputStream input (source);

    if (! source.existsAsFile() || ! input.openedOk())
    {
        Reply reply;
        reply.error = "Could not read the temporary WAV for upload.";
        return reply;
    }

    const auto url = resolveApiBaseUrl (baseUrl) + path;
    const auto headers =
        "Content-Type: application/octet-stream\r\nAccept: application/json\r\nX-License-Key: " + normaliseKey (key) +
        "\r\nContent-Disposition: attachment; filename=\"" + uploadFileName (source) + "\"\r\n";
    const auto unreachable = juce::String ("Could not upload audio to LALAL.AI.");
    const auto unreadable = juce::String ("LALAL.AI returned unreadable upload JSON: ");

    // A transport of a test's own is handed the bytes in memory.
    if (transport != nullptr)
    {
        juce::MemoryBlock data;
        input.readIntoMemoryBlock (data);
        return exchange (url, &data, headers, unreachable, unreadable);
    }

    const auto stopped = [this] { return cancelRequested.load() || isAbandoned(); };
    return readAnswer (isPermittedServiceUrl (url) ? sendFileOverHttp (url, input, headers, stopped) : Answer(),
                       unreachable, unreadable);
}

LalalAiStemSeparationService::Answer
LalalAiStemSeparationService::sendFileOverHttp (const juce::String& url, juce::InputStream& source,
                                                const juce::String& headers, const std::function<bool()>& stopped)
{
    // The source (minutes of float audio, hundreds of megabytes) is read from its file as libcurl
    // sends it, never held whole in memory: juce::WebInputStream would hold three copies of it.
    // A cancel or abandon is seen between the chunks sent, and at once while connecting or
    // waiting for the reply: it wakes the transfer's wait.
    Answer answer;

    if (stopped())
        return answer;

    const std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> curl (curl_easy_init(), &curl_easy_cleanup);

    if (curl == nullptr)
        return answer;

    std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)> headerList (nullptr, &curl_slist_free_all);

    for (const auto& line : juce::StringArray::fromLines (headers))
        if (line.isNotEmpty())
            headerList.reset (curl_slist_append (headerList.release(), line.toRawUTF8()));

    UploadTransfer transfer{source, {}, stopped};
    const auto timeoutSeconds = static_cast<long> ((connectionTimeoutMs + 999) / 1000);
    auto* handle = curl.get();
    curl_easy_setopt (handle, CURLOPT_URL, url.toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt (handle, CURLOPT_POST, 1L);
    curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (source.getTotalLength()));
    curl_easy_setopt (handle, CURLOPT_READFUNCTION, readUploadChunk);
    curl_easy_setopt (handle, CURLOPT_READDATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, keepReplyChunk);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, checkUploadStop);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headerList.get());
    // Give up on a connection that does not open, or that moves fewer than 100 bytes a second,
    // within the connection timeout.
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);

    WakeableCurlTransfer running;

    if (! beginTransfer (running))
        return answer;

    const auto outcome = running.perform (handle, transfer.stopRequested);
    endTransfer();
    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    answer.statusCode = static_cast<int> (std::max (0L, status));

    // A reply cut at its limit still counts as answered, as it does for the JSON requests.
    if ((outcome == CURLE_OK || outcome == CURLE_WRITE_ERROR) && answer.statusCode > 0)
    {
        answer.answered = true;
        answer.body = transfer.reply.toUTF8();
    }

    return answer;
}

LalalAiStemSeparationService::DeleteResult LalalAiStemSeparationService::deleteSource (const juce::String& baseUrl,
                                                                                       const juce::String& key,
                                                                                       const juce::String& sourceId)
{
    DeleteResult result;
    const auto id = sourceId.trim();

    if (id.isEmpty())
    {
        result.error = "Missing LALAL.AI source id.";
        return result;
    }

    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("source_id", id);
    const auto reply = postJson (baseUrl, "/delete/", juce::var (body.release()), key);
    result.connectionFailed = reply.connectionFailed;
    result.statusCode = reply.statusCode;
    result.ok = ! reply.connectionFailed && reply.statusCode >= 200 && reply.statusCode <= 299;

    if (! result.ok)
        result.error = reply.error.isNotEmpty() ? reply.error : errorMessageFromJson (reply.json);

    return result;
}

void LalalAiStemSeparationService::cancelTask (const Request& request, const juce::String& taskId,
                                               const ProgressCallback& progress)
{
    const auto id = taskId.trim();

    if (id.isEmpty())
        return;

    reportProgress (progress, {Stage::cancelling, "Cancelling LALAL.AI task...", -1.0, -1});
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("task_ids", juce::Array<juce::var>{juce::var (id)});
    postJson (request.apiBaseUrl, "/cancel/", juce::var (body.release()), request.key);
}

void LalalAiStemSeparationService::deleteRemoteSource (const Request& request, const juce::String& sourceId,
                                                       const ProgressCallback& progress)
{
    if (sourceId.trim().isEmpty())
        return;

    reportProgress (progress, {Stage::deleting, "Deleting LALAL.AI remote source...", -1.0, -1});
    deleteSource (request.apiBaseUrl, request.key, sourceId);
}

void LalalAiStemSeparationService::reportProgress (const ProgressCallback& callback, const Progress& progress)
{
    if (callback != nullptr)
        callback (progress);
}

} // namespace qo::runtime
