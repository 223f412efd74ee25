/*
 * Decodes on a single worker thread and posts each result back to the message thread, where a
 * request number decides whether it is still wanted. The bookkeeping is done on the message
 * thread, so it needs no lock.
 */
#include "desktop/browser/BrowserPreviewSampleLoader.h"

namespace qo::desktop
{

BrowserPreviewSampleLoader::BrowserPreviewSampleLoader() = default;

BrowserPreviewSampleLoader::~BrowserPreviewSampleLoader()
{
    // Answers already posted hold a plain `this`; the cleared flag makes them return before using
    // it.
    alive->store (false);
    // A decode cannot be interrupted; the pool's destruction waits for it.
    worker.removeAllJobs (true, 10000);
}

void BrowserPreviewSampleLoader::load (const audio::PadPlaybackSource& source, Completion completion)
{
    const auto request = ++ticket;
    pending = true;
    std::vector<audio::DecodedPadSampleFile> known;

    if (lastDecoded.has_value())
        known.push_back (*lastDecoded);

    worker.addJob (
        [this, request, source, known = std::move (known), completion = std::move (completion),
         weakAlive = std::weak_ptr<std::atomic<bool>> (alive)]() mutable
        {
            auto prepared = audio::PadSampleCache::prepare (source, known);

            juce::MessageManager::callAsync (
                [this, request, weakAlive, prepared = std::move (prepared), completion = std::move (completion)]
                {
                    const auto flag = weakAlive.lock();

                    // The flag is tested before `ticket`, which is a member. After loads 1 and 2,
                    // answer 1 finds ticket 2 and is dropped.
                    if (flag == nullptr || ! flag->load() || request != ticket)
                        return;

                    pending = false;

                    if (prepared.has_value())
                        lastDecoded = prepared->file;

                    completion (prepared);
                });
        });
}

} // namespace qo::desktop
