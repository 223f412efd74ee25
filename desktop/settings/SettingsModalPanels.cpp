/*
 * Shows an overlay by making it visible, then raising it above its siblings.
 */
#include "desktop/settings/SettingsModalPanels.h"

namespace qo::desktop
{

void SettingsModalPanel::openPanel()
{
    setVisible (true);
    toFront (false);
}

} // namespace qo::desktop
