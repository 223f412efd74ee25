#pragma once

#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qo::ui
{

/**
    The row of buttons, one per pad group of the open project, with which the
    user picks the current group. The pads workspace owns one.

    It follows the session: the buttons are rebuilt when the groups change
    (count, ids or letters), and the selected group is marked when the session
    reports a selection change. A click only asks the session to select the
    group (`ProjectSession::selectGroup`); the mark moves when the session
    answers, so a refused selection leaves the row as it was.

    While a pad is dragged over the row the owner asks `getGroupAt` for the
    group under the pointer and marks it with `setDropTargetGroup`. Disabling
    the buttons clears that mark.

        GroupSelectorComponent selector (theme, session, GroupSelectorComponent::compactStyle);
        addAndMakeVisible (selector);

    Message thread only.
*/
class GroupSelectorComponent : public juce::Component, public runtime::ProjectSession::Listener, public ThemeListener
{
public:
    /** Style 0 is the regular row of rounded buttons with the full group names; any other value
        is the compact row of letters filling the width edge to edge. */
    static constexpr int regularStyle = 0;
    static constexpr int compactStyle = 1;

    /** One group's button: shows the group's letter (compact) or full name (regular), carries
        the group's full name as its accessible title and "Selected" as its description while
        its group is the session's selected one. */
    class GroupButton : public juce::Button
    {
    public:
        GroupButton (ThemeSettings& theme, std::uint16_t groupId, const juce::String& groupName, int style);
        ~GroupButton() override;

        std::uint16_t getGroupId() const noexcept { return groupId; }
        bool isGroupSelected() const noexcept { return selected; }
        bool isDropTarget() const noexcept { return dropTarget; }

        /** Set by the selector; each changes the description or look and repaints only when the
            flag really changed. */
        void setGroupSelected (bool shouldBeSelected);
        void setDropTarget (bool shouldBeDropTarget);

    private:
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        void paintCompact (juce::Graphics& g, bool isMouseOver, bool isButtonDown);
        void paintRegular (juce::Graphics& g, bool isMouseOver, bool isButtonDown);

        ThemeSettings& theme;
        std::uint16_t groupId;
        int style;
        bool selected = false;
        bool dropTarget = false;
    };

    /** Registers with the theme and the session, then builds the buttons. */
    GroupSelectorComponent (ThemeSettings& theme, runtime::ProjectSession& session, int style);
    ~GroupSelectorComponent() override;

    /**
        The letter a group's button shows: the name trimmed of white space; when it starts with
        "GROUP " (any letter case) and is longer than 6 characters its 7th character, otherwise
        its first; in upper case. "Group b" gives "B", "Drums" gives "D", an empty name "".
    */
    static juce::String groupLetter (const juce::String& groupName);

    /** Replaces every button with one per group of the project, in project order, and clears
        the drop target. */
    void rebuild();

    /** The group of the first enabled button containing the point (in this component's
        coordinates; right and bottom edges excluded); nothing while the buttons are
        disabled. */
    std::optional<std::uint16_t> getGroupAt (juce::Point<int> point) const;

    /** Marks the button of that group (none for an empty value) as the drop target. Repeating
        the current value does nothing. */
    void setDropTargetGroup (std::optional<std::uint16_t> groupId);
    std::optional<std::uint16_t> getDropTargetGroup() const noexcept { return dropTargetGroup; }

    /** Enables or disables every button; disabling clears the drop target first. */
    void setButtonsEnabled (bool shouldBeEnabled);
    bool areButtonsEnabled() const noexcept { return buttonsEnabled; }

    int getNumButtons() const noexcept { return static_cast<int> (buttons.size()); }
    /** Null outside 0..getNumButtons() - 1. Valid until the next rebuild. */
    GroupButton* getButton (int index) const noexcept;

    void resized() override;

    void selectionChanged (runtime::ProjectSession& session) override;
    void projectChanged (runtime::ProjectSession& session) override;

    void themeChanged() override;

private:
    void updateSelectedButton();
    bool buttonsMatchGroups() const;

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    int style;
    std::vector<std::unique_ptr<GroupButton>> buttons;
    std::optional<std::uint16_t> dropTargetGroup;
    bool buttonsEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupSelectorComponent)
};

} // namespace qo::ui
