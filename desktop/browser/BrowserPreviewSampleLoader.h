#pragma once

#include "audio/voices/PadPlaybackSource.h"
#include "audio/voices/PadSampleCache.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qo::desktop
{

/**
    Reads and decodes the sample the browser preview is about to play on a
    worker thread of its own, so that selecting a long file never stalls the
    message thread; the engine then takes the decoded sample and plays it
    without reading anything. The file last decoded is kept and shared, so a
    start from another position decodes nothing again.

    Only the newest request answers: an answer to one replaced or cancelled
    meanwhile is dropped, as is any answer once the loader is gone. Message
    thread, but for the worker, which touches nothing but its copy of the
    request and the file.
*/
class BrowserPreviewSampleLoader
{
public:
    using Completion = std::function<void (std::optional<audio::PreparedPadSample>)>;

    BrowserPreviewSampleLoader();
    ~BrowserPreviewSampleLoader();

    /** Decodes the source's region; `completion` runs on the message thread with the result
        (nothing when the file could not be read). */
    void load (const audio::PadPlaybackSource& source, Completion completion);

    /** Drops the answer of the request being read. */
    void cancel() noexcept
    {
        ++ticket;
        pending = false;
    }

    /** A request is being read and will answer. */
    bool isLoading() const noexcept { return pending; }

private:
    juce::ThreadPool worker{1};
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::uint64_t ticket = 0;
    bool pending = false;
    std::optional<audio::DecodedPadSampleFile> lastDecoded;
};

} // namespace qo::desktop
