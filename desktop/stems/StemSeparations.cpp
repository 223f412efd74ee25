/*
 * Builds the card and both flows from one context and routes the card's cancel callback to the
 * timeline flow.
 */
#include "desktop/stems/StemSeparations.h"

namespace qo::desktop
{

StemSeparations::StemSeparations (const StemSeparationContext& context, ui::ThemeSettings& theme,
                                  PadStemSeparationFlow::PadStatus padStatus)
    : overlay (theme)
    , pads (context, std::move (padStatus))
    , timeline (context, overlay)
{
    overlay.onCancel = [this] { timeline.cancel(); };
}

} // namespace qo::desktop
