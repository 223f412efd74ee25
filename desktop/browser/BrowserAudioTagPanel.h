#pragma once

#include "desktop/browser/DesktopBrowserWorkspace.h"

namespace qo::desktop
{

/**
    The per-file tag panel a file row's right click opens in the window's
    menu layer: one chip per available tag, lit when the file carries it; a
    click switches that tag on or off for the file. A file holds two tags at
    most, so with two the other chips are faint and inert. Message thread
    only.
*/
class DesktopBrowserWorkspace::AudioTagDropdownPanel final : public juce::Component, private ui::ThemeListener
{
public:
    class ChipButton;

    AudioTagDropdownPanel (DesktopBrowserWorkspace& page, ui::ThemeSettings& theme);
    ~AudioTagDropdownPanel() override;

    /** The file the chips act on. */
    juce::String filePath;

    /** One chip per available tag, laid out and repainted. */
    void rebuildChips();
    const std::vector<std::unique_ptr<ChipButton>>& getChips() const noexcept { return chips; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    DesktopBrowserWorkspace& page;
    ui::ThemeSettings& theme;
    std::vector<std::unique_ptr<ChipButton>> chips;
};

/** One tag of the panel. */
class DesktopBrowserWorkspace::AudioTagDropdownPanel::ChipButton final : public juce::Button
{
public:
    ChipButton (AudioTagDropdownPanel& panel, const juce::String& tag);

    /** The file carries the tag. */
    bool isAssigned() const;
    /** Not assigned while the file has two tags already: clicking it changes nothing. */
    bool isBlocked() const;
    /** The chip's colour for its state. */
    juce::Colour chipColour (bool over, bool down) const;

    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool over, bool down) override;

private:
    AudioTagDropdownPanel& panel;
};

} // namespace qo::desktop
