#pragma once

#include "domain/PadTrackId.h"
#include "ui/pads/PadRequests.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class DropdownMenuOverlay;
}

/*
    What the pattern and sequence editor pages wire the same way: the
    embedded pads page's requests passed on to the page's own host callbacks,
    and the options menu of their "..." button. Message thread only.
*/
namespace qo::desktop
{

/**
    Gives the embedded pads page the session's asset resolver and passes its five requests on
    to the page's members of the same names (`onPadContextRequest`, `onPadAuditionRequest`,
    `onPadChopSliceTrigger`, `onLoadPadSampleRequest`, `onAudioImportFailed`), each skipped while
    empty. `followPad`, when set, sees the pad of a context or audition request first. The page
    outlives the pads page.
*/
template <typename Page>
void forwardPadsPageRequests (ui::PadsWorkspaceComponent& pads, Page& page, runtime::ProjectSession& session,
                              std::function<void (const domain::PadTrackId&)> followPad = {});

/** The "..." menu: "RENAME" (1), "DUPLICATE" (3), "DOUBLE" (4), "CLEAR" (5), letter-spaced or
    plain, at most 180 px wide, under the right edge of the button; the chosen id goes to
    `onChoice`. */
void showEditorOptionsMenu (ui::DropdownMenuOverlay& overlay, juce::Component& optionsButton, bool spacedLabels,
                            std::function<void (int)> onChoice);

/** Sets the pads page's asset resolver to the session's asset folder. */
void resolvePadAssetsFromSession (ui::PadsWorkspaceComponent& pads, runtime::ProjectSession& session);

template <typename Page>
void forwardPadsPageRequests (ui::PadsWorkspaceComponent& pads, Page& page, runtime::ProjectSession& session,
                              std::function<void (const domain::PadTrackId&)> followPad)
{
    resolvePadAssetsFromSession (pads, session);
    pads.onPadContextRequest = [&page, followPad] (const ui::PadContextRequest& request)
    {
        if (followPad)
            followPad (request.padTrackId);
        if (page.onPadContextRequest)
            page.onPadContextRequest (request);
    };
    pads.onPadAuditionRequest = [&page, followPad] (const ui::PadAuditionRequest& request)
    {
        if (followPad)
            followPad (request.padTrackId);
        if (page.onPadAuditionRequest)
            page.onPadAuditionRequest (request);
    };
    pads.onPadChopSliceTrigger = [&page] (const ui::PadChopSliceTriggerRequest& request)
    {
        if (page.onPadChopSliceTrigger)
            page.onPadChopSliceTrigger (request);
    };
    pads.onLoadPadSampleRequest = [&page] (domain::PadTrackId pad)
    {
        if (page.onLoadPadSampleRequest)
            page.onLoadPadSampleRequest (std::move (pad));
    };
    pads.onAudioImportFailed = [&page] (juce::String message)
    {
        if (page.onAudioImportFailed)
            page.onAudioImportFailed (std::move (message));
    };
}

} // namespace qo::desktop
