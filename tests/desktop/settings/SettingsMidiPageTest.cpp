/*
 * Clicks through the MIDI page as a user would: a click opens a menu in the fixture's overlay,
 * choose() clicks an entry, and the checks then read the modal's texts, the coordinator's status
 * and the fake MIDI ports. Presets and mappings are pushed into the modal by setters, and what the
 * user asks of them comes back through the host callbacks. The last test needs no modal, as it
 * checks the row layout function on its own.
 */
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/settings/SettingsMidiMappingRow.h"
#include "tests/support/MidiMappingFixtures.h"

#include <gtest/gtest.h>

// The MIDI page: the MIDI INPUT menu over fake MIDI ports (entries, ticks, what a choice asks of
// the coordinator, a refusal), the preset menu, and the mapping list with its rows.

using namespace qo::desktop;
using namespace qo::desktop::test;
namespace domain = qo::domain;

namespace settings_midi_page_test
{
// Each test starts with the modal open on page 4, the MIDI page, so it can click the page's
// controls at once.
struct MidiPage : SettingsModalFixture
{
    MidiPage()
    {
        modal->open();
        modal->setActivePage (4);
    }

    // Replaces the fake's ports without telling the modal, so a menu already open keeps its old
    // entries.
    void setInputs (std::vector<qo::audio::MidiPortChoice> inputs) { devices.midi->inputs = std::move (inputs); }
};
} // namespace settings_midi_page_test

using namespace settings_midi_page_test;

TEST_F (MidiPage, WithoutInputsTheMenuOffersOnlyOffTicked)
{
    qo::test::click (modal->midiInputDropdown);
    ASSERT_TRUE (overlay.isShowingMenu());
    const auto items = menuItems();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "OFF");
    EXPECT_TRUE (items[0].selected);
    EXPECT_TRUE (items[0].enabled);

    // The whole status is compared, so a new request that changed any part of it would show.
    const auto before = coordinator.getStatus();
    ASSERT_TRUE (choose ("OFF"));
    EXPECT_EQ (coordinator.getStatus(), before) << "no input again: the coordinator is not asked";
}

TEST_F (MidiPage, AChosenInputGoesToTheCoordinatorAndARefusalKeepsTheOldOne)
{
    setInputs ({{"jack:keys", "Keys"}, {"jack:pads", "Pads"}});
    qo::test::click (modal->midiInputDropdown);
    ASSERT_EQ (menuItems().size(), 3u);
    ASSERT_TRUE (choose ("Keys"));
    EXPECT_EQ (coordinator.getStatus().reason, "midi-input");
    // The fake records port identifiers, while the menu and the button show port names.
    EXPECT_EQ (devices.midi->enabled, (std::set<juce::String>{"jack:keys"}));
    EXPECT_EQ (modal->getMidiStatusText(), "MIDI INPUT ENABLED");
    EXPECT_EQ (modal->midiInputDropdown.getValueText(), "Keys");

    // The current input again asks nothing.
    const auto generation = coordinator.getStatus().generation;
    qo::test::click (modal->midiInputDropdown);
    const auto items = menuItems();
    // OFF takes index 0, so the first input is at index 1.
    EXPECT_TRUE (items[1].selected);
    ASSERT_TRUE (choose ("Keys"));
    EXPECT_EQ (coordinator.getStatus().generation, generation);

    // An input gone while the menu was open is refused: the old one stays on.
    qo::test::click (modal->midiInputDropdown);
    // Pads goes away after the menu was filled: its entry can still be clicked, but the port
    // behind it no longer exists.
    setInputs ({{"jack:keys", "Keys"}});
    ASSERT_TRUE (choose ("Pads"));
    EXPECT_EQ (modal->getMidiStatusText(), "ERROR: MIDI INPUT UNAVAILABLE");
    EXPECT_EQ (devices.midi->enabled, (std::set<juce::String>{"jack:keys"}));
    EXPECT_EQ (modal->midiInputDropdown.getValueText(), "Keys");
}

TEST_F (MidiPage, APresetChosenLoadsAndNoOnlyClearsTheSelection)
{
    std::vector<juce::String> loaded;
    modal->host.onLoadMidiMappingPreset = [&] (juce::String name) { loaded.push_back (name); };
    modal->setMidiMappingPresets ({"Alpha", "beta"}, {});

    qo::test::click (modal->midiMappingPresetDropdown);
    auto items = menuItems();
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "NO");
    EXPECT_TRUE (items[0].selected);
    ASSERT_TRUE (choose ("Alpha"));
    EXPECT_EQ (loaded, (std::vector<juce::String>{"Alpha"}));
    // NO is index 0 and the presets follow in order, so Alpha is 1.
    EXPECT_EQ (modal->getSelectedMidiMappingPresetIndex(), 1);

    qo::test::click (modal->midiMappingPresetDropdown);
    EXPECT_TRUE (menuItems()[1].selected);
    ASSERT_TRUE (choose ("NO"));
    EXPECT_EQ (loaded.size(), 1u) << "NO loads nothing";
    EXPECT_EQ (modal->getSelectedMidiMappingPresetIndex(), 0);
    EXPECT_EQ (modal->midiMappingPresetDropdown.getValueText(), "NO");
}

TEST_F (MidiPage, TheListShowsOneRowPerMappingOrItsEmptyText)
{
    auto& content = modal->getMidiMappingListContent();
    EXPECT_TRUE (content.isEmpty());
    EXPECT_EQ (content.getEmptyText(), "NO MIDI MAPPINGS");
    EXPECT_TRUE (modal->getMidiMappingRows().empty());

    domain::MidiMappingList ten;

    for (std::uint16_t group = 1; group <= 8; ++group)
        ten.push_back (qo::test::groupLevelMapping (group, group));

    // These two repeat the second arguments 1 and 2 under new first ones and must still get rows
    // of their own, ten in all.
    ten.push_back (qo::test::groupLevelMapping (20, 1));
    ten.push_back (qo::test::groupLevelMapping (21, 2));
    modal->setMidiMappings (ten);
    EXPECT_FALSE (content.isEmpty());
    ASSERT_EQ (modal->getMidiMappingRows().size(), 10u);
    // Ten rows of 60 each, which is also why row 3 starts at 180 below.
    EXPECT_EQ (content.getHeight(), 600);

    auto& viewport = modal->getMidiMappingListViewport();
    viewport.setSize (300, 300);
    modal->layoutMidiMappingRows();
    EXPECT_EQ (content.getWidth(), 420) << "a narrow list scrolls sideways";
    EXPECT_EQ (modal->getMidiMappingRows()[3]->getBounds(), juce::Rectangle<int> (0, 180, 420, 60));

    modal->setMidiMappings ({qo::test::groupLevelMapping (7, 1)});
    viewport.setSize (300, 300);
    modal->layoutMidiMappingRows();
    EXPECT_EQ (content.getHeight(), 300) << "one row: the viewport's height";

    // CHANGE and REMOVE hand the row's parameter to the host.
    std::vector<domain::MidiMappedParameter> changed, removed;
    modal->host.onChangeMidiMapping = [&] (domain::MidiMappedParameter p) { changed.push_back (p); };
    modal->host.onRemoveMidiMapping = [&] (domain::MidiMappedParameter p) { removed.push_back (p); };
    auto& row = *modal->getMidiMappingRows()[0];
    qo::test::click (row.getChangeButton());
    // The handlers only record, so the row is still there for this second click.
    qo::test::click (row.getRemoveButton());
    ASSERT_EQ (changed.size(), 1u);
    ASSERT_EQ (removed.size(), 1u);
    EXPECT_EQ (changed[0], qo::test::groupLevelMapping (7, 1).parameter);
    EXPECT_EQ (removed[0], qo::test::groupLevelMapping (7, 1).parameter);
}

TEST (SettingsMidiMappingRowLayout, AStandardRowPlacesItsTextsAndButtons)
{
    const auto layout = computeSettingsMidiMappingRowLayout (420, 60);
    EXPECT_EQ (layout.textColumn.getWidth(), 290);
    EXPECT_EQ (layout.firstLine, juce::Rectangle<int> (12, 8, 290, 22));
    EXPECT_EQ (layout.secondLine, juce::Rectangle<int> (12, 30, 290, 18));
    // Both buttons end 10 short of the right edge: 318 + 92 = 410. CHANGE covers 7 to 29, a gap of
    // 4 follows, and REMOVE gets 33 to 53, which leaves the same 7 below as above.
    EXPECT_EQ (layout.changeButton, juce::Rectangle<int> (318, 7, 92, 22));
    EXPECT_EQ (layout.removeButton, juce::Rectangle<int> (318, 33, 92, 20)) << "only 20 px are left";

    // Squeezed: nothing negative.
    const auto tiny = computeSettingsMidiMappingRowLayout (50, 10);
    // The buttons alone want 92 of the 50 in width, and 7 above and below already exceed the 10 in
    // height, so the text width and the height of CHANGE stop at 0.
    EXPECT_EQ (tiny.textColumn.getWidth(), 0);
    EXPECT_EQ (tiny.changeButton.getHeight(), 0);
    EXPECT_GE (tiny.removeButton.getWidth(), 0);
}
