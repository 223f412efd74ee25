/*
 * Drives the chooser off screen: the fixture supplies the choices and records what is chosen as
 * text, while the tests open the chooser with show(), send it wheel, click and key events, and
 * read its state back. Row areas and drawn choices are read after a paint, since they describe
 * what the last paint showed. The layout and scrolling functions are also checked on their own
 * with plain numbers. The target has to be set before a choice is made, because it decides which
 * of the two callbacks reports it.
 */
#include "desktop/plugins/DesktopInstrumentPluginChooserModal.h"
#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The instrument chooser: its empty list, scrolling limit, search and closing.

using namespace qo::desktop;

namespace desktop_instrument_plugin_chooser_modal_test
{
// The path ends in .vst3 whatever the format, so a search for "vst3" that finds only one of two
// such choices also proves that the path is not searched.
ExternalPluginChoice instrument (const juce::String& name, const juce::String& format = "VST3")
{
    juce::PluginDescription description;
    description.name = name;
    description.pluginFormatName = format;
    description.fileOrIdentifier = "/p/" + name + ".vst3";
    description.isInstrument = true;
    return {makeInsertStateFromDescription (description)};
}

struct InstrumentChooser : ::testing::Test
{
    // The callbacks use the fixture's members at the moment they are called, so a test can fill
    // `choices` after construction. A choice is recorded as the target and the name, for example
    // "track 7 Keys".
    InstrumentChooser()
    {
        chooser.setBounds (0, 0, 1280, 720);
        chooser.choicesProvider = [this] { return choices; };
        chooser.onPadInstrumentChosen = [this] (qo::domain::PadTrackId pad, qo::domain::ExternalPluginInsertState state)
        { chosen.add (juce::String (pad.text()) + " " + juce::String (state.name)); };
        chooser.onTrackInstrumentChosen = [this] (std::uint64_t track, qo::domain::ExternalPluginInsertState state)
        { chosen.add ("track " + juce::String ((juce::int64)track) + " " + juce::String (state.name)); };
    }

    void paint()
    {
        juce::Image image (juce::Image::ARGB, chooser.getWidth(), chooser.getHeight(), true);
        juce::Graphics g (image);
        chooser.paint (g);
    }

    // Must stay declared before the chooser, which is constructed from it.
    qo::ui::ThemeSettings theme;
    DesktopInstrumentPluginChooserModal chooser{theme};
    std::vector<ExternalPluginChoice> choices;
    juce::StringArray chosen;
};
} // namespace desktop_instrument_plugin_chooser_modal_test

using namespace desktop_instrument_plugin_chooser_modal_test;

TEST (PluginChooserLayout, PanelSearchListAndCloseFollowTheBounds)
{
    const auto layout = computePluginChooserLayout ({0, 0, 1280, 720});
    // Centred across: (1280 - 640) / 2 = 320. Margins of 24 px above and below leave 720 - 48 =
    // 672, and the same inset inside the panel makes the search 640 - 48 = 592 wide.
    EXPECT_EQ (layout.panel, juce::Rectangle<int> (320, 24, 640, 672));
    EXPECT_EQ (layout.search, juce::Rectangle<int> (344, 102, 592, 38));
    EXPECT_EQ (layout.list, juce::Rectangle<int> (344, 154, 592, 464));
    EXPECT_EQ (layout.list.getBottom(), layout.panel.getBottom() - 78);
    EXPECT_EQ (layout.close, juce::Rectangle<int> (892, 42, 44, 46));

    EXPECT_TRUE (computePluginChooserLayout ({0, 0, 40, 600}).panel.isEmpty());
    // Twenty rows of 40 px, without the 6 px gap after the last, make 794, so the offset stops at
    // 794 - 300 = 494. A positive wheel delta moves back and stops at 0.
    EXPECT_EQ (scrollPluginChooserList (0, 0.0f, -10.0f, 20 * 40 - 6, 300), 494);
    EXPECT_EQ (scrollPluginChooserList (10, 0.0f, 1.0f, 794, 300), 0);
}

TEST_F (InstrumentChooser, WithoutInstrumentsTheListSaysSoAndDoesNotScroll)
{
    chooser.show ("PAD A01");
    paint();
    EXPECT_EQ (chooser.getContentHeight(), 34);
    EXPECT_TRUE (chooser.getRowHitAreas().empty());
    // The 34 px of content are shorter than the list, so 0 is also the furthest offset and the
    // wheel has nothing to move.
    qo::test::wheelAt (chooser, chooser.getListViewport().getCentre().toFloat(), -1.0f);
    EXPECT_EQ (chooser.getScrollOffset(), 0);
}

TEST_F (InstrumentChooser, TwentyChoicesStopScrollingAtTheLastRow)
{
    for (int i = 0; i < 20; ++i)
        choices.push_back (instrument ("Synth " + juce::String (i)));

    chooser.setBounds (0, 0, 1280, 598);
    chooser.show ("PAD A01");
    paint();
    ASSERT_EQ (chooser.getListViewport().getHeight(), 300);
    EXPECT_EQ (chooser.getContentHeight(), 794);

    qo::test::wheelAt (chooser, chooser.getListViewport().getCentre().toFloat(), -20.0f);
    EXPECT_EQ (chooser.getScrollOffset(), 494);
    paint();
    EXPECT_EQ (chooser.getDrawnChoices().back().plugin.name, "Synth 19");

    // A row partly scrolled out of view is clickable on its visible part only.
    const auto first = chooser.getRowHitAreas().front();
    // At offset 494, row 12 begins at 12 * 40 = 480, which is 14 px above the list; its area has
    // to start at the list's edge instead.
    EXPECT_GE (first.getY(), chooser.getListViewport().getY());
}

TEST_F (InstrumentChooser, SearchTrimsMatchesFormatsAndAChoiceGoesToTheTarget)
{
    choices = {instrument ("Bass"), instrument ("Keys", "LV2-like")};
    chooser.targetPad = qo::domain::PadTrackId::fromGroupAndPad (1, 2);
    chooser.show ("PAD A02");

    chooser.getSearchField().setText ("   ");
    paint();
    EXPECT_EQ (chooser.getDrawnChoices().size(), 2u);

    chooser.getSearchField().setText ("vst3");
    paint();
    ASSERT_EQ (chooser.getDrawnChoices().size(), 1u);
    EXPECT_EQ (chooser.getDrawnChoices()[0].plugin.name, "Bass");

    qo::test::clickAt (chooser, chooser.getRowHitAreas()[0].getCentre().toFloat());
    EXPECT_EQ (chosen, juce::StringArray (juce::String (chooser.targetPad.text()) + " Bass"));
    EXPECT_FALSE (chooser.isVisible());

    // Kind 1 sends the choice to the track callback together with `targetTrackId`; with the kind
    // left at its default, the click above reached the pad callback.
    chooser.targetKind = 1;
    chooser.targetTrackId = 7;
    chooser.show ("TRACK");
    paint();
    chooser.choose (1);
    // Index 1, because the pad's choice is still recorded at 0.
    EXPECT_EQ (chosen[1], "track 7 Keys");
}

TEST_F (InstrumentChooser, AClickOutsideTheEscapeKeyAndTheCloseButtonHideItAndEmptyTheSearch)
{
    chooser.show ("PAD A01");
    chooser.getSearchField().setText ("bass");
    // The point lies left of and above the panel, which starts at (320, 24) for these bounds.
    qo::test::clickAt (chooser, {5.0f, 5.0f});
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_TRUE (chooser.getSearchField().getText().isEmpty());

    chooser.show ("PAD A01");
    EXPECT_TRUE (qo::test::pressKey (chooser, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (chooser.isVisible());

    chooser.show ("PAD A01");
    qo::test::clickAt (chooser, computePluginChooserLayout (chooser.getLocalBounds()).close.getCentre().toFloat());
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_TRUE (chosen.isEmpty());
}

TEST_F (InstrumentChooser, TheListIsAskedForWhenItOpensAndWhenItsRevisionChangesNotAtEveryKeystroke)
{
    int asked = 0;
    std::uint64_t revision = 7;
    chooser.choicesProvider = [this, &asked]
    {
        ++asked;
        return choices;
    };
    chooser.choicesRevision = [&revision] { return revision; };
    choices = {instrument ("Alpha"), instrument ("Beta")};

    chooser.show ("PAD A01");
    paint();
    chooser.getSearchField().setText ("alp");
    paint();
    chooser.getSearchField().setText ("");
    paint();
    // Three paints and two edits of the search, yet one request: filtering works on the list
    // fetched at opening.
    EXPECT_EQ (asked, 1);
    ASSERT_EQ (chooser.getDrawnChoices().size(), 2u);

    // A scan's result shows while the chooser is open, once the host's revision moves.
    choices.push_back (instrument ("Gamma"));
    paint();
    // The provider would now return three choices, but the revision is still 7, so the list
    // fetched before stays.
    EXPECT_EQ (chooser.getDrawnChoices().size(), 2u);
    ++revision;
    chooser.getSearchField().setText ("gam");
    paint();
    EXPECT_EQ (asked, 2);
    ASSERT_EQ (chooser.getDrawnChoices().size(), 1u);
    EXPECT_EQ (juce::String (chooser.getDrawnChoices()[0].plugin.name), "Gamma");

    // Reopening asks again whatever the revision.
    chooser.dismiss();
    chooser.show ("PAD A02");
    paint();
    EXPECT_EQ (asked, 3);
    // All three are drawn, so the "gam" typed before the dismissal no longer filters.
    EXPECT_EQ (chooser.getDrawnChoices().size(), 3u);

    // Without a revision the list is asked for at every paint.
    chooser.choicesRevision = nullptr;
    paint();
    paint();
    // Three requests so far, plus one for each of the two paints.
    EXPECT_EQ (asked, 5);
}
