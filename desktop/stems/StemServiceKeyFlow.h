#pragma once

#include "runtime/stems/LalalAiStemSeparationService.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>

/*
    The stem service's key on the STEMS page: SAVE KEY as an undoable settings step, and TEST
    KEY and MINUTES LEFT asking the service for the account's minutes on the stem worker. The
    key is a secret: it is kept only in the user settings file (saved private), normalised
    before it is stored or sent, and never logged or shown anywhere but its own field.

    Message thread, except `queryMinutesLeft`, which runs on the worker and touches nothing
    of the flow. A check's result reaches the flow through the context's post, which drops it
    once the controller is gone.
*/
namespace qo::desktop
{

/** Trimmed, with every CR and LF removed wherever it occurs. */
juce::String normalizeAiStemsLicenseKey (const juce::String& key);

struct StemServiceKeyContext
{
    /** The stored key (empty when none or no settings file). */
    std::function<juce::String()> loadKey;
    /** Stores the key in the user settings file and saves it at once when it changed. */
    std::function<void (const juce::String& key)> storeKey;
    /** The STEMS page's key field, set without a change notification. */
    std::function<void (const juce::String& key)> showKey;
    std::function<void (const juce::String& text, bool isError)> showStatus;
    /** Enables or disables the page's key buttons. */
    std::function<void (bool enabled)> setControlsEnabled;
    /** Performs the step as a new undo transaction of that name. */
    std::function<void (std::unique_ptr<juce::UndoableAction> step, const juce::String& name)> performStep;
    /** Starts work on the stem worker; false when it cannot start (shutting down). */
    std::function<bool (std::function<void()> work)> startWorker;
    /** Runs the call on the message thread while the controller lives. */
    std::function<void (std::function<void()> call)> postToMessageThread;
    /** The service's base address. */
    juce::String apiBaseUrl;
    /** The controller's client, which it abandons at shutdown so that a check stalled in flight
        ends at once; a client of the check's own when null. */
    runtime::LalalAiStemSeparationService* service = nullptr;
};

class StemServiceKeyFlow
{
public:
    struct MinutesCheckResult
    {
        bool ok = false;
        bool connectionFailed = false;
        int statusCode = 0;
        double minutesLeft = 0.0;
        juce::String message;
    };

    explicit StemServiceKeyFlow (StemServiceKeyContext context);

    /** What the flow was given: the separations share its key, status line, buttons and address. */
    const StemServiceKeyContext& getContext() const noexcept { return context; }

    /** The stored key into the field, with the saved or prompt text. */
    void refreshStatus();
    /** The undo step's apply: stores the key and says it was saved or removed. */
    bool applyKey (const juce::String& key);
    /** SAVE KEY: one undo step when the key changes, a status text otherwise. */
    void recordKeyChange (const juce::String& key);
    /** TEST KEY and MINUTES LEFT: the account's minutes asked on the worker. */
    void runMinutesCheck (const juce::String& key, const juce::String& busyText);

    /** Holds the stem service for one job or check; false when something already holds it. */
    bool tryHoldService() noexcept { return ! serviceBusy.exchange (true); }
    void releaseService() noexcept { serviceBusy.store (false); }

    /** The minutes request and its reading; worker thread. */
    static MinutesCheckResult queryMinutesLeft (runtime::LalalAiStemSeparationService& service,
                                                const juce::String& apiBaseUrl, const juce::String& key);

private:
    void finishMinutesCheck (const MinutesCheckResult& result);

    StemServiceKeyContext context;
    std::atomic<bool> serviceBusy{false};
};

} // namespace qo::desktop
