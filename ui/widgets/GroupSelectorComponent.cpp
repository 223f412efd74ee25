/*
 * Keeps a row of buttons in step with the pad groups of a project session and paints them in one
 * of two styles. Session callbacks drive it: a selection change only moves the mark, while a
 * project change rebuilds the row if the groups no longer match the buttons. Clicks go to the
 * session and change no mark themselves. Selection lives in the session and is copied to the
 * buttons, whereas the drop target and the enabled flag are kept here; a rebuild carries over the
 * enabled flag but drops the target.
 */
#include "ui/widgets/GroupSelectorComponent.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::ui
{

namespace
{
    constexpr int regularGap = 8;
    constexpr int regularMaximumWidth = 150;
    constexpr float disabledFillAlpha = 0.55f;
    constexpr float disabledTextAlpha = 0.45f;
    constexpr float regularCornerRadius = 5.0f;
    constexpr float textTracking = 1.0f;

    juce::String groupNameOf (const domain::PadGroup& group)
    {
        return juce::String::fromUTF8 (group.name().c_str());
    }

    bool isCompact (int style) noexcept
    {
        return style != GroupSelectorComponent::regularStyle;
    }
} // namespace

//==============================================================================
GroupSelectorComponent::GroupButton::GroupButton (ThemeSettings& themeToUse, std::uint16_t id,
                                                  const juce::String& groupName, int styleToUse)
    : juce::Button (groupLetter (groupName))
    , theme (themeToUse)
    , groupId (id)
    , style (styleToUse)
{
    // The button text holds just the letter, so the full name is kept in the title, which
    // paintRegular draws and buttonsMatchGroups compares.
    setTitle (groupName);
    setDescription ({});
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

GroupSelectorComponent::GroupButton::~GroupButton() = default;

void GroupSelectorComponent::GroupButton::setGroupSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    setDescription (selected ? "Selected" : "");
    repaint();
}

void GroupSelectorComponent::GroupButton::setDropTarget (bool shouldBeDropTarget)
{
    if (dropTarget == shouldBeDropTarget)
        return;

    dropTarget = shouldBeDropTarget;
    repaint();
}

void GroupSelectorComponent::GroupButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (isCompact (style))
        paintCompact (g, isMouseOver, isButtonDown);
    else
        paintRegular (g, isMouseOver, isButtonDown);
}

void GroupSelectorComponent::GroupButton::paintCompact (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const bool enabled = isEnabled();
    const auto markColour = theme.getColour (ThemeColourRole::groupSelectorSelectedText);
    auto fill = theme.getColour (ThemeColourRole::groupSelectorBackground);

    if (isMouseOver && enabled)
        fill = fill.interpolatedWith (markColour, 0.08f);

    // Tints apply one after another, so a hovered and pressed button gets both. The drop tint
    // skips the selected button, whose 3 px underline also takes precedence over the drop mark.
    if (dropTarget && ! selected && enabled)
        fill = fill.interpolatedWith (markColour, 0.14f);

    if (isButtonDown && enabled)
        fill = fill.interpolatedWith (markColour, 0.14f);

    if (! enabled)
        fill = fill.withAlpha (disabledFillAlpha);

    g.setColour (fill);
    g.fillRect (getLocalBounds());

    int underlineHeight = 1;
    float underlineAlpha = 0.16f;

    if (selected)
    {
        underlineHeight = 3;
        underlineAlpha = 1.0f;
    }
    else if (dropTarget && enabled)
    {
        underlineHeight = 2;
        underlineAlpha = 0.68f;
    }

    // Keeps the bar inside a button lower than the bar: at height 2 a selected button gets a 2 px
    // underline at y 0 instead of 3 px starting at -1.
    underlineHeight = std::min (underlineHeight, getHeight());
    g.setColour (markColour.withAlpha (underlineAlpha));
    g.fillRect (0, getHeight() - underlineHeight, getWidth(), underlineHeight);

    const auto textColour = selected ? markColour : theme.getColour (ThemeColourRole::groupSelectorText);
    g.setColour (textColour.withAlpha (enabled ? 1.0f : disabledTextAlpha));
    drawSpacedText (g, getButtonText(), getLocalBounds().reduced (2, 0), makeUiFont (11.0f, juce::Font::bold),
                    textTracking);
}

void GroupSelectorComponent::GroupButton::paintRegular (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const bool enabled = isEnabled();
    const auto markColour = theme.getColour (ThemeColourRole::groupSelectorSelectedText);
    auto fill = theme.getColour (ThemeColourRole::groupSelectorSelectedBackground);

    if (! selected)
    {
        fill = theme.getColour (ThemeColourRole::groupSelectorBackground);

        if (isMouseOver && enabled)
            fill = fill.interpolatedWith (markColour, 0.08f);

        if (dropTarget && enabled)
            fill = fill.interpolatedWith (markColour, 0.16f);
    }

    if (isButtonDown && enabled)
        fill = fill.interpolatedWith (markColour, 0.14f);

    if (! enabled)
        fill = fill.withAlpha (disabledFillAlpha);

    // Half a pixel is left on each side, so a 100 px wide button spans 0.5 to 99.5; the max keeps
    // an empty button from getting a negative size.
    const juce::Rectangle<float> shape (0.5f, 0.5f, std::max (0.0f, static_cast<float> (getWidth()) - 1.0f),
                                        std::max (0.0f, static_cast<float> (getHeight()) - 1.0f));
    g.setColour (fill);
    g.fillRoundedRectangle (shape, regularCornerRadius);

    const float textAlpha = enabled ? 1.0f : disabledTextAlpha;

    if (selected)
    {
        g.setColour (markColour.withAlpha (textAlpha));
        g.drawRoundedRectangle (shape, regularCornerRadius, 1.3f);
    }

    const auto textColour = selected ? markColour : theme.getColour (ThemeColourRole::groupSelectorText);
    g.setColour (textColour.withAlpha (textAlpha));
    drawSpacedText (g, getTitle(), getLocalBounds().reduced (10, 0), makeUiFont (11.5f, juce::Font::bold),
                    textTracking);
}

//==============================================================================
GroupSelectorComponent::GroupSelectorComponent (ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                                int styleToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , style (styleToUse)
{
    theme.addListener (this);
    session.addListener (this);
    rebuild();
}

GroupSelectorComponent::~GroupSelectorComponent()
{
    // Listeners go first so that no callback can reach the row while it is taken apart; the
    // buttons are then detached from this component before their owning pointers delete them.
    session.removeListener (this);
    theme.removeListener (this);
    removeAllChildren();
    buttons.clear();
}

juce::String GroupSelectorComponent::groupLetter (const juce::String& groupName)
{
    const auto name = groupName.trim();

    // The name is already trimmed, so "Group " has become "Group", fails this test and gives "G";
    // "Group 12" passes and gives "1".
    if (name.length() > 6 && name.startsWithIgnoreCase ("GROUP "))
        return name.substring (6, 7).toUpperCase();

    return name.substring (0, 1).toUpperCase();
}

void GroupSelectorComponent::rebuild()
{
    removeAllChildren();
    buttons.clear();

    for (const auto& group : session.getProject().groups())
    {
        auto button = std::make_unique<GroupButton> (theme, group.id(), groupNameOf (group), style);
        button->setEnabled (buttonsEnabled);

        // Selection goes through the session; the mark follows its selectionChanged.
        button->onClick = [this, groupId = group.id()] { session.selectGroup (groupId); };

        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // New buttons start with no drop mark, so the stored value can be cleared directly; keeping it
    // would make a later setDropTargetGroup with the same id return early and leave the new button
    // unmarked.
    dropTargetGroup.reset();
    updateSelectedButton();
    // The new buttons have empty bounds, and a rebuild does not change this component's own size,
    // so the layout has to be run by hand.
    resized();
    repaint();
}

std::optional<std::uint16_t> GroupSelectorComponent::getGroupAt (juce::Point<int> point) const
{
    if (! buttonsEnabled)
        return std::nullopt;

    for (const auto& button : buttons)
        if (button->isEnabled() && button->getBounds().contains (point))
            return button->getGroupId();

    return std::nullopt;
}

void GroupSelectorComponent::setDropTargetGroup (std::optional<std::uint16_t> groupId)
{
    if (groupId == dropTargetGroup)
        return;

    dropTargetGroup = groupId;

    // An id that no button carries is stored all the same and leaves every button unmarked.
    for (const auto& button : buttons)
        button->setDropTarget (dropTargetGroup.has_value() && *dropTargetGroup == button->getGroupId());
}

void GroupSelectorComponent::setButtonsEnabled (bool shouldBeEnabled)
{
    if (buttonsEnabled == shouldBeEnabled)
        return;

    buttonsEnabled = shouldBeEnabled;

    if (! buttonsEnabled)
        setDropTargetGroup (std::nullopt);

    for (const auto& button : buttons)
        button->setEnabled (buttonsEnabled);
}

GroupSelectorComponent::GroupButton* GroupSelectorComponent::getButton (int index) const noexcept
{
    if (index < 0 || index >= getNumButtons())
        return nullptr;

    return buttons[static_cast<std::size_t> (index)].get();
}

void GroupSelectorComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // Counts an empty row as one button, which keeps the divisions below from dividing by zero.
    const int count = std::max (1, getNumButtons());

    if (isCompact (style))
    {
        const int baseWidth = width / count;
        // Pixels lost to integer division go one each to the first buttons: width 100 with 3
        // buttons gives 34, 33 and 33, so the row ends exactly at the right edge.
        const int widerButtons = width - count * baseWidth;
        int x = 0;

        for (std::size_t index = 0; index < buttons.size(); ++index)
        {
            const int buttonWidth = baseWidth + (static_cast<int> (index) < widerButtons ? 1 : 0);
            buttons[index]->setBounds (x, 0, buttonWidth, height);
            x += buttonWidth;
        }

        return;
    }

    // Width 500 with 4 buttons gives (500 - 24) / 4 = 119 each; width 1000 would give 244 and is
    // held to 150, leaving the rest of the row empty. Too narrow a row gives a negative share,
    // clamped to 0.
    const int buttonWidth = std::clamp ((width - regularGap * (count - 1)) / count, 0, regularMaximumWidth);
    int x = 0;

    for (const auto& button : buttons)
    {
        button->setBounds (x, 0, std::min (buttonWidth, std::max (0, width - x)), height);
        x += buttonWidth + regularGap;
    }
}

void GroupSelectorComponent::selectionChanged (runtime::ProjectSession&)
{
    updateSelectedButton();
}

void GroupSelectorComponent::projectChanged (runtime::ProjectSession&)
{
    // Buttons that still match are kept, along with their drop mark and pointers from getButton;
    // the selection is refreshed either way, as rebuild does it too.
    if (buttonsMatchGroups())
        updateSelectedButton();
    else
        rebuild();
}

void GroupSelectorComponent::themeChanged()
{
    // Colours are looked up on each paint, so repainting is enough.
    repaint();

    for (const auto& button : buttons)
        button->repaint();
}

void GroupSelectorComponent::updateSelectedButton()
{
    const auto selectedGroupId = session.getSelectedGroupIndex();

    // Matches by group id, not by position in the row; if no button has the id, none is marked.
    for (const auto& button : buttons)
        button->setGroupSelected (button->getGroupId() == selectedGroupId);
}

bool GroupSelectorComponent::buttonsMatchGroups() const
{
    const auto& groups = session.getProject().groups();

    if (buttons.size() != groups.size())
        return false;

    for (std::size_t index = 0; index < groups.size(); ++index)
    {
        const auto& button = buttons[index];

        const auto name = groupNameOf (groups[index]);

        // The name is compared too: a rename that keeps the letter would otherwise leave the
        // regular row and the accessible title showing the old name.
        if (button == nullptr || button->getGroupId() != groups[index].id() ||
            button->getButtonText() != groupLetter (name) || button->getTitle() != name)
            return false;
    }

    return true;
}

} // namespace qo::ui
