/*
 * Carries one update check through a fixed chain in run: decode the public key, fetch the feed,
 * fetch its signature, verify, parse, compare versions. A step that fails ends the chain with a
 * status, so the parser is reached only by bytes that passed verification. The feed and the
 * signature have separate downloaders, whose failures statusForFailure turns into statuses for the
 * user. cancel reaches both downloaders, since run may be blocked in either of them.
 */
#include "desktop/update/UpdateCheck.h"

#include "desktop/update/UpdateCheckAppcast.h"
#include "desktop/update/UpdateCheckSignature.h"
#include "desktop/update/UpdateCheckVersion.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    // Lowers the size limit but does not raise it: the default of 1 MiB becomes 4096 bytes for the
    // signature, while a caller's limit of 1000 stays 1000.
    UpdateCheckDownloader::Options withLimit (UpdateCheckDownloader::Options options, size_t limit)
    {
        options.maximumBytes = std::min (options.maximumBytes, limit);
        return options;
    }

    // Both downloads pass through here, so an oversized signature file is reported as feedTooLarge
    // too. The none case is not reached from run, which calls fail only after a failed fetch.
    UpdateCheckStatus statusForFailure (UpdateCheckDownloader::Failure failure)
    {
        using Failure = UpdateCheckDownloader::Failure;
        switch (failure)
        {
        case Failure::none:
            return UpdateCheckStatus::upToDate;
        case Failure::refusedAddress:
            return UpdateCheckStatus::notConfigured;
        case Failure::unreachable:
            return UpdateCheckStatus::feedUnreachable;
        case Failure::httpStatus:
            return UpdateCheckStatus::downloadFailed;
        case Failure::tooLarge:
            return UpdateCheckStatus::feedTooLarge;
        case Failure::incomplete:
            return UpdateCheckStatus::downloadFailed;
        case Failure::timedOut:
            return UpdateCheckStatus::timedOut;
        case Failure::cancelled:
            return UpdateCheckStatus::cancelled;
        }
        return UpdateCheckStatus::feedUnreachable;
    }
} // namespace

UpdateCheck::UpdateCheck (UpdateCheckSettings settingsToUse, UpdateCheckDownloader::Options downloadOptions)
    : settings (std::move (settingsToUse))
    , feedDownloader (downloadOptions)
    , signatureDownloader (withLimit (downloadOptions, maximumSignatureBytes))
{
}

UpdateCheckResult UpdateCheck::run()
{
    UpdateCheckResult result;
    result.installedVersion = settings.applicationVersion;

    const auto key = decodeUpdateSigningPublicKey (settings.publicKey);
    if (! key)
    {
        result.status = UpdateCheckStatus::notConfigured;
        return result;
    }

    const auto fail = [&result] (const UpdateCheckDownloader::Outcome& outcome)
    {
        result.status = statusForFailure (outcome.failure);
        // A transfer that breaks off can carry status 200; storing 0 instead lets describe tell it
        // from a server error.
        result.httpStatus = outcome.failure == UpdateCheckDownloader::Failure::httpStatus ? outcome.httpStatus : 0;
        return result;
    };

    const auto feed = feedDownloader.fetch (juce::URL (settings.appcastUrl));
    if (! feed.succeeded())
        return fail (feed);

    const auto signatureFile = signatureDownloader.fetch (juce::URL (settings.signatureUrl()));
    if (! signatureFile.succeeded())
    {
        // A feed published without its signature is an unsigned feed.
        if (signatureFile.failure == UpdateCheckDownloader::Failure::httpStatus && signatureFile.httpStatus == 404)
        {
            result.status = UpdateCheckStatus::signatureInvalid;
            return result;
        }
        return fail (signatureFile);
    }

    const auto signature = decodeUpdateFeedSignature (signatureFile.bytes.toString());
    if (! signature || ! verifyUpdateFeedSignature (feed.bytes, *signature, *key))
    {
        result.status = UpdateCheckStatus::signatureInvalid;
        return result;
    }

    const auto appcast = readUpdateCheckAppcast (feed.bytes);
    if (! appcast.readable)
    {
        result.status = UpdateCheckStatus::feedUnreadable;
        return result;
    }

    // A feed without a suitable release counts as up to date, and so does one whose newest version
    // equals or precedes the installed one, so no downgrade is offered.
    if (! appcast.newest || compareUpdateVersions (appcast.newest->version, settings.applicationVersion) <= 0)
    {
        result.status = UpdateCheckStatus::upToDate;
        return result;
    }

    result.status = UpdateCheckStatus::updateAvailable;
    result.offeredVersion = appcast.newest->version;
    result.offeredDisplayVersion = appcast.newest->displayVersion;
    result.releaseNotesUrl = appcast.newest->releaseNotesUrl;
    return result;
}

void UpdateCheck::cancel()
{
    feedDownloader.cancel();
    signatureDownloader.cancel();
}

} // namespace qo::desktop
