/*
 * Loads and saves the workspace window state through a JUCE property set and checks what happens
 * to odd or absent values. Loading does not trust the stored text: pages fall back to defaults,
 * ratios are clamped and malformed bounds become an empty rectangle. Saving is checked through the
 * raw stored text as well as by loading it again.
 */
#include "desktop/workspace/WorkspaceLayoutPersistence.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
namespace keys = qo::desktop::workspaceLayoutKeys;

TEST (WorkspaceLayoutPersistence, PageTextsReadTrimmedAndCaseBlindAndAnythingElseKeepsTheDefault)
{
    const struct
    {
        const char* stored;
        Page expected;
    } cases[] = {{"Song", Page::pool},  {"pool", Page::pool}, {" SONG ", Page::pool},
                 {"drums", Page::pads}, {"live", Page::live}, {"", Page::pads}};

    for (const auto& c : cases)
    {
        // A new set and state for each row, so a value from the row before cannot pass for the
        // result.
        juce::PropertySet settings;
        settings.setValue (keys::embeddedPage, c.stored);
        DesktopWorkspaceWindowState state;
        loadWorkspaceLayout (settings, state);
        EXPECT_EQ (state.embeddedPage, c.expected) << c.stored;
    }
}

TEST (WorkspaceLayoutPersistence, RatiosAreClampedAndBoundsBelowTheMinimumAreRefused)
{
    // Each row tests a ratio and a bounds text that do not affect each other: 0.9 is clamped to
    // 0.75 while the 200 px wide bounds beside it are refused. Bounds need exactly four whole
    // numbers. Spaces and a plus sign are accepted, and 240 by 160 is still large enough.
    const struct
    {
        double ratio;
        float expectedRatio;
        const char* bounds;
        juce::Rectangle<int> expectedBounds;
    } cases[] = {
        {0.9, 0.75f, "10,20,200,300", {}},
        {0.1, 0.25f, "10,20,1000,700", {10, 20, 1000, 700}},
        {0.6, 0.6f, " -5 , +8 , 240 , 160 ", {-5, 8, 240, 160}},
        {0.5, 0.5f, "10,20,1000", {}},
        {0.5, 0.5f, "10,20,1000,700,4", {}},
        {0.5, 0.5f, "a,20,1000,700", {}},
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue (keys::splitRatio, c.ratio);
        settings.setValue (keys::detachedBounds, c.bounds);
        DesktopWorkspaceWindowState state;
        loadWorkspaceLayout (settings, state);
        EXPECT_FLOAT_EQ (state.splitRatio, c.expectedRatio) << c.ratio;
        EXPECT_EQ (state.detachedBounds, c.expectedBounds) << c.bounds;
    }
}

TEST (WorkspaceLayoutPersistence, NothingStoredGivesTheDefaults)
{
    juce::PropertySet settings;
    DesktopWorkspaceWindowState state;
    // Set away from the defaults on purpose: loading from an empty set must overwrite what the
    // state held, not leave it.
    state.detached = true;
    state.splitRatio = 0.7f;
    loadWorkspaceLayout (settings, state);
    EXPECT_FALSE (state.detached);
    EXPECT_FALSE (state.collapsed);
    EXPECT_FLOAT_EQ (state.splitRatio, 0.5f);
    EXPECT_EQ (state.leftPage, Page::mixer);
    EXPECT_EQ (state.rightPage, Page::steps);
}

TEST (WorkspaceLayoutPersistence, ASavedLayoutReadsBackAndEmptyBoundsLeaveTheStoredOnes)
{
    juce::PropertySet settings;
    settings.setValue (keys::detachedBounds, "100,120,1000,640");

    DesktopWorkspaceWindowState saved;
    saved.detached = true;
    saved.collapsed = true;
    saved.embeddedPage = Page::live;
    saved.leftPage = Page::pool;
    saved.rightPage = Page::piano;
    saved.splitRatio = 0.3f;
    saveWorkspaceLayout (settings, saved);

    // The pool page is stored as "song", a text that loading maps back to the pool page.
    EXPECT_EQ (settings.getValue (keys::leftPage), "song");
    EXPECT_EQ (settings.getValue (keys::rightPage), "piano");
    EXPECT_EQ (settings.getValue (keys::detachedBounds), "100,120,1000,640");

    DesktopWorkspaceWindowState read;
    loadWorkspaceLayout (settings, read);
    // The saved state had empty bounds, so the stored ones were kept and then loaded. They are
    // filled in here because the comparison would otherwise differ in the bounds alone.
    saved.detachedBounds = {100, 120, 1000, 640};
    EXPECT_TRUE (isSameWorkspaceWindowState (read, saved));

    saved.detachedBounds = {5, 6, 700, 500};
    saveWorkspaceLayout (settings, saved);
    EXPECT_EQ (settings.getValue (keys::detachedBounds), "5,6,700,500");
}
