/*
 * Checks the row of group buttons against a real project session and theme. Clicks go to the
 * session, and the selected mark is expected to follow what the session then reports, so a refused
 * selection leaves it alone. Project changes either keep the buttons and update marks, or rebuild
 * them when the groups differ. The helpers turn the buttons into plain lists of ids, pointers or
 * repaint counts, which lets one comparison cover the whole row, including buttons that should not
 * have changed.
 */
#include "ui/widgets/GroupSelectorComponent.h"

#include "domain/ProjectFactory.h"

#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using qo::runtime::ProjectSession;
using qo::ui::GroupSelectorComponent;
using namespace qo::test;

namespace
{

using GroupButton = GroupSelectorComponent::GroupButton;

// The id serves as the group index too. The empty arguments are the pads, the mix, the insert
// chain and the track colour.
qo::domain::PadGroup makeGroupWithoutPads (std::uint16_t id, const std::string& name)
{
    return qo::domain::PadGroup (id, id, name, {}, {}, {}, {});
}

/** Eight groups, then a ninth (id 9) that holds no pads, so the session refuses to select it. */
qo::domain::Project projectWithEmptyNinthGroup()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addGroup (makeGroupWithoutPads (9, "GROUP I"));
    return project;
}

/** Counts the repaints a component asks for, without a window: JUCE hands every repaint of a
    visible component to its cached image first. Owned by the component once installed. */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    // JUCE calls this for a repaint of the whole component and invalidate for a part of it, so
    // both add to the same count. Returning false ends the repaint here instead of passing it on
    // to the parent.
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}

    // Read and reset directly by the helpers below.
    int count = 0;
};

// The returned pointers belong to the buttons, so they are valid only until the selector rebuilds.
// Use them in tests that keep the same groups.
std::vector<RepaintCounter*> installRepaintCounters (GroupSelectorComponent& selector)
{
    std::vector<RepaintCounter*> counters;

    for (int index = 0; index < selector.getNumButtons(); ++index)
    {
        auto* counter = new RepaintCounter();
        selector.getButton (index)->setCachedComponentImage (counter);
        // Installing a cached image makes JUCE repaint the component, which would already count as
        // one, so the count is reset afterwards.
        counter->count = 0;
        counters.push_back (counter);
    }

    return counters;
}

std::vector<int> repaintCounts (const std::vector<RepaintCounter*>& counters)
{
    std::vector<int> counts;

    for (const auto* counter : counters)
        counts.push_back (counter->count);

    return counts;
}

std::vector<std::uint16_t> buttonGroupIds (const GroupSelectorComponent& selector)
{
    std::vector<std::uint16_t> ids;

    for (int index = 0; index < selector.getNumButtons(); ++index)
        ids.push_back (selector.getButton (index)->getGroupId());

    return ids;
}

// Meant for telling whether the buttons were kept or rebuilt. The pointers are not owned and must
// not be followed after a rebuild.
std::vector<GroupButton*> buttonPointers (const GroupSelectorComponent& selector)
{
    std::vector<GroupButton*> pointers;

    for (int index = 0; index < selector.getNumButtons(); ++index)
        pointers.push_back (selector.getButton (index));

    return pointers;
}

// Returns a list rather than a single id, so a missing mark or two marks at once also show up in
// the comparison.
std::vector<std::uint16_t> selectedGroupIds (const GroupSelectorComponent& selector)
{
    std::vector<std::uint16_t> ids;

    for (int index = 0; index < selector.getNumButtons(); ++index)
    {
        const auto* button = selector.getButton (index);
        // Checked on each call for each button, so every test using this helper also proves that
        // the spoken description agrees with the visible mark.
        EXPECT_EQ (button->getDescription(), button->isGroupSelected() ? "Selected" : "");

        if (button->isGroupSelected())
            ids.push_back (button->getGroupId());
    }

    return ids;
}

std::vector<std::uint16_t> dropTargetGroupIds (const GroupSelectorComponent& selector)
{
    std::vector<std::uint16_t> ids;

    for (int index = 0; index < selector.getNumButtons(); ++index)
        if (selector.getButton (index)->isDropTarget())
            ids.push_back (selector.getButton (index)->getGroupId());

    return ids;
}

// Bundles a selector with the theme and session it listens to, 300 wide and 30 high, which later
// tests rely on for their pixel positions.
struct Fixture
{
    // The project is taken by value and moved into the session, so a test that changes groups
    // later has to go through the session.
    Fixture (qo::domain::Project project = qo::domain::makeNewProjectWithEightGroups(),
             int style = GroupSelectorComponent::compactStyle)
        : session (std::move (project))
        , selector (theme, session, style)
    {
        selector.setBounds (0, 0, 300, 30);
    }

    qo::ui::ThemeSettings theme;
    ProjectSession session;
    // Declared last because it refers to the two above: it is built after them and destroyed
    // before them.
    GroupSelectorComponent selector;
};

} // namespace

TEST (GroupSelectorComponent, GroupLetterIsTheLetterAfterGroupOrTheFirstCharacter)
{
    // The word is matched in any case and only with a character after it. "  group c  " is trimmed
    // first and gives C, and "GROUP 12" gives just the 1. "GROUP " has nothing left after
    // trimming, and "Groupie" has no space, so both fall back to their first character, G. An
    // empty name gives an empty letter.
    const struct
    {
        const char* name;
        const char* letter;
    } cases[] = {
        {"Group b", "B"}, {"Drums", "D"}, {"  group c  ", "C"}, {"GROUP 12", "1"}, {"GROUP ", "G"},
        {"Groupie", "G"}, {"", ""},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (GroupSelectorComponent::groupLetter (testCase.name), testCase.letter) << testCase.name;
}

TEST (GroupSelectorComponent, HasOneButtonPerGroupInProjectOrder)
{
    auto project = qo::domain::makeNewProject (2);
    // The id 7 does not follow on from 2, which shows that buttons carry the group's id and not
    // their position. The spaces must stay in the title but not affect the letter.
    project.addGroup (makeGroupWithoutPads (7, " Drums "));
    Fixture fixture (std::move (project));
    const auto& selector = fixture.selector;

    ASSERT_EQ (buttonGroupIds (selector), (std::vector<std::uint16_t>{1, 2, 7}));

    const char* letters[] = {"A", "B", "D"};
    const char* titles[] = {"GROUP A", "GROUP B", " Drums "};

    for (int index = 0; index < 3; ++index)
    {
        auto* button = selector.getButton (index);
        EXPECT_EQ (button->getButtonText(), letters[index]);
        EXPECT_EQ (button->getTitle(), titles[index]);
        EXPECT_EQ (button->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_EQ (button->getParentComponent(), &selector);
        EXPECT_TRUE (button->isVisible());
        EXPECT_TRUE (button->isEnabled());
    }

    EXPECT_EQ (selector.getButton (3), nullptr);
    EXPECT_EQ (selector.getButton (-1), nullptr);
    EXPECT_EQ (selectedGroupIds (selector), std::vector<std::uint16_t>{1});
    EXPECT_FALSE (selector.getDropTargetGroup().has_value());
}

TEST (GroupSelectorComponent, ClickSelectsThroughTheSessionAndMarksOnlyWhatTheSessionSelected)
{
    Fixture fixture (projectWithEmptyNinthGroup());
    auto& selector = fixture.selector;

    // Buttons count from 0 and groups from 1, so button 2 is group 3.
    click (*selector.getButton (2));

    EXPECT_EQ (fixture.session.getSelectedGroupIndex(), 3);
    EXPECT_EQ (selectedGroupIds (selector), std::vector<std::uint16_t>{3});

    // The session refuses a group without pads: the mark stays where it was.
    click (*selector.getButton (8));

    EXPECT_EQ (fixture.session.getSelectedGroupIndex(), 3);
    EXPECT_EQ (selectedGroupIds (selector), std::vector<std::uint16_t>{3});

    // A selection made elsewhere moves the mark too.
    ASSERT_TRUE (fixture.session.selectGroup (5));
    // No click was involved, so this passes only if the selector listens to the session.
    EXPECT_EQ (selectedGroupIds (selector), std::vector<std::uint16_t>{5});
}

TEST (GroupSelectorComponent, DisabledButtonsIgnoreClicks)
{
    Fixture fixture;
    fixture.selector.setButtonsEnabled (false);

    click (*fixture.selector.getButton (3));

    // Group 1 is the selection a new project starts with, so the click has changed nothing.
    EXPECT_EQ (fixture.session.getSelectedGroupIndex(), 1);
    EXPECT_EQ (selectedGroupIds (fixture.selector), std::vector<std::uint16_t>{1});
}

TEST (GroupSelectorComponent, LaysButtonsOutByStyle)
{
    // Each case lists the left edge and width expected for each button, from left to right.
    const struct
    {
        int style;
        int groupCount;
        int width;
        std::vector<int> xs;
        // Compact buttons fill the width without gaps, and the first ones take the pixels left
        // over: 300 / 8 is 37 with 4 to spare, so four are 38 wide and four 37. Regular buttons
        // have gaps of 8 and are at most 150 wide: at 100 they get (100 - 2 * 8) / 3 = 28, and at
        // 2000 they stop at 150. At a width of 5 the gap alone is too much, so the buttons get 0
        // rather than a negative width. Without groups there are no buttons.
        std::vector<int> widths;
    } cases[] = {
        {GroupSelectorComponent::compactStyle,
         8,
         300,
         {0, 38, 76, 114, 152, 189, 226, 263},
         {38, 38, 38, 38, 37, 37, 37, 37}},
        {GroupSelectorComponent::compactStyle, 3, 9, {0, 3, 6}, {3, 3, 3}},
        {5, 1, 40, {0}, {40}},
        {GroupSelectorComponent::regularStyle, 3, 2000, {0, 158, 316}, {150, 150, 150}},
        {GroupSelectorComponent::regularStyle, 3, 100, {0, 36, 72}, {28, 28, 28}},
        {GroupSelectorComponent::regularStyle, 2, 5, {0, 8}, {0, 0}},
        {GroupSelectorComponent::regularStyle, 0, 300, {}, {}},
    };

    for (const auto& testCase : cases)
    {
        Fixture fixture (qo::domain::makeNewProject (testCase.groupCount), testCase.style);
        fixture.selector.setBounds (0, 0, testCase.width, 24);
        const auto& selector = fixture.selector;
        SCOPED_TRACE (testing::Message() << "style " << testCase.style << ", width " << testCase.width);

        // An assertion that stops the test, because the loop below indexes the expected values by
        // button.
        ASSERT_EQ (selector.getNumButtons(), static_cast<int> (testCase.xs.size()));

        for (int index = 0; index < selector.getNumButtons(); ++index)
        {
            // Each button takes the selector's full height of 24, whatever its width.
            const auto bounds = selector.getButton (index)->getBounds();
            EXPECT_EQ (bounds, juce::Rectangle<int> (testCase.xs[static_cast<std::size_t> (index)], 0,
                                                     testCase.widths[static_cast<std::size_t> (index)], 24))
                << "button " << index;
        }
    }
}

TEST (GroupSelectorComponent, GetGroupAtExcludesRightAndBottomEdgesAndGaps)
{
    // The first compact button covers x 0 to 37 and y 0 to 29, so x 38 already belongs to group 2
    // and y 30 to none. The last one ends at 299. In regular style, x 150 to 157 is the gap
    // between groups 1 and 2.
    const struct
    {
        int style;
        int width;
        juce::Point<int> point;
        std::optional<std::uint16_t> group;
    } cases[] = {
        {GroupSelectorComponent::compactStyle, 300, {0, 0}, 1},
        {GroupSelectorComponent::compactStyle, 300, {37, 29}, 1},
        {GroupSelectorComponent::compactStyle, 300, {38, 10}, 2},
        {GroupSelectorComponent::compactStyle, 300, {299, 10}, 8},
        {GroupSelectorComponent::compactStyle, 300, {300, 10}, std::nullopt},
        {GroupSelectorComponent::compactStyle, 300, {10, 30}, std::nullopt},
        {GroupSelectorComponent::compactStyle, 300, {-1, 10}, std::nullopt},
        {GroupSelectorComponent::regularStyle, 2000, {149, 10}, 1},
        {GroupSelectorComponent::regularStyle, 2000, {150, 10}, std::nullopt},
        {GroupSelectorComponent::regularStyle, 2000, {158, 10}, 2},
    };

    for (const auto& testCase : cases)
    {
        // Three groups are enough for the regular cases, since 2000 pixels then give the full 150
        // per button.
        Fixture fixture (qo::domain::makeNewProject (testCase.style == GroupSelectorComponent::compactStyle ? 8 : 3),
                         testCase.style);
        fixture.selector.setBounds (0, 0, testCase.width, 30);

        EXPECT_EQ (fixture.selector.getGroupAt (testCase.point), testCase.group)
            << "style " << testCase.style << " at " << testCase.point.toString();
    }
}

TEST (GroupSelectorComponent, GetGroupAtFindsNothingWhileButtonsAreDisabled)
{
    Fixture fixture;
    fixture.selector.setButtonsEnabled (false);

    // The same point finds group 1 once the buttons are enabled, so it is the disabled state that
    // hides it and not the position.
    EXPECT_EQ (fixture.selector.getGroupAt ({10, 10}), std::nullopt);

    fixture.selector.setButtonsEnabled (true);

    EXPECT_EQ (fixture.selector.getGroupAt ({10, 10}), std::optional<std::uint16_t> (1));
}

TEST (GroupSelectorComponent, DropTargetMarksOneButtonAndRepaintsOnlyChangedOnes)
{
    Fixture fixture;
    auto& selector = fixture.selector;
    // Taken before the first mark is set. Nothing in this test changes the groups, so the counters
    // stay valid to its end.
    const auto counters = installRepaintCounters (selector);

    selector.setDropTargetGroup (3);

    EXPECT_EQ (selector.getDropTargetGroup(), std::optional<std::uint16_t> (3));
    EXPECT_EQ (dropTargetGroupIds (selector), std::vector<std::uint16_t>{3});
    EXPECT_EQ (repaintCounts (counters), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));

    // Setting the same target again must cost no repaint.
    selector.setDropTargetGroup (3);

    EXPECT_EQ (repaintCounts (counters), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));

    // Moving the mark repaints two buttons: group 3 loses it, going from 1 to 2, and group 5 gains
    // it, going from 0 to 1.
    selector.setDropTargetGroup (5);

    EXPECT_EQ (dropTargetGroupIds (selector), std::vector<std::uint16_t>{5});
    EXPECT_EQ (repaintCounts (counters), (std::vector<int>{0, 0, 2, 0, 1, 0, 0, 0}));

    selector.setDropTargetGroup (std::nullopt);
    // The second call finds nothing marked, so group 5 is repainted once for losing the mark and
    // not again.
    selector.setDropTargetGroup (std::nullopt);

    EXPECT_FALSE (selector.getDropTargetGroup().has_value());
    EXPECT_TRUE (dropTargetGroupIds (selector).empty());
    EXPECT_EQ (repaintCounts (counters), (std::vector<int>{0, 0, 2, 0, 2, 0, 0, 0}));

    // A group no button shows is still remembered, but marks nothing.
    selector.setDropTargetGroup (42);

    EXPECT_EQ (selector.getDropTargetGroup(), std::optional<std::uint16_t> (42));
    EXPECT_TRUE (dropTargetGroupIds (selector).empty());
}

TEST (GroupSelectorComponent, DisablingButtonsRemovesTheDropTargetMark)
{
    Fixture fixture;
    auto& selector = fixture.selector;
    selector.setDropTargetGroup (2);

    // Disabling forgets the target itself and does not merely hide its mark.
    selector.setButtonsEnabled (false);

    EXPECT_FALSE (selector.areButtonsEnabled());
    EXPECT_FALSE (selector.getDropTargetGroup().has_value());
    EXPECT_TRUE (dropTargetGroupIds (selector).empty());

    for (const auto* button : buttonPointers (selector))
        EXPECT_FALSE (button->isEnabled());

    // Enabling again does not bring the mark back; a later rebuild keeps the buttons' state.
    selector.setButtonsEnabled (true);
    EXPECT_FALSE (selector.getDropTargetGroup().has_value());

    selector.setButtonsEnabled (false);
    // New buttons start from the selector's own disabled state, not from the default of a fresh
    // component, which is enabled.
    selector.rebuild();

    for (const auto* button : buttonPointers (selector))
        EXPECT_FALSE (button->isEnabled());
}

TEST (GroupSelectorComponent, RenamingAGroupRebuildsWhileUnchangedGroupsOnlyUpdateTheMark)
{
    Fixture fixture;
    auto& selector = fixture.selector;
    // A selection other than the initial group 1 makes it visible if an update were to reset the
    // mark.
    ASSERT_TRUE (fixture.session.selectGroup (4));
    selector.setDropTargetGroup (2);
    const auto before = buttonPointers (selector);

    // An insert chain change reaches the selector as a project change with the same groups.
    fixture.session.notifyInsertChainChanged();

    // The same pointers mean the same buttons: had they been rebuilt, the drop target would have
    // been lost as well.
    EXPECT_EQ (buttonPointers (selector), before);
    EXPECT_EQ (selector.getDropTargetGroup(), std::optional<std::uint16_t> (2));
    EXPECT_EQ (selectedGroupIds (selector), std::vector<std::uint16_t>{4});

    auto renamed = qo::domain::makeNewProjectWithEightGroups();
    auto& first = renamed.groups().front();
    // Built anew with only the name changed. The temporary is complete before it is assigned, so
    // reading the parts from the group being replaced works.
    first = qo::domain::PadGroup (first.id(), first.groupIndex(), "Group C", first.padTracks(), first.mix(),
                                  first.insertChain(), first.trackColour());
    fixture.session.adoptProject (std::move (renamed), {}, false);

    EXPECT_NE (selector.getButton (0), before.front());
    EXPECT_EQ (selector.getButton (0)->getButtonText(), "C");
    EXPECT_EQ (selector.getButton (0)->getTitle(), "Group C");
    EXPECT_EQ (selector.getNumButtons(), 8);
    // A rebuild drops the target, unlike the update above, which kept it.
    EXPECT_FALSE (selector.getDropTargetGroup().has_value());
    EXPECT_TRUE (dropTargetGroupIds (selector).empty());
    // Compared with whatever the session selects after taking the new project, as that choice is
    // the session's and the selector only has to agree.
    EXPECT_EQ (selectedGroupIds (selector), std::vector<std::uint16_t>{fixture.session.getSelectedGroupIndex()});
    // The selector was not resized, so the rebuild itself must lay out the new buttons; otherwise
    // they would have empty bounds.
    EXPECT_EQ (selector.getButton (7)->getBounds(), juce::Rectangle<int> (263, 0, 37, 30));
}

TEST (GroupSelectorComponent, RenameKeepingTheLetterStillRefreshesTheName)
{
    Fixture fixture (qo::domain::makeNewProjectWithEightGroups(), GroupSelectorComponent::regularStyle);

    auto renamed = qo::domain::makeNewProjectWithEightGroups();
    auto& first = renamed.groups().front();
    // The letter stays A, so comparing letters alone would miss this rename and leave the old
    // title in place.
    first = qo::domain::PadGroup (first.id(), first.groupIndex(), "GROUP ALPHA", first.padTracks(), first.mix(),
                                  first.insertChain(), first.trackColour());
    fixture.session.adoptProject (std::move (renamed), {}, false);

    EXPECT_EQ (fixture.selector.getButton (0)->getButtonText(), "A");
    EXPECT_EQ (fixture.selector.getButton (0)->getTitle(), "GROUP ALPHA");
}

TEST (GroupSelectorComponent, FewerGroupsRebuildWithFewerButtons)
{
    Fixture fixture;

    fixture.session.adoptProject (qo::domain::makeNewProjectWithFourGroups(), {}, false);

    EXPECT_EQ (buttonGroupIds (fixture.selector), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    // The buttons are the selector's only children, so a count of 4 shows that the old eight were
    // removed and not just forgotten.
    EXPECT_EQ (fixture.selector.getChildren().size(), 4);
    // Four groups share the width evenly: 300 / 4 = 75.
    EXPECT_EQ (fixture.selector.getButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 75, 30));
}

TEST (GroupSelectorComponent, ThemeChangeRepaintsEveryButton)
{
    Fixture fixture;
    const auto counters = installRepaintCounters (fixture.selector);

    fixture.theme.applyPreset (qo::ui::ThemePalettePreset::light);

    // At least one rather than exactly one, since a single preset may lead to more than one
    // repaint of a button.
    for (const auto count : repaintCounts (counters))
        EXPECT_GE (count, 1);
}

TEST (GroupSelectorComponent, DestroyedSelectorIsNoLongerTold)
{
    qo::ui::ThemeSettings theme;
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());

    {
        // Lives only for this block, while the session and theme go on.
        GroupSelectorComponent selector (theme, session, GroupSelectorComponent::compactStyle);
    }

    // Each of the three calls announces a change the selector used to follow: the selection, the
    // project and the theme. The test passes when none of them reaches the destroyed object.
    EXPECT_TRUE (session.selectGroup (2));
    session.notifyInsertChainChanged();
    theme.applyPreset (qo::ui::ThemePalettePreset::light);
}

TEST (GroupSelectorComponent, PaintsSelectionAndDropTargetMarks)
{
    for (const int style : {GroupSelectorComponent::compactStyle, GroupSelectorComponent::regularStyle})
    {
        SCOPED_TRACE (testing::Message() << "style " << style);
        const bool compact = style == GroupSelectorComponent::compactStyle;
        Fixture fixture (qo::domain::makeNewProjectWithEightGroups(), style);
        auto& selector = fixture.selector;
        // At 600 wide, compact buttons are 75 wide, and regular ones (600 - 7 * 8) / 8 = 68 with
        // the second starting at 76. The probe points below rely on this size.
        selector.setBounds (0, 0, 600, 28);
        selector.setDropTargetGroup (2);

        const auto enabledImage = selector.createComponentSnapshot (selector.getLocalBounds());
        // The first picture has to be taken before this, because disabling the buttons also clears
        // the drop target.
        selector.setButtonsEnabled (false);
        const auto disabledImage = selector.createComponentSnapshot (selector.getLocalBounds());

        // The selected first button: the compact underline along its bottom edge, the regular
        // selected background inside its outline, both clear of the letter or name.
        const auto selectedProbe = compact ? juce::Point<int> (20, 26) : juce::Point<int> (34, 4);
        const auto expected =
            fixture.theme.getColour (compact ? qo::ui::ThemeColourRole::groupSelectorSelectedText
                                             : qo::ui::ThemeColourRole::groupSelectorSelectedBackground);
        EXPECT_EQ (enabledImage.getPixelAt (selectedProbe.x, selectedProbe.y).getARGB(), expected.getARGB());

        // The drop target (group 2) is filled differently from a plain button (group 3) until
        // disabling the buttons removes the mark.
        const int dropTargetX = selector.getButton (1)->getX() + 20;
        const int plainX = selector.getButton (2)->getX() + 20;
        EXPECT_NE (enabledImage.getPixelAt (dropTargetX, 4), enabledImage.getPixelAt (plainX, 4));
        EXPECT_EQ (disabledImage.getPixelAt (dropTargetX, 4), disabledImage.getPixelAt (plainX, 4));
    }
}
