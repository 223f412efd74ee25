/*
 * Wraps the live workspace as the page named LIVE, sized to the whole page, and hands the audition
 * engine straight on to it.
 */
#include "desktop/pages/DesktopLivePage.h"

namespace qo::desktop
{

DesktopLivePage::DesktopLivePage (ui::ThemeSettings& theme)
    : workspace (theme)
{
    setName ("LIVE");
    addAndMakeVisible (workspace);
}

void DesktopLivePage::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    workspace.setAuditionEngine (engine);
}

void DesktopLivePage::resized()
{
    workspace.setBounds (getLocalBounds());
}

} // namespace qo::desktop
