#pragma once

#include "desktop/chrome/DesktopHeaderInlineValueStepper.h"
#include "desktop/chrome/PhoneHeaderButton.h"
#include "desktop/mcp/McpHeaderButton.h"
#include "desktop/settings/GearSettingsButton.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::desktop
{

/** "QO STUDIO", the build version and the open project's name, left to right. It lets
    clicks through to the header. */
class DesktopHeaderTitleComponent final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopHeaderTitleComponent (ui::ThemeSettings& theme);
    ~DesktopHeaderTitleComponent() override;

    void setVersionText (const juce::String& text);
    /** True when the text changed (and the title repaints). */
    bool setProjectText (const juce::String& text);
    const juce::String& getVersionText() const noexcept { return versionText; }
    const juce::String& getProjectText() const noexcept { return projectText; }

    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String versionText;
    juce::String projectText;
};

/**
    The bar across the top of the main window: the title at the left; TEMPO
    and SIG values and the Import From App (a phone), MCP AI Server and Settings (a gear)
    buttons at the right. It owns no model state: values come from the owner's
    callbacks, which it polls four times a second so changes made anywhere
    (undo, tools, a loaded project) show without notice, and actions go out
    through callbacks. A button whose click callback is empty has nothing to
    open: it stays hidden and keeps its place.

    Message thread only; the theme outlives it.
*/
class DesktopHeader final : public juce::Component, private ui::ThemeListener, private juce::Timer
{
public:
    using ValueCallbacks = DesktopHeaderValueCallbacks;

    static constexpr const char* versionText = "0.2.100";
    static constexpr int pollHz = 4;

    DesktopHeader (ui::ThemeSettings& theme, ValueCallbacks tempo, ValueCallbacks signature,
                   std::function<void()> onImportFromAppClicked, std::function<void()> onMcpServerClicked,
                   std::function<void()> onSettingsClicked);
    ~DesktopHeader() override;

    /** The open project's name as the title shows it. */
    void setProjectText (const juce::String& text);
    /** What the 4 Hz poll does: both values read again. */
    void refreshValues();

    DesktopHeaderTitleComponent& getTitle() noexcept { return titleComponent; }
    DesktopHeaderInlineValueStepper& getTempoStepper() noexcept { return tempoStepper; }
    DesktopHeaderInlineValueStepper& getSignatureStepper() noexcept { return signatureStepper; }
    PhoneHeaderButton& getImportFromAppButton() noexcept { return importFromAppButton; }
    McpHeaderButton& getMcpButton() noexcept { return mcpButton; }
    GearSettingsButton& getSettingsButton() noexcept { return settingsButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override { refreshValues(); }

    ui::ThemeSettings& theme;
    DesktopHeaderTitleComponent titleComponent;
    GearSettingsButton settingsButton;
    McpHeaderButton mcpButton;
    PhoneHeaderButton importFromAppButton;
    DesktopHeaderInlineValueStepper tempoStepper;
    DesktopHeaderInlineValueStepper signatureStepper;

    JUCE_DECLARE_NON_COPYABLE (DesktopHeader)
};

/** The title's project text: the trimmed name, "NEW PROJECT" when empty, " *" appended when
    the project has a package and unsaved changes. */
juce::String headerProjectText (const juce::String& projectName, bool hasPackage, bool hasUnsavedChanges);

} // namespace qo::desktop
