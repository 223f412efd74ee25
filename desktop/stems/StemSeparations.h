#pragma once

#include "desktop/stems/DesktopAiStemSeparationOverlay.h"
#include "desktop/stems/PadStemSeparationFlow.h"
#include "desktop/stems/TimelineStemSeparationFlow.h"

namespace qo::desktop
{

/**
    The controller's stem separations in one place: the pad flow, the SONG flow with its job,
    and the card the SONG flow shows (its CANCEL cancels the running job). The controller adds
    the card as a child over its whole area, binds SEPARATE STEMS of the pads page and of the
    SONG clip menu and the job tools to the flows, and at shutdown abandons the shared client
    (`LalalAiStemSeparationService::abandon`) before it joins the stem worker, so a separation
    in flight ends at its next step.

    Message thread; the context's references outlive it.
*/
class StemSeparations
{
public:
    StemSeparations (const StemSeparationContext& context, ui::ThemeSettings& theme,
                     PadStemSeparationFlow::PadStatus padStatus);

    DesktopAiStemSeparationOverlay& getOverlay() noexcept { return overlay; }
    PadStemSeparationFlow& getPads() noexcept { return pads; }
    TimelineStemSeparationFlow& getTimeline() noexcept { return timeline; }

private:
    DesktopAiStemSeparationOverlay overlay;
    PadStemSeparationFlow pads;
    TimelineStemSeparationFlow timeline;

    JUCE_DECLARE_NON_COPYABLE (StemSeparations)
};

} // namespace qo::desktop
