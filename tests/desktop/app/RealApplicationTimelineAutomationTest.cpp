#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/automation/TimelineAutomationPainter.h"
#include "desktop/timeline/automation/TimelineAutomationRules.h"
#include "desktop/timeline/ruler/TimelineRulerLayout.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/support/ColourMatch.h"
#include "ui/theme/GroupPalette.h"

#include <gtest/gtest.h>

// Automation mode of the SONG page in the real application: a library project whose song has a
// 2-bar GROUP A pattern at tick 0 and a LEVEL lane on GROUP A (points at beats 2 and 24, both at
// -96 dB, on the lane's bottom margin), loaded with File > Load Recent. A click on the ruler's
// "A" shows the lanes with their points; a click in GROUP A's lane puts a point where the lane's
// value and tick rules say, and one Ctrl+Z takes it away again.

using namespace qo::test;

namespace
{
constexpr int groupHeaderHeight = 32;

juce::File writeAutomatedSong (const juce::File& library)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});

    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");

    for (int step = 0; step < 8; ++step)
        patterns.addEvent (pattern, 0, step * 96, {});

    if (engine.addPatternToArrangement (pattern, 0, 768) == 0)
        return {};

    session.commitSequencerEdit (engine, false);

    qo::domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    lane.points = {{2.0, -96.0}, {24.0, -96.0}};

    if (! session.setGroupAutomationLane (1, lane) ||
        ! session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Automated.qostudio");
    const auto outcome =
        qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
    return outcome.succeeded ? package : juce::File();
}

qo::domain::AutomationParameterDescriptor levelParameter()
{
    return {"mix.levelDecibels", "LEVEL", "dB", qo::domain::AutomationValueType::continuous, -96.0, 12.0, 0.0};
}
} // namespace

TEST (RealApplicationTimelineAutomation, TheRulersAShowsTheLaneAClickAddsAPointAndCtrlZTakesItBack)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack app (writeAutomatedSong);
    ASSERT_EQ (app.start(), "");
    const auto walked = app.chooseLoadRecent();
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto& places = app.places;
    const auto layout = places.playerLayout();
    const auto area = places.inWindow (layout.upperBodyArea) + places.window.getPosition();
    const auto regions = qo::desktop::computeTimelineAreaRegions (area.getWidth(), area.getHeight(),
                                                                  layout.upperLeftColumnArea.getWidth());
    const auto lanes = regions.lanes;
    const juce::Rectangle<int> groupLane (lanes.getX(), lanes.getY(), lanes.getWidth(), groupHeaderHeight);
    const qo::desktop::TimelineViewState view;
    const auto accent = themeColour (qo::ui::ThemeColourRole::accent);
    juce::String lastSeen;

    // A point's disc is accent at its centre; `where` is relative to the track area.
    const auto discAt = [&] (const Screenshot& shot, juce::Point<int> where)
    {
        const auto p = area.getPosition() + where;
        return nearColour (shot.at (p.x, p.y), accent, 24);
    };
    const auto positionOf = [&] (double beat, double value) {
        return qo::desktop::automationPointPosition (view, 384, lanes, groupLane, levelParameter(), {beat, value});
    };

    // The loaded song: GROUP A's pattern clip on its row, 5 px above the row's bottom (below its
    // notes), in the group's colour over the lanes.
    const auto clipFill = themeColour (qo::ui::ThemeColourRole::timelineBackground)
                              .overlaidWith (qo::ui::groupColour (0).withAlpha (0.18f));
    const juce::Point<int> inClip (lanes.getX() + 30, lanes.getY() + groupHeaderHeight - 5);
    const auto firstPoint = positionOf (2.0, -96.0);
    const auto loaded = waitForScreen (area,
                                       [&] (const Screenshot& now)
                                       {
                                           const auto p = area.getPosition() + inClip;
                                           lastSeen = now.at (p.x, p.y).toString();
                                           return nearColour (now.at (p.x, p.y), clipFill, 12);
                                       });
    ASSERT_TRUE (loaded.has_value()) << "GROUP A's clip does not show: " << lastSeen;
    ASSERT_FALSE (discAt (*loaded, firstPoint)) << "the lane shows before automation mode";

    // "A" where the ruler's layout puts it over the track list.
    const auto strip = places.inWindow (layout.upperStripArea);
    const auto ruler = qo::desktop::computeTimelineRulerLayout (strip.getWidth(), strip.getHeight(),
                                                                layout.upperLeftColumnArea.getWidth());
    ASSERT_TRUE (clickAt (app.windowId, (ruler.automationButton + strip.getPosition()).getCentre()));

    ASSERT_TRUE (waitForScreen (area,
                                [&] (const Screenshot& now)
                                {
                                    lastSeen =
                                        now.at (area.getX() + firstPoint.x, area.getY() + firstPoint.y).toString();
                                    return discAt (now, firstPoint);
                                })
                     .has_value())
        << "\"A\" did not show GROUP A's lane in automation mode: " << lastSeen;

    // A click in GROUP A's lane, 300 px into the lanes and 10 px below the row's top: a point
    // at the snapped tick (1/16) and the value of that height.
    const juce::Point<int> press (lanes.getX() + 300, lanes.getY() + 10);
    const auto tick = qo::desktop::automationTickAtX (view, 384, lanes.getX(), press.x, 24, false);
    const auto value = qo::desktop::automationValueForY (groupLane, levelParameter(), press.y);
    const auto added = positionOf (static_cast<double> (tick) / 96.0, value);
    ASSERT_NEAR (value, -3.5, 1e-9);

    const auto beforeClick = takeScreenshot (area);
    ASSERT_TRUE (beforeClick.has_value());
    ASSERT_FALSE (discAt (*beforeClick, added)) << "a point already shows there";
    ASSERT_TRUE (clickAt (app.windowId, places.inWindow (layout.upperBodyArea).getPosition() + press));
    // The pointer moves off the lane: no hover over a point changes the picture.
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", app.windowId, 4, 4)));
    ASSERT_TRUE (waitForScreen (area, [&] (const Screenshot& now) { return discAt (now, added); }).has_value())
        << "the click added no point where the lane's rules put it";

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    ASSERT_TRUE (waitForScreen (area, [&] (const Screenshot& now) { return ! discAt (now, added); }).has_value())
        << "Ctrl+Z did not take the point away";
    const auto afterUndo = takeScreenshot (area);
    ASSERT_TRUE (afterUndo.has_value());
    EXPECT_TRUE (discAt (*afterUndo, firstPoint)) << "the lane's own points stay";
}
