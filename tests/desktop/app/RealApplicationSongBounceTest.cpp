#include "desktop/sequencer/StepGridLayout.h"
#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/desktop/app/RealApplicationToolBeat.h"
#include "tests/desktop/app/RenderDialogDriving.h"
#include "tests/desktop/support/BeatProjects.h"

#include <gtest/gtest.h>

#include <set>

// A musician's song render and bounce in the real application on a private display and JACK
// server, with the beat project "Beat" (an empty song) and the desktop's opener a stand-in: the
// BEAT pattern's card dragged from the STEPS page onto GROUP A's row at bars 1 and 2; File >
// Render (Ctrl+Shift+R), RANGE ALL, RENDER writes Renders/Beat.wav at 44.1 kHz, 24-bit, two bars
// and the kept tail long, the beat's hits twice at their ticks with their tones, as loud as the
// render tool's file of that song, and hands the folder to the opener. Then both clips selected
// with clicks, Ctrl+B bounces them to a new track, GROUP A's MUTE silences the pads, and PLAY
// sounds the beat from the bounce track alone, in time and each hit as loud as the pads played
// it; two Ctrl+Z take the mute and the track away.

using namespace qo::test;

namespace qo::test::real_application_song_bounce
{
constexpr int renderRate = 44100;
constexpr int barTicks = 4 * beatQuarterTicks;

/** GROUP A's header row over the lanes, as the track area lays it out (32 px). */
constexpr int groupRowHeight = 32;

/** The number of audio tracks the state lists. */
int trackCount (const juce::var& state)
{
    return state["audioTracks"].size();
}

/** The ticks where the song's placed patterns start: each placement is a pad clip per pad the
    pattern plays, all starting together. */
std::vector<int> patternClipStarts (const juce::var& state)
{
    std::set<int> starts;

    if (const auto* items = state["timelineItems"].getArray())
        for (const auto& item : *items)
            if (item["kind"].toString() == "pad_clip")
                starts.insert (static_cast<int> (item["timelineStartTick"]));

    return {starts.begin(), starts.end()};
}

/** The largest absolute sample of a file's audio. */
float peakOf (const juce::AudioBuffer<float>& audio)
{
    auto peak = 0.0f;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));

    return peak;
}
} // namespace qo::test::real_application_song_bounce

namespace sb = qo::test::real_application_song_bounce;

class RealApplicationSongBounce : public RealApplicationToolBeat
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        opener = std::make_unique<StandInOpener>();
        writer.writeBeat();
        return std::make_unique<ApplicationOnJack> (
            [this] (const juce::File& library)
            {
                libraryFolder = library;
                // The project itself is called "Beat", so the dialog names its render so.
                auto project = writer.session.getProject();
                project.setProjectName ("Beat");
                library.createDirectory();
                package = library.getChildFile ("Beat.qostudio");
                const auto saved =
                    qo::project::saveProjectPackage (project, package, writer.session.getSessionDirectory(), {});
                EXPECT_TRUE (saved.succeeded) << saved.message;
                return package;
            });
    }

    /** The track area on the screen and its regions, as the layout functions put them. */
    void findTrackArea()
    {
        const auto layout = app->places.playerLayout();
        area = app->places.inWindow (layout.upperBodyArea);
        trackListWidth = layout.upperLeftColumnArea.getWidth();
        regions = qo::desktop::computeTimelineAreaRegions (area.getWidth(), area.getHeight(), trackListWidth);
    }

    /** A point of GROUP A's row in the window: x a little after the tick. */
    juce::Point<int> groupRowPoint (int tick, int pixelsAfter) const
    {
        const qo::desktop::TimelineViewState view;
        const auto x = qo::desktop::tickToX (view, sb::barTicks, regions.lanes.getX(), tick) + pixelsAfter;
        return area.getPosition() + juce::Point<int> (x, regions.lanes.getY() + sb::groupRowHeight / 2);
    }

    /** Where a press on the STEPS page's pattern card starts its drag, in the window. */
    juce::Point<int> patternCardPoint() const
    {
        const auto page = app->places.playerLayout().lowerPaneArea;
        const auto regionsOfPage = qo::desktop::computePatternEditorRegions (page.withZeroOrigin());
        const auto card = qo::desktop::layoutPatternSidebar (regionsOfPage.sidebar).card;
        return app->places.inWindow (qo::desktop::patternCardPreviewArea (card) + page.getPosition()).getCentre();
    }

    /** Gives the player the keyboard with a click on the header's title, which does nothing
        else, and presses the keys. */
    bool pressOnThePlayer (const juce::StringArray& keys) const
    {
        const auto header = app->places.playerLayout().headerArea;
        const auto title =
            qo::desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).title + header.getPosition();
        return clickAt (app->windowId, app->places.inWindow (title).getCentre()) && pressKeys (keys);
    }

    /** A real drag from one point of the window to another, through points in between so JUCE
        sees the pointer move and the drop target its drag. */
    bool dragBetween (juce::Point<int> from, juce::Point<int> to) const
    {
        juce::StringArray command{"xdotool",
                                  "mousemove",
                                  "--window",
                                  app->windowId,
                                  juce::String (from.x),
                                  juce::String (from.y),
                                  "sleep",
                                  "0.2",
                                  "mousedown",
                                  "1",
                                  "sleep",
                                  "0.2"};

        for (int step = 1; step <= 12; ++step)
        {
            const auto point = from + (to - from) * step / 12;
            command.addArray ({"mousemove", "--window", app->windowId, juce::String (point.x), juce::String (point.y),
                               "sleep", "0.1"});
        }

        command.addArray ({"sleep", "0.3", "mouseup", "1"});
        return runTool (command, 60000).has_value();
    }

    bool clickInWindow (juce::Point<int> point, bool ctrl) const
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

    /** PLAY and STOP of the transport footer, clicked. */
    void playSong() const { clickInWindow (app->places.footerControl (1).getCentre(), false); }
    void stopSong() const { clickInWindow (app->places.footerControl (0).getCentre(), false); }

    std::unique_ptr<StandInOpener> opener;
    BeatProjectWriter writer{ApplicationOnJack::sampleRate};
    juce::File libraryFolder;
    juce::File package;
    juce::Rectangle<int> area;
    int trackListWidth = 0;
    qo::desktop::TimelineAreaRegions regions;
};

TEST_F (RealApplicationSongBounce, TheBeatDraggedOntoTheSongRendersAndItsBounceSoundsAloneUntilTwoUndos)
{
    ASSERT_EQ (whyTheProjectDidNotLoad (package), "");
    ASSERT_TRUE (sb::patternClipStarts (readState()).empty()) << "the song starts empty";
    findTrackArea();

    // The STEPS page (Ctrl+2) shows BEAT, the pattern of GROUP A, on its card.
    const auto pane = app->places.inWindow (app->places.playerLayout().lowerPaneArea);
    const auto beforeSteps = takeScreenshot (pane + app->places.window.getPosition());
    ASSERT_TRUE (beforeSteps.has_value());
    ASSERT_TRUE (pressOnThePlayer ({"ctrl+2"}));
    ASSERT_TRUE (waitForChangeThatSettles (pane + app->places.window.getPosition(), *beforeSteps).has_value())
        << "Ctrl+2 did not show the STEPS page";

    // The card onto GROUP A's row at bar 1, then at bar 2.
    ASSERT_TRUE (dragBetween (patternCardPoint(), groupRowPoint (0, 2)));
    ASSERT_EQ (sb::patternClipStarts (
                   waitForState ([] (const juce::var& state) { return sb::patternClipStarts (state).size() == 1; })),
               std::vector<int> ({0}))
        << "the first drop placed no clip at bar 1";
    ASSERT_TRUE (dragBetween (patternCardPoint(), groupRowPoint (sb::barTicks, 2)));
    const auto placed =
        waitForState ([] (const juce::var& state) { return sb::patternClipStarts (state).size() == 2; });
    ASSERT_EQ (sb::patternClipStarts (placed), std::vector<int> ({0, sb::barTicks})) << juce::JSON::toString (placed);

    // The render tool's file of that song, for its peak.
    const auto renders = libraryFolder.getChildFile ("Renders");
    const auto tool = callAll ({{"qo_render_song_master", R"({"range": "all", "name": "Beat by the tool"})", {}}});
    ASSERT_EQ (tool.size(), 1);
    const auto toolFile = qo::test::readAudioFileContents (renders.getChildFile ("Beat by the tool.wav"));
    ASSERT_TRUE (toolFile.has_value()) << juce::JSON::toString (tool[0]);

    // Ctrl+Shift+R, RANGE: ALL, RENDER.
    const RenderDialogDriver dialog (app->places, app->windowId);
    ASSERT_EQ (dialog.open(), "");
    ASSERT_EQ (dialog.choose (&qo::desktop::SettingsRenderModalLayout::range, 1), "") << "RANGE: ALL";
    ASSERT_TRUE (dialog.render());
    EXPECT_TRUE (opener->waitUntilOpened (renders, 1))
        << "the Renders folder was not handed to xdg-open; " << app->application->describeForFailure();

    const auto rendered = qo::test::readAudioFileContents (renders.getChildFile ("Beat.wav"));
    ASSERT_TRUE (rendered.has_value()) << "no Renders/Beat.wav";
    EXPECT_EQ (rendered->sampleRate, static_cast<double> (sb::renderRate));
    EXPECT_EQ (rendered->bitsPerSample, 24);
    EXPECT_EQ (rendered->audio.getNumSamples(), 183015)
        << "two bars at 120 BPM (192,000 frames of JACK's 48 kHz) and 150 ms of kept tail, at 44.1 kHz";
    const auto onsets =
        findPadBeatOnsets (rendered->audio.getReadPointer (0), rendered->audio.getNumSamples(), sb::renderRate);
    ASSERT_EQ (onsets.size(), 2 * beatLoop (sb::renderRate).size());
    EXPECT_LE (std::abs (onsets.front().frame), 2) << "the first hit at tick 0";
    EXPECT_EQ (whyNotTheLoopedBeat (onsets, beatLoop (sb::renderRate),
                                    beatFramesForTicks (sb::barTicks, sb::renderRate), 2, 16),
               "");
    EXPECT_NEAR (sb::peakOf (rendered->audio), sb::peakOf (toolFile->audio), 1.0f / 8388608.0f)
        << "as loud as the render tool's file of the song";

    // The song as the pads play it, for the level of each hit.
    juce::String problem;
    const auto fromThePads = recordFromFirstSound (4.5, problem, [&] { playSong(); });
    ASSERT_TRUE (problem.isEmpty()) << problem;
    stopSong();
    ASSERT_EQ (whyNotTheLoopedBeat (fromThePads.onsets, beatLoop (tool_beat::beatRate),
                                    beatFramesForTicks (sb::barTicks, tool_beat::beatRate), tool_beat::beatRate / 500,
                                    12),
               "")
        << "the song did not play the beat";

    // Both clips selected with clicks (the second with Ctrl), Ctrl+B: a new track holds the bounce.
    const auto tracksBefore = sb::trackCount (placed);
    ASSERT_TRUE (clickInWindow (groupRowPoint (0, 12), false));
    ASSERT_TRUE (clickInWindow (groupRowPoint (sb::barTicks, 12), true));
    ASSERT_TRUE (pressKeys ({"ctrl+b"}));
    const auto bounced =
        waitForState ([&] (const juce::var& state) { return sb::trackCount (state) == tracksBefore + 1; });
    ASSERT_EQ (sb::trackCount (bounced), tracksBefore + 1) << "Ctrl+B made no bounce track";
    const auto bounceTrack = bounced["audioTracks"][tracksBefore];
    EXPECT_TRUE (bounceTrack["name"].toString().startsWith ("BOUNCE ")) << juce::JSON::toString (bounceTrack);

    // GROUP A's MUTE in its header, then PLAY: the beat from the bounce track alone, in time.
    const auto mute = qo::desktop::timelineMuteSoloColumn (
                          {area.getX(), area.getY() + regions.lanes.getY(), trackListWidth, sb::groupRowHeight})
                          .first;
    const auto generation = static_cast<int> (bounced["modelGeneration"]);
    ASSERT_TRUE (clickInWindow (mute.getCentre(), false));
    const auto muted = waitForState ([&] (const juce::var& state)
                                     { return static_cast<int> (state["modelGeneration"]) > generation; });
    ASSERT_GT (static_cast<int> (muted["modelGeneration"]), generation) << "GROUP A's MUTE changed nothing";

    const auto fromTheBounce = recordFromFirstSound (4.5, problem, [&] { playSong(); });
    ASSERT_TRUE (problem.isEmpty()) << problem;
    stopSong();
    EXPECT_EQ (whyNotTheLoopedBeat (fromTheBounce.onsets, beatLoop (tool_beat::beatRate),
                                    beatFramesForTicks (sb::barTicks, tool_beat::beatRate), tool_beat::beatRate / 500,
                                    12),
               "")
        << "the bounce track did not play the beat in time (within 2 ms)";

    // Each hit as loud as the pads played it: the bounce alone sounds, not the bounce and the
    // pads together (6 dB louder).
    // Both recordings begin before PLAY, so their first onsets are the song's first hit.
    for (std::size_t hit = 0; hit < std::min (fromThePads.peaks.size(), fromTheBounce.peaks.size()); ++hit)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (fromTheBounce.peaks[hit] / fromThePads.peaks[hit]), 0.0f, 0.5f)
            << "hit " << hit;

    // Two Ctrl+Z: GROUP A's mute, then the bounce and its track.
    ASSERT_TRUE (pressUndo());
    const auto unmuted = waitForState (
        [&] (const juce::var& state)
        { return static_cast<int> (state["modelGeneration"]) > static_cast<int> (muted["modelGeneration"]); });
    EXPECT_EQ (sb::trackCount (unmuted), tracksBefore + 1) << "the first Ctrl+Z takes only the mute";
    ASSERT_TRUE (pressUndo());
    const auto undone = waitForState ([&] (const juce::var& state) { return sb::trackCount (state) == tracksBefore; });
    EXPECT_EQ (sb::trackCount (undone), tracksBefore) << juce::JSON::toString (undone["audioTracks"]);
    EXPECT_EQ (sb::patternClipStarts (undone), std::vector<int> ({0, sb::barTicks})) << "the clips stay";
}
