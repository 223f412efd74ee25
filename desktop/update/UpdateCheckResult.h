// What one update check found, handed to the shell on the message thread for
// its overlay: the outcome, what was offered, and one sentence to show.
// Plain value.
#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

enum class UpdateCheckStatus
{
    /** A newer signed release is offered: see `offeredVersion`. */
    updateAvailable,
    /** The feed offers nothing newer than the installed version. */
    upToDate,
    /** No usable feed address or signing key in the settings. */
    notConfigured,
    /** No connection to the update server, or it did not answer. */
    feedUnreachable,
    /** The server answered with an error, or the transfer broke off. */
    downloadFailed,
    /** The feed or its signature is larger than any real one. */
    feedTooLarge,
    timedOut,
    /** No signature, a malformed one, or one made with another key: the feed
        was ignored unread. */
    signatureInvalid,
    /** Signed, but not an appcast this program can read. */
    feedUnreadable,
    /** The check was broken off (the updater is closing). */
    cancelled
};

struct UpdateCheckResult
{
    UpdateCheckStatus status = UpdateCheckStatus::notConfigured;
    juce::String installedVersion;
    /** Filled for `updateAvailable` only. */
    juce::String offeredVersion;
    juce::String offeredDisplayVersion;
    juce::String releaseNotesUrl;
    /** For `downloadFailed`: the HTTP status, 0 when the transfer broke off. */
    int httpStatus = 0;

    bool offersUpdate() const noexcept { return status == UpdateCheckStatus::updateAvailable; }

    /** One sentence for the user, e.g. "QO Studio 0.3.0 is available (you
        have 0.2.1)." */
    juce::String describe (const juce::String& applicationName) const;
};

} // namespace qo::desktop
