/*
 * Keeps the stem service key as an undoable setting and asks the service how many minutes the
 * account has left. Each entry point normalises the key first, so comparing, storing and sending
 * all work on the same form. A minutes check takes the busy flag, queries on the worker, and posts
 * its result back to finishMinutesCheck, which gives the flag up again. Context callbacks may be
 * null, and each is tested before it is called.
 */
#include "desktop/stems/StemServiceKeyFlow.h"

#include "desktop/settings/SettingChangeStepNames.h"
#include "desktop/undo/DesktopSettingUndoAction.h"

namespace qo::desktop
{

namespace
{
    constexpr const char* keySavedText = "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.";
    constexpr const char* keyPromptText = "Enter your LALAL.AI license key to enable stem separation.";
} // namespace

juce::String normalizeAiStemsLicenseKey (const juce::String& key)
{
    return runtime::LalalAiStemSeparationService::normaliseKey (key);
}

StemServiceKeyFlow::StemServiceKeyFlow (StemServiceKeyContext contextToUse)
    : context (std::move (contextToUse))
{
}

void StemServiceKeyFlow::refreshStatus()
{
    // Without a loader the key counts as empty, which leads to the prompt text.
    const auto key = normalizeAiStemsLicenseKey (context.loadKey != nullptr ? context.loadKey() : juce::String());

    if (context.showKey != nullptr)
        context.showKey (key);

    if (context.showStatus != nullptr)
        context.showStatus (key.isNotEmpty() ? keySavedText : keyPromptText, false);
}

bool StemServiceKeyFlow::applyKey (const juce::String& key)
{
    const auto normalised = normalizeAiStemsLicenseKey (key);

    if (context.storeKey != nullptr)
        context.storeKey (normalised);

    // Reads the key back from the store, so the field shows what was kept. The status set here is
    // replaced just below, where an emptied key reads as removed instead of prompting for one.
    refreshStatus();

    if (context.showStatus != nullptr)
        context.showStatus (normalised.isNotEmpty() ? keySavedText
                                                    : "LALAL.AI key removed. Enter a key to enable stem separation.",
                            false);

    return true;
}

void StemServiceKeyFlow::recordKeyChange (const juce::String& key)
{
    const auto normalised = normalizeAiStemsLicenseKey (key);
    const auto before = normalizeAiStemsLicenseKey (context.loadKey != nullptr ? context.loadKey() : juce::String());

    // Both sides are normalised, so a key that differs only by outer spaces or line breaks makes
    // no undo step.
    if (normalised == before)
    {
        if (context.showStatus != nullptr)
            context.showStatus (
                normalised.isNotEmpty() ? "LALAL.AI key is already saved." : "No LALAL.AI key is saved.", false);
        return;
    }

    // The undo step made below calls applyKey through `this`, so it must not run once the flow is
    // gone.
    applyKey (normalised);

    // The key is applied already: the step's first perform is skipped.
    if (context.performStep != nullptr)
        context.performStep (std::make_unique<DesktopStringSettingUndoAction> (
                                 [this] (juce::String value) { return applyKey (value); }, before, normalised),
                             stemServiceKeyStepName);
}

void StemServiceKeyFlow::runMinutesCheck (const juce::String& key, const juce::String& busyText)
{
    const auto normalised = normalizeAiStemsLicenseKey (key);
    const auto show = [this] (const juce::String& text, bool isError)
    {
        if (context.showStatus != nullptr)
            context.showStatus (text, isError);
    };

    if (normalised.isEmpty())
    {
        show ("Enter a LALAL.AI license key first.", true);
        return;
    }

    // Tested after the empty key, so that early return has no hold to give back. Past this point
    // each path must end in finishMinutesCheck, or the service stays busy for every later check.
    if (! tryHoldService())
    {
        show ("A LALAL.AI key check is already running.", true);
        return;
    }

    if (context.setControlsEnabled != nullptr)
        context.setControlsEnabled (false);

    show (busyText.isNotEmpty() ? busyText : juce::String ("Checking LALAL.AI key..."), false);

    // The worker gets copies of the address, key and post function, so it never reads the context.
    // It uses `this` only to hand it on to the posted call.
    const auto base = context.apiBaseUrl;
    const auto post = context.postToMessageThread;
    // A missing post function counts as a failed start: the result could not come back, and
    // nothing would release the hold.
    const auto started = context.startWorker != nullptr && post != nullptr &&
                         context.startWorker (
                             [this, base, normalised, post, shared = context.service]
                             {
                                 runtime::LalalAiStemSeparationService own;
                                 const auto result =
                                     queryMinutesLeft (shared != nullptr ? *shared : own, base, normalised);
                                 post ([this, result] { finishMinutesCheck (result); });
                             });

    // A check that never started ends through the same method as a finished one, so the hold is
    // released and the buttons come back.
    if (! started)
    {
        MinutesCheckResult refused;
        refused.message = "LALAL.AI key check failed.";
        finishMinutesCheck (refused);
    }
}

StemServiceKeyFlow::MinutesCheckResult
StemServiceKeyFlow::queryMinutesLeft (runtime::LalalAiStemSeparationService& service, const juce::String& apiBaseUrl,
                                      const juce::String& key)
{
    MinutesCheckResult result;
    const auto normalised = normalizeAiStemsLicenseKey (key);

    if (normalised.isEmpty())
    {
        result.message = "Enter a LALAL.AI license key first.";
        return result;
    }

    const auto reply =
        service.postJson (apiBaseUrl, "/limits/minutes_left/", juce::var (new juce::DynamicObject()), normalised);
    result.connectionFailed = reply.connectionFailed;
    result.statusCode = reply.statusCode;

    // The failures are told apart in order: no connection, then a reply that could not be read,
    // then a readable reply that refuses.
    if (reply.connectionFailed)
    {
        result.message = "Could not connect to LALAL.AI.";
        return result;
    }

    if (reply.error.isNotEmpty())
    {
        result.message = "LALAL.AI returned an unreadable response.";
        return result;
    }

    const auto minutes = reply.json.getProperty ("minutes_left", {});

    // Success needs a 2xx status and a minutes_left property; a 200 reply without it is treated as
    // a refusal. A value of 12.5 is shown as "12.50".
    if (reply.json.isObject() && reply.statusCode >= 200 && reply.statusCode <= 299 && ! minutes.isVoid() &&
        ! minutes.isUndefined())
    {
        result.ok = true;
        result.minutesLeft = static_cast<double> (minutes);
        result.message = "LALAL.AI minutes left: " + juce::String (result.minutesLeft, 2);
        return result;
    }

    const auto message = reply.json.getProperty ("message", {}).toString();
    const auto error = reply.json.getProperty ("error", {}).toString();
    // The service's own message wins, then its error text, then a text with the HTTP status when
    // there is one.
    result.message = message.isNotEmpty() ? message
                     : error.isNotEmpty() ? error
                     : result.statusCode > 0
                         ? "LALAL.AI rejected the key or request. HTTP " + juce::String (result.statusCode)
                         : juce::String ("LALAL.AI key check failed.");
    return result;
}

void StemServiceKeyFlow::finishMinutesCheck (const MinutesCheckResult& result)
{
    // Released before the buttons are enabled, so a new check can take the hold as soon as they
    // respond.
    releaseService();

    if (context.setControlsEnabled != nullptr)
        context.setControlsEnabled (true);

    if (context.showStatus != nullptr)
        context.showStatus (result.message, ! result.ok);
}

} // namespace qo::desktop
