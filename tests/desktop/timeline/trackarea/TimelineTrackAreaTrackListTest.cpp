/*
 * Clicks, hovers and types into the track list as a user would and checks what reaches the
 * session, the menu overlay and the host callbacks. The fixture puts the area and a menu overlay
 * in one window and logs every project edit by its step name. A test finds a row's header by
 * walking the area's rows, asks the area for the control cells in it and clicks their centres.
 * Menu choices then either change the session within a named step or go out through a callback.
 * Comparing the whole step list also proves that nothing else was recorded.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "desktop/timeline/headers/TimelineHeaderPainter.h"
#include "desktop/timeline/rows/TimelineRowMenus.h"
#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "ui/widgets/DropdownMenuOverlay.h"

// The track list of the SONG page with the window's real menu layer: the header controls, the
// context, add, input and instrument menus and the track operations behind them, each edit one
// named step of a recording host.

namespace timeline_track_area_track_list_test
{
using Texts = std::vector<std::string>;

// The area comes from the base fixture and outlives the members declared here, which matters for
// the overlay pointer it holds.
struct TimelineTrackList : qo::test::TimelineTrackAreaFixture
{
    // The overlay is added after the area, so it lies above it, and it starts hidden until a menu
    // opens.
    TimelineTrackList()
    {
        window.setBounds (0, 0, 1000, 700);
        window.addAndMakeVisible (area);
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        area.setDropdownMenuOverlay (&overlay);
        area.onBeginProjectEdit = [this] (const juce::String& name) { steps.add (name); };
        area.onCommitProjectEdit = [this] { ++commits; };
        area.onCancelProjectEdit = [this] { ++cancels; };
        area.onRulerRepaintRequest = [this] { ++rulerRepaints; };
    }

    // The overlay is destroyed before the base fixture's area, so the area must let go of it first
    // or it would keep a dangling pointer.
    ~TimelineTrackList() override { area.setDropdownMenuOverlay (nullptr); }

    /** The header rectangle of the row that `matches`, in the area's coordinates. */
    template <typename Match> juce::Rectangle<int> headerOf (Match matches) const
    {
        // Retraces the area's own layout: rows stack from the band's lower edge, moved up by the
        // scroll. The result is a copy, so it has to be fetched again once rows are added, resized
        // or scrolled.
        auto top = qo::desktop::timelineBandHeight - view.scrollY;

        for (const auto& row : area.getRows())
        {
            if (matches (row))
                return {0, top, area.getTrackHeaderWidth(), row.height};

            top += row.height;
        }

        // A missing row fails the test, and the empty rectangle lets the caller run on.
        ADD_FAILURE() << "no such row";
        return {};
    }

    juce::Rectangle<int> trackHeader (std::uint64_t trackId) const
    {
        return headerOf ([trackId] (const auto& row) { return row.trackId == trackId; });
    }

    static juce::Point<float> centre (juce::Rectangle<int> r) { return r.getCentre().toFloat(); }

    // Sends press and release as a pair, both with the right button, so the area sees a complete
    // click.
    void rightClickAt (juce::Point<float> point)
    {
        area.mouseDown (qo::test::makeMouseEvent (area, point, juce::ModifierKeys::rightButtonModifier));
        area.mouseUp (qo::test::makeMouseEvent (area, point, juce::ModifierKeys::rightButtonModifier));
    }

    juce::Component window;
    qo::ui::DropdownMenuOverlay overlay{theme};
    juce::StringArray steps;
    int commits = 0;
    int cancels = 0;
    int rulerRepaints = 0;
};
} // namespace timeline_track_area_track_list_test

using namespace timeline_track_area_track_list_test;

TEST_F (TimelineTrackList, MOnATrackHeaderIsOneNamedStepAndTheArmSwitchesKinds)
{
    const auto audio = addAudioTrack();
    const auto instrument = addInstrumentTrack();
    // These cells stay valid for the whole test because no row is added, removed or resized after
    // this.
    const auto cells = area.getTrackControlBounds (trackHeader (audio));

    qo::test::clickAt (area, centre (cells.mute));
    EXPECT_EQ (steps, juce::StringArray ("Change MUTE to ON for AUDIO TRACK AUDIO 1"));
    EXPECT_EQ (commits, 1);
    EXPECT_TRUE (session.findAudioTrack (audio)->mix().muted);
    EXPECT_GT (rulerRepaints, 0) << "the ruler's M lights up";

    // Arming first makes the song the target as a step of its own.
    steps.clear();
    ASSERT_FALSE (session.getActivePlaybackTarget().isSong());
    qo::test::clickAt (area, centre (cells.arm));
    // The only step is the change of target. Arming itself is not a project edit and records none.
    EXPECT_EQ (steps, juce::StringArray ("Change playback target to SONG for AUDIO TRACK AUDIO 1 record arm"));
    EXPECT_EQ (area.getArmedAudioTracks(), std::set<std::uint64_t>{audio});

    qo::test::clickAt (area, centre (area.getTrackControlBounds (trackHeader (instrument)).arm));
    EXPECT_EQ (area.getArmedInstrumentTrack(), instrument);
    EXPECT_TRUE (area.getArmedAudioTracks().empty()) << "arming the instrument disarms the audio track";

    qo::test::clickAt (area, centre (cells.arm));
    EXPECT_EQ (area.getArmedInstrumentTrack(), 0u) << "and back";
    EXPECT_EQ (area.getArmedAudioTracks(), std::set<std::uint64_t>{audio});
    EXPECT_EQ (steps.size(), 1) << "the song is the target already";

    qo::test::clickAt (area, centre (cells.arm));
    EXPECT_TRUE (area.getArmedAudioTracks().empty()) << "a second click disarms";
}

// Covers a group's solo button through a real click, then paints a row whose group the session
// does not know.
TEST_F (TimelineTrackList, GroupAndPadHeadersToggleTheirOwnMixAndAGoneGroupDrawsNoButtons)
{
    placePattern (0, {0}, 0);
    const auto group = headerOf ([] (const auto& row) { return row.groupId == 1; });
    const auto [mute, solo] = qo::desktop::timelineMuteSoloColumn (group);
    // Read before the click, so the check below proves that the focus did not move, whichever
    // group held it.
    const auto focused = area.getFocusedGroupId();
    qo::test::clickAt (area, centre (solo));
    EXPECT_EQ (steps, juce::StringArray ("Change SOLO to ON for GROUP GROUP A"));
    EXPECT_TRUE (session.findGroup (1)->mix().soloed);
    EXPECT_EQ (area.getFocusedGroupId(), focused) << "a control press focuses nothing";

    // No group 99 exists in the session, so the header has no mix state to draw from.
    qo::desktop::TimelineRow gone;
    gone.groupId = 99;
    gone.title = "GONE";
    auto image = qo::test::filledImage (220, 32, juce::Colours::black);
    {
        juce::Graphics g (image);
        area.paintHeaderControls (g, gone, {0, 0, 220, 32});
    }
    // All 7040 pixels must still be the black they were filled with.
    EXPECT_EQ (qo::test::inkPixels (image, {0, 0, 220, 32}, juce::Colours::black, 1), 220 * 32) << "no M or S";
}

TEST_F (TimelineTrackList, TheInputCellReadsInputUntilTheInstrumentTrackHoldsAPlugIn)
{
    const auto instrument = addInstrumentTrack();
    const auto cell = area.getTrackControlBounds (trackHeader (instrument)).input;

    // Paints the selector alone with the given label, at the cell's size but from the origin, as
    // the picture to compare with.
    const auto reference = [this, cell] (const juce::String& label)
    {
        auto image = qo::test::filledImage (cell.getWidth(), cell.getHeight(), juce::Colours::black);
        juce::Graphics g (image);
        qo::desktop::paintHeaderInputSelector (g, image.getBounds(), label, theme);
        return image;
    };
    // Paints the whole area afresh at each call, so it picks up the session's current state. At
    // scale 1.0 the cell's coordinates are also pixel coordinates.
    const auto shown = [this, cell]
    { return area.createComponentSnapshot (area.getLocalBounds(), true, 1.0f).getClippedImage (cell); };

    EXPECT_FALSE (qo::test::imagesDiffer (shown(), reference ("INPUT")));

    qo::domain::ExternalPluginInsertState synth;
    synth.name = "Sine";
    synth.formatName = "VST3";
    synth.identifier = "sine-id";
    // Only the session is changed here. The label has to follow from the track's state without any
    // call to the area.
    ASSERT_TRUE (session.setAudioTrackInstrumentPlugin (instrument, synth));
    EXPECT_FALSE (qo::test::imagesDiffer (shown(), reference ("INST")));
}

TEST_F (TimelineTrackList, APadRowOffersOnlyColourATrackRowAlsoDuplicateAndDelete)
{
    placePattern (0, {0}, 0);
    const auto audio = addAudioTrack();
    area.setGroupExpanded (1, true);

    // The group was expanded above, as a collapsed group has no pad row to click.
    rightClickAt (
        centre (headerOf ([] (const auto& row) { return row.kind == qo::desktop::TimelineRowKind::padTrack; })));
    ASSERT_TRUE (overlay.isShowingMenu());
    // The helper lists each item as its id followed by its text, so the ids are checked along with
    // the labels and their order.
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay), Texts{"51 COLOR"});
    overlay.dismiss();

    // The menu depends on where in the header the click falls: a right click on an instrument
    // track's arm cell opens the MIDI inputs instead.
    rightClickAt (centre (trackHeader (audio)).withX (20.0f));
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay), (Texts{"51 COLOR", "801 DUPLICATE", "802 DELETE"}));
    overlay.dismiss();

    // Below the last row: the add menu.
    rightClickAt ({20.0f, 370.0f});
    // The group, pad and track rows take 32 + 26 + 44 px below the band, so y 370 lies in the
    // empty part of the list.
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay),
               (Texts{"1 ADD STEREO TRACK", "2 ADD MONO TRACK", "3 ADD MIDI TRACK"}));
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "ADD MONO TRACK"));
    EXPECT_EQ (steps, juce::StringArray ("Add mono audio track"));
    // The new track is appended, so it is the last one in the project.
    EXPECT_EQ (session.getProject().audioTracks().back().channelMode(), qo::domain::AudioTrackChannelMode::mono);
}

TEST_F (TimelineTrackList, HoveringASwatchRecoloursOnlyThatGroupUntilTheMenuCloses)
{
    placePattern (0, {2}, 0);
    const auto palette = qo::desktop::timelineTrackColourPalette (theme);
    const auto before = area.getGroupColour (2);
    // Pads count from 1 here and from 0 in the placed pattern, so pad 3 of group 1 is the pad at
    // index 2.
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 3);

    rightClickAt (centre (headerOf ([] (const auto& row) { return row.groupId == 1; })).withX (60.0f));
    auto& colour = *overlay.getMainList().getItemButton (0);
    // The colour item opens its submenu on hover, without a click.
    qo::test::hover (colour);
    ASSERT_TRUE (overlay.isSubmenuOpen());
    auto& swatches = overlay.getSubmenuList();
    ASSERT_EQ (swatches.getNumItems(), 16);
    EXPECT_TRUE (swatches.getItemButton (0)->getItem().selected) << "group 1 shows palette colour 0";

    // Hovering changes only what the area answers for the colour. The session keeps its own until
    // a swatch is clicked, which is why no step is recorded.
    qo::test::hover (*swatches.getItemButton (9));
    EXPECT_EQ (area.getGroupColour (1), palette[9]);
    EXPECT_EQ (area.getPadTrackColour (pad), palette[9]) << "its pads' clips follow";
    EXPECT_EQ (area.getGroupColour (2), before) << "only that group";

    // Closing without a choice must drop the preview, or the area would go on showing a colour the
    // project does not have.
    overlay.dismiss();
    EXPECT_NE (area.getGroupColour (1), palette[9]) << "the preview ends with the menu";
    EXPECT_TRUE (steps.isEmpty());

    rightClickAt (centre (headerOf ([] (const auto& row) { return row.groupId == 1; })).withX (60.0f));
    qo::test::hover (*overlay.getMainList().getItemButton (0));
    // The click turns the choice into one committed step. The preview has to be over by then, so
    // the colour read below is the stored one.
    qo::test::click (*overlay.getSubmenuList().getItemButton (9));
    EXPECT_EQ (steps, juce::StringArray ("Change COLOR for GROUP GROUP A"));
    EXPECT_EQ (commits, 1);
    EXPECT_FALSE (area.isColourPreviewActive());
    EXPECT_EQ (area.getGroupColour (1), palette[9]);
}

TEST_F (TimelineTrackList, DuplicateKeepsTheInputAndDeleteDisarms)
{
    const auto audio = addAudioTrack();
    // The input is set on the area itself. Duplicating must therefore carry it over in addition to
    // copying the session's track.
    area.setTrackInputSourceLocal (audio, "device-mono:3");
    area.setAudioTrackArmed (audio, true);
    // Arming has just recorded the change of target to the song, which would otherwise come first
    // in the list.
    steps.clear();

    rightClickAt (centre (trackHeader (audio)).withX (20.0f));
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "DUPLICATE"));
    EXPECT_EQ (steps, juce::StringArray ("Duplicate AUDIO TRACK AUDIO 1"));
    const auto copy = session.getProject().audioTracks().back().id();
    ASSERT_NE (copy, audio);
    EXPECT_EQ (area.getTrackInputSource (copy), std::optional<juce::String> ("device-mono:3"));
    // The source counts channels from 0 and the label from 1, so channel 3 reads 4M.
    EXPECT_EQ (area.trackInputSourceLabel (copy), "4M");

    auto armedChanges = 0;
    area.onArmedTracksChanged = [&] { ++armedChanges; };
    rightClickAt (centre (trackHeader (audio)).withX (20.0f));
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "DELETE"));
    // Index 0 still holds the duplicate step.
    EXPECT_EQ (steps[1], "Delete AUDIO TRACK AUDIO 1");
    EXPECT_EQ (session.findAudioTrack (audio), nullptr);
    // The set being empty also shows that the copy did not inherit the arming: only the original
    // was in it.
    EXPECT_TRUE (area.getArmedAudioTracks().empty()) << "a deleted track records nothing";
    EXPECT_EQ (armedChanges, 1);

    const auto instrument = addInstrumentTrack();
    ASSERT_TRUE (area.duplicateTrack (instrument));
    EXPECT_FALSE (area.getTrackInputSource (session.getProject().audioTracks().back().id()).has_value())
        << "an instrument track has no input to copy";
}

TEST_F (TimelineTrackList, TheInputMenuOffersTheChoicesOrOneDisabledItem)
{
    const auto audio = addAudioTrack();
    const auto cell = area.getTrackControlBounds (trackHeader (audio)).input;

    qo::test::clickAt (area, centre (cell));
    // No callback supplies choices yet, so a single disabled item with id 0 stands in and the menu
    // still opens.
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay), Texts{"0 NO INPUT SOURCES (disabled)"});
    overlay.dismiss();

    std::vector<qo::audio::RecordingInputSourceChoice> choices;

    // Sources count from 0 and their labels from 1, so the entry for i = 2 reads DEVICE 3M.
    for (int i = 0; i < 12; ++i)
        choices.push_back ({"device-mono:" + juce::String (i), "device", i, 1, "DEVICE " + juce::String (i + 1) + "M",
                            juce::String (i + 1) + "M", true});

    // A choice that is not implemented stays in the list but cannot be picked.
    choices[11].implemented = false;
    area.getRecordingInputChoices = [&choices] { return choices; };
    std::vector<std::pair<std::uint64_t, juce::String>> chosen;
    area.onSetTrackInputSource = [&] (std::uint64_t track, const juce::String& source)
    { chosen.emplace_back (track, source); };

    qo::test::clickAt (area, centre (cell));
    ASSERT_EQ (overlay.getMainList().getNumItems(), 12);
    EXPECT_EQ (overlay.getMainList().getRowHeight(), 28) << "twelve choices: compact items";
    EXPECT_FALSE (overlay.getMainList().getItemButton (11)->getItem().enabled);
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "DEVICE 3M"));
    // The area hands over the source id of the chosen item, not its label, together with the track
    // it was opened for.
    EXPECT_EQ (chosen, (std::vector<std::pair<std::uint64_t, juce::String>>{{audio, "device-mono:2"}}));
}

// Choosing from the instrument menu has two outcomes: the track's own instrument opens its editor,
// any other is passed to the host by key.
TEST_F (TimelineTrackList, TheInstrumentOnTheTrackOpensItsEditorAndTheArmCellOffersMidiInputs)
{
    const auto instrument = addInstrumentTrack();
    qo::domain::ExternalPluginInsertState synth;
    synth.name = "Sine";
    synth.formatName = "VST3";
    synth.identifier = "sine-id";
    synth.sharedInstanceId = "shared-1";
    ASSERT_TRUE (session.setAudioTrackInstrumentPlugin (instrument, synth));
    // The copy keeps the name Sine, so its menu text OTHER SYNTH shows that a descriptive name is
    // preferred where there is one.
    auto other = synth;
    other.identifier = "other-id";
    other.sharedInstanceId = "shared-2";
    other.descriptiveName = "Other synth";
    area.getInstrumentPluginChoices = [&] { return std::vector<qo::domain::ExternalPluginInsertState>{synth, other}; };

    std::vector<std::uint64_t> editors;
    std::vector<juce::String> given;
    area.onOpenInstrumentTrackEditor = [&] (std::uint64_t track) { editors.push_back (track); };
    // The key is the instrument's shared instance id, as the values checked below show.
    area.onSetTrackInstrument = [&] (std::uint64_t, const juce::String& key) { given.push_back (key); };

    const auto header = trackHeader (instrument);
    qo::test::clickAt (area, centre (area.getTrackControlBounds (header).input));
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay), (Texts{"1 ADD INSTRUMENT", "2 SINE", "3 OTHER SYNTH"}));
    // Index 1 is SINE, after the add item. It is ticked because the track already holds it.
    EXPECT_TRUE (overlay.getMainList().getItemButton (1)->getItem().selected);
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "SINE"));
    EXPECT_EQ (editors, std::vector<std::uint64_t>{instrument});
    EXPECT_TRUE (given.empty()) << "not given again";

    qo::test::clickAt (area, centre (area.getTrackControlBounds (header).input));
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "OTHER SYNTH"));
    // The callback only notes the key and leaves the session as it was, so SINE is still the
    // track's own instrument in the next step.
    EXPECT_EQ (given, std::vector<juce::String>{"shared-2"});

    // Without an editor to open, the track's own instrument chosen is given to it.
    area.onOpenInstrumentTrackEditor = nullptr;
    qo::test::clickAt (area, centre (area.getTrackControlBounds (header).input));
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "SINE"));
    // The list keeps the earlier choice, so shared-1 is the one added by this click.
    EXPECT_EQ (given, (std::vector<juce::String>{"shared-2", "shared-1"}));
    EXPECT_EQ (editors, std::vector<std::uint64_t>{instrument});

    std::vector<juce::String> inputs;
    area.onSetTrackMidiInput = [&] (std::uint64_t, const juce::String& source) { inputs.push_back (source); };
    // The button decides here: a left click on this cell arms the track, a right click offers its
    // MIDI inputs.
    rightClickAt (centre (area.getTrackControlBounds (header).arm));
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay),
               (Texts{"1 ALL MIDI + KEYBOARD", "2 INTERNAL KEYBOARD", "0 NO MIDI DEVICES (disabled)"}));
    // The track was given no MIDI input, and the entry for all of them is the one ticked by
    // default.
    EXPECT_TRUE (overlay.getMainList().getItemButton (0)->getItem().selected);
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "INTERNAL KEYBOARD"));
    EXPECT_EQ (inputs, std::vector<juce::String>{"__internal_keyboard"});
}

TEST_F (TimelineTrackList, ABlankRenameDoesNothingAndClearingNothingRecordsNoStep)
{
    const auto audio = addAudioTrack();
    const auto name = qo::desktop::timelineTrackTitleBounds (trackHeader (audio));
    qo::test::doubleClickAt (area, centre (name));
    ASSERT_EQ (area.getNameEditTrack(), audio);
    EXPECT_TRUE (area.getTrackNameEditor().isVisible());
    EXPECT_EQ (area.getTrackNameEditor().getText(), "AUDIO 1");

    // Spaces alone count as blank. Committing them closes the editor, keeps the name and must not
    // open a step, since an undo entry would then change nothing.
    area.getTrackNameEditor().setText ("   ");
    area.commitTrackRename();
    EXPECT_TRUE (steps.isEmpty());
    EXPECT_EQ (session.findAudioTrack (audio)->name(), "AUDIO 1");
    EXPECT_FALSE (area.getTrackNameEditor().isVisible());

    area.beginTrackRename (audio, name);
    area.getTrackNameEditor().setText ("  vox ");
    area.commitTrackRename();
    // The step carries the name from before the edit, while the session gets the new one without
    // its outer spaces.
    EXPECT_EQ (steps, juce::StringArray ("Rename AUDIO TRACK AUDIO 1"));
    EXPECT_EQ (session.findAudioTrack (audio)->name(), "vox");

    steps.clear();
    // The result is the number of mixes changed. With nothing to clear it is 0, and no step may be
    // recorded.
    EXPECT_EQ (area.clearAllMutesOrSolos (1), 0);
    EXPECT_TRUE (steps.isEmpty());
}
