#include "desktop/controller/DesktopPlayerComponent.h"

#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "runtime/PerformanceStatusProvider.h"

namespace qo::desktop
{

DesktopPlayerComponent::DesktopPlayerComponent (juce::ApplicationProperties& propertiesToUse,
                                                qo::runtime::PerformanceStatusProvider& provider,
                                                DesktopDiagnosticsService& diagnosticsToUse)
    : properties (propertiesToUse)
    , statusProvider (provider)
    , diagnostics (diagnosticsToUse)
{
    if (auto* settings = properties.getUserSettings())
        theme.loadFromProperties (*settings);

    theme.addListener (this);
    setOpaque (true);
    setSize (initialWidth, initialHeight);
}

DesktopPlayerComponent::~DesktopPlayerComponent()
{
    theme.removeListener (this);
}

void DesktopPlayerComponent::requestApplicationQuit()
{
    juce::JUCEApplicationBase::quit();
}

void DesktopPlayerComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (qo::ui::ThemeColourRole::appBackground));
}

void DesktopPlayerComponent::themeChanged()
{
    repaint();
}

} // namespace qo::desktop
