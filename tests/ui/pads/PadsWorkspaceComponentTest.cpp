/*
 * Drives a whole pads page, built on a session, through its public methods, mouse events and
 * drops, and reads the outcome from the session, from the log its callbacks write and from what
 * the page shows. Where slices matter, the sample is loaded and cut before the page enters slice
 * mode. Time comes from a manual clock and the timer callback is called by hand, so time limits
 * are tested without waiting. Modes are numbered 0 pads, 1 notes, 2 chords, 3 levels and 4 slices.
 */
#include "ui/pads/PadsWorkspaceComponent.h"

#include "tests/audio/support/UntrustedAudioFiles.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/ui/pads/details/PadDetailsFixture.h"
#include "ui/pads/BrowserAudioFileDrag.h"

using namespace qo;
using namespace qo::test;
using Layout = ui::PadsWorkspaceComponent::LayoutMode;

namespace qo::test::padsworkspace
{
// Adds the page and its recorded auditions to what the base fixture supplies, such as the session,
// window, overlay, clock and log. No page exists until a test calls buildPage, which lets the test
// prepare the session first.
class PadsWorkspaceTest : public PadDetailsFixture
{
protected:
    ~PadsWorkspaceTest() override
    {
        if (page != nullptr)
            page->setAuditionEngine (nullptr);

        overlay.dismiss();
        page.reset();
    }

    // Gives the test a fresh page with its callbacks tied to log and auditions. It may be called
    // again to change the layout: the session, log and auditions keep their contents, but
    // references to the earlier page become invalid.
    ui::PadsWorkspaceComponent& buildPage (Layout layout = Layout::desktop, int width = 1100, int height = 420)
    {
        // Without this reset the assignment would build the new page first and destroy the old one
        // afterwards, so two pages would share the session for a moment.
        page.reset();
        page = std::make_unique<ui::PadsWorkspaceComponent> (theme, session, layout, true, manualClockFactory (time));
        window.setBounds (0, 0, width, height);
        window.addAndMakeVisible (*page);
        page->setBounds (window.getLocalBounds());
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());

        if (! window.isOnDesktop())
        {
            window.addToDesktop (0);
            window.setVisible (true);
        }

        page->setDropdownMenuOverlay (&overlay);
        page->onPadAuditionRequest = [this] (const ui::PadAuditionRequest& r) { auditions.push_back (r); };
        page->beginProjectEdit = [this] (juce::String name) { log.push_back ("begin " + name.toStdString()); };
        page->commitProjectEdit = [this] { log.push_back ("commit"); };
        page->cancelProjectEdit = [this] { log.push_back ("cancel"); };
        page->onAudioImportFailed = [this] (juce::String m) { log.push_back ("failed " + m.toStdString()); };
        page->onPadChopSliceTrigger = [this] (const ui::PadChopSliceTriggerRequest& r)
        { log.push_back ("slice " + std::to_string (r.slice)); };
        return *page;
    }

    std::vector<std::string> modeButtonTexts()
    {
        std::vector<std::string> texts;

        for (const auto& button : page->getModeButtons())
            texts.push_back (button->getButtonText().toStdString() + (button->isSelected() ? "*" : ""));

        return texts;
    }

    int visibleNavButtons()
    {
        int count = 0;

        for (int i = 0; i < 4; ++i)
            count += page->getNavButton (i).isVisible() ? 1 : 0;

        return count;
    }

    std::string status() { return page->getPadDetails().getShownStatusText().toStdString(); }

    /** A manual chop of `cues` evenly spread cues on the pad's sample. */
    void chop (int pad, int cues)
    {
        // ensurePadChop accounts for the first cue, so the loop adds cues - 1 more: for 3 cues at
        // 1/4 and 2/4, for 15 up to 14/16. A failed ASSERT only returns from this helper, and the
        // calling test runs on.
        ASSERT_TRUE (session.ensurePadChop (padId (pad)));

        for (int i = 1; i < cues; ++i)
            ASSERT_TRUE (session.addPadChopCue (padId (pad), i / static_cast<double> (cues + 1)));
    }

    std::unique_ptr<ui::PadsWorkspaceComponent> page;
    std::vector<ui::PadAuditionRequest> auditions;
};
} // namespace qo::test::padsworkspace

using qo::test::padsworkspace::PadsWorkspaceTest;

TEST_F (PadsWorkspaceTest, TheDesktopLayoutHasFiveModeButtonsAndTheCompactOnesASelectorAndShift)
{
    buildPage();
    EXPECT_EQ (modeButtonTexts(), (std::vector<std::string>{"PADS*", "NOTES", "CHORDS", "LEVELS", "SLICES"}));
    EXPECT_EQ (page->getShiftButton(), nullptr);
    EXPECT_EQ (page->getModeSelectorButton(), nullptr);
    EXPECT_EQ (page->getModeButtons()[0]->getDescription(), "Selected");

    for (const auto layout : {Layout::touch, Layout::tablet})
    {
        buildPage (layout, 400, 700);
        EXPECT_TRUE (page->getModeButtons().empty());
        ASSERT_NE (page->getModeSelectorButton(), nullptr);
        EXPECT_EQ (page->getModeSelectorButton()->getButtonText(), juce::String::fromUTF8 ("PADS \xe2\x8c\x84"));
        EXPECT_EQ (page->getShiftButton()->getButtonText(), "SHIFT");
        EXPECT_EQ (page->getNavButton (0).getButtonText(), "A");
    }
}

TEST_F (PadsWorkspaceTest, NavigationButtonsShowPerModeInTheGroupRow)
{
    loadSample (1);
    chop (1, 3);
    buildPage();

    // visible counts the navigation buttons, and a null first skips the text check where none
    // show. With pads last, the buttons that slice mode brought up have to disappear again.
    const struct
    {
        int mode;
        int visible;
        bool groupSelector;
        const char* first;
    } cases[]{
        {1, 2, false, "-"}, {2, 4, false, "OCT-"}, {3, 0, true, nullptr}, {4, 2, false, "-"}, {0, 0, true, nullptr}};

    for (const auto& c : cases)
    {
        page->setPadMode (c.mode);
        EXPECT_EQ (page->getPadMode(), c.mode);
        EXPECT_EQ (visibleNavButtons(), c.visible) << c.mode;
        EXPECT_EQ (page->getGroupSelector().isVisible(), c.groupSelector) << c.mode;

        if (c.first != nullptr)
        {
            EXPECT_EQ (page->getNavButton (0).getButtonText(), c.first);
        }

        if (c.visible > 0)
        {
            EXPECT_EQ (page->getNavButton (0).getY(), page->getGroupSelector().getY());
        }
    }
}

TEST_F (PadsWorkspaceTest, ChordCellsSendTheirIntervalsAndReleasesNone)
{
    loadSample (1);
    buildPage();
    page->setPadMode (2);

    // Cells count from 0 and keys from the mode's base plus 1: cell 0 sends 201, cell 15 sends
    // 216, and level cell 3 sends 104. Cell 16 is outside the grid, so it is refused and sends
    // nothing, which leaves three requests.
    ASSERT_TRUE (page->triggerChordPad (0, ui::padRequestPhasePress));
    ASSERT_TRUE (page->triggerChordPad (15, ui::padRequestPhasePress));
    ASSERT_TRUE (page->triggerChordPad (0, ui::padRequestPhaseRelease));
    EXPECT_FALSE (page->triggerChordPad (16, ui::padRequestPhasePress));
    ASSERT_EQ (auditions.size(), 3u);

    EXPECT_EQ (auditions[0].key, 201);
    EXPECT_EQ (auditions[0].chordIntervalCount, 3u);
    EXPECT_EQ ((std::vector<int> (auditions[0].chordIntervals.begin(), auditions[0].chordIntervals.begin() + 3)),
               (std::vector<int>{0, 4, 7}));
    EXPECT_EQ (auditions[1].key, 216);
    EXPECT_EQ (auditions[1].chordIntervalCount, 2u);
    EXPECT_EQ (auditions[1].chordIntervals[1], 12);
    EXPECT_EQ (auditions[2].phase, ui::padRequestPhaseRelease);
    EXPECT_EQ (auditions[2].chordIntervalCount, 0u);

    page->setPadMode (3);
    ASSERT_TRUE (page->triggerLevelPad (3, ui::padRequestPhasePress));
    EXPECT_EQ (auditions.back().key, 104);
    EXPECT_EQ (auditions.back().velocity, 127);
}

TEST_F (PadsWorkspaceTest, TheChordKeyStepIsANamedEditAndStopsAtPlus24)
{
    loadSample (1);
    buildPage();
    page->setPadMode (2);
    ASSERT_TRUE (session.setPadPitch (padId (1), 1));

    // The step goes from pitch 1 to 2, named D3, so pitch 0 is C3. The new key is part of the
    // edit's name, and begin and commit enclose the change.
    ASSERT_TRUE (page->shiftChordKey (1));
    EXPECT_EQ (log, (Log{"begin Change KEY to D3 for GROUP A PAD 1", "commit"}));

    log.clear();
    // At 24 the step is refused before any edit is begun, which the empty log shows. The octave
    // has its own limit: two steps reach 2 and the third is refused.
    ASSERT_TRUE (session.setPadPitch (padId (1), 24));
    EXPECT_FALSE (page->canShiftChordKey (1));
    EXPECT_FALSE (page->shiftChordKey (1));
    EXPECT_TRUE (log.empty());

    for (int i = 0; i < 2; ++i)
        page->shiftChordOctave (1);

    EXPECT_EQ (page->getChordOctave(), 2);
    EXPECT_FALSE (page->shiftChordOctave (1));
}

TEST_F (PadsWorkspaceTest, SlicesPastTheLastSayWhatIsMissing)
{
    loadSample (1);
    chop (1, 3);
    buildPage();
    page->setPadMode (4);
    ASSERT_EQ (page->getPadMode(), 4);

    // The argument is a cell counted from 0 while slices count from 1, so cell 1 plays slice 2.
    // With three slices, cell 3 is the next one to create and cell 4 would leave a gap.
    ASSERT_TRUE (page->triggerSlicePad (1));
    EXPECT_EQ (log, (Log{"slice 2"}));
    EXPECT_EQ (page->getSelectedSlice(), 2);

    ASSERT_TRUE (page->triggerSlicePad (4)); // slice 5: two past the last (3)
    EXPECT_EQ (status(), "CREATE NEXT SLICE FIRST");

    // The next slice is cut at the position of the playing voice, so with nothing playing there is
    // no place for it and the page asks for slice 1 to be played.
    time.advanceBy (2000);
    ASSERT_TRUE (page->triggerSlicePad (3)); // slice 4, the next, but nothing plays
    EXPECT_EQ (status(), "PLAY SLICE 1 FIRST");
}

TEST_F (PadsWorkspaceTest, NotManualSlicesAreManualOnly)
{
    loadSample (1);
    chop (1, 3);
    buildPage();
    page->setPadMode (4);
    // The notification is called directly, as if the details panel had switched to split. In a
    // manual chop cell 4 would be two past the last slice and ask for the next slice first; here
    // the creation type decides before that and gives another message.
    page->getPadDetails().onChopCreationTypeChanged (ui::PadChopCreationType::split);

    ASSERT_TRUE (page->triggerSlicePad (4));
    EXPECT_EQ (status(), "MANUAL ONLY");
}

TEST_F (PadsWorkspaceTest, CreatingSliceSixteenWhilePlayingMovesToTheSecondBank)
{
    loadSample (1, 1, 48000);
    chop (1, 15);
    PadDetailsTestEngine engine;
    buildPage();
    page->setAuditionEngine (&engine.engine);
    page->setPadMode (4);
    ASSERT_EQ (page->getSliceBank(), 1);

    engine.playPad (padId (1));
    // The voice must play past the last cue: render until its position is beyond it.
    const auto lastCue = session.findPadTrack (padId (1))->source().audioSample->chop.cuePositionsNormalized[14];

    // The new cue must lie behind the last one, at 14/16 = 0.875, and the loop leaves 0.01 to
    // spare. The limit of 400 blocks keeps a voice that stops early from hanging the test.
    for (int i = 0; i < 400 && engine.engine.getPadPlaybackStatus (padId (1)).positionNormalized <= lastCue + 0.01; ++i)
        engine.renderBlock();

    ASSERT_TRUE (page->triggerSlicePad (15)); // slice 16
    EXPECT_EQ (session.findPadTrack (padId (1))->source().audioSample->chop.cueCount, 16) << status();
    // Cell 15 is the last of bank 1, so slice 16 fills that bank. The page moves on to bank 2,
    // where slice 17 would go, while the selection stays on 16.
    EXPECT_EQ (page->getSliceBank(), 2);
    EXPECT_EQ (page->getSelectedSlice(), 16);
}

TEST_F (PadsWorkspaceTest, LosingTheSliceSourceSampleReturnsToPads)
{
    loadSample (1);
    chop (1, 2);
    buildPage();
    page->setPadMode (4);
    ASSERT_EQ (page->getPadMode(), 4);

    // Only the session is changed; the page must notice it by itself and leave slice mode together
    // with the chop mode of its details panel.
    ASSERT_TRUE (session.clearPadSource (padId (1)));
    EXPECT_EQ (page->getPadMode(), 0);
    EXPECT_FALSE (page->getPadDetails().isChopModeActive());
}

TEST_F (PadsWorkspaceTest, AMidiPadHasNoSlices)
{
    // The compact layout refuses slices in the menu, where the entry is disabled; the desktop
    // button stays clickable and answers with a status text instead.
    buildPage (Layout::touch, 400, 700);
    ASSERT_TRUE (session.setPadSource (padId (1), domain::PadTrackSource::fromMidiInstrument ({})));
    ASSERT_TRUE (session.selectPadTrack (padId (1)));

    click (*page->getModeSelectorButton());
    ASSERT_TRUE (overlay.isShowingMenu());
    EXPECT_TRUE (page->isModeMenuOpen());
    EXPECT_EQ (page->getModeSelectorButton()->getButtonText(), juce::String::fromUTF8 ("PADS \xe2\x8c\x83"));
    EXPECT_EQ (dropdownMenuItemTexts (overlay).back(), "6004 SLICES (disabled)");
    overlay.dismiss();
    EXPECT_FALSE (page->isModeMenuOpen());

    buildPage();
    click (*page->getModeButtons()[4]);
    EXPECT_EQ (status(), "SLICES NEED SAMPLE");
    EXPECT_EQ (page->getPadMode(), 0);
}

TEST_F (PadsWorkspaceTest, AVoiceWhoseStatusStopsChangingStaysLit120Milliseconds)
{
    loadSample (1);
    PadDetailsTestEngine engine;
    buildPage();
    page->setAuditionEngine (&engine.engine);
    EXPECT_TRUE (page->isAnimationTimerRunning());

    // The first callback starts the 120 ms count for this voice. The second, 100 ms later, still
    // shows it but does not restart the count, as the status has not changed; the third comes at
    // 100 + 30 = 130 ms and drops it.
    engine.playPad (padId (1));
    page->timerCallback();
    ASSERT_EQ (page->getShownVoices().size(), 1u);
    EXPECT_EQ (page->getShownVoices()[0].padTrackId, padId (1));

    time.advanceBy (100);
    engine.renderBlock();
    page->timerCallback();
    EXPECT_EQ (page->getShownVoices().size(), 1u);

    time.advanceBy (30);
    engine.renderBlock();
    page->timerCallback();
    EXPECT_TRUE (page->getShownVoices().empty()) << "unchanged for 130 ms";

    page->setWorkspaceVisible (false);
    EXPECT_FALSE (page->isAnimationTimerRunning());
}

TEST_F (PadsWorkspaceTest, DropsTakeTheLastReadableFileAndOnlyInPadsAndNotes)
{
    buildPage();
    const auto folder = makeScratchFolder ("pads-drops");
    const auto wav = writeFloatWav (folder.getChildFile ("good.wav"), {std::vector<float> (480, 0.25f)});
    folder.getChildFile ("bad.wav").replaceWithText ("not audio");
    // Two unreadable entries stand before the good one: text under a .wav name and a path that
    // does not exist. One readable file is enough to accept the drag, and without it the drag is
    // refused.
    const juce::StringArray files{folder.getChildFile ("bad.wav").getFullPathName(),
                                  folder.getChildFile ("missing.wav").getFullPathName(), wav.getFullPathName()};
    EXPECT_TRUE (page->isInterestedInFileDrag (files));
    EXPECT_FALSE (page->isInterestedInFileDrag ({files[0], files[1]}));

    // Drops arrive in page coordinates, so the cell's centre is converted from the cell to the
    // page. The way back through the grid gives the pad whose source is checked; that result is
    // dereferenced, so the point must lie on a cell.
    const auto cell = page->getLocalPoint (&page->getPadGrid().getCell (5),
                                           page->getPadGrid().getCell (5).getLocalBounds().getCentre());
    const auto target = *page->getPadGrid().padTrackIdAt (page->getPadGrid().getLocalPoint (page.get(), cell));

    // The refusing modes come first because the pad still has to be empty for this check. The same
    // drop in notes mode then fills it, so the position is not the reason for the refusal.
    for (const auto mode : {2, 3})
    {
        page->setPadMode (mode);
        page->filesDropped (files, cell.x, cell.y);
        EXPECT_EQ (session.findPadTrack (target)->sourceKind(), domain::PadTrackSourceKind::empty) << mode;
    }

    page->setPadMode (1);
    page->filesDropped (files, cell.x, cell.y);
    EXPECT_EQ (session.findPadTrack (target)->sourceKind(), domain::PadTrackSourceKind::audioSample);
}

TEST_F (PadsWorkspaceTest, AFileDragReadsHeadersOnlyAndTheImportDecodesTheDrop)
{
    buildPage();
    const auto folder = makeScratchFolder ("pads-header-drops");
    const auto cut = writeFlacWithoutFrames (folder.getChildFile ("cut.flac"));
    const auto m4a = folder.getChildFile ("tone.m4a");
    ASSERT_TRUE (writeAacM4a (m4a, 0.25));

    const auto cell = page->getLocalPoint (&page->getPadGrid().getCell (5),
                                           page->getPadGrid().getCell (5).getLocalBounds().getCentre());
    const auto target = *page->getPadGrid().padTrackIdAt (page->getPadGrid().getLocalPoint (page.get(), cell));

    // Only decoding finds that the cut file holds no frame: the drag takes it by its header, and
    // the import, which decodes it, refuses it with its own words.
    EXPECT_TRUE (page->isInterestedInFileDrag ({cut.getFullPathName()}));
    page->filesDropped ({cut.getFullPathName()}, cell.x, cell.y);
    EXPECT_EQ (log, (Log{"failed Selected file could not be decoded as audio."}));
    EXPECT_EQ (session.findPadTrack (target)->sourceKind(), domain::PadTrackSourceKind::empty);

    EXPECT_TRUE (page->isInterestedInFileDrag ({m4a.getFullPathName()}));
    page->filesDropped ({m4a.getFullPathName()}, cell.x, cell.y);
    EXPECT_EQ (session.findPadTrack (target)->sourceKind(), domain::PadTrackSourceKind::audioSample);
    EXPECT_EQ (log.size(), 1u);
}

TEST_F (PadsWorkspaceTest, PluginDragsNeedAnIdentifierAndKeepTheirNoteInRange)
{
    // Builds the nested object that a plugin drag carries; a void note leaves the property out
    // altogether. juce::var takes the released pointer and keeps the object alive by reference
    // count.
    const auto describe = [] (juce::var note, bool identifier)
    {
        auto plugin = std::make_unique<juce::DynamicObject>();
        plugin->setProperty ("name", "Synth");
        plugin->setProperty ("formatName", "VST3");

        if (identifier)
            plugin->setProperty ("identifier", "synth-id");

        if (! note.isVoid())
            plugin->setProperty ("padNoteMidi", note);

        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("type", "qostudio.browserInstrumentPlugin");
        object->setProperty ("plugin", juce::var (plugin.release()));
        return juce::var (object.release());
    };

    EXPECT_FALSE (ui::PadsWorkspaceComponent::pluginFromDragDescription (describe (60, false)).has_value());

    // Notes are held between 36 and 96, so 20 becomes 36 and 120 becomes 96. Zero and a missing
    // note both give the default 60 rather than the lower limit, and a double is taken as a whole
    // number.
    const std::pair<juce::var, int> notes[]{{20, 36}, {120, 96}, {0, 60}, {juce::var(), 60}, {50.0, 50}};

    for (const auto& [note, expected] : notes)
        EXPECT_EQ (ui::PadsWorkspaceComponent::pluginFromDragDescription (describe (note, true))->padNoteMidi,
                   expected);

    buildPage();
    page->setPadInstrumentPlugin = [] (domain::PadTrackId, domain::ExternalPluginInsertState) { return false; };
    const auto cell = page->getLocalPoint (&page->getPadGrid().getCell (0), juce::Point<int> (10, 10));
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails details (describe (60, true), &source, cell);
    EXPECT_TRUE (page->isInterestedInDragSource (details));
    page->itemDropped (details);
    EXPECT_EQ (log, (Log{"failed INSTRUMENT ASSIGN FAILED"}));
}

TEST_F (PadsWorkspaceTest, ATimelineRenderIsLoadedAndThenDeleted)
{
    PadDetailsTestEngine engine;
    buildPage();
    page->setAuditionEngine (&engine.engine);
    const auto rendered = writeFloatWav (makeScratchFolder ("pads-render").getChildFile ("render.wav"),
                                         {std::vector<float> (480, 0.25f)});
    // The renderer is a pair of functions: the first says whether it can render a description, the
    // second delivers the file and the name to load it under.
    page->setTimelineDropRenderer ({[] (const juce::var& d) { return d.toString() == "clip"; },
                                    [rendered] (const juce::var&, audio::PadAuditionEngine&) {
                                        return ui::PadTimelineDropRenderer::Result{true, rendered, "CLIP 1", {}};
                                    }});
    std::vector<std::string> loaded;
    page->replacePadSample = [&loaded] (domain::PadTrackId pad, const juce::File& file, juce::String name)
    {
        loaded.push_back (pad.text() + " " + file.getFileName().toStdString() + " " + name.toStdString());
        return runtime::PadSampleReplacementResult{false, "DISK FULL"};
    };

    const auto cell = page->getLocalPoint (&page->getPadGrid().getCell (0), juce::Point<int> (10, 10));
    juce::Component source;
    page->itemDropped ({juce::var ("clip"), &source, cell});

    EXPECT_EQ (loaded, (std::vector<std::string>{"pad-track-1-1 render.wav CLIP 1"}));
    EXPECT_EQ (log, (Log{"failed DISK FULL"}));
    // The rendered file goes even though loading it failed with DISK FULL, so the page is
    // responsible for the file once it has been handed over.
    EXPECT_FALSE (rendered.existsAsFile());

    page->setPadMode (3);
    EXPECT_FALSE (page->isInterestedInDragSource ({juce::var ("other"), &source, cell}));
    page->setAuditionEngine (nullptr);
}

TEST_F (PadsWorkspaceTest, AShiftPadDragRestingOnAnotherGroupFor500MillisecondsSelectsIt)
{
    loadSample (1);
    buildPage();
    auto shiftHeld = true;
    // The page asks this query for the Shift key, so the test can let go of Shift without sending
    // a mouse event.
    page->setShiftKeyQuery ([&shiftHeld] { return shiftHeld; });

    auto& source = page->getPadGrid().getCell (0);
    auto& selector = page->getGroupSelector();
    const auto shiftLeft =
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const juce::Point<float> from (20.0f, 20.0f);
    // The target is the centre of button 1, which stands for group 2, expressed in the source
    // cell's coordinates, because mouse events keep arriving at the component where the press
    // began.
    const auto overB = source.getLocalPoint (&selector, selector.getButton (1)->getBounds().getCentre()).toFloat();

    pressAt (source, from, shiftLeft);
    dragAt (source, from, overB, shiftLeft);
    ASSERT_TRUE (page->getPadGrid().isDragging());
    EXPECT_EQ (selector.getDropTargetGroup(), std::optional<std::uint16_t> (2));
    EXPECT_TRUE (page->isAnimationTimerRunning()) << "the drag runs the timer";

    // 499 ms stays below the rest time and one more reaches 500 exactly, so the limit is
    // inclusive. The wait is measured by the clock but acted on in the timer callback.
    time.advanceBy (499);
    page->timerCallback();
    EXPECT_EQ (session.getSelectedGroupIndex(), 1) << "499 ms";

    time.advanceBy (1);
    page->timerCallback();
    EXPECT_EQ (session.getSelectedGroupIndex(), 2);
    EXPECT_FALSE (selector.getDropTargetGroup().has_value());
    EXPECT_TRUE (page->getPadGrid().isDragging()) << "the drag goes on in the new group";

    shiftHeld = false;
    page->timerCallback();
    EXPECT_FALSE (page->getPadGrid().isDragging()) << "resting without Shift drops the pad";
    releaseAt (source, overB, shiftLeft, from);
}

TEST_F (PadsWorkspaceTest, SeparateStemsIsOfferedOnlyWithAServiceBehindIt)
{
    loadSample (1);
    buildPage();

    const auto stemButtonShown = [this]
    {
        for (const auto& button : page->getPadDetails().getSampleActionButtons())
            if (button->getButtonText() == "SEPARATE STEMS" && button->isVisible())
                return true;
        return false;
    };

    page->getPadDetails().refreshFromSession(); // as any later session change does
    // With the action row known to be up, a hidden row cannot be why the stem button is missing
    // below.
    ASSERT_TRUE (page->getPadDetails().getSampleActionButtons().front()->isVisible()) << "the wide action row";
    EXPECT_FALSE (stemButtonShown()) << "the page forwards stem requests, but nothing takes them";

    page->onPadStemSeparationRequest = [] (domain::PadTrackId, ui::StemSeparationTarget) {};
    page->getPadDetails().refreshFromSession();
    EXPECT_TRUE (stemButtonShown());
}

TEST_F (PadsWorkspaceTest, AnAudioFileDraggedFromTheBrowserLandsAsTheSameFileDroppedFromTheSystem)
{
    buildPage();
    const auto folder = makeScratchFolder ("pads-browser-drags");
    const auto wav = writeFloatWav (folder.getChildFile ("kick.wav"), {std::vector<float> (480, 0.25f)});
    const auto text = folder.getChildFile ("notes.wav");
    // The name ends in .wav but the content is text, so only a look at the content can refuse it.
    text.replaceWithText ("not audio");

    const auto cell = page->getLocalPoint (&page->getPadGrid().getCell (5),
                                           page->getPadGrid().getCell (5).getLocalBounds().getCentre());
    const auto target = *page->getPadGrid().padTrackIdAt (page->getPadGrid().getLocalPoint (page.get(), cell));
    juce::Component source;

    const juce::DragAndDropTarget::SourceDetails notAudio (ui::makeBrowserAudioFileDragDescription (text), &source,
                                                           cell);
    EXPECT_FALSE (page->isInterestedInDragSource (notAudio)) << "headers decide, as for a file from the system";

    const juce::DragAndDropTarget::SourceDetails dragged (ui::makeBrowserAudioFileDragDescription (wav), &source, cell);
    ASSERT_TRUE (page->isInterestedInDragSource (dragged));
    page->itemDropped (dragged);
    EXPECT_EQ (session.findPadTrack (target)->sourceKind(), domain::PadTrackSourceKind::audioSample);
}

TEST_F (PadsWorkspaceTest, AnotherPadRepaintsItsTwoCellsAndTheDetailsNotThePage)
{
    loadSample (1);
    loadSample (2);
    buildPage();
    // Pad 1 is selected before the recorder goes on, so only the repaints of the change to pad 2
    // are collected.
    ASSERT_TRUE (session.selectPadTrack (padId (1)));
    auto& repaints = RepaintRecorder::installOn (*page);

    ASSERT_TRUE (session.selectPadTrack (padId (2)));

    auto& grid = page->getPadGrid();
    const auto areaOf = [this] (juce::Component& c) { return page->getLocalArea (&c, c.getLocalBounds()); };
    // Cells 0 and 1 are neighbours in the same row, so their union adds just the gap between them.
    const auto cells = areaOf (grid.getCell (0)).getUnion (areaOf (grid.getCell (1)));
    const auto details = areaOf (page->getPadDetails());
    // With no recorded area the loop below would pass without checking anything.
    ASSERT_FALSE (repaints.areas.empty());

    for (const auto& area : repaints.areas)
        EXPECT_TRUE (cells.contains (area) || details.contains (area)) << area.toString();

    EXPECT_TRUE (grid.getCell (1).isPadSelected());
}
