#include "desktop/chrome/DesktopMidiMonitorSwitch.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"

namespace qo::desktop
{

namespace
{
    constexpr int midiMonitorToggleKind = 3;
} // namespace

DesktopMidiMonitorSwitch::DesktopMidiMonitorSwitch (Context contextToUse)
    : context (std::move (contextToUse))
{
}

DesktopMidiFooterMonitor* DesktopMidiMonitorSwitch::findMidiFooterMonitor() const
{
    return context.findMonitor();
}

void DesktopMidiMonitorSwitch::setMidiMonitorShown (bool shown)
{
    if (auto* bar = context.findModeBar())
        bar->setToggleOn (midiMonitorToggleKind, shown);
}

void DesktopMidiMonitorSwitch::toggleMidiMonitor()
{
    setMidiMonitorShown (! isMidiMonitorShown());
}

bool DesktopMidiMonitorSwitch::isMidiMonitorShown() const
{
    const auto* bar = context.findModeBar();
    return bar != nullptr && bar->isToggleOn (midiMonitorToggleKind);
}

void DesktopMidiMonitorSwitch::handleMidiToggle (bool on)
{
    if (auto* monitor = findMidiFooterMonitor())
        monitor->setSignalShown (on);

    context.relayout();
}

void DesktopMidiMonitorSwitch::showMidiInputActivity (const juce::String& text)
{
    // The first message lights the MIDI toggle, whose callback shows the monitor and lays the
    // player out again; later ones find it lit and only change the text, so a stream of clock
    // messages repaints the monitor alone.
    setMidiMonitorShown (true);

    if (auto* monitor = findMidiFooterMonitor())
        monitor->setMessageText (text);
}

} // namespace qo::desktop
