/*
 * Drives a pad grid with simulated mouse input and session changes, and checks which pad a cell
 * stands for, what it shows and which callbacks fire in what order. The fixture turns callbacks
 * into lines of text in one log, so a whole gesture is compared as a single list. A test prepares
 * the session, builds the grid on it, then presses, drags and releases. Later session edits reach
 * the cells through the session's notifications, without a call from the test.
 */
#include "ui/pads/PadGridComponent.h"

#include "ui/pads/PadCellTables.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qo::ui;
using namespace qo::test;
using qo::domain::PadTrackId;
using qo::runtime::ProjectSession;
using Log = std::vector<std::string>;

namespace pad_grid_component_test
{

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::Point<float> pressPoint{30.0f, 30.0f};

// Numbers count from 1 within the first group: pad (3) reads "pad-track-1-3" in the log and sits
// in cell 2 while the grid is not inverted.
PadTrackId pad (int number)
{
    return PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (number));
}

// Cues are evenly spaced from 0 and stay below 1: five cues give 0, 0.2, 0.4, 0.6 and 0.8. In the
// slice tests the cue count is also the number of available slices.
qo::domain::AudioSampleSource sampleNamed (const std::string& name, int cueCount = 0)
{
    qo::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-" + name;
    sample.asset.packageRelativeAssetPath = "assets/" + name + ".wav";
    sample.asset.displayName = name;
    sample.metadata = {48000.0, 1, 48000, 1.0};
    sample.chop.cueCount = cueCount;

    for (int cue = 0; cue < cueCount; ++cue)
        sample.chop.cuePositionsNormalized[static_cast<size_t> (cue)] = cue / static_cast<double> (cueCount);

    return sample;
}

// The chord part appears only when there are intervals, so pad, note and level requests give
// shorter lines. A phase other than press reads as release.
std::string describe (const PadAuditionRequest& request)
{
    auto text = std::string (request.phase == padRequestPhasePress ? "press " : "release ") +
                request.padTrackId.text() + " key " + std::to_string (request.key) + " tr " +
                std::to_string (request.transpose) + " vel " + std::to_string (request.velocity);

    if (request.chordIntervalCount > 0)
        text += " chord " + std::to_string (request.chordIntervalCount);

    return text;
}

// A window that can host drags, as the main window does.
struct DragWindow final : juce::Component, juce::DragAndDropContainer
{
};

class PadGridTest : public ::testing::Test
{
protected:
    PadGridTest() { session.setPadAudioSampleSource (pad (1), sampleNamed ("KICK")); }

    // Kept out of the constructor so that a test can change the session, register a listener or
    // choose the touch platform before the grid exists. At the default 260 px the cells are 59 px
    // wide with 8 px gaps, since 4 * 59 + 3 * 8 = 260, and the pointer coordinates in the tests
    // rely on that.
    void build (PadInteractionPlatform platform = PadInteractionPlatform::desktop, int size = 260)
    {
        grid = std::make_unique<PadGridComponent> (theme, session, platform);
        grid->setBounds (0, 0, size, size);
        grid->onPadAuditionRequest = [this] (const PadAuditionRequest& r) { log.push_back (describe (r)); };
        grid->onPadChopSliceTrigger = [this] (const PadChopSliceTriggerRequest& r)
        { log.push_back ("slice " + r.padTrackId.text() + " " + std::to_string (r.slice)); };
        grid->onPadContextRequest = [this] (const PadContextRequest& r)
        { log.push_back ("context " + r.padTrackId.text()); };
        grid->onPadPressed = [this] (PadTrackId id) { log.push_back ("pressed " + id.text()); };
        grid->onPadCopyBegin = [this] (juce::String name) { log.push_back ("copy begin " + name.toStdString()); };
        grid->onPadCopyCommit = [this] { log.push_back ("copy commit"); };
        grid->onPadCopyCancel = [this] { log.push_back ("copy cancel"); };
        grid->onPadDragEnded = [this] { log.push_back ("drag ended"); };
    }

    PadCellComponent& cell (int index) { return grid->getCell (index); }

    // Returns 0 for a cell bound to no pad, which cannot be mistaken for a pad because pad indices
    // start at 1.
    int boundPadIndex (int index)
    {
        const auto* padTrack = cell (index).getPadTrack();
        return padTrack != nullptr ? padTrack->index() : 0;
    }

    void press (int index, juce::ModifierKeys mods = leftButton) { pressAt (cell (index), pressPoint, mods); }

    // Drags and releases take points in grid coordinates, as a pointer moving over the grid.
    juce::Point<float> inCell (int index, juce::Point<int> gridPoint)
    {
        // Events go to the pressed cell even when the pointer is elsewhere, so a grid point
        // becomes an offset from that cell. With cell 1 at x 67, grid point (-60, 30) becomes
        // (-127, 30).
        return (gridPoint - cell (index).getPosition()).toFloat();
    }

    void dragTo (int index, juce::Point<int> gridPoint, juce::ModifierKeys mods = leftButton)
    {
        dragAt (cell (index), pressPoint, inCell (index, gridPoint), mods);
    }

    void release (int index, juce::Point<int> gridPoint, juce::ModifierKeys mods = leftButton)
    {
        releaseAt (cell (index), inCell (index, gridPoint), mods, pressPoint);
    }

    // Releases where the press went down, so it ends a click and not a drag.
    void release (int index) { release (index, cell (index).getPosition() + pressPoint.toInt()); }

    std::vector<int> playingCells()
    {
        std::vector<int> playing;

        for (int index = 0; index < padCellCount; ++index)
            if (cell (index).isPlaying())
                playing.push_back (index);

        return playing;
    }

    // Theme and session are declared before the grid so that they outlive it: members are
    // destroyed in reverse order.
    ThemeSettings theme;
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    std::unique_ptr<PadGridComponent> grid;
    Log log;
};

} // namespace pad_grid_component_test

using namespace pad_grid_component_test;

//==============================================================================
TEST_F (PadGridTest, LaysOutSquareCellsWithSizeClasses)
{
    // The 260 px height sets the cell size, and the 240 px of width left over are split into 120
    // px on each side. Cell 15 lies three steps of 59 + 8 px further on: 120 + 201 = 321.
    build (PadInteractionPlatform::desktop, 500);
    grid->setSize (500, 260);

    EXPECT_EQ (cell (0).getBounds(), juce::Rectangle<int> (120, 0, 59, 59));
    EXPECT_EQ (cell (15).getBounds(), juce::Rectangle<int> (321, 201, 59, 59));
    EXPECT_EQ (cell (0).getSizeClass(), 1);

    // Stretching gives up the square shape, and a column takes (500 - 3 * 8) / 4 = 119 px. The
    // height stays at 59 px while the size class goes from 1 to 0, so a wider cell alone can
    // change the class.
    grid->setStretchCells (true);
    EXPECT_EQ (cell (0).getBounds(), juce::Rectangle<int> (0, 0, 119, 59));
    EXPECT_EQ (cell (0).getSizeClass(), 0);

    grid->setSize (180, 180);
    EXPECT_EQ (cell (0).getSizeClass(), 2);

    EXPECT_EQ (grid->padTrackIdAt ({10, 10}), pad (1));
    EXPECT_FALSE (grid->padTrackIdAt ({179, 179}).has_value()) << "beside the cells";
}

// Inversion acts differently by mode. Pads and slices flip their rows, notes keep their layout and
// move up an octave, and chords and levels ignore it. The two left corner cells are enough to tell
// these apart.
TEST_F (PadGridTest, InvertedPadsPutPadOneBottomLeftExceptForChordsAndLevels)
{
    session.setPadAudioSampleSource (pad (1), sampleNamed ("KICK", 5));
    build();
    grid->setPadsInverted (true);
    grid->setSliceSourcePad (pad (1));
    grid->setChordSourcePad (pad (1));
    grid->setLevelSourcePad (pad (1));

    EXPECT_EQ (boundPadIndex (12), 1);
    EXPECT_EQ (boundPadIndex (0), 13);

    grid->setMode (PadMode::notes);
    EXPECT_EQ (boundPadIndex (12), 1);
    // Without inversion, cell 12 at octave 3 has offset -12 and reads C2. The added octave brings
    // it to offset 0, and takes cell 0 from C3 to C4.
    EXPECT_EQ (cell (12).getLabel(), "C3") << "one octave up, so the bottom-left cell reads the octave's C";
    EXPECT_EQ (cell (0).getLabel(), "C4");

    grid->setMode (PadMode::slices);
    EXPECT_EQ (cell (12).getLabel(), "1");
    EXPECT_EQ (cell (0).getLabel(), "13");

    grid->setMode (PadMode::chords);
    EXPECT_EQ (cell (0).getLabel(), "C3 MAJ");
    EXPECT_EQ (cell (12).getLabel(), "C3 DIM");

    grid->setMode (PadMode::levels);
    EXPECT_EQ (cell (0).getLabel(), "VEL 102");
    EXPECT_EQ (cell (12).getLabel(), "VEL 1");
}

// The offered slice is the one just past the last cue. Its cell is bound to the pad yet still
// counts as unavailable, which sets it apart both from a real slice and from an unbound cell.
TEST_F (PadGridTest, SlicesOfferTheNextSliceUntilSixtyFour)
{
    session.setPadAudioSampleSource (pad (1), sampleNamed ("KICK", 5));
    build();
    grid->setMode (PadMode::slices);
    grid->setSliceSourcePad (pad (1));
    grid->setSelectedSlice (3);

    for (int index = 0; index < padCellCount; ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (cell (index).getLabel(), juce::String (index + 1));
        EXPECT_EQ (boundPadIndex (index), index <= 5 ? 1 : 0) << "slices 1..5 and the offered 6th";
        EXPECT_EQ (cell (index).isUnavailable(), index >= 5);
        EXPECT_EQ (cell (index).isPadSelected(), index == 2);
    }

    grid->setOfferNextSlice (false);
    EXPECT_EQ (boundPadIndex (5), 0);

    grid->setOfferNextSlice (true);
    // Bank 4 covers slices 49 to 64, so its last cell is where the limit shows. With 63 cues slice
    // 64 is on offer; one more cue makes it a real slice and leaves nothing to offer.
    grid->setSliceBank (4);
    session.setPadAudioSampleSource (pad (1), sampleNamed ("KICK", 63));
    EXPECT_EQ (boundPadIndex (15), 1) << "slice 64 offered";
    EXPECT_TRUE (cell (15).isUnavailable());
    EXPECT_FALSE (cell (14).isUnavailable());

    session.setPadAudioSampleSource (pad (1), sampleNamed ("KICK", 64));
    EXPECT_FALSE (cell (15).isUnavailable()) << "all 64 are slices; none is offered";
}

// Cell 5 in bank 2 is slice 16 + 5 + 1 = 22. A slice press goes out through its own callback, so
// there is no audition press that a release would have to match.
TEST_F (PadGridTest, PressingASliceSendsOneTriggerAndItsReleaseNothing)
{
    session.setPadAudioSampleSource (pad (1), sampleNamed ("KICK", 8));
    build();
    grid->setMode (PadMode::slices);
    grid->setSliceSourcePad (pad (1));
    grid->setSliceBank (2);

    press (5);
    release (5);

    EXPECT_EQ (log, (Log{"slice pad-track-1-1 22"}));
}

//==============================================================================
TEST_F (PadGridTest, AClickSelectsThePadAndSendsItsPressAndRelease)
{
    session.setPadAudioSampleSource (pad (3), sampleNamed ("SNARE"));
    build();

    press (2);
    EXPECT_EQ (session.getSelectedPadTrackId(), pad (3));
    EXPECT_TRUE (cell (2).isPadSelected());
    EXPECT_FALSE (cell (0).isPadSelected());
    release (2);

    // The selection is reported before the sound, and the release repeats the key of the press so
    // that the two can be paired. Pads mode uses key 0 and no transposition.
    EXPECT_EQ (log, (Log{"pressed pad-track-1-3", "press pad-track-1-3 key 0 tr 0 vel 127",
                         "release pad-track-1-3 key 0 tr 0 vel 127"}));
    EXPECT_TRUE (grid->getHeldAuditions().empty());
}

// A shift press arms the pad instead of sounding it, and later movement decides between a context
// request and a drag. "drag ended" is sent although no drag began: it closes the armed state, and
// it comes before the context request.
TEST_F (PadGridTest, AShiftClickSelectsAndAsksForTheContextOnRelease)
{
    build();

    press (0, shiftLeft);
    EXPECT_TRUE (grid->isArmed());
    release (0);

    EXPECT_EQ (log, (Log{"pressed pad-track-1-1", "drag ended", "context pad-track-1-1"}));
}

TEST_F (PadGridTest, AShiftPressFollowedBySevenPixelsStartsADrag)
{
    build();

    press (0, shiftLeft);
    // The press was at x 30 and cell 0 sits at the grid's origin, so x 36 is 6 px of travel and x
    // 37 is 7, the first distance that counts as a drag.
    dragTo (0, {36, 30}, shiftLeft);
    EXPECT_FALSE (grid->isDragging()) << "6 px";
    dragTo (0, {37, 30}, shiftLeft);
    EXPECT_TRUE (grid->isDragging());
    EXPECT_TRUE (cell (0).isDragSource());

    release (0, {37, 30}, shiftLeft);
    EXPECT_FALSE (grid->isDragging());
    EXPECT_FALSE (cell (0).isDragSource());
    EXPECT_EQ (log, (Log{"pressed pad-track-1-1", "drag ended"})) << "dropped on itself: no copy, no context";
}

TEST_F (PadGridTest, DroppingPadOneOnPadFiveCopiesIt)
{
    build();
    const auto overPadFive = cell (4).getBounds().getCentre();

    press (0, shiftLeft);
    dragTo (0, overPadFive, shiftLeft);
    EXPECT_TRUE (cell (4).isDropTarget());
    release (0, overPadFive, shiftLeft);

    // The drag is reported as over before the copy begins. A begin has to be closed by a commit
    // or, when the session refuses, by a cancel.
    EXPECT_EQ (log, (Log{"pressed pad-track-1-1", "drag ended",
                         "copy begin Copy pad from GROUP A PAD 01 to GROUP A PAD 05", "copy commit"}));
    EXPECT_EQ (session.findPadTrack (pad (5))->sourceKind(), qo::domain::PadTrackSourceKind::audioSample);
    EXPECT_FALSE (cell (4).isDropTarget());
}

TEST_F (PadGridTest, ACopyTheSessionRefusesIsCancelled)
{
    // Sixteen pads of group B with two active inserts each fill the project's 32; the source
    // pad's own insert would be one too many on pad 5.
    auto project = qo::domain::makeNewProjectWithEightGroups();
    const auto insertChain = [] (int count, const std::string& prefix)
    {
        qo::domain::InsertChain chain;

        for (int index = 0; index < count; ++index)
        {
            qo::domain::InsertEffectState insert;
            // The prefix holds the pad's id, so insert ids differ between pads as well as within
            // one chain.
            insert.id = prefix + std::to_string (index);
            insert.params = qo::domain::defaultInsertEffectParameters (insert.type);
            chain.push_back (insert);
        }

        return chain;
    };

    for (auto& groupPad : project.groups()[1].padTracks())
        ASSERT_TRUE (groupPad.setInsertChain (insertChain (2, groupPad.id().text() + "-")));

    auto& source = project.groups()[0].padTracks()[0];
    source.setAudioSampleSource (sampleNamed ("KICK"));
    ASSERT_TRUE (source.setInsertChain (insertChain (1, "kick-")));

    // The project must be complete before this line. The source reference points into the project
    // being moved from, so it must not be used afterwards.
    ProjectSession crowded (std::move (project));
    PadGridComponent crowdedGrid (theme, crowded, PadInteractionPlatform::desktop);
    crowdedGrid.setBounds (0, 0, 260, 260);
    // Only the copy callbacks are wired, which is why the expected log lacks the "pressed" and
    // "drag ended" lines of the other drag tests.
    crowdedGrid.onPadCopyBegin = [this] (juce::String name) { log.push_back ("copy begin " + name.toStdString()); };
    crowdedGrid.onPadCopyCommit = [this] { log.push_back ("copy commit"); };
    crowdedGrid.onPadCopyCancel = [this] { log.push_back ("copy cancel"); };

    auto& sourceCell = crowdedGrid.getCell (0);
    const auto overPadFive = (crowdedGrid.getCell (4).getBounds().getCentre() - sourceCell.getPosition()).toFloat();
    pressAt (sourceCell, pressPoint, shiftLeft);
    dragAt (sourceCell, pressPoint, overPadFive, shiftLeft);
    releaseAt (sourceCell, overPadFive, shiftLeft, pressPoint);

    EXPECT_EQ (log, (Log{"copy begin Copy pad from GROUP A PAD 01 to GROUP A PAD 05", "copy cancel"}));
    // Pad 5 has to stay empty: a refused copy may not leave the sample behind without its insert.
    EXPECT_EQ (crowded.findPadTrack (pad (5))->sourceKind(), qo::domain::PadTrackSourceKind::empty);
}

// Leaving the grid is not enough to start the song drag. The pointer must also be outside the
// owner's area, and the pad must hold a sample. The steps vary the owner's area first and the pad
// second.
TEST_F (PadGridTest, ASamplePadDraggedAwayFromGridAndPageStartsTheSongDrag)
{
    qo::domain::ExternalPluginInsertState synth;
    synth.name = "Synth";
    synth.formatName = "VST3";
    synth.identifier = "synth-1";
    ASSERT_TRUE (session.setPadInstrumentPlugin (pad (2), synth));
    build();

    DragWindow window;
    window.setBounds (0, 0, 800, 600);
    window.addAndMakeVisible (*grid);
    // At x 100 the grid leaves room on its left, so x -60 in grid coordinates is x 40 in the
    // window: off the grid but still inside the window.
    grid->setTopLeftPosition (100, 100);

    auto overOwner = false;
    grid->isPadDragInsideOwner = [&] (juce::Point<int>) { return overOwner; };

    struct Drag
    {
        juce::var description;
        juce::Image image;
    };
    std::vector<Drag> drags;
    // Recording the call keeps a live JUCE drag out of the test. The address check shows that the
    // grid found the window it sits in as its drag container.
    grid->setDragStarter (
        [&] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
             const juce::MouseEvent&)
        {
            EXPECT_EQ (&container, static_cast<juce::DragAndDropContainer*> (&window));
            drags.push_back ({description, image});
        });

    // Over the owner's own area the pad drag goes on.
    overOwner = true;
    press (0, shiftLeft);
    dragTo (0, {-60, 30}, shiftLeft);
    EXPECT_TRUE (drags.empty());
    EXPECT_TRUE (grid->isDragging());

    overOwner = false;
    dragTo (0, {-60, 30}, shiftLeft);
    ASSERT_EQ (drags.size(), 1u);
    // Handing over to the song drag ends the pad drag at once. The release that follows must add
    // nothing, so the log holds a single "drag ended".
    EXPECT_FALSE (grid->isDragging());
    release (0, {-60, 30}, shiftLeft);
    EXPECT_EQ (log, (Log{"pressed pad-track-1-1", "drag ended"})) << "no context after a drag";

    EXPECT_EQ (juce::JSON::toString (drags[0].description, true),
               R"({"type": "qostudio.pad.timeline-render", "padTrackId": "pad-track-1-1", "label": "KICK"})");

    const auto& image = drags[0].image;
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 168, 40));
    // Finds the label's width from its rightmost mostly opaque pixel. The scan leaves out 3 px at
    // the sides and 4 px at top and bottom, so the image's edges do not count. The text is taken
    // to start at x 8, hence right + 1 - 8. This works only while the background behind the text
    // is no more than half opaque.
    auto right = 0;
    for (int y = 4; y < 36; ++y)
        for (int x = 3; x < 165; ++x)
            if (image.getPixelAt (x, y).getFloatAlpha() > 0.5f)
                right = std::max (right, x);
    EXPECT_NEAR (right + 1 - 8, spacedTextWidth (makeUiFont (10.0f, juce::Font::bold), "PAD 01 -> SONG", 1.0f), 3.0f);

    // An instrument pad is dragged, but never to the song.
    press (1, shiftLeft);
    dragTo (1, {-60, 30}, shiftLeft);
    EXPECT_TRUE (grid->isDragging());
    // The pointer is at the same point and overOwner is still false, so only the pad's source
    // makes the difference.
    EXPECT_EQ (drags.size(), 1u);
    release (1, {-60, 30}, shiftLeft);
}

// Touch needs the latch in place of the Shift key and a held press in place of a short distance.
// The times travel with the events, so the 420 ms limit is tested to the millisecond without
// waiting.
TEST_F (PadGridTest, ATouchPlatformStartsADragAfterAHeldPressWithTheShiftLatch)
{
    build (PadInteractionPlatform::touch);
    auto& source = cell (0);
    const auto start = juce::Time (1000000);
    // 70 px below y 30 is y 100, inside cell 4, which spans y 67 to 125.
    const auto far = pressPoint + juce::Point<float> (0.0f, 70.0f);

    // The Shift key does not arm here; the latch does.
    source.mouseDown (makeTimedMouseEvent (source, pressPoint, shiftLeft, {}, start, start));
    EXPECT_FALSE (grid->isArmed());
    source.mouseUp (makeTimedMouseEvent (source, pressPoint, {}, pressPoint, start, start));
    // Drops what the unarmed press logged, so the final comparison covers just the latched one.
    log.clear();

    grid->setShiftActive (true);
    source.mouseDown (makeTimedMouseEvent (source, pressPoint, leftButton, {}, start, start));
    source.mouseDrag (makeTimedMouseEvent (source, far, leftButton, pressPoint, start,
                                           start + juce::RelativeTime::milliseconds (419)));
    EXPECT_FALSE (grid->isDragging()) << "419 ms";
    source.mouseDrag (makeTimedMouseEvent (source, far, leftButton, pressPoint, start,
                                           start + juce::RelativeTime::milliseconds (420)));
    EXPECT_TRUE (grid->isDragging());
    EXPECT_TRUE (cell (4).isDropTarget());

    // The latch goes off while the pointer is over pad 5. That counts as a cancel and not as a
    // drop, so no copy lines follow.
    grid->setShiftActive (false);
    EXPECT_FALSE (grid->isDragging()) << "the latch cancels the drag";
    EXPECT_EQ (log, (Log{"pressed pad-track-1-1", "drag ended"}));
}

TEST_F (PadGridTest, APadChangeDuringAnArmedPressCancelsIt)
{
    build();

    press (0, shiftLeft);
    // The rename reaches the grid through the session while the press is armed. The grid gives up
    // the gesture instead of carrying on with a pad taken before the change, and still sends "drag
    // ended" so that a host can leave its drag state.
    session.renamePad (pad (1), "BOOM");
    EXPECT_FALSE (grid->isArmed());
    EXPECT_FALSE (grid->isPressed());
    EXPECT_EQ (cell (0).getTitle(), "Pad 01, BOOM, Loaded") << "the cells were rebound";

    EXPECT_EQ (log, (Log{"pressed pad-track-1-1", "drag ended"}));
}

//==============================================================================
TEST_F (PadGridTest, TwoNotesPressesOfOneCellHoldOneEntry)
{
    build();
    grid->setMode (PadMode::notes);
    grid->setNoteOctave (4);

    // Both presses sound, but they share the pad and key 6, the cell number plus one, so they make
    // one held entry. The first release removes it and the second finds nothing to release.
    press (5);
    press (5);
    EXPECT_EQ (grid->getHeldAuditions().size(), 1u);
    EXPECT_EQ (grid->getSelectedNoteCell(), 5);
    EXPECT_TRUE (cell (5).isPadSelected());
    release (5);
    release (5);

    // Cell 5 (row 1, column 1) at octave 4: 12 + 1 - 4 semitones.
    EXPECT_EQ (log, (Log{"press pad-track-1-1 key 6 tr 9 vel 127", "press pad-track-1-1 key 6 tr 9 vel 127",
                         "release pad-track-1-1 key 6 tr 0 vel 127"}));
}

// The keys keep the modes apart: chord cells use 201 + cell and level cells 101 + cell, so chord
// cell 4 is key 205 and level cell 3 is key 104. Chord octave 1 transposes by 12 semitones, and
// the chord at index 4 has four notes. The releases carry transposition 0 and are matched by key.
TEST_F (PadGridTest, ChordAndLevelCellsPlayTheirSourcePad)
{
    build();
    grid->setChordSourcePad (pad (1));
    grid->setLevelSourcePad (pad (1));
    grid->setChordOctave (1);

    grid->setMode (PadMode::chords);
    press (4);
    release (4);
    grid->setMode (PadMode::levels);
    press (3);
    release (3);
    grid->setLevelSourcePad (pad (9)); // an empty pad plays nothing
    EXPECT_TRUE (cell (0).isUnavailable());
    press (3);
    release (3);

    EXPECT_EQ (log,
               (Log{"press pad-track-1-1 key 205 tr 12 vel 127 chord 4", "release pad-track-1-1 key 205 tr 0 vel 127",
                    "press pad-track-1-1 key 104 tr 0 vel 127", "release pad-track-1-1 key 104 tr 0 vel 127"}));
}

// The mouse-up arrives after the cell has changed its meaning, so the mode change itself has to
// send the release, or the voice would be left held. The later mouse-up then finds no held entry
// and adds nothing.
TEST_F (PadGridTest, AModeChangeReleasesAPadStillHeld)
{
    build();

    press (0);
    grid->setMode (PadMode::notes);
    release (0);

    EXPECT_EQ (log, (Log{"pressed pad-track-1-1", "press pad-track-1-1 key 0 tr 0 vel 127",
                         "release pad-track-1-1 key 0 tr 0 vel 127"}));
    EXPECT_TRUE (grid->getHeldAuditions().empty());
}

TEST_F (PadGridTest, VoicesLightTheCellsThatPlayThem)
{
    session.setPadAudioSampleSource (pad (1), sampleNamed ("KICK", 8));
    build();
    grid->setChordSourcePad (pad (1));
    grid->setLevelSourcePad (pad (1));
    grid->setSliceSourcePad (pad (1));

    const auto voice = [] (int note, int velocity, int slice, int key)
    { return PadVoiceIndication{pad (1), note, velocity, slice, key, 1}; };

    struct Case
    {
        const char* name;
        PadMode mode;
        PadVoiceIndication voice;
        std::vector<int> playing;
    };

    // Modes read different parts of the voice. Notes use the note: 61 is one above 60, the
    // unshifted pitch, so cell 1. Chords use the key, 203 - 201 = 2, and slices the slice number,
    // 3 - 1 = 2. Levels use the velocity: 64 is 4 away from both cell 11 (60) and cell 4 (68), so
    // cell 4 wins.
    const Case cases[]{
        {"pads", PadMode::pads, voice (60, 127, 0, 0), {0}},
        {"notes: one semitone up", PadMode::notes, voice (61, 127, 0, 1), {1}},
        {"chords: trigger key 203", PadMode::chords, voice (60, 127, 0, 203), {2}},
        {"levels: 64 ties 60 and 68, the lower cell wins", PadMode::levels, voice (60, 64, 0, 105), {4}},
        {"slices: slice 3", PadMode::slices, voice (60, 127, 3, 0), {2}},
    };

    for (const auto& c : cases)
    {
        grid->setMode (c.mode);
        // This replaces the whole voice list, so a cell lit by the previous case must go dark
        // again.
        grid->setActivePadVoices ({c.voice});
        EXPECT_EQ (playingCells(), c.playing) << c.name;
    }

    grid->setActivePadVoices ({});
    EXPECT_TRUE (playingCells().empty());
}

// The highlight belongs to the pad and not to the cell. Inversion moves pad 2 from cell 1 to cell
// 13, the second cell of the bottom row, and the mark has to go along.
TEST_F (PadGridTest, TheHighlightFollowsThePadAcrossRebinding)
{
    build();
    grid->setHighlightedPad (pad (2));
    EXPECT_TRUE (cell (1).isPadHighlighted());

    grid->setPadsInverted (true);
    EXPECT_FALSE (cell (1).isPadHighlighted());
    EXPECT_TRUE (cell (13).isPadHighlighted());
}

//==============================================================================
namespace pad_grid_component_test
{

// Registered before the grid, it asks the grid about its cells while the project is being
// replaced, before the grid itself has heard of the change.
struct EarlyListener final : ProjectSession::Listener
{
    void projectChanged (ProjectSession&) override
    {
        // The pointer stays null until the test has built its grid, because this listener has to
        // be registered first.
        if (grid != nullptr)
        {
            // The cells may still be bound to the outgoing project's pads here, so the grid has to
            // handle both calls without following those bindings. The test checks only how many
            // answers came, as proof that the calls ran.
            grid->setHighlightedPad (pad (1));
            answers.push_back (grid->padTrackIdAt ({10, 10}));
        }
    }

    PadGridComponent* grid = nullptr;
    std::vector<std::optional<PadTrackId>> answers;
};

} // namespace pad_grid_component_test

using namespace pad_grid_component_test;

TEST_F (PadGridTest, CellsAreReboundWhenAnotherProjectReplacesThePads)
{
    EarlyListener early;
    session.addListener (&early);
    build();
    early.grid = grid.get();
    qo::audio::PadAuditionEngine engine;

    const auto expectBoundToTheSessionsPads = [this] (const char* what)
    {
        auto& pads = session.findSelectedGroup()->padTracks();

        // Addresses are compared, not ids: the pads of a new project carry the same ids as the old
        // ones, so an id check could pass on a stale binding.
        for (int index = 0; index < padCellCount; ++index)
            EXPECT_EQ (cell (index).getPadTrack(), &pads[static_cast<size_t> (index)]) << what << ", cell " << index;

        // Painting reads every bound pad.
        const auto image = grid->createComponentSnapshot (grid->getLocalBounds());
        EXPECT_EQ (image.getWidth(), 260) << what;
    };

    auto replacement = qo::domain::makeNewProjectWithEightGroups();
    replacement.groups()[0].padTracks()[0].setCustomName ("NEW KICK");
    session.newProject (std::move (replacement), &engine);
    expectBoundToTheSessionsPads ("new project");
    EXPECT_EQ (cell (0).getTitle(), "Pad 01, NEW KICK, Empty");

    session.renamePad (pad (1), "SAVED");
    ASSERT_TRUE (session.saveProjectAs ("GRID REBINDING", &engine).succeeded);
    const auto saved = session.getProjectLocation();
    // Another project comes in between, so the title "SAVED" can only come from the loaded file.
    session.newProject (qo::domain::makeNewProjectWithEightGroups(), &engine);
    ASSERT_TRUE (session.loadProject (saved, &engine).succeeded);
    expectBoundToTheSessionsPads ("loaded project");
    EXPECT_EQ (cell (0).getTitle(), "Pad 01, SAVED, Empty");

    auto snapshot = qo::domain::makeNewProjectWithEightGroups();
    snapshot.groups()[0].padTracks()[0].setCustomName ("SNAPSHOT");
    ASSERT_TRUE (session.restoreProjectSnapshot (std::move (snapshot), {}, engine));
    expectBoundToTheSessionsPads ("restored snapshot");
    EXPECT_EQ (cell (0).getTitle(), "Pad 01, SNAPSHOT, Empty");

    // Two new projects, one load and one restore make at least four notifications.
    EXPECT_GE (early.answers.size(), 4u);
    EXPECT_FALSE (cell (0).isPadHighlighted()) << "a project change clears the highlight";

    // The listener is a local and the session a fixture member that outlives it, so it has to be
    // unregistered before the test ends.
    session.removeListener (&early);
}

TEST_F (PadGridTest, AnotherPadOfTheGroupRepaintsTheTwoCellsWhoseMarkMovedAndAnotherGroupAllSixteen)
{
    build();
    // JUCE ignores repaint requests for a hidden component, so without this no area would be
    // recorded.
    grid->setVisible (true);
    const auto cellArea = [this] (int index) { return grid->getCell (index).getBounds(); };
    const auto repaintedBounds = [] (const RepaintRecorder& recorder)
    {
        // Merges the recorded areas into one bounding box, so their number and order do not
        // matter. Cells 0 and 1 are neighbours, so repainting another cell as well would enlarge
        // the box and fail the comparison.
        juce::Rectangle<int> bounds;

        for (const auto& area : recorder.areas)
            bounds = bounds.isEmpty() ? area : bounds.getUnion (area);

        return bounds;
    };
    // Selected before the recorder is installed, so this repaint is not recorded.
    ASSERT_TRUE (session.selectPadTrack (grid->getCell (0).getPadTrack()->id()));
    auto& repaints = RepaintRecorder::installOn (*grid);

    ASSERT_TRUE (session.selectPadTrack (grid->getCell (1).getPadTrack()->id()));

    EXPECT_FALSE (grid->getCell (0).isPadSelected());
    EXPECT_TRUE (grid->getCell (1).isPadSelected());
    EXPECT_EQ (repaintedBounds (repaints), cellArea (0).getUnion (cellArea (1)));

    repaints.areas.clear();
    // Another group rebinds all the cells, so the box must run from cell 0 to cell 15, the full
    // 260 px square. The mark returns to cell 0, which now stands for pad 1 of the second group.
    ASSERT_TRUE (session.selectPadTrack (PadTrackId::fromGroupAndPad (2, 1)));

    EXPECT_EQ (grid->getCell (0).getPadTrack()->id(), PadTrackId::fromGroupAndPad (2, 1));
    EXPECT_TRUE (grid->getCell (0).isPadSelected());
    EXPECT_EQ (repaintedBounds (repaints), cellArea (0).getUnion (cellArea (padCellCount - 1)));
}
