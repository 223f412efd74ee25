/*
 * Sends a key press through three stages: keys claimed by the visible keyboard window are
 * swallowed first, then the key's text is looked up in the stored shortcut texts, then the index
 * found picks a case of one switch. Callers that already hold an index can enter at the switch,
 * where the page commands check for the keyboard window again. For the page and tool groups the
 * index is also used as the action's numeric value, so those cases depend on the order of the
 * enum. A true result means the key was used, even if nothing visible happened.
 */
#include "desktop/keyboard/DesktopShortcuts.h"

#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "desktop/settings/ShortcutKeyText.h"
#include "desktop/settings/ShortcutTextLoading.h"
#include "desktop/timeline/DesktopTimelineCommands.h"

namespace qo::desktop
{

namespace
{
    using Action = SettingsShortcutAction;

    /** The keys the computer keyboard window plays while it shows, besides Tab and the
        arrows: two rows of a piano from C. */
    constexpr const char* keyboardNoteKeys = "Q2W3ER5T6Y7UI9O0P";

    // Compares the key code alone, so modifiers make no difference: Ctrl+E counts as the note key
    // E, while S is not in the row and stays a shortcut.
    bool isKeyboardWindowKey (const juce::KeyPress& key)
    {
        auto code = key.getKeyCode();

        if (code == juce::KeyPress::tabKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
            return true;

        // The key list holds capitals, so a lower-case letter is folded first: 'q' (113) becomes
        // 113 + 65 - 97 = 81, 'Q'.
        if (code >= 'a' && code <= 'z')
            code += 'A' - 'a';

        // The range check comes before the cast, so codes outside ASCII are never narrowed into
        // something that matches a note.
        return code > 0 && code < 128 &&
               juce::String (keyboardNoteKeys).containsChar (static_cast<juce::juce_wchar> (code));
    }

} // namespace

DesktopShortcuts::DesktopShortcuts (Context contextToUse)
    : context (std::move (contextToUse))
{
    loadShortcutTexts();
}

void DesktopShortcuts::loadShortcutTexts()
{
    shortcutTexts = desktop::loadShortcutTexts (context.applicationProperties.getUserSettings());
}

void DesktopShortcuts::setShortcutText (SettingsShortcutAction action, const juce::String& text)
{
    const auto index = static_cast<int> (action);

    // A negative action would turn into a huge array index in the cast below, so it is dropped
    // here without a callback.
    if (index < 0 || index >= settingsShortcutActionCount)
        return;

    shortcutTexts[static_cast<size_t> (index)] = text;
    // Called after the text is stored, so whoever reads the texts from the callback gets the new
    // one.
    context.commandStateChanged();
}

bool DesktopShortcuts::dispatchShortcutKey (const juce::KeyPress& key)
{
    // While the keyboard window shows, its keys are notes: they bring it the focus instead
    // of running a shortcut that happens to share the key.
    if (auto* keyboardWindow = context.visibleKeyboardWindow(); keyboardWindow != nullptr && isKeyboardWindowKey (key))
    {
        // Passing true counts focus held by a child of the window too, so a child that has it does
        // not lose it.
        if (! keyboardWindow->hasKeyboardFocus (true))
            keyboardWindow->grabKeyboardFocus();

        return true;
    }

    // A negative index means that no shortcut has this text; the key then stays unused.
    const auto index = findShortcutCommandIndex (shortcutTexts, keyPressToShortcutText (key));
    return index >= 0 && runShortcutCommand (index);
}

bool DesktopShortcuts::runShortcutCommand (int commandIndex)
{
    const auto* command = findSettingsShortcutCommand (commandIndex);

    if (command == nullptr)
        return false;

    switch (command->action)
    {
    case Action::saveProject:
        context.saveProject();
        return true;
    case Action::saveProjectAs:
        context.saveProjectAs();
        return true;
    case Action::undo:
        return context.undo();
    case Action::redo:
        return context.redo();
    case Action::openSettings:
        return context.openSettings();
    case Action::openRender:
        return context.openRender();
    case Action::increaseTimelineGrid:
        context.timelineCommands.shiftSongGrid (1);
        return true;
    case Action::decreaseTimelineGrid:
        context.timelineCommands.shiftSongGrid (-1);
        return true;
    case Action::toggleWorkspace:
        context.toggleWorkspace();
        return true;
    case Action::toggleTransportLoop:
        context.toggleTransportLoop();
        return true;
    case Action::duplicateTimelineSelection:
        return context.timelineCommands.duplicateTimelineSelection();
    case Action::bounceTimelineSelection:
        // The target is looked up on each run, because the timeline slot may have been emptied or
        // refilled since the last one.
        if (auto* timeline = context.findTimelineTarget())
            return timeline->bounceSelectionToNewTrack();

        return false;
    case Action::bounceTimelineSelectionInPlace:
        if (auto* timeline = context.findTimelineTarget())
            return timeline->bounceSelectionInPlace();

        return false;
    case Action::reverseTimelineAudioClip:
        return context.timelineCommands.reverseSelectedTimelineAudioClip();
    case Action::openPads:
    case Action::openSteps:
    case Action::openPiano:
    case Action::openSequence:
    case Action::openPool:
    case Action::openMixer:
    case Action::openLive:
    case Action::openBrowser:
        // The page keys are the keyboard window's too: they must not switch the page under it.
        if (context.visibleKeyboardWindow() != nullptr)
            return true;

        // The distance from openPads becomes the page, so openPads itself gives page 0. The page
        // actions must stay consecutive and in the order of Page.
        return context.showWorkspacePage (static_cast<Page> (commandIndex - static_cast<int> (Action::openPads)));
    case Action::selectTimelineTool:
    case Action::cutTimelineTool:
    case Action::eraseTimelineTool:
    case Action::listenTimelineTool:
    case Action::bendTimelineTool:
    case Action::drawTimelineTool:
        // Selecting a tool reports no result, so the target is checked first to be able to answer
        // false.
        if (context.findTimelineTarget() == nullptr)
            return false;

        context.timelineCommands.selectTimelineTool (commandIndex - static_cast<int> (Action::selectTimelineTool));
        return true;
    }

    return false;
}

} // namespace qo::desktop
