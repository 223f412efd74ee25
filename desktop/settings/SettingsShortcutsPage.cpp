/*
 * Lays out the list of shortcuts and carries an edited shortcut from the editor to the settings
 * and the host. One index links a command with its text, its areas and its button, so these must
 * keep the same order. The texts are loaded before the buttons are built; a click opens the editor
 * with the stored text, and the answer comes back to commitShortcut, which updates memory,
 * settings, host and button in turn.
 */
#include "desktop/settings/SettingsShortcutsPage.h"

#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/ShortcutTextLoading.h"

#include <algorithm>

namespace qo::desktop
{

SettingsShortcutsPageLayout computeSettingsShortcutsPageLayout (juce::Rectangle<int> area)
{
    SettingsShortcutsPageLayout layout;
    layout.title = area.removeFromTop (28);
    area.removeFromTop (12);
    // A 608 px page gives (608 - 8) / 3 = 200; 400 px would give 130 and is raised to 150, 900 px
    // would give 297 and is held at 240.
    layout.keyWidth = std::clamp (std::max (0, area.getWidth() - 8) / 3, 150, 240);

    auto headerRow = area.removeFromTop (24);
    // The key header ends 26 px from the page's edge, the buttons 18 px from the content's edge,
    // so the two line up when the content is 8 px narrower than the page.
    headerRow.removeFromRight (26);
    layout.keyHeader = headerRow.removeFromRight (layout.keyWidth);
    headerRow.removeFromRight (18);
    layout.functionHeader = headerRow;
    area.removeFromTop (6);
    layout.list = area;
    return layout;
}

juce::Rectangle<int> settingsShortcutLabelBounds (int index, int contentWidth, int keyWidth) noexcept
{
    // With a content of 600 and a key column of 200 the label ends at 364 and the button spans 382
    // to 582, leaving 18 px on either side of it.
    return {0, 40 * index, std::max (0, contentWidth - 36 - keyWidth), 34};
}

juce::Rectangle<int> settingsShortcutKeyBounds (int index, int contentWidth, int keyWidth) noexcept
{
    return {contentWidth - 18 - keyWidth, 40 * index + 2, keyWidth, 30};
}

//==============================================================================
// The modal's SHORTCUTS page: each command's label and its key button, which opens the shortcut
// editor. With an editor that is not available (a test's) the buttons stay hidden and the list
// shows each shortcut as text in its button's place.

void SettingsModal::layOutShortcutsPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsShortcutsPageLayout (area);
    pageTitleArea = layout.title;
    shortcutFunctionHeaderArea = layout.functionHeader;
    shortcutKeyHeaderArea = layout.keyHeader;
    shortcutListViewport.setBounds (layout.list);

    if (! shortcutListViewport.isVisible())
        return;

    const auto contentWidth = std::max (360, shortcutListViewport.getMaximumVisibleWidth());
    // Until the buttons are built the count is 0, so the loop doesn't reach for buttons that don't
    // exist yet.
    const auto count = std::min (settingsShortcutActionCount, static_cast<int> (shortcutKeyButtons.size()));

    for (int i = 0; i < count; ++i)
    {
        const auto index = static_cast<size_t> (i);
        shortcutListContent.labelAreas[index] = settingsShortcutLabelBounds (i, contentWidth, layout.keyWidth);
        shortcutListContent.keyAreas[index] = settingsShortcutKeyBounds (i, contentWidth, layout.keyWidth);
        shortcutKeyButtons[index]->setBounds (shortcutListContent.keyAreas[index]);
    }

    sizeListContent (shortcutListViewport, 40 * count);
}

void SettingsModal::loadShortcutTexts()
{
    // Qualified, because the member of the same name hides the free function.
    shortcutTexts = qo::desktop::loadShortcutTexts (properties.getUserSettings());
}

void SettingsModal::buildShortcutKeyButtons()
{
    loadShortcutTexts();
    shortcutKeyButtons.clear();

    for (int i = 0; i < settingsShortcutActionCount; ++i)
    {
        auto button = std::make_unique<ShortcutKeyButton> (theme);
        button->setShortcutText (shortcutTexts[static_cast<size_t> (i)]);
        button->onClick = [this, i] { openShortcutEditor (i); };
        // Unlike addAndMakeVisible, this leaves the button hidden.
        shortcutListContent.addChildComponent (*button);
        shortcutKeyButtons.push_back (std::move (button));
    }
}

void SettingsModal::openShortcutEditor (int index)
{
    if (index < 0 || index >= settingsShortcutActionCount || index >= static_cast<int> (shortcutKeyButtons.size()))
        return;

    shortcutEditor->openForShortcut (
        settingsShortcutCommands()[static_cast<size_t> (index)].label, shortcutTexts[static_cast<size_t> (index)],
        [safe = juce::Component::SafePointer<SettingsModal> (this), index] (juce::String text)
        {
            if (safe != nullptr)
                safe->commitShortcut (index, text);
        });
}

void SettingsModal::commitShortcut (int index, const juce::String& text)
{
    if (index < 0 || index >= settingsShortcutActionCount || index >= static_cast<int> (shortcutKeyButtons.size()))
        return;

    const auto position = static_cast<size_t> (index);
    shortcutTexts[position] = text;

    // Without user settings the new text is still kept in memory and reported to the host, but not
    // stored.
    if (auto* settings = properties.getUserSettings())
    {
        settings->setValue (settingsShortcutCommands()[position].settingsKey, text);
        DesktopSettingsStore::saveIfNeeded (properties);
    }

    if (host.onShortcutChanged != nullptr)
        host.onShortcutChanged (settingsShortcutCommands()[position].action, text);

    shortcutKeyButtons[position]->setShortcutText (text);
    shortcutListContent.repaint();
    repaint();
}

} // namespace qo::desktop
