/*
 * Drives the dialog as a user would, through clicks on its real buttons and menu items, and reads
 * the outcome from the button texts and from the request it sends. The layout function is checked
 * first without any component, and the same rectangles are then expected from the live dialog. A
 * shared bench puts dialog and dropdown overlay in one window and collects the requests. Within a
 * test the steps build on each other, since choices stay in the dialog until it is opened again.
 */
#include "desktop/render/SettingsRenderModal.h"
#include "desktop/render/SettingsRenderModalLayout.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

// The RENDER dialog: its layout at the panel's size, its texts, its menus through the window's
// dropdown overlay, its stem rows and the request RENDER sends.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

namespace qo::test::render_modal
{

// Builds the smallest setup that covers each kind of stem row: a named group with named and
// unnamed pads, a group without pads, and a named and an unnamed audio track. With loopOff true
// the dialog opens on ALL, otherwise on LOOP.
DesktopRenderSetup setupOf (const juce::String& projectName, bool loopOff)
{
    DesktopRenderSetup setup;
    setup.projectName = projectName;
    setup.projectLibraryPath = "/home/someone/QO Studio Projects";
    setup.songLoopOff = loopOff;

    DesktopRenderSetup::Group drums;
    drums.groupNumber = 1;
    drums.groupName = "drums";

    // Pad numbers skip 2 on purpose, so a row that showed its position instead of its pad number
    // would fail: the second pad must read PAD 03.
    for (const auto& [number, name, mute] : {std::tuple<int, const char*, int>{1, "", 0}, {3, "kick", 2}, {4, "", 0}})
    {
        DesktopRenderSetup::Pad pad;
        pad.padTrackId = domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (number));
        pad.groupNumber = 1;
        pad.padNumber = number;
        pad.padName = name;
        pad.muteGroup = mute;
        pad.selected = false; // the dialog selects everything afresh
        drums.pads.push_back (pad);
    }

    DesktopRenderSetup::Group empty;
    empty.groupNumber = 2;
    setup.groups = {drums, empty};
    setup.audioTracks = {{7, "", false}, {9, "vox", true}};
    return setup;
}

// Holds a dialog wired to an overlay inside a plain window that is never put on the desktop.
// Requests gather in sent, so a test can check both how many were made and what they contain.
struct RenderModalBench
{
    RenderModalBench()
    {
        window.setBounds (0, 0, 760, 684);
        window.addAndMakeVisible (modal);
        // The overlay is added after the dialog, which places it in front, and is added hidden
        // because it appears only while a menu is open.
        window.addChildComponent (menus);
        menus.setBounds (window.getLocalBounds());
        modal.setBounds (window.getLocalBounds());
        modal.setDropdownOverlay (&menus);
        modal.onRender = [this] (SettingsRenderRequest request) { sent.push_back (std::move (request)); };
    }

    /** Opens the button's menu and chooses the item of `id`. */
    void choose (SettingsDropdownButton& button, int id)
    {
        // The menu has to be opened by the button first, because the items looked up below belong
        // to the menu currently showing.
        qo::test::click (button);
        ASSERT_TRUE (menus.isShowingMenu()) << button.getLabelText();
        // Item ids start at 1 while the list is indexed from 0, so id 2 is the button at index 1.
        auto* item = menus.getMainList().getItemButton (id - 1);
        ASSERT_NE (item, nullptr) << button.getLabelText() << " " << id;
        qo::test::click (*item);
        // Both sides must agree that the menu is gone. A button that still believed its menu open
        // would spoil the next choose call.
        EXPECT_FALSE (menus.isShowingMenu());
        EXPECT_FALSE (button.isMenuOpen());
    }

    // The order of these members matters: the theme comes first because overlay and dialog are
    // constructed with it, and the dialog follows the overlay it points to, so it is destroyed
    // before it.
    ui::ThemeSettings theme;
    juce::Component window;
    ui::DropdownMenuOverlay menus{theme};
    SettingsRenderModal modal{theme};
    std::vector<SettingsRenderRequest> sent;
};

} // namespace qo::test::render_modal

using namespace qo::test::render_modal;

TEST (SettingsRenderModal, TheLayoutAtThePanelSizeForMasterAndStems)
{
    // The content runs from x 50 to 710, and two 325 px columns with a 10 px gap fill its 660 px.
    // The name editor is 1 px shorter at top and bottom than the 60 px row it shares with the file
    // type.
    const auto master = computeSettingsRenderModalLayout ({0, 0, 760, 684}, false);
    EXPECT_EQ (master.closeButton, Rect (670, 44, 40, 40));
    EXPECT_EQ (master.range, Rect (50, 94, 325, 60));
    EXPECT_EQ (master.type, Rect (385, 94, 325, 60));
    EXPECT_TRUE (master.stemList.isEmpty() && master.stemsCaption.isEmpty());
    EXPECT_EQ (master.destination, Rect (50, 166, 660, 60));
    EXPECT_EQ (master.nameEditor, Rect (50, 237, 325, 58));
    EXPECT_EQ (master.fileType, Rect (385, 236, 325, 60));
    EXPECT_EQ (master.sampleRate, Rect (50, 306, 325, 60));
    EXPECT_EQ (master.bitRate, Rect (385, 306, 325, 60));
    EXPECT_EQ (master.render, Rect (592, 378, 118, 38));
    EXPECT_EQ (master.cancel, Rect (464, 378, 118, 38));

    // The caption and list push all that follows down by 224 px: 22 for the caption, 6 between,
    // 184 for the list and 12 below it. RENDER therefore moves from 378 to 602.
    const auto stems = computeSettingsRenderModalLayout ({0, 0, 760, 684}, true);
    EXPECT_EQ (stems.stemsCaption, Rect (50, 166, 660, 22));
    EXPECT_EQ (stems.stemList, Rect (50, 194, 660, 184));
    EXPECT_EQ (stems.render, Rect (592, 602, 118, 38));

    const auto tiny = computeSettingsRenderModalLayout ({0, 0, 90, 100}, true);
    EXPECT_EQ (tiny.render.getWidth(), 0) << "every size is cut to what is left";
    EXPECT_GE (tiny.stemList.getHeight(), 0);

    // The menu is as wide as the button less its height, 325 - 60 = 265, but not below 120: 100 -
    // 60 = 40 is raised to that floor.
    EXPECT_EQ (settingsRenderMenuWidth (325, 60), 265);
    EXPECT_EQ (settingsRenderMenuWidth (100, 60), 120);
}

TEST (SettingsRenderModal, OpensWithTheProjectsDefaultsAndSwitchesTheBitRateCaptionWithTheFileType)
{
    RenderModalBench bench;
    auto& modal = bench.modal;
    // The empty project name is what makes the editor show NEW PROJECT below.
    modal.openWithSetup (setupOf ("", false));
    EXPECT_TRUE (modal.isVisible());

    EXPECT_EQ (modal.getRangeButton().getValueText(), "LOOP") << "the song loop is on";
    EXPECT_EQ (modal.getTypeButton().getValueText(), "MASTER");
    EXPECT_EQ (modal.getDestinationButton().getValueText(), "/home/someone/QO Studio Projects");
    EXPECT_EQ (modal.getNameEditor().getText(), "NEW PROJECT");
    EXPECT_EQ (modal.getFileTypeButton().getValueText(), "WAV");
    EXPECT_EQ (modal.getSampleRateButton().getValueText(), "44100 HZ");
    EXPECT_EQ (modal.getBitRateButton().getLabelText(), "BIT RATE");
    EXPECT_EQ (modal.getBitRateButton().getValueText(), "24 BIT");
    EXPECT_FALSE (modal.getStemListViewport().isVisible()) << "MASTER hides the list";
    EXPECT_EQ (modal.getRenderButton().getBounds(), Rect (592, 378, 118, 38));

    // One button serves two settings. The bit depth is chosen here under WAV, the KB/S value after
    // the switch, and going back to WAV must bring back 16 BIT, which shows that the two are
    // stored apart.
    bench.choose (modal.getBitRateButton(), 1);
    bench.choose (modal.getFileTypeButton(), 2);
    EXPECT_EQ (modal.getBitRateButton().getLabelText(), "KB/S");
    EXPECT_EQ (modal.getBitRateButton().getValueText(), "320 KB/S");
    bench.choose (modal.getBitRateButton(), 2);
    EXPECT_EQ (modal.getBitRateButton().getValueText(), "192 KB/S");
    bench.choose (modal.getFileTypeButton(), 1);
    EXPECT_EQ (modal.getBitRateButton().getLabelText(), "BIT RATE");
    EXPECT_EQ (modal.getBitRateButton().getValueText(), "16 BIT") << "each choice is remembered";

    bench.choose (modal.getRangeButton(), 2);
    bench.choose (modal.getSampleRateButton(), 2);
    // Blanks alone count as an empty name, so the request must fall back just as it would for no
    // text at all.
    modal.getNameEditor().setText ("  ");
    qo::test::click (modal.getRenderButton());
    ASSERT_EQ (bench.sent.size(), 1u);
    const auto& request = bench.sent[0];
    // The request carries indices from 0 where the menus used ids from 1: id 2 for range and
    // sample rate arrives as 1. Both rate choices are sent, whichever file type is set.
    EXPECT_EQ (request.range, 1);
    EXPECT_EQ (request.sampleRateIndex, 1);
    EXPECT_EQ (request.bitDepthIndex, 0);
    EXPECT_EQ (request.mp3BitRateIndex, 1);
    EXPECT_EQ (request.name, "NEW PROJECT") << "an empty name renders under the project's";
    EXPECT_TRUE (modal.isVisible()) << "the flow closes it once the render succeeded";

    // Opening again without closing first must discard the earlier choices, the 16 BIT and the
    // blank name included.
    modal.openWithSetup (setupOf ("Beat", true));
    EXPECT_EQ (modal.getRangeButton().getValueText(), "ALL") << "the song loop is off";
    EXPECT_EQ (modal.getBitRateButton().getValueText(), "24 BIT") << "every open starts afresh";
    EXPECT_EQ (modal.makeRequest().name, "Beat");

    modal.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (modal.isVisible());
}

TEST (SettingsRenderModal, StemRowsNameGroupsPadsAndTracksAndSelectTogether)
{
    RenderModalBench bench;
    auto& modal = bench.modal;
    modal.openWithSetup (setupOf ("Beat", false));
    // This click only measures the menu. It is dismissed again because choose opens the menu by
    // itself.
    qo::test::click (modal.getTypeButton());
    EXPECT_EQ (bench.menus.getMainList().getWidth(), 265) << "a 325 x 60 dropdown's menu";
    bench.menus.dismiss();
    bench.choose (modal.getTypeButton(), 2);
    EXPECT_TRUE (modal.getStemListViewport().isVisible());
    EXPECT_EQ (modal.getRenderButton().getBounds(), Rect (592, 602, 118, 38));

    struct Row
    {
        const char* label;
        const char* detail;
        int indent;
    };

    // Rows run group by group, each group followed by its pads, and the audio tracks come last.
    // Group and track names are put in capitals while a pad's name stays as typed after its
    // two-digit number, and items without a name are called by their number. The mute group is
    // shown only when it is not 0.
    const Row rows[] = {{"DRUMS", "3 PADS", 0}, {"PAD 01", "", 18},       {"PAD 03  kick", "MUTE 2", 18},
                        {"PAD 04", "", 18},     {"GROUP 2", "0 PADS", 0}, {"AUDIO TRACK 7", "AUDIO", 0},
                        {"VOX", "AUDIO", 0}};
    ASSERT_EQ (modal.getStemRowCount(), 7);

    for (int index = 0; index < 7; ++index)
    {
        EXPECT_EQ (modal.getStemRow (index).getLabel(), rows[index].label) << index;
        EXPECT_EQ (modal.getStemRow (index).getDetail(), rows[index].detail) << index;
        EXPECT_EQ (modal.getStemRow (index).getIndent(), rows[index].indent) << index;
    }

    // The setup passed every pad in as not selected, so a selected group row here proves that
    // opening selects the stems itself.
    EXPECT_TRUE (modal.getStemRow (0).isSelected());
    EXPECT_FALSE (modal.getStemRow (4).isSelected()) << "a group without pads never shows selected";
    qo::test::click (modal.getStemRow (4));
    EXPECT_FALSE (modal.getStemRow (4).isSelected());

    // These are row indices, not pad numbers: rows 1 to 3 are pads 1, 3 and 4 under the group in
    // row 0.
    for (const auto pad : {1, 2, 3})
        qo::test::click (modal.getStemRow (pad));

    EXPECT_FALSE (modal.getStemRow (0).isSelected()) << "every pad deselected clears the group";
    qo::test::click (modal.getStemRow (2));
    EXPECT_FALSE (modal.getStemRow (0).isSelected()) << "one pad of three is not the group";
    // With only one of three pads on, the group counts as not selected, so its click turns the
    // whole group on instead of clearing the one pad.
    qo::test::click (modal.getStemRow (0));
    EXPECT_TRUE (modal.getStemRow (0).isSelected());
    EXPECT_TRUE (modal.getStemRow (1).isSelected() && modal.getStemRow (3).isSelected()) << "a group click selects all";
    // Turns off the second audio track only, so the request below can show that tracks are
    // selected one by one.
    qo::test::click (modal.getStemRow (6));

    qo::test::click (modal.getRenderButton());
    ASSERT_EQ (bench.sent.size(), 1u);
    const auto& request = bench.sent[0];
    EXPECT_EQ (request.type, 1);
    // The group without pads is sent as well, so the groups in the request keep the positions they
    // had in the setup.
    ASSERT_EQ (request.groups.size(), 2u);
    EXPECT_TRUE (request.groups[0].pads[0].selected && request.groups[0].pads[2].selected);
    EXPECT_TRUE (request.audioTracks[0].selected);
    EXPECT_FALSE (request.audioTracks[1].selected);

    bench.choose (modal.getTypeButton(), 1);
    EXPECT_FALSE (modal.getStemListViewport().isVisible());
}

TEST (SettingsRenderModal, ADestinationChosenLaterTakesItsPlaceAndACancelledOneLeavesTheLast)
{
    RenderModalBench bench;
    auto& modal = bench.modal;
    // Stands in for the folder chooser. The dialog hands over a callback and goes on, and the test
    // decides when, or whether, to answer.
    SettingsRenderModal::DestinationCallback pending;
    modal.onChooseDestination = [&pending] (SettingsRenderModal::DestinationCallback callback)
    { pending = std::move (callback); };
    modal.openWithSetup (setupOf ("Beat", false));

    qo::test::click (modal.getDestinationButton());
    ASSERT_NE (pending, nullptr);
    pending (juce::File ("/music/renders"), "/music/renders", {});
    EXPECT_EQ (modal.getDestinationButton().getValueText(), "/music/renders");
    EXPECT_EQ (modal.makeRequest().destinationDirectory, "/music/renders");

    qo::test::click (modal.getDestinationButton());
    pending = {}; // the chooser was cancelled: the callback never runs
    EXPECT_EQ (modal.makeRequest().destinationDirectory, "/music/renders");

    qo::test::click (modal.getDestinationButton());
    // A copy is kept and called after the dialog has left the window and closed, the order in
    // which a slow chooser may answer. The dialog object itself still exists here, as the bench
    // owns it.
    auto late = pending;
    bench.window.removeChildComponent (&bench.modal);
    modal.closePanel();
    // The text argument is empty this time, so the destination must come from the file's own path.
    late (juce::File ("/music/late"), {}, {});
    EXPECT_EQ (modal.makeRequest().destinationDirectory, "/music/late") << "a hidden dialog still takes the answer";
}
