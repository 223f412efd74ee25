/*
 * Shows the page's tags as chips and passes clicks back to the page. The chips keep no tag state:
 * each asks the page about the panel's current file whenever it paints, so a change of file or
 * tags needs a repaint, while a change in the set of available tags needs a rebuild. Layout and
 * painting follow from that one list of chips.
 */
#include "desktop/browser/BrowserAudioTagPanel.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopBrowserWorkspace::AudioTagDropdownPanel::AudioTagDropdownPanel (DesktopBrowserWorkspace& owner,
                                                                       ui::ThemeSettings& themeToUse)
    : page (owner)
    , theme (themeToUse)
{
    theme.addListener (this);
}

DesktopBrowserWorkspace::AudioTagDropdownPanel::~AudioTagDropdownPanel()
{
    theme.removeListener (this);
}

void DesktopBrowserWorkspace::AudioTagDropdownPanel::rebuildChips()
{
    // Destroying the old chips also takes them out of the panel's children.
    chips.clear();

    for (const auto& tag : page.getAvailableAudioTags())
    {
        chips.push_back (std::make_unique<ChipButton> (*this, tag));
        addAndMakeVisible (*chips.back());
    }

    // Called directly because JUCE calls it only when the size changes, and new chips need places
    // even in a panel of the same size.
    resized();
    repaint();
}

void DesktopBrowserWorkspace::AudioTagDropdownPanel::resized()
{
    juce::StringArray tags;

    for (const auto& chip : chips)
        tags.add (chip->getButtonText());

    // The loop below relies on one rectangle per tag, in the order given.
    const auto places = layoutBrowserTagPanelChips (tags, getLocalBounds());

    for (std::size_t i = 0; i < chips.size(); ++i)
        chips[i]->setBounds (places[i]);
}

void DesktopBrowserWorkspace::AudioTagDropdownPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (bounds.translated (0.0f, 2.0f), 6.0f);

    const auto panel = bounds.reduced (0.5f);
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);
}

//==============================================================================
DesktopBrowserWorkspace::AudioTagDropdownPanel::ChipButton::ChipButton (AudioTagDropdownPanel& owner,
                                                                        const juce::String& tag)
    : juce::Button (tag)
    , panel (owner)
{
    setButtonText (tag);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool DesktopBrowserWorkspace::AudioTagDropdownPanel::ChipButton::isAssigned() const
{
    return containsTagIgnoringCase (panel.page.getTagsForFile (panel.filePath), getButtonText());
}

bool DesktopBrowserWorkspace::AudioTagDropdownPanel::ChipButton::isBlocked() const
{
    // With a limit of two and a file tagged Kick and Loop, Snare is blocked but Kick is not, so a
    // full file can still lose a tag.
    return ! isAssigned() && panel.page.getTagsForFile (panel.filePath).size() >= maximumTagsPerFile;
}

juce::Colour DesktopBrowserWorkspace::AudioTagDropdownPanel::ChipButton::chipColour (bool over, bool down) const
{
    auto colour =
        panel.theme.getColour (ui::ThemeColourRole::selectedControlBackground).withAlpha (isAssigned() ? 0.92f : 0.64f);

    // Returning here keeps a blocked chip from reacting to the mouse.
    if (isBlocked())
        return colour.withAlpha (0.26f);

    const auto accent = panel.theme.getColour (ui::ThemeColourRole::accent);

    if (over)
        colour = colour.interpolatedWith (accent, 0.12f);

    // Comes on top of the hover blend: with both, the accent's share is 1 - 0.88 x 0.78, about
    // 31%.
    if (down)
        colour = colour.interpolatedWith (accent, 0.22f);

    return colour;
}

void DesktopBrowserWorkspace::AudioTagDropdownPanel::ChipButton::clicked()
{
    // The chip's own members are not read again after the page call, only this reference. Blocked
    // chips make that call too.
    auto& owner = panel;
    owner.page.toggleFileTag (owner.filePath, getButtonText());

    // One switch can block or free the other chips, so all are repainted.
    for (auto& chip : owner.chips)
        chip->repaint();

    owner.repaint();
}

void DesktopBrowserWorkspace::AudioTagDropdownPanel::ChipButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto colour = chipColour (over, down);
    const auto chip = getLocalBounds().toFloat().reduced (0.5f);

    if (isAssigned())
    {
        // Replaces the chip's alpha instead of scaling it.
        g.setColour (colour.withAlpha (0.18f));
        g.fillRoundedRectangle (chip, 5.0f);
    }

    g.setColour (colour);
    g.drawRoundedRectangle (chip, 5.0f, 1.0f);
    ui::drawSpacedText (g, getButtonText(), getLocalBounds().reduced (8, 0), ui::makeUiFont (10.0f, juce::Font::bold),
                        1.0f);
}

} // namespace qo::desktop
