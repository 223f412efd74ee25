#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopTransportFooter.h"

namespace qo::desktop
{

// The controller's transport: the recording's actions behind the footer's STOP, PLAY and REC
// and the space bar, and the footer in the window's transport row.

void DesktopPlayerComponent::Impl::createTransport()
{
    transportRecording = std::make_unique<DesktopTransportRecording> (session, engine, engineSync, editTransactions);

    auto footer = std::make_unique<DesktopTransportFooter> (theme, session);
    footer->setEngine (&engine);
    footer->setMenuOverlay (&dropdownOverlay);
    wireTransportFooter (*footer);
    transportFooterView = footer.get();
    setChromeComponent (ChromeSlot::transportFooter, std::move (footer));

    runPlayAction = [this] { transportRecording->togglePlayback(); };
}

void DesktopPlayerComponent::Impl::wireTransportFooter (DesktopTransportFooter& footer)
{
    footer.nowMilliseconds = services.nowMilliseconds;
    footer.setTransportCallbacks ([this] { return transportRecording->handleStopButton(); },
                                  [this] { return transportRecording->togglePlayback(); },
                                  [this] { return transportRecording->handleRecordButton(); });
}

} // namespace qo::desktop
