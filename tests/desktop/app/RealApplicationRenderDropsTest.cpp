#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "tests/audio/support/PadBeat.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"
#include "ui/layout/UiLayout.h"

#include <gtest/gtest.h>

#include <csignal>

// Offline renders where a musician drops audio, in the real application on a private display and
// JACK server, with the "A1 Sine" project whose song has a one-bar GROUP A pattern hitting A1 on
// beat 1 at its start. In one start: pad A1 dragged with SHIFT out of the pads page onto the empty SONG lanes
// at bar 3 becomes a new track with the pad's render as its clip at tick 768; that clip dragged
// with SHIFT onto pad B1 loads its audio there, and B1 sounds as loud as A1; the pattern clip and
// the new clip dragged together onto C1 load their bounce, whose two hits C1 plays 4 s apart.

using namespace qo::test;

namespace
{

constexpr int renderDropsPadFrames = 4800;

/** Rows of the song as the track area lays them out for this project, relative to it: GROUP A's
    header (32 px, its pattern clip on it), then each audio track (44 px); below, empty lanes. */
constexpr int renderDropsGroupRowHeight = 32;
constexpr int renderDropsTrackRowHeight = 44;

} // namespace

class RealApplicationRenderDrops : public RealApplicationMcpServerOnJack
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        auto made = std::make_unique<ApplicationOnJack> (renderDropsPadFrames);
        made->editProject = [] (qo::runtime::ProjectSession& session, const juce::File&)
        {
            qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
            auto& patterns = engine.getPatternEngine();
            const auto pattern = patterns.createPattern (0, "HIT");

            if (patterns.addEvent (pattern, 0, 0, {}) == 0 || engine.addPatternToArrangement (pattern, 0, 384) == 0)
                return false;

            session.commitSequencerEdit (engine, false);
            return session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song());
        };
        return made;
    }

    /** The track area on the screen and its regions, as the layout functions put them. */
    void findTrackArea()
    {
        const auto layout = app->places.playerLayout();
        area = app->places.inWindow (layout.upperBodyArea) + app->places.window.getPosition();
        regions = qo::desktop::computeTimelineAreaRegions (area.getWidth(), area.getHeight(),
                                                           layout.upperLeftColumnArea.getWidth());
    }

    /** A point of the track area, in the window (for xdotool): x at the tick, y from the area's top. */
    juce::Point<int> songPoint (qo::sequencer::Tick tick, int y) const
    {
        const qo::desktop::TimelineViewState view;
        const auto x = qo::desktop::tickToX (view, 384, regions.lanes.getX(), tick);
        return area.getPosition() + juce::Point<int> (x, y) - app->places.window.getPosition();
    }

    /** The centre of a group's button above the pads grid (0 is A), in the window. */
    juce::Point<int> groupButton (int group) const
    {
        const auto page = app->places.playerLayout().lowerPaneArea;
        const auto row = qo::ui::computePadsWorkspaceLayout (page.withZeroOrigin().reduced (14, 12), true).topRowArea;
        const auto width = row.getWidth() / 8;
        const auto wider = row.getWidth() - 8 * width;
        const auto x = group * width + std::min (group, wider);
        const auto button =
            juce::Rectangle<int> (row.getX() + x, row.getY(), width + (group < wider ? 1 : 0), row.getHeight());
        return app->places.inWindow (button + page.getPosition()).getCentre();
    }

    juce::Point<int> padCentre (int cell) const { return app->places.padCell (cell).getCentre(); }

    /** A real drag from one point of the window to another, through points in between so JUCE
        sees the pointer move; with SHIFT held throughout when asked. */
    bool dragBetween (juce::Point<int> from, juce::Point<int> to, bool shift)
    {
        juce::StringArray command{"xdotool"};

        if (shift)
            command.addArray ({"keydown", "shift"});

        command.addArray ({"mousemove", "--window", app->windowId, juce::String (from.x), juce::String (from.y),
                           "sleep", "0.2", "mousedown", "1", "sleep", "0.2"});

        for (int step = 1; step <= 12; ++step)
        {

            const auto point = from + (to - from) * step / 12;
            command.addArray ({"mousemove", "--window", app->windowId, juce::String (point.x), juce::String (point.y),
                               "sleep", "0.1"});
        }

        command.addArray ({"sleep", "0.3", "mouseup", "1"});

        if (shift)
            command.addArray ({"keyup", "shift"});

        return runTool (command, 60000).has_value();
    }

    bool clickInWindow (juce::Point<int> point, bool ctrl = false)
    {
        juce::StringArray command{"xdotool"};

        if (ctrl)
            command.addArray ({"keydown", "ctrl"});

        command.addArray ({"mousemove", "--window", app->windowId, juce::String (point.x), juce::String (point.y),
                           "sleep", "0.2", "click", "1", "sleep", "0.2"});

        if (ctrl)
            command.addArray ({"keyup", "ctrl"});

        return runTool (command).has_value();
    }

    /** The pad's sample name as the state reads it (group and pad from 1). */
    static juce::String sampleNameOf (const juce::var& state, int group, int pad)
    {
        if (const auto* groups = state["groups"].getArray())
            for (const auto& entry : *groups)
                if (static_cast<int> (entry["groupIndex"]) == group)
                    if (const auto* pads = entry["pads"].getArray())
                        for (const auto& padEntry : *pads)
                            if (static_cast<int> (padEntry["padIndex"]) == pad)
                                return padEntry["sampleName"].toString();

        return {};
    }

    /** The start ticks of the song's audio clips. */
    static std::vector<int> audioClipStarts (const juce::var& state)
    {
        std::vector<int> starts;

        if (const auto* clips = state["audioClips"].getArray())
            for (const auto& clip : *clips)
                starts.push_back (static_cast<int> (clip["timelineStartTick"]));

        return starts;
    }

    /** The shown group's pad 1 pressed while jack_capture records; its first channel. */
    juce::AudioBuffer<float> recordPadOne (double secondsAfter)
    {
        juce::String problem;
        auto recorded = app->recordPressOnLoadedA1 (secondsAfter, problem);
        EXPECT_TRUE (problem.isEmpty()) << problem;
        return recorded;
    }

    juce::Rectangle<int> area;
    qo::desktop::TimelineAreaRegions regions;
};

TEST_F (RealApplicationRenderDrops, APadDroppedOnTheSongAndSongAudioDroppedOnPadsArriveRendered)
{
    ASSERT_TRUE (app->loadRecentProject()) << "File > Load Recent did not load the project";
    findTrackArea();
    const auto rate = ApplicationOnJack::sampleRate;

    // A1 as the musician hears it, for the level of what is made from it.
    const auto heardA1 = recordPadOne (0.5);
    const auto a1 = findBurst (heardA1.getReadPointer (0), heardA1.getNumSamples(), rate);
    ASSERT_GT (a1.length(), 0) << "A1 did not sound";

    // A1 onto the empty lanes at bar 3: a new track with A1's render at tick 768.
    const auto emptyLanes = regions.lanes.getY() + renderDropsGroupRowHeight + 12;
    ASSERT_TRUE (dragBetween (padCentre (0), songPoint (768, emptyLanes) + juce::Point<int> (2, 0), true));
    const auto dropped = waitForState ([] (const juce::var& state) { return audioClipStarts (state).size() == 1; });
    ASSERT_EQ (audioClipStarts (dropped), std::vector<int> ({768})) << juce::JSON::toString (dropped);

    // That clip with SHIFT onto B1: B1 holds it and sounds as loud as A1.
    const auto clipPoint =
        songPoint (768, regions.lanes.getY() + renderDropsGroupRowHeight + renderDropsTrackRowHeight / 2) +
        juce::Point<int> (5, 0);
    ASSERT_TRUE (clickInWindow (groupButton (1)));
    ASSERT_TRUE (dragBetween (clipPoint, padCentre (0), true));
    const auto loadedB1 =
        waitForState ([] (const juce::var& state) { return sampleNameOf (state, 2, 1) == "A1 SINE RENDER"; });
    ASSERT_EQ (sampleNameOf (loadedB1, 2, 1), "A1 SINE RENDER") << juce::JSON::toString (loadedB1);

    const auto heardB1 = recordPadOne (0.5);
    const auto b1 = findBurst (heardB1.getReadPointer (0), heardB1.getNumSamples(), rate);
    ASSERT_GT (b1.length(), 0) << "B1 did not sound";
    EXPECT_NEAR (juce::Decibels::gainToDecibels (b1.peak / a1.peak), 0.0f, 0.2f);

    // The pattern clip and the new clip together with SHIFT onto C1: their bounce, two hits 4 s apart.
    ASSERT_TRUE (
        clickInWindow (songPoint (0, regions.lanes.getY() + renderDropsGroupRowHeight / 2) + juce::Point<int> (12, 0)));
    ASSERT_TRUE (clickInWindow (clipPoint, true));
    ASSERT_TRUE (clickInWindow (groupButton (2)));
    ASSERT_TRUE (dragBetween (clipPoint, padCentre (0), true));
    const auto loadedC1 =
        waitForState ([] (const juce::var& state) { return sampleNameOf (state, 3, 1).startsWith ("BOUNCE"); });
    ASSERT_EQ (sampleNameOf (loadedC1, 3, 1), "BOUNCE 2 CLIPS") << juce::JSON::toString (loadedC1);

    const auto heardC1 = recordPadOne (4.6);
    const auto onsets = findPadBeatOnsets (heardC1.getReadPointer (0), heardC1.getNumSamples(), rate);
    ASSERT_EQ (onsets.size(), 2u);
    EXPECT_NEAR (onsets[1].frame - onsets[0].frame, 4 * rate, rate / 500) << "4.0 s apart within 2 ms";

    // The project changed: the signal asks "Leave QO Studio?", LEAVE WITHOUT SAVING ends it.
    auto& running = *app->application;
    ASSERT_EQ (::kill (running.pid, SIGTERM), 0);
    const auto& places = app->places;
    const auto panel = places.onScreen (places.decisionPanel().getPosition() + juce::Point<int> (12, 12));
    const auto asked = waitForScreen (
        places.window, [&] (const Screenshot& shot)
        { return shot.at (panel.x, panel.y) == themeColour (qo::ui::ThemeColourRole::modalBackground); });
    ASSERT_TRUE (asked.has_value()) << "no \"Leave QO Studio?\" question; " << running.describeForFailure();
    ASSERT_TRUE (clickAt (app->windowId, places.decision().discard.getCentre()));
    const auto exitCode = running.waitForExit();
    ASSERT_TRUE (exitCode.has_value()) << running.describeForFailure();
    EXPECT_EQ (*exitCode, 0) << running.describeForFailure();
}
