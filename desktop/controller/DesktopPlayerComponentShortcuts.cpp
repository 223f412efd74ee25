/*
 * Turns key presses into commands and runs the timeline commands that other callers share. A key
 * becomes shortcut text, the text is looked up in shortcutTexts, and the index found there selects
 * the command to run. The same index serves as the action's enum value, so the table and the enum
 * must keep one order. Timeline commands look up their target at each call and give up when there
 * is none. A true result from the dispatch means the key was used, which is not always the same as
 * something having changed.
 */
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/settings/ShortcutKeyText.h"
#include "desktop/settings/ShortcutTextLoading.h"
#include "sequencer/TickRules.h"

#include <algorithm>

namespace qo::desktop
{

// Keyboard shortcuts and the small timeline commands they share with the menu and the AI
// tools. Message thread.

namespace
{
    using Action = SettingsShortcutAction;

    // Tool numbers are offsets from Action::selectTimelineTool: in the order select, cut, erase,
    // listen, bend, draw, bend is 4 and draw is 5. A change to that part of the enum has to be
    // matched here.
    constexpr int bendTool = 4;
    constexpr int lastTool = 5;
    // These are the kind values handed to the timeline's clearTrackFlags, so both sides must agree
    // on them.
    constexpr int muteFlag = 1;
    constexpr int soloFlag = 2;

    /** The keys the computer keyboard window plays while it shows, besides Tab and the
        arrows: two rows of a piano from C. */
    constexpr const char* keyboardNoteKeys = "Q2W3ER5T6Y7UI9O0P";

    // Tells whether the keyboard window claims a key. Only the key code is compared; modifiers
    // play no part.
    bool isKeyboardWindowKey (const juce::KeyPress& key)
    {
        auto code = key.getKeyCode();

        if (code == juce::KeyPress::tabKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
            return true;

        // Folds lower case to upper case to match the key list: 'q' is 113, and adding 65 - 97
        // gives 81, which is 'Q'.
        if (code >= 'a' && code <= 'z')
            code += 'A' - 'a';

        // The range test keeps special keys, whose codes lie outside ASCII, and the zero code away
        // from the character search.
        return code > 0 && code < 128 &&
               juce::String (keyboardNoteKeys).containsChar (static_cast<juce::juce_wchar> (code));
    }

} // namespace

// Loads the texts before setting the handler, so the first key already finds its shortcuts. The
// handler passes on whether the key was used.
void DesktopPlayerComponent::Impl::installShortcuts()
{
    loadShortcutTexts();
    handleShortcutKey = [this] (const juce::KeyPress& key) { return dispatchShortcutKey (key); };
}

void DesktopPlayerComponent::Impl::loadShortcutTexts()
{
    // The namespace is needed: without it the name would find this member function, which takes no
    // arguments, instead of the free function.
    shortcutTexts = desktop::loadShortcutTexts (applicationProperties.getUserSettings());
}

// Changes only the copy in memory that the dispatch searches; nothing is written to the settings
// here. An action outside the table is ignored, since a negative value cast to size_t would index
// far past its end.
void DesktopPlayerComponent::Impl::setShortcutText (SettingsShortcutAction action, const juce::String& text)
{
    const auto index = static_cast<int> (action);

    if (index < 0 || index >= settingsShortcutActionCount)
        return;

    shortcutTexts[static_cast<size_t> (index)] = text;
    // Sent after the text is stored, so whoever reads the shortcuts in response sees the new one.
    notifyCommandStateChanged();
}

bool DesktopPlayerComponent::Impl::dispatchShortcutKey (const juce::KeyPress& key)
{
    // While the keyboard window shows, its keys are notes: they bring it the focus instead
    // of running a shortcut that happens to share the key.
    if (isKeyboardModalVisible() && isKeyboardWindowKey (key))
    {
        // The argument true also counts focus held by a child of the window, so focus is not
        // pulled away from a control inside it.
        if (! keyboardModal->hasKeyboardFocus (true))
            keyboardModal->grabKeyboardFocus();

        return true;
    }

    const auto index = findShortcutCommandIndex (shortcutTexts, keyPressToShortcutText (key));
    return index >= 0 && runShortcutCommand (index);
}

// Runs the command at an index and tells whether the key was used. False comes from an unknown
// index, a missing target or a command that reports it did nothing.
bool DesktopPlayerComponent::Impl::runShortcutCommand (int commandIndex)
{
    const auto* command = findSettingsShortcutCommand (commandIndex);

    if (command == nullptr)
        return false;

    switch (command->action)
    {
    case Action::saveProject:
        projectFlows->beginSaveProject ({});
        return true;
    case Action::saveProjectAs:
        projectFlows->beginSaveProjectAs ({});
        return true;
    case Action::undo:
        return undo();
    case Action::redo:
        return redo();
    case Action::openSettings:
        // The function is set only when the settings modal is built, so the shortcut does nothing
        // before that.
        if (openSettingsModal == nullptr)
            return false;

        openSettingsModal();
        return true;
    case Action::openRender:
        if (openRenderSettings == nullptr || ! canRunProjectCommands())
            return false;

        openRenderSettings();
        return true;
    case Action::increaseTimelineGrid:
        // The result is dropped on purpose of the return below: the key counts as used even when
        // the grid is already at its end.
        shiftSongGrid (1);
        return true;
    case Action::decreaseTimelineGrid:
        shiftSongGrid (-1);
        return true;
    case Action::toggleWorkspace:
        toggleWorkspaceVisibility();
        return true;
    case Action::toggleTransportLoop:
        getTransportFooter().toggleLoop();
        return true;
    case Action::duplicateTimelineSelection:
        return duplicateTimelineSelection();
    case Action::bounceTimelineSelection:
        if (auto* timeline = findTimelineCommands())
            return timeline->bounceSelectionToNewTrack();

        return false;
    case Action::bounceTimelineSelectionInPlace:
        if (auto* timeline = findTimelineCommands())
            return timeline->bounceSelectionInPlace();

        return false;
    case Action::reverseTimelineAudioClip:
        return reverseSelectedTimelineAudioClip();
    case Action::openPads:
    case Action::openSteps:
    case Action::openPiano:
    case Action::openSequence:
    case Action::openPool:
    case Action::openMixer:
    case Action::openLive:
    case Action::openBrowser:
        // The page keys are the keyboard window's too: they must not switch the page under it.
        if (isKeyboardModalVisible())
            return true;

        // Pages are numbered from openPads, so openPads gives page 0 and openPiano, two places on,
        // gives page 2. Page and the action enum must therefore list the pages in the same order.
        return showWorkspacePage (static_cast<Page> (commandIndex - static_cast<int> (Action::openPads)));
    case Action::selectTimelineTool:
    case Action::cutTimelineTool:
    case Action::eraseTimelineTool:
    case Action::listenTimelineTool:
    case Action::bendTimelineTool:
    case Action::drawTimelineTool:
        if (findTimelineCommands() == nullptr)
            return false;

        selectTimelineTool (commandIndex - static_cast<int> (Action::selectTimelineTool));
        return true;
    }

    // Reached only for an action value without a case. With no default label, compilers can warn
    // when a new action is not handled.
    return false;
}

//==============================================================================
DesktopTimelineCommandTarget* DesktopPlayerComponent::Impl::findTimelineCommands() const
{
    // The cast gives null both when there is no workspace and when the workspace does not
    // implement the command interface, so callers need just one test.
    return dynamic_cast<DesktopTimelineCommandTarget*> (timelineWorkspace.get());
}

// Ignores numbers outside 0 to 5 and the tool already in use, so changeEditTool is called only for
// a real change.
void DesktopPlayerComponent::Impl::selectTimelineTool (int tool)
{
    auto* timeline = findTimelineCommands();

    if (timeline == nullptr || tool < 0 || tool > lastTool || timeline->getEditTool() == tool)
        return;

    timeline->changeEditTool (tool);
}

// Reverses one clip even when several are selected, and returns false when none is.
bool DesktopPlayerComponent::Impl::reverseSelectedTimelineAudioClip()
{
    auto* timeline = findTimelineCommands();

    if (timeline == nullptr)
        return false;

    const auto selected = timeline->getSelectedAudioClipIds();
    const auto bendTarget = timeline->getBendTargetClipId();
    std::optional<std::uint64_t> clip;

    // With clips 7, 3 and 9 selected and the bend tool on clip 9, clip 9 is taken. With another
    // tool, or a bend target outside the selection, the lowest id, 3, is taken, so the choice does
    // not depend on selection order.
    if (timeline->getEditTool() == bendTool && bendTarget.has_value() &&
        std::find (selected.begin(), selected.end(), *bendTarget) != selected.end())
        clip = bendTarget;
    else if (! selected.empty())
        clip = *std::min_element (selected.begin(), selected.end());

    const auto reversed = clip.has_value() && timeline->reverseAudioClip (*clip);
    notifyCommandStateChanged();
    return reversed;
}

// Returns what the timeline reports as changed, or 0 without a timeline, and repaints only when
// that is above 0.
int DesktopPlayerComponent::Impl::clearTimelineTrackFlags (int kind)
{
    auto* timeline = findTimelineCommands();

    if (timeline == nullptr)
        return 0;

    const auto changed = timeline->clearTrackFlags (kind);

    if (changed > 0)
        timeline->repaintTimeline (false);

    return changed;
}

int DesktopPlayerComponent::Impl::clearTimelineTrackMutes()
{
    return clearTimelineTrackFlags (muteFlag);
}

int DesktopPlayerComponent::Impl::clearTimelineTrackSolos()
{
    return clearTimelineTrackFlags (soloFlag);
}

// A request with kind 0 or no parameter id names no lane and is ignored.
void DesktopPlayerComponent::Impl::focusAutomationLane (const DesktopAutomationFocusRequest& request)
{
    if (request.kind == 0 || request.parameterId.empty())
        return;

    if (auto* timeline = findTimelineCommands())
        timeline->showAutomationLane (request);
}

bool DesktopPlayerComponent::Impl::duplicateTimelineSelection()
{
    auto* timeline = findTimelineCommands();

    if (timeline == nullptr)
        return false;

    const auto duplicated = timeline->duplicateSelection();
    notifyCommandStateChanged();
    return duplicated;
}

bool DesktopPlayerComponent::Impl::shiftSongGrid (int delta)
{
    // The grids in order from coarsest to finest are their values 0..6 (NO .. 1/32); a value
    // outside counts as 1/16.
    auto& arrangement = engine.getArrangement();
    const auto current = arrangement.songTimelineGrid();
    const auto index = sequencer::isValidSongGrid (current) ? current : sequencer::defaultSongGrid;
    // Steps stop at the ends: from 5 a delta of 1 gives 6, and from 6 it gives 6 again, which
    // returns below before any edit begins.
    const auto target = std::clamp (index + delta, 0, 6);

    if (target == current)
        return false;

    const auto name = "Change SONG GRID to " + juce::String (std::string (sequencer::songGridName (target)));
    // From here each path must end in cancelProjectEdit or commitProjectEdit, or the edit would
    // stay open.
    beginProjectEdit (name);

    // A refused value and one that left the grid as it was are treated alike: the edit is
    // cancelled, so no empty step is committed.
    if (! arrangement.setSongTimelineGrid (target) || arrangement.songTimelineGrid() == current)
    {
        cancelProjectEdit();
        return false;
    }

    // The sequencer change is committed to the session before the project edit is closed under the
    // same name.
    session.commitSequencerEdit (engine, false);

    if (auto* timeline = findTimelineCommands())
        timeline->repaintTimeline (true);

    commitProjectEdit (name);
    return true;
}

void DesktopPlayerComponent::Impl::setKeyboardModal (std::unique_ptr<juce::Component> modal)
{
    // The old window leaves the component tree before the move below destroys it. Passing null
    // just removes it.
    if (keyboardModal != nullptr)
        removeChildComponent (keyboardModal.get());

    keyboardModal = std::move (modal);

    // Adding it this way does not make it visible; showing the window is a separate step.
    if (keyboardModal != nullptr)
        addChildComponent (*keyboardModal);
}

} // namespace qo::desktop
