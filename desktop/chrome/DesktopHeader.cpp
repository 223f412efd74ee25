/*
 * Paints the header and its title, and places the controls between them. The title component draws
 * the application name, the version and the project text from left to right, each taking its share
 * of the width the previous ones left. DesktopHeader owns that component with three buttons and
 * two steppers, takes their bounds from computeDesktopHeaderLayout and has refreshValues pass a
 * refresh on to both steppers. Both classes listen to the theme from constructor to destructor.
 * headerProjectText builds a display text from the project's name and its saved state.
 */
#include "desktop/chrome/DesktopHeader.h"

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <cmath>

namespace qo::desktop
{

namespace
{
    constexpr float tracking = 1.0f;
    constexpr auto titleText = "QO STUDIO";

} // namespace

DesktopHeaderTitleComponent::DesktopHeaderTitleComponent (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    theme.addListener (this);
    // Neither the title nor any child takes the mouse, so clicks reach whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

DesktopHeaderTitleComponent::~DesktopHeaderTitleComponent()
{
    theme.removeListener (this);
}

void DesktopHeaderTitleComponent::setVersionText (const juce::String& text)
{
    versionText = text;
    repaint();
}

// Returns whether the text changed; the same text again costs no repaint.
bool DesktopHeaderTitleComponent::setProjectText (const juce::String& text)
{
    if (projectText == text)
        return false;

    projectText = text;
    repaint();
    return true;
}

void DesktopHeaderTitleComponent::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto area = getLocalBounds();
    const auto titleFont = ui::makeUiFont (20.0f, juce::Font::bold);
    const auto titleWidth = static_cast<int> (std::ceil (ui::spacedTextWidth (titleFont, titleText, tracking)));

    // The title is drawn with a font stretched to 1.06 of the width that was measured, so it is
    // clipped to its rectangle and cannot run into the version text. The saved state ends the clip
    // when the lambda returns.
    const auto drawTitle = [&] (juce::Rectangle<int> rectangle)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (rectangle);
        g.setColour (theme.getColour (ui::ThemeColourRole::headerTitleText));
        g.setFont (titleFont.withHorizontalScale (1.06f));
        ui::drawTextLine (g, titleText, rectangle, juce::Justification::centredLeft, false);
    };

    if (versionText.isNotEmpty())
    {
        const auto versionFont = ui::makeUiFont (11.0f, juce::Font::bold);
        const auto versionWidth =
            static_cast<int> (std::ceil (ui::spacedTextWidth (versionFont, versionText, tracking)));
        // With a title 120 wide and a version 40 wide the block is 190: the title takes 128, the
        // version 52, and the last 10 remain as a gap before the project text. In a header only
        // 150 wide the minimums give the title 128 and the version the remaining 22.
        auto block = area.removeFromLeft (std::min (titleWidth + versionWidth + 30, area.getWidth()));
        drawTitle (block.removeFromLeft (std::min (titleWidth + 8, block.getWidth())));
        g.setColour (theme.getColour (ui::ThemeColourRole::headerSecondaryText));
        ui::drawSpacedTextLeft (g, versionText, block.removeFromLeft (std::min (versionWidth + 12, block.getWidth())),
                                versionFont, tracking);
    }
    else
    {
        drawTitle (area.removeFromLeft (std::min (titleWidth + 18, area.getWidth())));
    }

    // By now the area is only what the title and version left over. With 24 pixels or fewer the
    // project text is left out.
    if (projectText.isNotEmpty() && area.getWidth() > 24)
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::accent));
        ui::drawSpacedTextLeft (g, projectText.toUpperCase(), area, ui::makeUiFont (12.0f, juce::Font::bold), tracking);
    }
}

//==============================================================================
DesktopHeader::DesktopHeader (ui::ThemeSettings& themeToUse, ValueCallbacks tempo, ValueCallbacks signature,
                              std::function<void()> onImportFromAppClicked, std::function<void()> onMcpServerClicked,
                              std::function<void()> onSettingsClicked)
    : theme (themeToUse)
    , titleComponent (theme)
    , settingsButton (theme)
    , mcpButton (theme)
    , importFromAppButton (theme)
    , tempoStepper (theme, "TEMPO", std::move (tempo))
    , signatureStepper (theme, "SIG", std::move (signature))
{
    theme.addListener (this);

    const auto connect = [this] (juce::Button& button, std::function<void()> onClick)
    {
        // Without anything to open the button stays hidden; the layout keeps its place.
        addChildComponent (button);
        // Tested before the move on the next line, which may leave the callback empty.
        button.setVisible (onClick != nullptr);
        button.onClick = std::move (onClick);
    };
    addAndMakeVisible (titleComponent);
    connect (importFromAppButton, std::move (onImportFromAppClicked));
    connect (mcpButton, std::move (onMcpServerClicked));
    connect (settingsButton, std::move (onSettingsClicked));
    addAndMakeVisible (tempoStepper);
    addAndMakeVisible (signatureStepper);
    titleComponent.setVersionText (versionText);

    for (auto* stepper : {&tempoStepper, &signatureStepper})
    {
        stepper->setButtonAlignment (2);
        stepper->setExpandOnHover (true);
    }

    // Digits and a slash are all that a signature such as 7/8 needs.
    signatureStepper.setAllowedCharacters ("0123456789/");
    startTimerHz (pollHz);
}

DesktopHeader::~DesktopHeader()
{
    theme.removeListener (this);
}

void DesktopHeader::setProjectText (const juce::String& text)
{
    // The result is not needed: the title's bounds come from the layout and not from its text, so
    // a new text calls for no new layout.
    titleComponent.setProjectText (text);
}

void DesktopHeader::refreshValues()
{
    tempoStepper.refresh();
    signatureStepper.refresh();
}

void DesktopHeader::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::headerBackground));
    g.setColour (theme.getColour (ui::ThemeColourRole::headerBorder));
    // Drawn after the fill, which would cover it otherwise: a line one pixel high along the bottom
    // edge.
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void DesktopHeader::resized()
{
    const auto layout = computeDesktopHeaderLayout (getLocalBounds());
    titleComponent.setBounds (layout.title);
    tempoStepper.setBounds (layout.tempoStepper);
    signatureStepper.setBounds (layout.signatureStepper);
    importFromAppButton.setBounds (layout.importFromAppButton);
    mcpButton.setBounds (layout.mcpButton);
    settingsButton.setBounds (layout.settingsButton);
}

// The star needs both flags, so a project without a package shows none even with unsaved changes.
// " Beat " with both set gives "Beat *"; a blank name without a package gives "NEW PROJECT". The
// title component turns the text to upper case when it paints.
juce::String headerProjectText (const juce::String& projectName, bool hasPackage, bool hasUnsavedChanges)
{
    auto text = projectName.trim();

    if (text.isEmpty())
        text = "NEW PROJECT";

    if (hasPackage && hasUnsavedChanges)
        text << " *";

    return text;
}

} // namespace qo::desktop
