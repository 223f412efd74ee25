#pragma once

#include "desktop/browser/DesktopBrowserWorkspace.h"

namespace qo::desktop
{

/**
    One row of the browser list: an icon (folder, audio file or keyboard),
    the entry's label and, for an audio file, its tags as pills at the right.

    A left click (released without a drag) runs the row action: a folder
    opens, a file is selected and previewed, an instrument is selected. A
    right button's release opens the folder's menu or the file's tag panel.
    A press moved 5 px or more starts the row's drag instead of the click: an
    audio file or an instrument through the window's drag container, a folder
    towards the folder slot tabs; the ".." row never drags.

    What the row knows of the disk is the listing's: whether its entry was a
    folder. The row action and the drags ask again. Message thread only.
*/
class DesktopBrowserWorkspace::BrowserRowButton final : public juce::Button, private ui::ThemeListener
{
public:
    BrowserRowButton (DesktopBrowserWorkspace& page, ui::ThemeSettings& theme, const BrowserEntry& entry, int index);
    ~BrowserRowButton() override;

    int getIndex() const noexcept { return index; }
    const juce::String& getFilePath() const noexcept { return filePath; }
    bool isFolderRow() const noexcept { return isDirectory; }
    bool isParentRow() const noexcept { return isParent; }
    bool isInstrumentRow() const noexcept { return isInstrument; }
    bool hasDragStarted() const noexcept { return dragStarted; }

    /** The tag pills from the right end of the area leftward, the last tag rightmost. */
    void drawRowTags (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& tags) const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }
    void runRowAction();
    void openRowMenu();
    void startDrag (const juce::MouseEvent& event);

    DesktopBrowserWorkspace* page;
    ui::ThemeSettings& theme;
    juce::String filePath;
    bool isDirectory = false;
    bool isParent = false;
    bool isInstrument = false;
    int index = 0;
    bool dragStarted = false;
    bool dragMoved = false;
};

} // namespace qo::desktop
