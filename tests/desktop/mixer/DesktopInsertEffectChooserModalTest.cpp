/*
 * Shows the insert chooser off screen and checks which entries it lists, when they can be clicked
 * and what a click reports. The fixture's four callbacks write "add" or "replace" texts into one
 * list, so a test sees which of them fired and with what. Tests change the state, paint, and then
 * read the hit areas, which they also use to aim their clicks. The session supplies the count of
 * active inserts, and the plugin list comes from the fixture through a provider.
 */
#include "desktop/mixer/DesktopInsertEffectChooserModal.h"
#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "domain/InsertEffectState.h"
#include "tests/desktop/mixer/MixerTestProject.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The insert chooser: its sections, search, limit of active inserts, replace mode and scrolling.

using namespace qo::desktop;
using qo::runtime::MixerInsertTarget;

namespace desktop_insert_effect_chooser_modal_test
{
// The path is built from the name, so choices with different names also differ in their
// identifier. The maker matters to the search, which looks at it as well as at the name.
ExternalPluginChoice choiceNamed (const juce::String& name, const juce::String& maker)
{
    juce::PluginDescription description;
    description.name = name;
    description.manufacturerName = maker;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/p/" + name + ".vst3";
    description.numInputChannels = description.numOutputChannels = 2;
    return {makeInsertStateFromDescription (description)};
}

struct InsertChooser : ::testing::Test
{
    InsertChooser()
    {
        chooser.setBounds (0, 0, 1280, 720);
        // The provider returns the vector as it is at the time of the call, so a test can replace
        // the plugins before it shows the chooser.
        chooser.pluginChoicesProvider = [this] { return plugins; };
        chooser.onInternalEffectChosen = [this] (MixerInsertTarget, qo::domain::InsertEffectType type)
        { chosen.add ("add " + juce::String (qo::domain::insertEffectTypeLabel (type).data())); };
        chooser.onInternalEffectReplacementChosen = [this] (MixerInsertTarget, std::string id,
                                                            qo::domain::InsertEffectType type) {
            chosen.add ("replace " + juce::String (id) + " " +
                        juce::String (qo::domain::insertEffectTypeLabel (type).data()));
        };
        chooser.onPluginEffectChosen = [this] (MixerInsertTarget, qo::domain::ExternalPluginInsertState state)
        { chosen.add ("add plugin " + juce::String (state.name)); };
        chooser.onPluginEffectReplacementChosen =
            [this] (MixerInsertTarget, std::string id, qo::domain::ExternalPluginInsertState state)
        { chosen.add ("replace " + juce::String (id) + " plugin " + juce::String (state.name)); };
    }

    // Paints into an image of the chooser's size, without a window. Tests call this after a change
    // and before they read hit areas, so that the areas belong to the new state.
    void paint()
    {
        juce::Image image (juce::Image::ARGB, chooser.getWidth(), chooser.getHeight(), true);
        juce::Graphics g (image);
        chooser.paint (g);
    }

    // Labels of the internal entries that have a hit area, in list order. Entries scrolled out of
    // view are not among them.
    juce::StringArray internalLabels() const
    {
        juce::StringArray labels;

        for (const auto& [area, type] : chooser.getInternalHits())
            labels.add (qo::domain::insertEffectTypeLabel (type).data());

        return labels;
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::test::makeMixerTestProject()};
    DesktopInsertEffectChooserModal chooser{theme, session};
    std::vector<ExternalPluginChoice> plugins{choiceNamed ("Echo", "Acme"), choiceNamed ("Verb", "Other")};
    juce::StringArray chosen;
};
} // namespace desktop_insert_effect_chooser_modal_test

using namespace desktop_insert_effect_chooser_modal_test;

TEST_F (InsertChooser, SectionsOpenCollapsedAndASearchListsOnlyWhatMatches)
{
    chooser.showForTarget (MixerInsertTarget::forGroup (1), "GROUP A", {});
    paint();
    EXPECT_TRUE (chooser.getInternalHits().empty()) << "both sections start collapsed";
    EXPECT_EQ (chooser.getTitleText(), "ADD INSERT");

    // A click on a header expands its section; the next paint gives the rows their hit areas.
    qo::test::clickAt (chooser, chooser.getInternalHeader().getCentre().toFloat());
    paint();
    // Alone, the internal list takes everything down to the VST header: rows of the first 9.
    EXPECT_EQ (chooser.getInternalViewport().getBottom() + 8, chooser.getPluginHeader().getY());
    EXPECT_EQ (internalLabels()[0], "Filter Low Pass");
    // Rows are 40 px high and the one cut off by the lower edge counts too. A height of 330, for
    // example, gives 330 / 40 + 1 = 9.
    EXPECT_EQ (internalLabels().size(), chooser.getInternalViewport().getHeight() / 40 + 1);

    qo::test::clickAt (chooser, chooser.getPluginHeader().getCentre().toFloat());
    paint();

    // Both expanded share the space below the headers: half of it less 50 each, the VST list
    // giving up its header's 8 px gap.
    EXPECT_EQ (chooser.getInternalViewport().getHeight() - 8, chooser.getPluginViewport().getHeight());

    // The search ignores case. Neither plugin has "eq" in its name or maker ("Echo" has not), so
    // the plugin list must come out empty.
    chooser.getSearchEditor().setText ("eq");
    paint();
    EXPECT_EQ (internalLabels(), juce::StringArray ("EQ L", "EQ M", "EQ H"));
    EXPECT_TRUE (chooser.getPluginHits().empty());

    // "acme" occurs only as the maker of Echo, so this match shows that makers are searched too.
    chooser.getSearchEditor().setText ("acme");
    paint();
    ASSERT_EQ (chooser.getPluginHits().size(), 1u);
    EXPECT_EQ (chooser.getPluginHits()[0].second.plugin.name, "Echo");
    EXPECT_FALSE (chooser.hasPluginScrollBar()) << "a short list has no scroll bar";

    qo::test::clickAt (chooser, chooser.getPluginHits()[0].first.getCentre().toFloat());
    EXPECT_EQ (chosen, juce::StringArray ("add plugin Echo"));
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_TRUE (chooser.getSearchEditor().getText().isEmpty());
}

// The limit counts active inserts only, and what matters is the count after the choice. Adding to
// 32, or replacing a bypassed insert, would make 33; replacing an active one keeps 32.
TEST_F (InsertChooser, At32ActiveInsertsEntriesAreDisabledUnlessAnActiveInsertIsReplaced)
{
    MixerInsertTarget master;
    qo::domain::InsertChain chain;

    for (int i = 0; i < 33; ++i)
        chain.push_back (qo::domain::makeInternalInsertEffect (qo::domain::InsertEffectType::comp));

    // 33 inserts with one bypassed leave exactly 32 active, the most that is allowed.
    chain.back().bypassed = true;
    ASSERT_TRUE (session.setInsertChain (master, chain));
    ASSERT_EQ (session.getProject().countActiveInserts(), 32);

    chooser.showForTarget (master, "MASTER", {});
    chooser.setInternalExpanded (true);
    paint();
    EXPECT_FALSE (chooser.areEntriesEnabled());
    ASSERT_FALSE (chooser.getInternalHits().empty());
    qo::test::clickAt (chooser, chooser.getInternalHits()[0].first.getCentre().toFloat());
    EXPECT_TRUE (chooser.isVisible()) << "a click on a disabled entry keeps it open";
    EXPECT_TRUE (chosen.isEmpty());

    // Replacing the bypassed one would add an active insert: still disabled.
    chooser.showForTarget (master, "MASTER", chain.back().id);
    EXPECT_FALSE (chooser.areEntriesEnabled());

    chooser.showForTarget (master, "MASTER", chain.front().id);
    // Showing the chooser again collapses its sections, so the list has to be expanded before it
    // has entries to click.
    chooser.setInternalExpanded (true);
    paint();
    EXPECT_EQ (chooser.getTitleText(), "CHANGE INSERT");
    EXPECT_TRUE (chooser.areEntriesEnabled());
    // Index 1 is the second entry, "Filter High Pass", after "Filter Low Pass". The callback must
    // carry the id of the insert to be replaced.
    qo::test::clickAt (chooser, chooser.getInternalHits()[1].first.getCentre().toFloat());
    EXPECT_EQ (chosen, juce::StringArray ("replace " + juce::String (chain.front().id) + " Filter High Pass"));
}

TEST_F (InsertChooser, TheWheelScrollsWithinTheListAndEscapeCloses)
{
    // Forty plugins instead of the usual two make the list longer than its viewport, which the
    // scroll bar and the wheel need.
    plugins.clear();

    for (int i = 0; i < 40; ++i)
        plugins.push_back (choiceNamed ("Plugin " + juce::String (i), "Acme"));

    chooser.showForTarget (MixerInsertTarget::forGroup (1), "GROUP A", {});
    chooser.setPluginExpanded (true);
    paint();
    EXPECT_TRUE (chooser.hasPluginScrollBar());

    const auto inside = chooser.getPluginViewport().getCentre().toFloat();
    // Far more than the list can move, so the scroll has to stop where the last row meets the
    // viewport's lower edge. The opposite turn has to stop at 0.
    qo::test::wheelAt (chooser, inside, -100.0f);
    paint();
    EXPECT_EQ (chooser.getPluginScroll(), chooser.getPluginContentHeight() - chooser.getPluginViewport().getHeight());
    qo::test::wheelAt (chooser, inside, 100.0f);
    EXPECT_EQ (chooser.getPluginScroll(), 0);

    chooser.getSearchEditor().setText ("plugin 1");
    // One Escape closes the chooser even with a search text in place, and clears that text for the
    // next time.
    EXPECT_TRUE (qo::test::pressKey (chooser, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_TRUE (chooser.getSearchEditor().getText().isEmpty());
}
