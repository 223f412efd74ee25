/*
 * Tests the menu bar without showing a window: each juce::PopupMenu is flattened into plain rows
 * whose ids, texts, shortcuts and enabled states are compared, and command ids are sent straight
 * to handleCommand. One fixture holds the callbacks the bar works with, and they read the
 * fixture's members when called. A test can therefore change `project`, `edit` or the updater
 * after the bar is built and see what the bar reads afresh. The supplied commands write a short
 * text into `calls`, which shows where an id ended up. Tests fill in the commands first and call
 * makeBar after that.
 */
#include "desktop/app/DesktopMenuBar.h"

#include "desktop/update/UpdateCheckDesktopUpdater.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopMenuBar;
using qo::desktop::DesktopMenuCommands;
using qo::desktop::DesktopRecentProjectEntry;

namespace desktop_menu_bar_test
{
// Counts the checks asked for instead of doing one. `available` is read on each query, so a test
// can switch it off after the bar has been built.
struct FakeUpdater final : qo::desktop::DesktopUpdater
{
    bool available = true;
    int checks = 0;
    void checkForUpdatesWithUi() override { ++checks; }
    bool canCheckForUpdates() const override { return available; }
};

// One menu item copied into plain values, so the rows stay usable after the menu they came from is
// gone.
struct Row
{
    int id;
    juce::String text;
    juce::String shortcut;
    bool enabled;
};

// Separators are id 0 with text "-"; a submenu is id -1.
std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // The iterator does not go into submenus by default, so a submenu is a single row here and its
    // own items need a second call on what subMenuOf returns.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are told apart first, since they get fixed values: their `enabled` is always
        // false here and says nothing about the menu.
        if (item.isSeparator)
            rows.push_back ({0, "-", {}, false});
        else
            rows.push_back (
                {item.subMenu != nullptr ? -1 : item.itemID, item.text, item.shortcutKeyDescription, item.isEnabled});
    }
    return rows;
}

// Finds a submenu by the text of its item; null when no item has that text or the item has no
// submenu. The result is owned by `menu`, so the caller keeps that menu in a variable for as long
// as it uses the pointer.
const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Gives the first row with the id, or null. The pointer leads into `rows`: with a temporary from
// rowsOf it may be used only within the same expression. Ids 0 and -1 can stand for several rows,
// and then the first one wins.
const Row* findRow (const std::vector<Row>& rows, int id)
{
    for (const auto& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The callbacks capture this fixture, so the flags below take effect at the moment the bar asks,
// not when the callbacks are set.
struct MenuFixture : ::testing::Test
{
    DesktopMenuCommands commands;
    FakeUpdater updater;
    // What the bar's updater getter returns; null stands for a program without an updater.
    FakeUpdater* currentUpdater = &updater;
    bool project = true;
    bool edit = true;
    std::vector<DesktopRecentProjectEntry> recent;
    // The texts written by the supplied commands, in the order they ran.
    juce::StringArray calls;

    void allowEverything()
    {
        // The eight edit queries share one flag, so setting `edit` to false turns them all off
        // together.
        for (auto* query : {&commands.canUndo, &commands.canRedo, &commands.canCopyTimelineSelection,
                            &commands.canPasteTimelineClipboard, &commands.canDuplicateTimelineSelection,
                            &commands.canBounceTimelineSelection, &commands.canBounceTimelineSelectionInPlace,
                            &commands.canReverseTimelineAudioClip})
            *query = [this] { return edit; };
        commands.canRunProjectCommands = [this] { return project; };
        // The action name comes back in angle brackets, so the expected rows show which action the
        // menu asked about: Save must ask for "SAVE PROJECT" to show "<SAVE PROJECT>". A shortcut
        // without brackets, such as Copy's "CMND/CTRL+C", did not come from here.
        commands.shortcutTextFor = [] (const juce::String& action) { return "<" + action + ">"; };
        commands.getRecentProjects = [this] { return recent; };
        commands.canShowWorkspacePage = [] (int) { return true; };
        supplyEveryCommand();
    }

    /** Every command writes its name down; the controller supplies each one. */
    void supplyEveryCommand()
    {
        // The table holds pointers to the members, so the loop below can assign the commands
        // themselves and not copies of them.
        const std::pair<std::function<void()>*, const char*> plain[] = {
            {&commands.newProject, "new"},
            {&commands.loadProject, "load"},
            {&commands.saveProject, "save"},
            {&commands.saveProjectAs, "saveAs"},
            {&commands.openRenderSettings, "render"},
            {&commands.openPreferences, "preferences"},
            {&commands.undo, "undo"},
            {&commands.redo, "redo"},
            {&commands.copyTimelineSelection, "copy"},
            {&commands.pasteTimelineClipboard, "paste"},
            {&commands.duplicateTimelineSelection, "duplicate"},
            {&commands.bounceTimelineSelectionToNewTrack, "bounceNew"},
            {&commands.bounceTimelineSelectionInPlace, "bounceHere"},
            {&commands.reverseTimelineAudioClip, "reverse"},
            {&commands.toggleWorkspace, "workspace"},
            {&commands.toggleKeyboardWindow, "keyboard"},
            {&commands.toggleMetronomeWindow, "metronome"},
            {&commands.showUndoHistory, "history"},
            {&commands.toggleMidiMonitor, "midi"},
            {&commands.openImportFromApp, "import"},
        };

        // Only empty commands are filled, so one that a test set beforehand stays as it is.
        for (const auto& [command, name] : plain)
            if (*command == nullptr)
                *command = [this, text = juce::String (name)] { calls.add (text); };

        // The number passed to the command becomes part of the text, which lets a test check the
        // argument as well: tool 5 is written as "tool5".
        if (commands.selectTimelineTool == nullptr)
            commands.selectTimelineTool = [this] (int tool) { calls.add ("tool" + juce::String (tool)); };
        if (commands.showWorkspacePage == nullptr)
            commands.showWorkspacePage = [this] (int page) { calls.add ("page" + juce::String (page)); };
        if (commands.loadProjectFile == nullptr)
            commands.loadProjectFile = [this] (const juce::File& f) { calls.add ("open " + f.getFullPathName()); };
    }

    // The updater is handed over as a getter, so a later change of `currentUpdater`, even to null,
    // reaches a bar that already exists. The cast makes the lambda return the base class pointer.
    std::unique_ptr<DesktopMenuBar> makeBar()
    {
        return std::make_unique<DesktopMenuBar> (
            commands, [this] { return static_cast<qo::desktop::DesktopUpdater*> (currentUpdater); });
    }
};
} // namespace desktop_menu_bar_test

using namespace desktop_menu_bar_test;

TEST_F (MenuFixture, MenusHoldTheirItemsInOrderWithShortcuts)
{
    allowEverything();
    auto bar = makeBar();

    EXPECT_EQ (bar->getMenuBarNames(), juce::StringArray ({"File", "Edit", "View", "Help"}));

    // One list per menu, in the order of the names above. "Load Recent" is expected disabled
    // because `recent` is empty in this test.
    const std::vector<std::vector<Row>> expected{
        {{1, "New", "", true},
         {2, "Load...", "", true},
         {-1, "Load Recent", "", false},
         {36, "Import From App", "", true},
         {0, "-", "", false},
         {3, "Save", "<SAVE PROJECT>", true},
         {4, "Save As...", "<SAVE AS PROJECT>", true},
         {0, "-", "", false},
         {5, "Render", "<OPEN RENDER>", true},
         {0, "-", "", false},
         {6, "Preferences...", "<OPEN SETTINGS>", true},
         {7, "Check for Updates...", "", true},
         {0, "-", "", false},
         {8, "Exit", "", true}},
        {{10, "Undo", "<UNDO>", true},
         {11, "Redo", "<REDO>", true},
         {0, "-", "", false},
         {12, "Select", "<SELECT TIMELINE TOOL>", true},
         {13, "Cut", "<CUT TIMELINE TOOL>", true},
         {14, "Erase", "<ERASE TIMELINE TOOL>", true},
         {15, "Listen", "<LISTEN TIMELINE TOOL>", true},
         {16, "Bend", "<BEND TIMELINE TOOL>", true},
         {17, "Draw", "<DRAW TIMELINE TOOL>", true},
         {0, "-", "", false},
         {18, "Copy", "CMND/CTRL+C", true},
         {19, "Paste", "CMND/CTRL+V", true},
         {20, "Duplicate", "<DUPLICATE>", true},
         {21, "Bounce To New Track", "<BOUNCE TO NEW TRACK>", true},
         {0, "-", "", false},
         {22, "Bounce Here", "<BOUNCE HERE>", true},
         {23, "Reverse", "<REVERSE AUDIO CLIP>", true}},
        {{24, "Pads", "<OPEN PADS>", true},
         {25, "Steps", "<OPEN STEPS>", true},
         {26, "Piano", "<OPEN PIANO>", true},
         {27, "Sequence", "<OPEN SEQUENCE>", true},
         {28, "Pool", "<OPEN POOL>", true},
         {29, "Live", "<OPEN LIVE>", true},
         {30, "Browser", "<OPEN BROWSER>", true},
         {0, "-", "", false},
         {31, "Toggle Workspace", "<TOGGLE WORKSPACE>", true},
         {0, "-", "", false},
         {32, "Keyboard", "", true},
         {33, "Metronome", "", true},
         {34, "History", "", true},
         {35, "Midi", "", true}},
        {{38, "User guide (English)", "", true}, {39, "User guide (Polish)", "", true}},
    };

    for (int menuIndex = 0; menuIndex < 4; ++menuIndex)
    {
        const auto rows = rowsOf (bar->getMenuForIndex (menuIndex, {}));
        // Stops the test when the sizes differ, since the loop below uses one index for both
        // lists.
        ASSERT_EQ (rows.size(), expected[(size_t)menuIndex].size()) << menuIndex;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& want = expected[(size_t)menuIndex][i];
            EXPECT_EQ (rows[i].id, want.id) << menuIndex << ":" << i;
            EXPECT_EQ (rows[i].text, want.text) << menuIndex << ":" << i;
            EXPECT_EQ (rows[i].shortcut, want.shortcut) << want.text;
            // The flag of a separator is set by rowsOf itself, so comparing it would test nothing
            // in the menu.
            if (want.id != 0)
            {
                EXPECT_EQ (rows[i].enabled, want.enabled) << want.text;
            }
        }
    }
}

// Neither allowEverything nor supplyEveryCommand runs here, so the bar sees DesktopMenuCommands as
// it is created, and there is no updater either. Exit is the one item of the File menu expected to
// be enabled by its id.
TEST_F (MenuFixture, WithoutProjectsOrControllerTheRecentMenuSaysSoAndOnlyAlwaysItemsAreEnabled)
{
    currentUpdater = nullptr;
    auto bar = makeBar();
    const auto file = bar->getMenuForIndex (0, {});
    const auto rows = rowsOf (file);

    for (const int id : {1, 2, 36, 3, 4, 5, 6, 7})
        EXPECT_FALSE (findRow (rows, id)->enabled) << id;
    EXPECT_TRUE (findRow (rows, 8)->enabled);
    EXPECT_EQ (findRow (rows, 3)->shortcut, "");

    const auto* recentMenu = subMenuOf (file, "Load Recent");
    ASSERT_NE (recentMenu, nullptr);
    const auto recentRows = rowsOf (*recentMenu);
    // An empty list still gives one row, a disabled text with id 9; handleCommand refuses that id
    // in CommandsReachTheirTargets.
    ASSERT_EQ (recentRows.size(), 1u);
    EXPECT_EQ (recentRows[0].id, 9);
    EXPECT_EQ (recentRows[0].text, "No Recent Projects");
    EXPECT_FALSE (recentRows[0].enabled);

    const auto editRows = rowsOf (bar->getMenuForIndex (1, {}));
    // The range covers every id of the Edit menu; an id without a row is passed over.
    for (int id = 10; id <= 23; ++id)
        if (const auto* row = findRow (editRows, id))
        {
            EXPECT_FALSE (row->enabled) << id;
        }

    // Separators pass too, because rowsOf gives them a false flag.
    for (const auto& row : rowsOf (bar->getMenuForIndex (2, {})))
        EXPECT_FALSE (row.enabled) << row.text;
}

TEST_F (MenuFixture, ACommandTheControllerDoesNotSupplyAndAPageThatDoesNotExistAreNotOffered)
{
    allowEverything();
    // Cleared after allowEverything, so the queries still allow these items and only the absent
    // command can disable them.
    commands.newProject = nullptr;
    commands.toggleKeyboardWindow = nullptr;
    commands.selectTimelineTool = nullptr;
    // Page 0 belongs to id 24 and page 7 to id 30, so the ids between them must come out disabled.
    commands.canShowWorkspacePage = [] (int page) { return page == 0 || page == 7; };
    auto bar = makeBar();

    EXPECT_FALSE (findRow (rowsOf (bar->getMenuForIndex (0, {})), 1)->enabled);
    EXPECT_FALSE (findRow (rowsOf (bar->getMenuForIndex (1, {})), 12)->enabled);

    const auto view = rowsOf (bar->getMenuForIndex (2, {}));
    EXPECT_TRUE (findRow (view, 24)->enabled) << "PADS";
    for (int id = 25; id <= 29; ++id)
        EXPECT_FALSE (findRow (view, id)->enabled) << id;
    EXPECT_TRUE (findRow (view, 30)->enabled) << "BROWSER";
    EXPECT_FALSE (findRow (view, 32)->enabled) << "Keyboard";
    EXPECT_TRUE (findRow (view, 34)->enabled) << "History";
}

// Two moments are kept apart: enabled states are read each time a menu is fetched, while the
// recent projects are read when the bar is built and again on rebuild.
TEST_F (MenuFixture, OpeningAMenuReadsEnabledStatesAgainButRecentEntriesWaitForARebuild)
{
    allowEverything();
    recent = {{"/p/a.qostudio", juce::File ("/p/a.qostudio")}, {"/p/b.qostudio", juce::File ("/p/b.qostudio")}};
    auto bar = makeBar();

    // These changes come after makeBar, so the bar can only know of them by asking again.
    project = false;
    edit = false;
    updater.available = false;
    recent.clear();

    const auto file = bar->getMenuForIndex (0, {});
    const auto rows = rowsOf (file);
    for (const int id : {1, 2, 36, 3, 4, 5, 7})
        EXPECT_FALSE (findRow (rows, id)->enabled) << id;
    // Preferences does not depend on an open project, an allowed edit or the updater.
    EXPECT_TRUE (findRow (rows, 6)->enabled);
    EXPECT_TRUE (findRow (rows, -1)->enabled) << "Load Recent keeps its rebuild state";
    ASSERT_EQ (rowsOf (*subMenuOf (file, "Load Recent")).size(), 2u);
    // Recent entries count up from id 1000, so the second of the two has 1001. Both are still
    // listed although `recent` is already empty.
    EXPECT_EQ (rowsOf (*subMenuOf (file, "Load Recent"))[1].id, 1001);
    EXPECT_FALSE (findRow (rowsOf (bar->getMenuForIndex (1, {})), 10)->enabled);

    // Now the empty list is read: the submenu becomes disabled and holds only the row with id 9.
    bar->rebuild();
    const auto rebuilt = bar->getMenuForIndex (0, {});
    EXPECT_FALSE (findRow (rowsOf (rebuilt), -1)->enabled);
    EXPECT_EQ (rowsOf (*subMenuOf (rebuilt, "Load Recent"))[0].id, 9);
}

TEST_F (MenuFixture, CommandsReachTheirTargets)
{
    // allowEverything is left out on purpose of the case: handleCommand passes the ids on even
    // though the queries for enabled states were never set.
    supplyEveryCommand();
    recent = {{"A", juce::File ("/p/a.qostudio")}, {"B", juce::File ("/p/b.qostudio")}};
    commands.getRecentProjects = [this] { return recent; };

    auto bar = makeBar();
    // Quitting and opening a link are replaced too, so ids 8, 38 and 39 leave a text in `calls`
    // and neither end the test program nor start a web browser.
    bar->requestQuit = [this] { calls.add ("quit"); };
    bar->openUrl = [this] (const juce::URL& url) { calls.add (url.toString (false)); };

    // `handled` is the expected return value of handleCommand; a null `call` means that no command
    // may run.
    struct Case
    {
        int id;
        bool handled;
        const char* call;
    };

    // Tools count from id 12, so id 17 gives tool 5. Pages have no such fixed distance: id 28 is
    // page 4 but id 29 is page 6. With two recent projects 1001 opens the second; 1002 and 5000
    // lie past the end and count as handled without opening anything, while 999 is below the range
    // and is refused.
    const Case cases[] = {
        {1, true, "new"},
        {2, true, "load"},
        {3, true, "save"},
        {4, true, "saveAs"},
        {5, true, "render"},
        {6, true, "preferences"},
        {8, true, "quit"},
        {10, true, "undo"},
        {11, true, "redo"},
        {12, true, "tool0"},
        {17, true, "tool5"},
        {18, true, "copy"},
        {19, true, "paste"},
        {20, true, "duplicate"},
        {21, true, "bounceNew"},
        {22, true, "bounceHere"},
        {23, true, "reverse"},
        {24, true, "page0"},
        {28, true, "page4"},
        {29, true, "page6"},
        {30, true, "page7"},
        {31, true, "workspace"},
        {32, true, "keyboard"},
        {33, true, "metronome"},
        {34, true, "history"},
        {35, true, "midi"},
        {36, true, "import"},
        {38, true, DesktopMenuBar::userGuideEnglishUrl},
        {39, true, DesktopMenuBar::userGuidePolishUrl},
        {1001, true, "open /p/b.qostudio"},
        {1002, true, nullptr},
        {5000, true, nullptr},
        {0, false, nullptr},
        {9, false, nullptr},
        {37, false, nullptr},
        {40, false, nullptr},
        {999, false, nullptr},
        {-3, false, nullptr},
    };

    for (const auto& c : cases)
    {
        // Emptied for each case, so the comparison also catches a command that runs twice or a
        // second one that runs along.
        calls.clear();
        EXPECT_EQ (bar->handleCommand (c.id), c.handled) << c.id;
        EXPECT_EQ (calls, c.call != nullptr ? juce::StringArray (c.call) : juce::StringArray()) << c.id;
    }

    // Id 7 stands apart from the table because it shows in the updater's counter and not in
    // `calls`.
    EXPECT_TRUE (bar->handleCommand (7));
    EXPECT_EQ (updater.checks, 1);
    currentUpdater = nullptr;
    // Without an updater the id still counts as handled.
    EXPECT_TRUE (bar->handleCommand (7));
}
