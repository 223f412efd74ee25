#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{

/**
    The small modal a pads page's context request opens: a dimmed backdrop
    and a centred panel with the pad's number, its group's name and whether
    it is loaded, and a CLOSE button. Informational only. A click on the
    backdrop, CLOSE or Escape closes it; `onClose` runs once per closing,
    after it hid itself. Message thread only.
*/
class PadContextModalComponent final : public juce::Component, private ThemeListener
{
public:
    class CloseButton final : public juce::Button, private ThemeListener
    {
    public:
        explicit CloseButton (ThemeSettings& theme);
        ~CloseButton() override;

    private:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void themeChanged() override { repaint(); }

        ThemeSettings& theme;
    };

    explicit PadContextModalComponent (ThemeSettings& theme);
    ~PadContextModalComponent() override;

    std::function<void()> onClose;

    /** "01".."16", the group's name, "LOADED" or "EMPTY". */
    void showPad (const juce::String& padText, const juce::String& groupText, const juce::String& stateText);

    const juce::String& getPadText() const noexcept { return padText; }
    const juce::String& getGroupText() const noexcept { return groupText; }
    const juce::String& getStateText() const noexcept { return stateText; }
    CloseButton& getCloseButton() noexcept { return closeButton; }

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void close();

    ThemeSettings& theme;
    juce::String padText, groupText, stateText;
    CloseButton closeButton;
};

} // namespace qo::ui
