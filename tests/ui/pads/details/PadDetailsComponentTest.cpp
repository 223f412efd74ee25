/*
 * Checks what the pad panel draws, where it places its children and what it reports to the host. A
 * test fills the session, calls build with a layout and a size, and then compares bounds, texts or
 * pixels of a rendered snapshot. Bounds follow from the size given to build, so the expected
 * numbers change with it. Clicks and drags end up as entries in the fixture's log or as changes in
 * the session. Two tests build a card or a button without the panel, and the status test moves a
 * hand-driven clock so that timeouts run at exact times.
 */
#include "tests/ui/pads/details/PadDetailsFixture.h"

#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

using namespace qo::ui;
using namespace qo::test;
using Status = qo::audio::WaveformPreviewModel::Status;
using Rect = juce::Rectangle<int>;

namespace pad_details_component_test
{

// Pixels within the area that are nearly opaque and nearly the colour.
int pixelsNear (const juce::Image& image, Rect area, juce::Colour colour)
{
    // The count stays 0 for an empty area, so a check for "none" proves something only where the
    // area is known to have a size.
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Text edges blend with the background, so each channel may be off by 24: a red of 200
            // accepts 176 to 224.
            const auto near = [] (int a, int b) { return std::abs (a - b) <= 24; };

            // A faint edge pixel can carry the right red, green and blue, so the alpha limit is
            // what keeps it out.
            if (pixel.getAlpha() > 200 && near (pixel.getRed(), colour.getRed()) &&
                near (pixel.getGreen(), colour.getGreen()) && near (pixel.getBlue(), colour.getBlue()))
                ++count;
        }

    return count;
}

// Compares pixels exactly, alpha included, and stops at the first difference. An empty area counts
// as the same.
bool sameArea (const juce::Image& a, const juce::Image& b, Rect area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

class PadDetailsPanelTest : public PadDetailsFixture
{
protected:
    // The scale of 1 makes one image pixel one panel unit, so bounds taken from the panel can be
    // used on the image directly.
    juce::Image render() { return panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f); }

    // Draws the title alone on a transparent image of the panel's size, as the reference for a
    // pixel comparison. The panel must have been built, as the image and the text width come from
    // it: at 300 wide the title gets 300 - 88 = 212.
    juce::Image titleDrawnAt (float size, const juce::String& title)
    {
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        g.setColour (theme.getColour (ThemeColourRole::padSelectedText));
        drawFittedLine (g, title, {0, 0, panel->getWidth() - 88, 18}, makeUiFont (size, juce::Font::bold), 0.76f,
                        juce::Justification::centredLeft);
        return image;
    }

    juce::Colour colour (ThemeColourRole role) const { return theme.getColour (role); }
};

} // namespace pad_details_component_test

using namespace pad_details_component_test;

TEST_F (PadDetailsPanelTest, TheTitleIsTwelvePointsInPanelsNarrowerThan360AndFittedToTheTextWidth)
{
    loadSample (1);
    session.renamePad (padId (1), "A VERY LONG PAD NAME THAT NEEDS MORE ROOM THAN THE HEADER HAS");
    const auto title = juce::String ("PAD 01 - A VERY LONG PAD NAME THAT NEEDS MORE ROOM THAN THE HEADER HAS");

    // Each case gives the panel width, the title size expected there and the size of the other
    // case. Comparing with both shows that the match is not due to an area where any size would
    // look alike.
    for (const auto& [width, size, otherSize] : {std::tuple (300, 12.0f, 13.5f), std::tuple (360, 13.5f, 12.0f)})
    {
        SCOPED_TRACE (width);
        build (false, width, 220);
        const auto image = render();
        const Rect titleRow (0, 0, width, 18);

        EXPECT_TRUE (sameArea (image, titleDrawnAt (size, title), titleRow.withWidth (width - 88)));
        EXPECT_FALSE (sameArea (image, titleDrawnAt (otherSize, title), titleRow.withWidth (width - 88)));
        // The strip lies between the end of the title and the options button: at 300 wide it runs
        // from 212 to 262, where the button starts.
        EXPECT_EQ (pixelsNear (image, {width - 88, 0, 50, 18}, colour (ThemeColourRole::padSelectedText)), 0)
            << "nothing of the title right of " << width - 88 << ", left of the options button";
        EXPECT_TRUE (panel->getShownTitle().text.endsWith (fittedTextEllipsis)) << "shortened where all can see it";
    }

    // Wide, the action column (BROWSE on top) starts at the panel's top: the title ends before it.
    build (true, 700, 300);
    const auto browse = panel->getSampleActionButtons().front()->getBounds();
    ASSERT_EQ (panel->getSampleActionButtons().front()->getButtonText(), "BROWSE");
    const auto shown = panel->getShownTitle();
    // The width is measured from the shortened text and its own font, so it tells where the drawn
    // title ends.
    EXPECT_LE (spacedTextWidth (shown.font, shown.text, 1.0f), static_cast<float> (browse.getX()))
        << "nothing of the title hidden under BROWSE";
}

TEST_F (PadDetailsPanelTest, AnEmptyPadOffersBrowseAndPadTypeAndReadsAudioSample)
{
    build (false, 300, 220);

    EXPECT_TRUE (panel->getBrowseButton().isVisible());
    EXPECT_TRUE (panel->getPadTypeButton().isVisible());
    EXPECT_FALSE (panel->getOptionsButton().isVisible());
    // Both are laid out from the right edge: BROWSE ends at 218 + 82 = 300, PAD TYPE at 118 + 92 =
    // 210.
    EXPECT_EQ (panel->getBrowseButton().getBounds(), Rect (218, 2, 82, 24));
    EXPECT_EQ (panel->getPadTypeButton().getBounds(), Rect (118, 2, 92, 24)) << "8 left of BROWSE";
    EXPECT_TRUE (panel->getWaveform().isVisible());
    EXPECT_EQ (panel->getWaveform().getPreviewModel().getStatus(), Status::Empty);

    const auto image = render();
    // The text starts after the SOURCE label and ends at 54 + 158 = 212, the same limit as the
    // title in this width.
    const Rect sourceText (54, 18, 158, 10);
    // The limit of 20 pixels tells text from stray matches without depending on the exact shape of
    // the glyphs.
    EXPECT_GT (pixelsNear (image, sourceText, colour (ThemeColourRole::padEmptyText)), 20);
    EXPECT_EQ (pixelsNear (image, sourceText, colour (ThemeColourRole::accent)), 0);
    EXPECT_GT (pixelsNear (image, {0, 18, 54, 10}, colour (ThemeColourRole::secondaryText)), 20) << "SOURCE";
    EXPECT_EQ (panel->getSourceTextBounds(), sourceText);

    click (panel->getBrowseButton());
    EXPECT_EQ (log, (Log{"browse pad-track-1-1"}));
}

TEST_F (PadDetailsPanelTest, ASamplePadShowsItsTempoUntilItsFileIsMissing)
{
    loadSample (1);
    auto analysis = qo::domain::AudioSampleAnalysis{};
    analysis.bpm = 119.97;
    analysis.keyRoot = 2;
    ASSERT_TRUE (session.setPadSampleAnalysis (padId (1), analysis));
    build (false, 400, 220);
    // The preview is not ready as soon as build returns, so the test waits for it before taking
    // the picture.
    ASSERT_TRUE (waitUntilWaveformIs (Status::Ready));

    auto image = render();
    EXPECT_GT (pixelsNear (image, panel->getSourceTextBounds(), colour (ThemeColourRole::accent)), 20)
        << "Audio Sample in accent";
    EXPECT_FALSE (panel->getBpmValueBounds().isEmpty());
    EXPECT_GT (pixelsNear (image, panel->getBpmValueBounds(), colour (ThemeColourRole::secondaryText)), 5);

    // The shown value is what the BPM edit starts from.
    doubleClickAt (*panel, panel->getBpmValueBounds().getCentre().toFloat());
    EXPECT_EQ (panel->getBpmEditor().getText(), "120");
    endBpmEditWith (juce::KeyPress::escapeKey);

    ASSERT_TRUE (assetFile (sample()).deleteFile());
    // Deleting the file changes nothing in the session, so the panel has to be told to look again.
    panel->refreshFromSession();
    image = render();

    EXPECT_EQ (panel->getWaveform().getPreviewModel().getStatus(), Status::Missing);
    EXPECT_TRUE (panel->getBpmValueBounds().isEmpty()) << "no tempo for a missing file";
    EXPECT_EQ (pixelsNear (image, panel->getSourceTextBounds(), colour (ThemeColourRole::accent)), 0);
    EXPECT_GT (pixelsNear (image, panel->getSourceTextBounds(), colour (ThemeColourRole::padEmptyText)), 20)
        << "MISSING ASSET";
}

TEST_F (PadDetailsPanelTest, AWideSamplePadLeavesAColumnForTenActionButtons)
{
    loadSample (1);
    build (true, 500, 300);

    // The column takes 100 on the right and a gap of 8, which leaves 500 - 108 = 392. The steppers
    // take the lowest 48, so the waveform runs from 32 to 252.
    EXPECT_EQ (panel->getWaveform().getBounds(), Rect (0, 32, 392, 220));
    EXPECT_FALSE (panel->getOptionsButton().isVisible()) << "the wide layout has no options button";
    // Seven steppers share the 392, 56 each, so the last one starts at 6 * 56 = 336.
    EXPECT_EQ (stepper (7).getBounds(), Rect (336, 252, 56, 48));

    const auto& buttons = panel->getSampleActionButtons();
    ASSERT_EQ (buttons.size(), 10u);

    // Shows all ten, whatever the pad's state would offer, to test the full column.
    for (const auto& button : buttons)
        button->setVisible (true);

    // Making a child visible does not lay out its parent, so the layout is run by hand.
    panel->resized();

    // A row is 30 high with a button of 26 in it. The tenth starts at 2 + 9 * 30 = 272 and ends at
    // 298, just inside the panel's 300.
    for (size_t j = 0; j < buttons.size(); ++j)
        EXPECT_EQ (buttons[j]->getBounds(), Rect (400, 2 + static_cast<int> (j) * 30, 100, 26)) << j;

    // Sample buttons take the column while the first one shows; the instrument buttons get nothing.
    for (const auto& button : panel->getInstrumentActionButtons())
        EXPECT_TRUE (button->getBounds().isEmpty());
}

TEST_F (PadDetailsPanelTest, ActionButtonsBrowseChopAndClearThePad)
{
    loadSample (1);
    build (true, 500, 300);
    auto& buttons = panel->getSampleActionButtons();

    for (const auto& button : buttons)
        button->setVisible (true);

    // The index is the button's place in the column, so reordering the buttons breaks these cases
    // and the CLEAR PAD check below.
    const std::pair<size_t, const char*> cases[]{{0, "browse pad-track-1-1"}, {6, "chop pad-track-1-1"}};

    for (const auto& [index, entry] : cases)
    {
        log.clear();
        click (*buttons[index]);
        EXPECT_EQ (log, (Log{entry})) << buttons[index]->getButtonText();
    }

    // Clearing is checked in the session and not in the log, as the panel does it without asking
    // the host.
    click (*buttons[9]);
    EXPECT_EQ (session.findPadTrack (padId (1))->sourceKind(), qo::domain::PadTrackSourceKind::empty) << "CLEAR PAD";
}

TEST_F (PadDetailsPanelTest, TheNarrowLayoutShowsFourSteppersInQuarters)
{
    loadSample (1);
    build (false, 300, 220);

    EXPECT_TRUE (panel->getOptionsButton().isVisible());
    EXPECT_EQ (panel->getOptionsButton().getBounds(), Rect (262, 2, 38, 24));
    EXPECT_FALSE (panel->getBrowseButton().isVisible());
    EXPECT_FALSE (panel->getPadTypeButton().isVisible());

    // The quarters are 300 / 4 = 75 wide and start at 220 - 48 = 172.
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ (stepper (slot).getBounds(), Rect ((slot - 1) * 75, 172, 75, 48)) << slot;

    // The other three steppers still exist but get no area; their parameters are reached by
    // paging.
    for (int slot = 5; slot <= 7; ++slot)
        EXPECT_TRUE (stepper (slot).getBounds().isEmpty()) << slot;
}

TEST_F (PadDetailsPanelTest, InstrumentPadsShowTheCardAndOnlyAPluginPadOpensIt)
{
    auto plugin = qo::domain::ExternalPluginInsertState{};
    plugin.name = "Synth";
    plugin.descriptiveName = "Big Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "synth-id";
    ASSERT_TRUE (session.setPadInstrumentPlugin (padId (1), plugin));
    build (false, 300, 220);

    EXPECT_TRUE (panel->getInstrumentPanel().isVisible());
    EXPECT_FALSE (panel->getWaveform().isVisible());
    // The descriptive name is preferred to the plain name "Synth", in the title as well as in the
    // tooltip.
    EXPECT_EQ (panel->getInstrumentPanel().getTitle(), "Big Synth");
    EXPECT_EQ (panel->getInstrumentPanel().getSubtitle(), "CLICK TO OPEN PLUGIN");
    EXPECT_EQ (panel->getInstrumentPanel().getTooltip(), "Edit Big Synth");
    EXPECT_EQ (panel->getInstrumentPanel().getBounds(), Rect (0, 32, 300, 140));
    EXPECT_TRUE (panel->getPadTypeButton().isVisible());
    EXPECT_TRUE (panel->getOptionsButton().isVisible());
    EXPECT_FALSE (panel->getBrowseButton().isVisible());

    click (panel->getInstrumentPanel());
    EXPECT_EQ (log, (Log{"open pad-track-1-1"}));

    // The source changes while the panel is up, and the card follows without a call to refresh it.
    ASSERT_TRUE (session.setPadSource (padId (1), qo::domain::PadTrackSource::fromMidiInstrument ({})));
    EXPECT_EQ (panel->getInstrumentPanel().getTitle(), "NO MIDI OUT");

    log.clear();
    click (panel->getInstrumentPanel());
    EXPECT_TRUE (log.empty()) << "a MIDI instrument has no editor to open";

    // An instrument pad without a plugin keeps the card, but its subtitle now offers the browser
    // in place of the editor.
    ASSERT_TRUE (session.setPadSource (padId (1), qo::domain::PadTrackSource::fromInstrumentPlugin ({})));
    EXPECT_EQ (panel->getInstrumentPanel().getTitle(), "NO INSTRUMENT");
    EXPECT_EQ (panel->getInstrumentPanel().getSubtitle(), "CLICK TO OPEN INSTRUMENT BROWSER");
}

TEST_F (PadDetailsPanelTest, TheInstrumentCardShrinksItsTitleToFit)
{
    PadInstrumentPanel card (theme);
    // Spaces alone count as no title, and both texts fall back to defaults, so the card is never
    // blank.
    card.setTexts ("  ", "");
    EXPECT_EQ (card.getTitle(), "INSTRUMENT");
    EXPECT_EQ (card.getSubtitle(), "CLICK TO OPEN PLUGIN");

    card.setSize (600, 300);
    EXPECT_FALSE (card.isCompact());
    // The margin is 24 on each side here, 600 - 48 = 552, and 16 in the compact card below, 300 -
    // 32 = 268. The short title keeps the full 32 points.
    EXPECT_EQ (card.titleArea(), Rect (24, 18, 552, 44));
    EXPECT_FLOAT_EQ (card.titleFontSize(), 32.0f);

    card.setTexts ("AN INSTRUMENT WITH A NAME FAR TOO LONG FOR ANY CARD ON ANY SCREEN", "CLICK TO OPEN PLUGIN");
    card.setSize (300, 140);
    EXPECT_TRUE (card.isCompact());
    EXPECT_EQ (card.titleArea(), Rect (16, 12, 268, 34));
    EXPECT_FLOAT_EQ (card.titleFontSize(), 12.0f) << "shrinks by whole points down to 12";
    EXPECT_LE (card.subtitleFontSize(), 18.0f);
    EXPECT_GE (card.subtitleFontSize(), 10.0f);
}

TEST_F (PadDetailsPanelTest, ButtonTextShrinksByHalfPointsUntilItFits)
{
    PadDetailsButton button (theme, "SEPARATE STEMS");
    button.setSize (120, 26);
    EXPECT_FLOAT_EQ (button.fittedFontSize(), 11.0f);

    button.setSize (95, 26);
    const auto size = button.fittedFontSize();
    // The start size depends on the width: 11 points at 120, 10 at 95. That the result is below 10
    // shows that the text did not fit at the start size either.
    EXPECT_LT (size, 10.0f) << "10 points below 96 wide, then smaller until it fits";
    // Twice the size must be a whole number, which holds for steps of half a point such as 8.5.
    EXPECT_FLOAT_EQ (size * 2.0f, std::round (size * 2.0f));
    // The text may use the button's width less 8: 95 - 8 = 87.
    EXPECT_LE (spacedTextWidth (makeUiFont (size, juce::Font::bold), "SEPARATE STEMS", 1.0f), 87.0f);

    button.setSize (10, 26);
    EXPECT_FLOAT_EQ (button.fittedFontSize(), 7.0f) << "never below 7";

    // With the ellipsis look the given text serves as the tooltip.
    PadDetailsButton options (theme, "Sample options", PadDetailsButton::Look::ellipsis);
    EXPECT_EQ (options.getTooltip(), "Sample options");
}

TEST_F (PadDetailsPanelTest, TheTransientStatusCoversThePanelFor1600Milliseconds)
{
    build (false, 300, 220);
    // The picture without a status is the reference both for the veil and for the clean return at
    // the end.
    const auto before = render();
    panel->showStatusText ("FIRST");

    // The second text arrives at 1000 and so must last until 2600, while the first one's timeout
    // still fires at 1600 and must not clear it.
    time.advanceTo (1000.0);
    panel->showStatusText ("SECOND");
    EXPECT_EQ (panel->getShownStatusText(), "SECOND");

    time.advanceTo (1600.0);
    EXPECT_EQ (panel->getShownStatusText(), "SECOND") << "the first one's timeout is harmless";
    const auto during = render();
    EXPECT_GT (pixelsNear (during, {0, 100, 300, 20}, colour (ThemeColourRole::accent)), 20) << "the text";
    EXPECT_FALSE (sameArea (during, before, {0, 40, 300, 20})) << "the veil";

    // One millisecond before the end and the end itself pin down the limit.
    time.advanceTo (2599.0);
    EXPECT_EQ (panel->getShownStatusText(), "SECOND");

    time.advanceTo (2600.0);
    EXPECT_EQ (panel->getShownStatusText(), "");
    EXPECT_TRUE (time.pending.empty()) << "both repaints ran";
    EXPECT_TRUE (sameArea (render(), before, panel->getLocalBounds()));
}

TEST_F (PadDetailsPanelTest, GesturesAndAutomationOfTheWaveformReachTheHost)
{
    loadSample (1);
    build (false, 300, 220);
    auto& waveform = panel->getWaveform();

    waveform.onEditBegin();
    waveform.onEditEnd();
    EXPECT_EQ (log, (Log{"begin", "end"}));

    // The waveform asks through the panel, which has to answer sensibly while the host has set no
    // callback: a missing one counts as no automation and as mappable.
    EXPECT_FALSE (waveform.hasAutomation ("PITCH")) << "unset: no automation";
    EXPECT_TRUE (waveform.canMapMidi ("PITCH")) << "unset: mappable";

    // These are set after build and still take effect, so the panel must look them up when asked
    // and not copy them while being built.
    panel->hasAutomation = [] (const juce::String& name) { return name == "LOOP END"; };
    panel->canMapMidi = [] (const juce::String&) { return false; };
    panel->onEditAutomation = [this] (const juce::String& name) { log.push_back ("edit " + name.toStdString()); };
    EXPECT_TRUE (waveform.hasAutomation ("LOOP END"));
    EXPECT_FALSE (waveform.canMapMidi ("LOOP END"));

    log.clear();
    chooseFromStepperMenu (4, "EDIT AUTOMATION");
    EXPECT_EQ (log, (Log{"edit PITCH"}));
    // The component's id joins the owner label, shared with the waveform, and the parameter's
    // name.
    EXPECT_EQ (stepper (4).getComponentID(), "GROUP A PAD 1 - PITCH");
    EXPECT_EQ (waveform.getAutomationOwnerLabel(), "GROUP A PAD 1");
    // The point is in the panel's coordinates, as are the waveform's bounds. The waveform starts
    // at y 32, so (1, 1) lies in the header.
    EXPECT_TRUE (panel->isPointInWaveform (waveform.getBounds().getCentre()));
    EXPECT_FALSE (panel->isPointInWaveform ({1, 1}));
}

TEST_F (PadDetailsPanelTest, AShiftDragOnTheWaveformDragsTheSamplePadToTheSong)
{
    // Pad 7 and not the usual pad 1, so the id and label in the description must come from the pad
    // itself.
    loadSample (7);
    build (false, 300, 220);
    ASSERT_TRUE (waitUntilWaveformIs (Status::Ready));

    std::vector<juce::var> descriptions;
    std::vector<int> imageWidths;
    // Takes the place of the real drag start and records what it would have been given, so no drag
    // and drop session runs in the test.
    panel->setDragStarter (
        [&] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
             const juce::MouseEvent&)
        {
            EXPECT_EQ (&container, &window);
            descriptions.push_back (description);
            imageWidths.push_back (image.getWidth());
        });

    auto& waveform = panel->getWaveform();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    dragFromTo (waveform, {100.0f, 50.0f}, {120.0f, 50.0f}, 4, shift);

    // The drag moves in several steps, yet it must start a single pad drag. Without shift the same
    // movement would belong to the waveform, hence the check that no edit was logged.
    ASSERT_EQ (descriptions.size(), 1u);
    EXPECT_EQ (descriptions[0]["type"].toString(), "qostudio.pad.timeline-render");
    EXPECT_EQ (descriptions[0]["padTrackId"].toString(), "pad-track-1-7");
    EXPECT_EQ (descriptions[0]["label"].toString(), "SAMPLE 7");
    EXPECT_EQ (imageWidths, (std::vector<int>{178}));
    EXPECT_TRUE (log.empty()) << "no edit";
}
