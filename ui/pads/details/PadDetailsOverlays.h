#pragma once

#include "domain/PadTrackId.h"
#include "ui/pads/details/PadDetailsComponent.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{

/** The text button of the pad details' overlays; the emphasised one is the action. Its text is also
    its tooltip (juce::Button is already a tooltip client). */
class ResampleConfirmButton final : public juce::Button, private ThemeListener
{
public:
    ResampleConfirmButton (ThemeSettings& theme, const juce::String& text, bool emphasised);
    ~ResampleConfirmButton() override;

    bool isEmphasised() const noexcept { return emphasised; }

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    const bool emphasised;
};

/**
    Asks for a new pad name over the whole window. A press outside the card,
    Escape or CANCEL cancels; RENAME or Return reports the trimmed text.
    Message thread.
*/
class PadDetailsComponent::RenameOverlay final : public juce::Component, private ThemeListener
{
public:
    explicit RenameOverlay (ThemeSettings& theme);
    ~RenameOverlay() override;

    std::function<void()> onCancel;
    std::function<void (domain::PadTrackId, juce::String)> onRename;

    void setPad (const domain::PadTrackId& pad, const juce::String& currentName);
    juce::TextEditor& getEditor() noexcept { return editor; }
    ResampleConfirmButton& getCancelButton() noexcept { return cancelButton; }
    ResampleConfirmButton& getRenameButton() noexcept { return renameButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override;
    void applyEditorColours();
    void cancel();
    void rename();

    ThemeSettings& theme;
    domain::PadTrackId pad = domain::PadTrackId::fromGroupAndPad (0, 0);
    juce::TextEditor editor;
    ResampleConfirmButton cancelButton;
    ResampleConfirmButton renameButton;
};

/**
    Asks before RESAMPLE prints the pad's inserts and live effects into its
    sample. A press outside the card, Escape or CANCEL cancels; RESAMPLE
    confirms. Message thread.
*/
class PadDetailsComponent::ResampleConfirmOverlay final : public juce::Component, private ThemeListener
{
public:
    explicit ResampleConfirmOverlay (ThemeSettings& theme);
    ~ResampleConfirmOverlay() override;

    std::function<void()> onCancel;
    std::function<void (domain::PadTrackId)> onConfirm;

    void setPad (const domain::PadTrackId& pad, const juce::String& label);
    /** "RESAMPLE PAD 07?" */
    juce::String getTitleText() const { return "RESAMPLE PAD " + label + "?"; }
    ResampleConfirmButton& getCancelButton() noexcept { return cancelButton; }
    ResampleConfirmButton& getResampleButton() noexcept { return resampleButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    domain::PadTrackId pad = domain::PadTrackId::fromGroupAndPad (0, 0);
    juce::String label;
    ResampleConfirmButton cancelButton;
    ResampleConfirmButton resampleButton;
};

} // namespace qo::ui
