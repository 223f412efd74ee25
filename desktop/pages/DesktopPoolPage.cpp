/*
 * Wraps the pool workspace as the page named POOL, passing on the audition engine and turning a
 * repeated show into a workspace refresh.
 */
#include "desktop/pages/DesktopPoolPage.h"

namespace qo::desktop
{

DesktopPoolPage::DesktopPoolPage (ui::ThemeSettings& theme, runtime::ProjectSession& session)
    : workspace (theme, session)
{
    setName ("POOL");
    addAndMakeVisible (workspace);
}

void DesktopPoolPage::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    workspace.setAuditionEngine (engine);
}

void DesktopPoolPage::refreshOnReshow()
{
    workspace.refresh();
}

void DesktopPoolPage::resized()
{
    workspace.setBounds (getLocalBounds());
}

} // namespace qo::desktop
