#pragma once

#include "desktop/browser/DesktopBrowserWorkspace.h"

namespace qo::desktop
{

/**
    The "+" chip at the end of the tag bar. A press opens a small editor in
    its place (at most 24 characters); Return or a click elsewhere adds the
    trimmed text as a tag, Escape drops it. The page lays the chip out 34 px
    wide, 98 while it edits. Message thread only.
*/
class DesktopBrowserWorkspace::AddTagChip final : public juce::Component,
                                                  private ui::ThemeListener,
                                                  private juce::TextEditor::Listener
{
public:
    static constexpr int maximumLength = 24;

    explicit AddTagChip (ui::ThemeSettings& theme);
    ~AddTagChip() override;

    std::function<void (juce::String)> onAddTag;
    std::function<void()> onEditingChanged;

    bool isEditing() const noexcept { return editing; }
    juce::TextEditor& getEditor() noexcept { return editor; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override { finish (true); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { finish (false); }
    void textEditorFocusLost (juce::TextEditor&) override { finish (true); }

    void applyEditorColours();
    void finish (bool commit);

    ui::ThemeSettings& theme;
    juce::TextEditor editor;
    bool editing = false;
};

} // namespace qo::desktop
