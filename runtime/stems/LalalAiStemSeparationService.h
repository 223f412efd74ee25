#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

/*
    The client of the LALAL.AI stem-separation service: its records (what one separation
    needs, what it delivered, how far it is), the cancel flag every long step polls, its
    requests (a JSON POST, the upload of a source, the download of a result, the deletion of
    a source and the cancellation of a task) and the reading of the service's replies (error
    messages and their classes, names of result files, which addresses may be talked to).

    Requests block their calling thread, always a background thread. The cancel flag is set
    from the message thread; setting it also cancels the request in flight, and `abandon`
    (the owner going away) refuses every later request, so no thread waits out a stalled
    server. POSTs follow no redirect: the key would go to the redirect's host. The key is
    never logged or written anywhere. The reading functions are pure, any thread.
*/
namespace qo::runtime
{

class WakeableCurlTransfer;

class LalalAiStemSeparationService
{
public:
    /** What one separation needs. */
    struct Request
    {
        juce::String apiBaseUrl;
        /** The user's key: a secret, never logged or written beside the results. */
        juce::String key;
        juce::File sourceFile;
        juce::File downloadFolder;
        /** The service's stem id ("vocals", "drum", ...). */
        juce::String stem;
        /** The stem's display label, for progress and error texts. */
        juce::String stemLabel;
    };

    /** One track the service returned: "stem" for the separated stem, else the remainder. */
    struct Track
    {
        juce::String type;
        juce::String label;
        juce::String url;
        juce::File file;
    };

    /** The outcome of a separation. */
    struct Result
    {
        bool success = false;
        bool cancelled = false;
        bool connectionFailed = false;
        bool rateLimited = false;
        bool insufficientMinutes = false;
        bool notDetected = false;
        int statusCode = 0;
        double minutesLeft = 0.0;
        int durationSeconds = 0;
        juce::String sourceId;
        juce::String taskId;
        juce::String error;
        std::vector<Track> tracks;
    };

    enum class Stage
    {
        checkingMinutes = 0,
        uploading = 1,
        startingSplit = 2,
        polling = 3,
        downloading = 4,
        cancelling = 5,
        deleting = 6,
    };

    struct Progress
    {
        Stage stage = Stage::checkingMinutes;
        juce::String text;
        /** Overall progress 0..1; -1 when not given. */
        double fraction = -1.0;
        /** The service's own percentage; -1 when not given. */
        int percent = -1;
    };

    /** The outcome of one request. */
    struct Reply
    {
        bool connectionFailed = false;
        int statusCode = 0;
        juce::String body;
        /** The parsed body; void when it is empty or unreadable. */
        juce::var json;
        /** Set for a failed connection or an unreadable body. */
        juce::String error;
    };

    /** The outcome of `deleteSource`. */
    struct DeleteResult
    {
        bool ok = false;
        bool connectionFailed = false;
        int statusCode = 0;
        juce::String error;
    };

    using ProgressCallback = std::function<void (const Progress&)>;

    static constexpr int connectionTimeoutMs = 30000;
    /** How many status checks a task gets before it is given up. */
    static constexpr int maximumStatusChecks = 720;
    static constexpr int progressWaitMs = 2600;
    static constexpr int rateLimitWaitMs = 5200;

    /** Waits `milliseconds` unless the flag is (or becomes) set; false when it was. */
    using Wait = std::function<bool (const std::atomic<bool>& cancelled, int milliseconds)>;

    /** What one exchange with the service brought back before its reading: whether it was
        answered at all, the status and the body as text. */
    struct Answer
    {
        bool answered = false;
        int statusCode = 0;
        juce::String body;
    };

    /** Sends one request (a POST when `postData` is given) to a permitted address and answers
        it; blocks. By default HTTP through libcurl. */
    using Transport =
        std::function<Answer (const juce::String& url, const juce::MemoryBlock* postData, const juce::String& headers)>;

    LalalAiStemSeparationService() = default;
    ~LalalAiStemSeparationService();

    /** The waits between status checks (by default `sleepUnlessCancelled`); tests count them. */
    void setWait (Wait waitToUse) { wait = std::move (waitToUse); }
    /** Replaces HTTP for the JSON and upload requests (downloads stay HTTP): tests that make
        hundreds of requests answer them in memory, where each HTTP request costs its polling
        interval. It is handed an upload's bytes in memory. Set before the first request. */
    void setTransport (Transport transportToUse) { transport = std::move (transportToUse); }

    /** Runs one whole separation: minutes, upload, split, status checks, downloads into the
        request's folder. Blocks its (worker) thread; reports progress on it; a cancel is seen
        between steps, in the waits and between chunks of a download. After the upload every
        failure deletes the source at the service; on success the caller deletes it. */
    Result separate (const Request& request, const ProgressCallback& progress);

    /** POSTs the JSON text of `body` to base + `path` with the key; the reply, parsed. */
    Reply postJson (const juce::String& baseUrl, const juce::String& path, const juce::var& body,
                    const juce::String& key);
    /** POSTs the source file's bytes as they are to base + `path`, streamed from the file; the
        reply, parsed. A cancel ends it while it sends. */
    Reply uploadSource (const juce::String& baseUrl, const juce::String& path, const juce::File& source,
                        const juce::String& key);
    /** Downloads a result track to `target`; true only for a whole, non-empty file of at most
        `maximumBytes` (a longer one, announced or not, is refused before it fills the disk). On
        false `error` says why and no partial file is left. */
    bool downloadTrack (const juce::String& url, const juce::File& target, juce::int64 maximumBytes,
                        juce::String& error);
    /** How many bytes the result tracks of a source of `sourceBytes` may take together. */
    static juce::int64 maximumDownloadBytes (juce::int64 sourceBytes);
    /** Deletes an uploaded source at the service. */
    DeleteResult deleteSource (const juce::String& baseUrl, const juce::String& key, const juce::String& sourceId);
    /** Best effort: asks the service to cancel the task, reporting the stage; the reply is ignored. */
    void cancelTask (const Request& request, const juce::String& taskId, const ProgressCallback& progress);
    /** Best effort: deletes the uploaded source, reporting the stage; the outcome is ignored. */
    void deleteRemoteSource (const Request& request, const juce::String& sourceId, const ProgressCallback& progress);
    static void reportProgress (const ProgressCallback& callback, const Progress& progress);

    /** Refuses every later request and cancels the one in flight. Any thread; for the owner's
        shutdown. */
    void abandon();

    /** The key as it is stored and sent: trimmed, every CR and LF removed. */
    static juce::String normaliseKey (const juce::String& key);

    /** The service's own address, used unless the start-up override replaces it. */
    static constexpr const char* defaultApiBaseUrl = "https://www.lalal.ai/api/v1";
    /** The environment variable read at start-up that may replace the default address. */
    static constexpr const char* apiBaseUrlVariable = "QOSTUDIO_STEMS_API_URL";

    /** Whether the service (or a result track) may be reached at `url`: https anywhere, http
        only to this computer (127.0.0.1, ::1, localhost); never with a user part, never
        another scheme (a file:// "track" would copy a local file). */
    static bool isPermittedServiceUrl (const juce::String& url);
    /** The base address for the override `value` (the variable's text, empty when unset): the
        default when it is empty or not permitted, in which case `ignored` says why. */
    static juce::String chooseApiBaseUrl (const juce::String& value, juce::String& ignored);
    /** `url` trimmed, without trailing "/"; the default when that leaves nothing. */
    static juce::String resolveApiBaseUrl (const juce::String& url);

    /** The string under `name` of an object; empty otherwise. */
    static juce::String jsonStringProperty (const juce::var& value, const juce::Identifier& name);
    /** The message of an error reply ("detail" as text, list or object, else "error"). */
    static juce::String errorMessageFromJson (const juce::var& value);
    static bool isMinutesOrSizeError (const juce::String& code, const juce::String& message);
    static bool isNotDetectedError (const juce::String& code, const juce::String& message);
    /** A failed result read from a reply: the connection, the rate limit, the minutes, the
        stem not detected, the status and the message (`fallback` when the reply has none). */
    static Result failureFromResponse (const Reply& response, const juce::String& fallback);
    /** A service track label made safe as part of a file name ("Vocals / Lead: take 2" gives
        "Vocals_Lead_take_2"); empty when nothing is left. */
    static juce::String sanitizeTrackFileName (const juce::String& name);
    /** The name an uploaded source is announced under: its file name without quotes or line
        breaks, "qostudio-stem-source.wav" when nothing is left. */
    static juce::String uploadFileName (const juce::File& source);

    /** Sets the cancel flag and cancels the request in flight; whether the flag was set
        before. Any thread. */
    bool requestCancel();
    /** Clears the cancel flag; whether it was set before. Any thread. */
    bool clearCancelRequest() noexcept { return cancelRequested.exchange (false); }
    bool isCancelRequested() const noexcept { return cancelRequested.load(); }

private:
    /** Sends one request (POST when `postData` is given) and reads its reply; `unreachable`
        names a failed connection, `unreadable` prefixes a JSON parser's message. */
    Reply exchange (const juce::String& url, const juce::MemoryBlock* postData, const juce::String& headers,
                    const juce::String& unreachable, const juce::String& unreadable);
    /** Registers a request's libcurl transfer as the one in flight, which a cancel or abandon
        wakes; false when the service was abandoned. */
    bool beginTransfer (WakeableCurlTransfer& transfer);
    void endTransfer();

    /** The reading of an exchange's answer: the connection, the status and the parsed body. */
    static Reply readAnswer (const Answer& answer, const juce::String& unreachable, const juce::String& unreadable);
    /** The HTTP exchange of `exchange`. */
    Answer sendOverHttp (const juce::String& url, const juce::MemoryBlock* postData, const juce::String& headers);
    /** POSTs `source` as it is read (a JSON request's body or an upload); stops, and is woken
        at once, when `stopped` answers true. */
    Answer sendFileOverHttp (const juce::String& url, juce::InputStream& source, const juce::String& headers,
                             const std::function<bool()>& stopped);
    bool isAbandoned();

    std::atomic<bool> cancelRequested{false};
    /** How many cancels came: a JSON request stops when one comes while it runs. */
    std::atomic<int> cancelCount{0};
    Wait wait;
    Transport transport;
    std::mutex streamLock;
    WakeableCurlTransfer* activeTransfer = nullptr;
    bool abandoned = false;
};

} // namespace qo::runtime
