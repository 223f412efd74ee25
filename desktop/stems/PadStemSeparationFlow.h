#pragma once

#include "desktop/stems/StemSeparationContext.h"
#include "domain/PadTrackId.h"
#include "ui/pads/StemSeparationTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::desktop
{

/**
    SEPARATE STEMS on a pad: the pad is rendered on the message thread, the stem service
    splits it on the stem worker, and the stem and the remainder are loaded into the group's
    next two empty pads ("KICK LOOP VOCAL", "KICK LOOP NO VOCAL") as one undo step. Progress
    and the outcome show on the STEMS page's status line and over the pad's waveform; a pad
    separation has no card and no cancel (only shutdown stops it).

    The uploaded source is deleted at the service at every end that had it, also when the
    target pads were filled meanwhile or an import failed; the render and the downloads are
    deleted at every end.

    Message thread only; the worker touches only its own record and the service.
*/
class PadStemSeparationFlow
{
public:
    static constexpr int statusDone = 0;
    static constexpr int statusFailed = 1;

    /** The pads page's status over the source pad's waveform. */
    struct PadStatus
    {
        /** Starts "SEPARATING STEMS..." when the pad is the one shown; its token, else none. */
        std::function<std::optional<std::uint64_t> (const domain::PadTrackId& pad)> begin;
        /** Ends the status begun with the token, or shows one without a token. */
        std::function<void (const domain::PadTrackId& pad, std::optional<std::uint64_t> token, int state,
                            const juce::String& text)>
            finish;
        /** Rebuilds the pad's engine source after a load. */
        std::function<void (const domain::PadTrackId& pad)> refreshPlaybackSource;
    };

    PadStemSeparationFlow (StemSeparationContext context, PadStatus padStatus);

    /** SEPARATE STEMS from the pad's menu. */
    void request (const domain::PadTrackId& pad, ui::StemSeparationTarget target);

    /** Up to `count` empty pads of the source's group in group order, the source skipped. */
    std::vector<domain::PadTrackId> findFreePadsInGroup (const domain::PadTrackId& source, int count) const;
    /** The sample's trimmed name, else the pad's, else "PAD 03". */
    juce::String sourceName (const domain::PadTrackId& pad) const;

private:
    struct Work;

    void refuse (const domain::PadTrackId& pad, std::optional<std::uint64_t> token, const juce::String& text);
    void complete (const std::shared_ptr<Work>& work);
    /** Loads both results as one step; empty on success, else why not. */
    juce::String importPads (const Work& work,
                             const std::vector<const runtime::LalalAiStemSeparationService::Track*>& tracks);

    StemSeparationContext context;
    PadStatus padStatus;
};

} // namespace qo::desktop
