// One update check from start to end: fetch the appcast feed and its
// detached signature, verify the signature over the exact feed bytes, and
// only then read the feed and compare its newest release with the installed
// version. Nothing is ever downloaded beyond those two small files, and
// nothing is run.
//
// The signature travels next to the feed: the feed address with ".sig"
// added to its path holds the Base64 text of the 64-byte Ed25519 detached
// signature of the feed file.
//
// `run` blocks: call it on a worker thread. `cancel` may come from any
// thread and makes `run` end promptly with `cancelled`.
#pragma once

#include "desktop/update/UpdateCheckDownloader.h"
#include "desktop/update/UpdateCheckResult.h"
#include "desktop/update/UpdateCheckSettings.h"

namespace qo::desktop
{

class UpdateCheck
{
public:
    /** A signature file is one line of Base64; anything much longer is not one. */
    static constexpr size_t maximumSignatureBytes = 4096;

    UpdateCheck (UpdateCheckSettings settings, UpdateCheckDownloader::Options downloadOptions);

    UpdateCheck (const UpdateCheck&) = delete;
    UpdateCheck& operator= (const UpdateCheck&) = delete;

    /** Runs the check once. Worker thread. */
    UpdateCheckResult run();

    /** Any thread. */
    void cancel();

private:
    const UpdateCheckSettings settings;
    UpdateCheckDownloader feedDownloader;
    UpdateCheckDownloader signatureDownloader;
};

} // namespace qo::desktop
