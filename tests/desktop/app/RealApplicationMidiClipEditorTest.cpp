#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/MidiClipEditorRules.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

// The song's MIDI clip editor in the real application, on a display of its own and a private JACK
// server, with the tool server on: a library project whose song holds an instrument track with a
// two-bar MIDI clip of two notes, loaded with File > Load Recent. A double click on the clip
// shows the editor on the lower pane; a click in its roll adds a note as the tool server reads
// it, Ctrl+Z takes it back and Escape gives the pane back to the lower workspace.

using namespace qo::test;

namespace
{
juce::File writeMidiClipSong (const juce::File& library)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    std::uint64_t track = 0;

    if (! session.addInstrumentTrack (engine, track))
        return {};

    // Notes far below and above the keys the roll centres on, so the click lands on empty grid.
    auto& arrangement = engine.getArrangement();
    const auto clip = arrangement.addMidiClip (track, 0, 768);

    if (clip == 0 || arrangement.addMidiNote (clip, 0, 96, 12, 100) == 0 ||
        arrangement.addMidiNote (clip, 384, 96, 120, 100) == 0)
        return {};

    session.commitSequencerEdit (engine, false);

    if (! session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Keys.qostudio");
    return qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {}).succeeded
               ? package
               : juce::File();
}

/** The notes of the song's one MIDI clip as the tool server lists them; -1 without the clip. */
int midiNoteCountOf (const juce::var& state)
{
    if (const auto* items = state["timelineItems"].getArray())
        for (const auto& item : *items)
            if (item.hasProperty ("noteCount"))
                return static_cast<int> (item["noteCount"]);

    return -1;
}
} // namespace

class RealApplicationMidiClipEditor : public RealApplicationMcpServerOnJack
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        return std::make_unique<ApplicationOnJack> (writeMidiClipSong);
    }

    /** Reads the project until `wanted` holds for its note count. */
    int waitForNoteCount (const std::function<bool (int)>& wanted) const
    {
        return midiNoteCountOf (
            waitForState ([&] (const juce::var& state) { return wanted (midiNoteCountOf (state)); }));
    }
};

TEST_F (RealApplicationMidiClipEditor, ADoubleClickOpensTheClipAClickAddsANoteCtrlZTakesItBackEscapeCloses)
{
    const auto walked = app->chooseLoadRecent();
    ASSERT_TRUE (walked.isEmpty()) << walked;
    ASSERT_EQ (waitForNoteCount ([] (int count) { return count == 2; }), 2) << "the loaded clip's two notes";

    const auto& places = app->places;
    const auto layout = places.playerLayout();
    const auto lowerPane = places.inWindow (layout.lowerPaneArea);
    const auto editor = qo::desktop::computeMidiClipEditorLayout (lowerPane, false);
    const auto background = themeColour (qo::ui::ThemeColourRole::timelineBackground);
    // Inside the editor's inset, left of its toolbar: the editor's own fill while it shows.
    const auto fillPoint = places.onScreen (lowerPane.getPosition() + juce::Point<int> (4, 30));
    const auto paneOnScreen = lowerPane + places.window.getPosition();
    const auto before = takeScreenshot (paneOnScreen);
    ASSERT_TRUE (before.has_value());
    const auto editorShows = [&] (const Screenshot& shot)
    { return ! shot.sameAs (*before) && nearColour (shot.at (fillPoint.x, fillPoint.y), background, 6); };

    // The instrument track is the first row under the 42 px band (no pad has clips); its clip
    // lies over the first two bars.
    const auto body = places.inWindow (layout.upperBodyArea);
    const juce::Point<int> onClip (body.getX() + layout.upperLeftColumnArea.getWidth() + 60,
                                   body.getY() + qo::desktop::timelineBandHeight + 22);
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", app->windowId, onClip.x, onClip.y, "click",
                                       "--repeat", "2", "--delay", "80", "1")));
    const auto opened = waitForScreen (paneOnScreen, editorShows);
    ASSERT_TRUE (opened.has_value()) << "the double click showed no editor on the lower pane";

    // A click in the middle of the roll's grid with the draw tool.
    ASSERT_TRUE (clickAt (app->windowId, editor.roll.getCentre()));
    EXPECT_EQ (waitForNoteCount ([] (int count) { return count == 3; }), 3) << "the click added no note";

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    EXPECT_EQ (waitForNoteCount ([] (int count) { return count == 2; }), 2) << "Ctrl+Z did not take the note back";

    // Escape: where the editor's toolbar was, the lower workspace shows again as it did before.
    ASSERT_TRUE (pressKeys ({"Escape"}));
    const auto toolbar = editor.toolbar + places.window.getPosition();
    const auto differing = [&] (const Screenshot& shot)
    {
        int count = 0;

        for (int y = toolbar.getY(); y < toolbar.getBottom(); ++y)
            for (int x = toolbar.getX(); x < toolbar.getRight(); ++x)
                count += nearColour (shot.at (x, y), before->at (x, y), 6) ? 0 : 1;

        return count;
    };
    ASSERT_GT (differing (*opened) * 100, toolbar.getWidth() * toolbar.getHeight()) << "the toolbar showed";
    const auto closed = waitForScreen (paneOnScreen, [&] (const Screenshot& shot)
                                       { return differing (shot) * 100 < toolbar.getWidth() * toolbar.getHeight(); });
    EXPECT_TRUE (closed.has_value()) << "Escape did not give the pane back to the lower workspace";
}
