/*
 * Turns a finished check into one sentence for the user, chosen by status and filled from the
 * result's other fields; the switch has no default, so each status needs its own case.
 */
#include "desktop/update/UpdateCheckResult.h"

namespace qo::desktop
{

juce::String UpdateCheckResult::describe (const juce::String& applicationName) const
{
    switch (status)
    {
    case UpdateCheckStatus::updateAvailable:
        return applicationName + " " + offeredDisplayVersion + " is available (you have " + installedVersion + ").";
    case UpdateCheckStatus::upToDate:
        return applicationName + " " + installedVersion + " is up to date.";
    case UpdateCheckStatus::notConfigured:
        return "Update checks are not set up: the update feed address or its signing key is missing or invalid.";
    case UpdateCheckStatus::feedUnreachable:
        return "The update server could not be reached. Check the internet connection and try again.";
    case UpdateCheckStatus::downloadFailed:
        // downloadFailed covers two events, told apart by the HTTP status: 503 gives "(HTTP 503)",
        // while 0 means the transfer broke off.
        if (httpStatus > 0)
            return "The update information could not be downloaded (HTTP " + juce::String (httpStatus) + ").";
        return "The update information could not be downloaded: the transfer broke off.";
    case UpdateCheckStatus::feedTooLarge:
        return "The update information is larger than expected and was not read.";
    case UpdateCheckStatus::timedOut:
        return "The update server did not answer in time. Try again later.";
    case UpdateCheckStatus::signatureInvalid:
        return "The update information is not correctly signed and was ignored.";
    case UpdateCheckStatus::feedUnreadable:
        return "The update information could not be read.";
    case UpdateCheckStatus::cancelled:
        return "The update check was cancelled.";
    }
    // Reached only by a value without a case above; a status added to the enum alone would show
    // the user an empty sentence.
    return {};
}

} // namespace qo::desktop
