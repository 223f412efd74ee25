#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/*
    The client of the LALAL.AI stem-separation service: its records (what one separation
    needs, what it delivered, how far it is), the cancel flag every long step polls, and the
    reading of the service's replies (error messages and their classes, names of result
    files, which addresses may be talked to). The exchanges run on a background thread; the
    cancel flag is set from the message thread; the reading functions are pure, any thread.
*/
namespace qo::runtime
{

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

    /** Sets the cancel flag; whether it was set before. Any thread. */
    bool requestCancel() noexcept { return cancelRequested.exchange (true); }
    /** Clears the cancel flag; whether it was set before. Any thread. */
    bool clearCancelRequest() noexcept { return cancelRequested.exchange (false); }
    bool isCancelRequested() const noexcept { return cancelRequested.load(); }

private:
    std::atomic<bool> cancelRequested{false};
};

} // namespace qo::runtime
