#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/*
    The client of the LALAL.AI stem-separation service: its records (what one separation
    needs, what it delivered, how far it is) and the cancel flag every long step polls. The
    exchanges run on a background thread; the cancel flag is set from the message thread.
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

    /** Sets the cancel flag; whether it was set before. Any thread. */
    bool requestCancel() noexcept { return cancelRequested.exchange (true); }
    /** Clears the cancel flag; whether it was set before. Any thread. */
    bool clearCancelRequest() noexcept { return cancelRequested.exchange (false); }
    bool isCancelRequested() const noexcept { return cancelRequested.load(); }

private:
    std::atomic<bool> cancelRequested{false};
};

} // namespace qo::runtime
