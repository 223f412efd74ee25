/*
 * Ties the metronome window to the setting changes and to the mode bar's toggle. The window's
 * callbacks send its reads, live changes and undo records to the setting changes, and a callback
 * handed back the other way refreshes the window after undo or redo. `setShown` may reach `show`
 * twice, once through the toggle and once directly, so `show` has to tolerate repeats.
 */
#include "desktop/metronome/DesktopMetronomeWindowFlow.h"

#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/metronome/DesktopMetronomeModal.h"
#include "desktop/settings/DesktopSettingChanges.h"

namespace qo::desktop
{

namespace
{
    constexpr int metronomeToggle = 1;
}

// `window` is built from the member `context`, since the parameter has been moved from; this
// relies on `context` being declared before `window`.
DesktopMetronomeWindowFlow::DesktopMetronomeWindowFlow (Context contextToUse)
    : context (std::move (contextToUse))
    , window (std::make_unique<DesktopMetronomeModal> (context.theme))
{
    auto& metronome = *window;
    auto& changes = context.settingChanges;
    metronome.setMenuOverlay (&context.menuOverlay);
    metronome.getSettings = [&changes] { return changes.getMetronomeSettings(); };
    metronome.applySettings = [&changes] (const DesktopMetronomeSettings& settings)
    { changes.applyMetronomeSettings (settings, false, false); };
    metronome.recordSettingsChange = [&changes] (const DesktopMetronomeSettings& before,
                                                 const DesktopMetronomeSettings& after, juce::String stepName)
    { changes.recordMetronomeSettingsChange (before, after, stepName); };
    // Closing goes through `setShown` so that the toggle goes off together with the window.
    metronome.onClose = [this] { setShown (false); };
    context.player.addChildComponent (metronome);

    // Undo and redo of a metronome step show what they put back.
    changes.getSettingViewsLink().showMetronomeSettings = [safe = juce::Component::SafePointer<DesktopMetronomeModal> (
                                                               &metronome)] (const DesktopMetronomeSettings& settings)
    {
        // The setting changes outlive the window and keep this callback, so it does nothing once
        // the window is gone.
        if (safe != nullptr)
            safe->showSettings (settings);
    };
}

DesktopMetronomeWindowFlow::~DesktopMetronomeWindowFlow() = default;

bool DesktopMetronomeWindowFlow::isShown() const
{
    if (auto* bar = context.modeBar())
        return bar->isToggleOn (metronomeToggle);

    return window->isVisible();
}

void DesktopMetronomeWindowFlow::setShown (bool shown)
{
    // The bar's toggle calls back into `show` when its state changes.
    if (auto* bar = context.modeBar())
        bar->setToggleOn (metronomeToggle, shown);

    show (shown);
}

void DesktopMetronomeWindowFlow::show (bool shown)
{
    if (! shown)
    {
        window->hide();
        return;
    }

    // Ends the repeated call from `setShown` before it can load the settings and take the focus
    // again.
    if (window->isVisible())
        return;

    // The area comes first because `show` centres the window in it.
    window->setArea (context.player.getLocalBounds());
    window->show();
}

void DesktopMetronomeWindowFlow::keepInside()
{
    if (window->isVisible())
    {
        window->setArea (context.player.getLocalBounds());
        window->keepWithinArea();
    }
}

} // namespace qo::desktop
