#pragma once

#include "desktop/browser/DesktopBrowserWorkspace.h"

#include <memory>
#include <vector>

namespace qo::desktop
{

/**
    The browser list's viewed component: one row per entry at (4, 8 + 42 i),
    34 high, as wide as the content less 8; but only the rows within the part
    in view (and a margin) exist, made as the view moves and all made again at
    every listing and size change. Paints "NO VST INSTRUMENTS" or "NO AUDIO
    FILES OR FOLDERS" over an empty list, and forwards arrow keys to the page.
    Message thread only.
*/
class DesktopBrowserWorkspace::FileListContent final : public juce::Component
{
public:
    explicit FileListContent (DesktopBrowserWorkspace& page);
    ~FileListContent() override;

    /** Every row made again for the page's entries. */
    void rebuildRows();
    /** Rows made for entries that came into view, dropped for those that left it. */
    void updateVisibleRows();
    void repaintRows();

    /** The row of entry `index`, when it exists. */
    BrowserRowButton* findRow (int index) const;
    const std::vector<std::unique_ptr<BrowserRowButton>>& getRows() const noexcept { return rows; }

    /** Where the empty-list text goes. */
    juce::Rectangle<int> emptyTextArea() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    std::unique_ptr<BrowserRowButton> makeRow (int index);
    std::pair<int, int> rangeInView() const;

    DesktopBrowserWorkspace& page;
    /** In entry order. */
    std::vector<std::unique_ptr<BrowserRowButton>> rows;
};

} // namespace qo::desktop
