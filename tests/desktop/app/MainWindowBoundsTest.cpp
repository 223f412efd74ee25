/*
 * Checks the functions that turn window bounds into stored text and back, and those that decide
 * whether such bounds can be used on the present displays. Display areas are passed in as plain
 * rectangles, so most cases need no real screen; only the last test asks the desktop.
 */
#include "desktop/app/MainWindowBounds.h"

#include <gtest/gtest.h>

using qo::ui::fitWindowBounds;
using qo::ui::formatWindowBounds;
using qo::ui::isWindowBoundsVisible;
using qo::ui::parseWindowBounds;
using Rect = juce::Rectangle<int>;

TEST (MainWindowBounds, StoredTextIsAcceptedOnlyInItsStrictForm)
{
    struct Case
    {
        const char* text;
        std::optional<Rect> expected;
    };

    // Spaces around a number and a plus sign are accepted, a space within a number is not. The
    // smallest accepted size is 240 x 160, so 239 and 159 fail by one. A number too large for an
    // int makes the whole text invalid.
    const Case cases[] = {
        {"10,20,1200,800", Rect (10, 20, 1200, 800)},
        {"10,20,1200,800 ", Rect (10, 20, 1200, 800)},
        {" +10, -20 ,1200,800", Rect (10, -20, 1200, 800)},
        {"-1920,0,1280,720", Rect (-1920, 0, 1280, 720)},
        {"0,0,240,160", Rect (0, 0, 240, 160)},
        {"10,20,1200", std::nullopt},
        {"10,20,1200,800,5", std::nullopt},
        {"10,20,1200,abc", std::nullopt},
        {"10,20,239,800", std::nullopt},
        {"10,20,1200,159", std::nullopt},
        {"+,20,1200,800", std::nullopt},
        {"1 0,20,1200,800", std::nullopt},
        {"10.5,20,1200,800", std::nullopt},
        {"0x10,20,1200,800", std::nullopt},
        {"10,,1200,800", std::nullopt},
        {"99999999999,20,1200,800", std::nullopt},
        {"", std::nullopt},
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseWindowBounds (c.text), c.expected) << "\"" << c.text << "\"";
}

TEST (MainWindowBounds, FormattedBoundsReadBackUnchanged)
{
    // The negative position is that of a window on a display left of the primary one.
    for (const auto bounds : {Rect (10, 20, 1200, 800), Rect (-1920, -5, 1280, 720)})
    {
        EXPECT_EQ (parseWindowBounds (formatWindowBounds (bounds)), bounds);
        EXPECT_FALSE (formatWindowBounds (bounds).containsChar (' '));
    }

    EXPECT_EQ (formatWindowBounds ({-1920, 0, 1280, 720}), "-1920,0,1280,720");
}

TEST (MainWindowBounds, OnlyBoundsWhollyInsideOneDisplayAreFitting)
{
    const juce::Array<Rect> displays{Rect (0, 0, 1920, 1040), Rect (-1920, 0, 1920, 1080)};

    struct Case
    {
        Rect bounds;
        bool visible;
    };

    // The bounds at x -640 reach to 640: the two displays cover them together, but neither does
    // alone, so they are refused. Those at x 1000 end at 2200, past the edge at 1920.
    const Case cases[] = {
        {{10, 20, 1200, 800}, true},   {{0, 0, 1920, 1040}, true},      {{-1920, 0, 1280, 720}, true},
        {{-640, 0, 1280, 720}, false}, {{1000, 500, 1200, 800}, false}, {{10, 20, 239, 800}, false},
        {{10, 20, 1200, 159}, false},  {{-5000, 0, 1280, 720}, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (isWindowBoundsVisible (c.bounds, displays), c.visible) << c.bounds.toString();
}

TEST (MainWindowBounds, FittingFallsBackToThePrimaryAreaThenToAFixedRectangle)
{
    const juce::Array<Rect> displays{Rect (0, 0, 1920, 1040), Rect (1920, 0, 1280, 1024)};

    // Spans 2000 to 3000 and fits the second display, which ends at 3200. The next one spans 1500
    // to 2500, crosses the edge at 1920 and falls back to the first area.
    EXPECT_EQ (fitWindowBounds (Rect (2000, 10, 1000, 700), displays), Rect (2000, 10, 1000, 700));
    EXPECT_EQ (fitWindowBounds (Rect (1500, 10, 1000, 700), displays), displays[0]);
    EXPECT_EQ (fitWindowBounds (std::nullopt, displays), displays[0]);
    EXPECT_EQ (fitWindowBounds (Rect (10, 10, 1000, 700), {}), Rect (80, 80, 1280, 720));
}

TEST (MainWindowBounds, DisplayAreasStartWithThePrimaryAndHaveNoDuplicates)
{
    const auto areas = qo::ui::collectDisplayUserAreas();
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (primary == nullptr)
        GTEST_SKIP() << "no display";

    ASSERT_FALSE (areas.isEmpty());
    EXPECT_EQ (areas.getFirst(), primary->userArea);

    // indexOf gives the first equal entry, so a duplicate would report a smaller index than its
    // own.
    for (int i = 0; i < areas.size(); ++i)
        EXPECT_EQ (areas.indexOf (areas[i]), i);
}
