#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/ruler/TimelineRulerLayout.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

// The SONG page's ruler and track list in the real application, on a display of its own and a
// private JACK server, with the tool server on: a library project whose song holds a GROUP A
// pattern, loaded with File > Load Recent. A click on the ruler's "+" where its layout puts it,
// then on ADD STEREO TRACK, gives the project "AUDIO 1", stereo, as the tool server reads it; a
// click on that track's M lights it as one undo step (one Ctrl+Z puts it out and keeps the
// track), and a second Ctrl+Z removes the track.

using namespace qo::test;

namespace
{
juce::File writeGroupASong (const juce::File& library)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    const auto pattern = engine.getPatternEngine().createPattern (0, "VERSE");
    engine.getPatternEngine().addEvent (pattern, 0, 0, {});

    if (engine.addPatternToArrangement (pattern, 0, 768) == 0)
        return {};

    session.commitSequencerEdit (engine, false);

    if (! session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Tracks.qostudio");
    return qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {}).succeeded
               ? package
               : juce::File();
}

/** "name/channelMode" of every audio track the tool server lists. */
juce::StringArray audioTracksOf (const juce::var& state)
{
    juce::StringArray tracks;

    if (const auto* list = state["audioTracks"].getArray())
        for (const auto& track : *list)
            tracks.add (track["name"].toString() + "/" + track["channelMode"].toString());

    return tracks;
}
} // namespace

class RealApplicationTimelineTracks : public RealApplicationMcpServerOnJack
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        return std::make_unique<ApplicationOnJack> (writeGroupASong);
    }
};

TEST_F (RealApplicationTimelineTracks, ThePlusMenuAddsAStereoTrackWhoseMuteIsOneStepAndCtrlZRemovesIt)
{
    const auto walked = app->chooseLoadRecent();
    ASSERT_TRUE (walked.isEmpty()) << walked;
    const auto loaded = waitForState (
        [] (const juce::var& state)
        { return state["timelineItems"].getArray() != nullptr && ! state["timelineItems"].getArray()->isEmpty(); });
    ASSERT_TRUE (audioTracksOf (loaded).isEmpty()) << juce::JSON::toString (loaded);

    // "+" where the ruler's layout puts it over the track list, then the menu's first item: the
    // list hangs 6 px below the button, left-aligned, 4 px of padding over 40 px rows.
    const auto layout = app->places.playerLayout();
    const auto strip = app->places.inWindow (layout.upperStripArea);
    const auto trackListWidth = layout.upperLeftColumnArea.getWidth();
    const auto ruler = qo::desktop::computeTimelineRulerLayout (strip.getWidth(), strip.getHeight(), trackListWidth);
    const auto plus = ruler.addButton + strip.getPosition();
    ASSERT_EQ (ruler.addButton, juce::Rectangle<int> (12, 4, 30, 18));
    const auto firstItem = juce::Point<int> (plus.getX() + 40, plus.getBottom() + 6 + 4 + 20);
    const auto menuOnScreen =
        juce::Rectangle<int> (firstItem.x - 20, firstItem.y - 10, 60, 20) + app->places.window.getPosition();
    const auto beforeMenu = takeScreenshot (menuOnScreen);
    ASSERT_TRUE (beforeMenu.has_value());
    ASSERT_TRUE (clickAt (app->windowId, plus.getCentre()));
    ASSERT_TRUE (waitForScreen (menuOnScreen, [&] (const Screenshot& shot) { return ! shot.sameAs (*beforeMenu); }))
        << "the menu never showed";
    ASSERT_TRUE (clickAt (app->windowId, firstItem));

    const auto added = waitForState ([] (const juce::var& state) { return ! audioTracksOf (state).isEmpty(); });
    EXPECT_EQ (audioTracksOf (added), juce::StringArray ("AUDIO 1/stereo")) << juce::JSON::toString (added);

    // The track's M under GROUP A's 32 px header: lit means its 3 px bar in the selected text.
    const auto body = app->places.inWindow (layout.upperBodyArea);
    const auto lanesTop = body.getY() + qo::desktop::timelineBandHeight;
    const auto mute = qo::desktop::timelineTrackControlCells ({body.getX(), lanesTop + 32, trackListWidth, 44}).mute;
    const auto barPixel = app->places.window.getPosition() + juce::Point<int> (mute.getCentreX(), mute.getBottom() - 2);
    const auto lit = themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);
    const auto litNow = [&] (bool wanted)
    {
        return waitForScreen (juce::Rectangle<int> (barPixel.x - 2, barPixel.y - 1, 4, 2), [&] (const Screenshot& shot)
                              { return nearColour (shot.at (barPixel.x, barPixel.y), lit, 12) == wanted; })
            .has_value();
    };

    ASSERT_TRUE (litNow (false)) << "M starts dark";
    const auto generation = static_cast<int> (added["modelGeneration"]);
    ASSERT_TRUE (clickAt (app->windowId, mute.getCentre()));
    EXPECT_TRUE (litNow (true)) << "M lights up";
    const auto muted = waitForState ([&] (const juce::var& state)
                                     { return static_cast<int> (state["modelGeneration"]) > generation; });
    EXPECT_EQ (static_cast<int> (muted["modelGeneration"]), generation + 1) << "one change";

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    EXPECT_TRUE (litNow (false)) << "one Ctrl+Z undoes the whole mute";
    EXPECT_EQ (audioTracksOf (readState()), juce::StringArray ("AUDIO 1/stereo")) << "and only the mute";

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    const auto removed = waitForState ([] (const juce::var& state) { return audioTracksOf (state).isEmpty(); });
    EXPECT_TRUE (audioTracksOf (removed).isEmpty()) << juce::JSON::toString (removed);
}
