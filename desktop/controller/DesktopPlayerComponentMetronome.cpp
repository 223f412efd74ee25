#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/metronome/DesktopMetronomeModal.h"

namespace qo::desktop
{

// The metronome window as the controller owns it: built hidden for the life of the window,
// showing and changing the controller's metronome settings, each change one undo step. View >
// Metronome and the mode bar's METRONOME show and hide it; the mode bar's toggle is the one
// record of whether it shows. Message thread only.

namespace
{
    constexpr int metronomeToggle = 1;
}

void DesktopPlayerComponent::Impl::createMetronomeModal()
{
    metronomeModal = std::make_unique<DesktopMetronomeModal> (theme);
    auto& window = *metronomeModal;
    window.setMenuOverlay (&dropdownOverlay);
    window.getSettings = [this] { return settingChanges->getMetronomeSettings(); };
    window.applySettings = [this] (const DesktopMetronomeSettings& settings)
    { settingChanges->applyMetronomeSettings (settings, false, false); };
    window.recordSettingsChange =
        [this] (const DesktopMetronomeSettings& before, const DesktopMetronomeSettings& after, juce::String stepName)
    { settingChanges->recordMetronomeSettingsChange (before, after, stepName); };
    window.onClose = [this] { setMetronomeModalShown (false); };
    addChildComponent (window);

    // Undo and redo of a metronome step show what they put back.
    settingChanges->getSettingViewsLink().showMetronomeSettings =
        [safe =
             juce::Component::SafePointer<DesktopMetronomeModal> (&window)] (const DesktopMetronomeSettings& settings)
    {
        if (safe != nullptr)
            safe->showSettings (settings);
    };
    toggleMetronomeWindow = [this] { setMetronomeModalShown (! isMetronomeModalShown()); };
}

bool DesktopPlayerComponent::Impl::isMetronomeModalShown() const
{
    if (auto* bar = findModeBar())
        return bar->isToggleOn (metronomeToggle);

    return metronomeModal != nullptr && metronomeModal->isVisible();
}

void DesktopPlayerComponent::Impl::setMetronomeModalShown (bool shown)
{
    // The bar's toggle calls back into `showMetronomeModal` when its state changes.
    if (auto* bar = findModeBar())
        bar->setToggleOn (metronomeToggle, shown);

    showMetronomeModal (shown);
}

void DesktopPlayerComponent::Impl::showMetronomeModal (bool shown)
{
    if (metronomeModal == nullptr)
        return;

    if (! shown)
    {
        metronomeModal->hide();
        return;
    }

    if (metronomeModal->isVisible())
        return;

    metronomeModal->setArea (getLocalBounds());
    metronomeModal->show();
}

void DesktopPlayerComponent::Impl::keepMetronomeModalInside()
{
    if (metronomeModal != nullptr && metronomeModal->isVisible())
    {
        metronomeModal->setArea (getLocalBounds());
        metronomeModal->keepWithinArea();
    }
}

} // namespace qo::desktop
