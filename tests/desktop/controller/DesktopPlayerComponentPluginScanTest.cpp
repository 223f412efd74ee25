/*
 * Drives a real controller over a temporary folder tree that holds two plug-in bundles, with
 * scanning handed to a fake child program and file dialogs replaced by ready answers. The fixture
 * fills the host options and the chooser factory first and opens the controller last. A scan runs
 * asynchronously, so the tests start it, pump messages until it reports its end, and then compare
 * what the host holds with what the settings rows or the insert chooser show. The failure test
 * needs no scan: it passes load results straight to the scan flow and reads the overlay's texts.
 */
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/plugins/DesktopPluginScanFlow.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/settings/SettingsModal.h"
#include "domain/InsertEffectState.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/plugins/scanning/FakeScanChild.h"
#include "tests/support/UiEvents.h"

// The controller's plug-in side in process: the VST page's SCAN, switches and ADD LOCATION
// answered by the host (scan children are the fake scan child), the insert chooser over the
// player listing what the scan found, and the problem overlay for plug-in failures.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace desktop_player_component_plugin_scan_test
{
// Answers each request at once, inside the call, so no dialog opens and no message loop is needed.
// The folder request returns the given folder and notes its title; the other requests return an
// empty File. The title list is shared because the chooser object is handed away as a unique_ptr
// while the fixture goes on reading the list.
struct AnsweringChoosers final : DesktopFileChoosers
{
    explicit AnsweringChoosers (std::shared_ptr<std::vector<juce::String>> titlesToUse, juce::File answerToGive)
        : titles (std::move (titlesToUse))
        , answer (std::move (answerToGive))
    {
    }

    void chooseProjectToLoad (std::function<void (juce::File)> onChosen) override { onChosen ({}); }
    void chooseExportDestination (const juce::File&, std::function<void (juce::File)> onChosen) override
    {
        onChosen ({});
    }
    void chooseAudioFile (std::function<void (juce::File)> onChosen) override { onChosen ({}); }
    void chooseMidiMappingPresetToLoad (std::function<void (juce::File)> onChosen) override { onChosen ({}); }
    void chooseMidiMappingPresetSaveTarget (const juce::File&, std::function<void (juce::File)> onChosen) override
    {
        onChosen ({});
    }
    void chooseFolder (const juce::String& title, const juce::File&, std::function<void (juce::File)> onChosen) override
    {
        titles->push_back (title);
        onChosen (answer);
    }

    std::shared_ptr<std::vector<juce::String>> titles;
    juce::File answer;
};

struct ControllerPluginScan : ControllerFixture
{
    ControllerPluginScan()
    {
        // Two candidates for one scan: the first test expects Alpha as the single plug-in found
        // and one entry in the quarantine.
        plugins.getChildFile ("Alpha.vst3").createDirectory();
        plugins.getChildFile ("abort.vst3").createDirectory();
        pluginHostOptions.childExecutable = writeFakeScanChild (root.getChildFile ("bin"));
        pluginHostOptions.defaultScanFolders = [this] { return std::vector<juce::File>{plugins}; };
        makeFileChoosers = [this] { return std::make_unique<AnsweringChoosers> (chooserTitles, extraFolder); };
        // Lies beside the default scan folder, not inside it, so it can appear as a location of
        // its own.
        extraFolder.createDirectory();
        // Comes last, so that the host options and the chooser factory are set before the
        // controller opens.
        open();
    }

    // Dereferences the pointer unchecked, so a test must open the preferences before calling this.
    SettingsModal& modal() { return *controller().getSettingsModal(); }

    // These members start from the inherited root, which exists before them, and are ready when
    // the constructor body uses them.
    juce::File plugins = root.getChildFile ("vst3");
    juce::File extraFolder = root.getChildFile ("More Plugins");
    std::shared_ptr<std::vector<juce::String>> chooserTitles = std::make_shared<std::vector<juce::String>>();
};
} // namespace desktop_player_component_plugin_scan_test

using namespace desktop_player_component_plugin_scan_test;

TEST_F (ControllerPluginScan, ScanSwitchAndAddLocationFromTheVstPageReachTheHostAndComeBackAsRows)
{
    controller().getSettingsModalFlow().openPreferences();
    modal().setActivePage (6);
    ASSERT_TRUE (modal().scanButton.isVisible());
    EXPECT_EQ (modal().formatDropdown.getValueText(), "VST");

    qo::test::click (modal().scanButton);
    // No messages have been pumped since the click, so the scan is still in its starting state
    // here.
    EXPECT_TRUE (modal().isPluginScanning());
    EXPECT_EQ (modal().getPluginScanStatusText(), "STARTING PLUGIN SCAN");
    // Leaves the test if the scan does not end, because the row accesses further down need its
    // result.
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! modal().isPluginScanning(); }));
    EXPECT_EQ (modal().getPluginScanStatusText(), "SCAN COMPLETE");
    EXPECT_EQ (modal().getPluginScanFoundCount(), 1);
    ASSERT_EQ (modal().getVstScannedPluginRows().size(), 1u);
    EXPECT_EQ (modal().getVstScannedPluginRows()[0]->getItem().displayName, "Alpha");
    // Two bundles went in: one became a row, the other is counted here instead of being listed as
    // a plug-in.
    EXPECT_EQ (controller().getPluginHost().getScanQuarantine().size(), 1);

    // A click on a row switches the plug-in off in the host and in the row. It stays in the
    // scanned list but leaves the list of available effects.
    qo::test::click (*modal().getVstScannedPluginRows()[0]);
    EXPECT_FALSE (controller().getPluginHost().getScannedPlugins()[0].enabled);
    EXPECT_FALSE (modal().getVstScannedPluginRows()[0]->getItem().enabled);
    EXPECT_TRUE (controller().getPluginHost().getAvailableEffectPlugins().empty());
    // Switches it on again. The row is fetched anew, so the test does not rely on the first row
    // object outliving the change.
    qo::test::click (*modal().getVstScannedPluginRows()[0]);

    qo::test::click (modal().addLocationButton);
    // The chooser has already answered during the click, so the title and the new row can be
    // checked without pumping messages.
    EXPECT_EQ (*chooserTitles, std::vector<juce::String>{"Choose VST scan location"});
    ASSERT_EQ (modal().getVstScanPathRows().size(), 1u);
    EXPECT_EQ (modal().getVstScanPathRows()[0]->getFolder(), extraFolder);
    // Removing the row must also take the folder out of the host's own list, not just off the
    // page.
    qo::test::click (modal().getVstScanPathRows()[0]->getRemoveButton());
    EXPECT_TRUE (modal().getVstScanPathRows().empty());
    EXPECT_TRUE (controller().getPluginHost().getCustomScanPaths().isEmpty());
}

TEST_F (ControllerPluginScan, TheInsertChooserOpensOverThePlayerWithTheScannedEffects)
{
    controller().getPluginScanFlow().startPluginScanFromSettings();
    // No settings page is open in this test, so the wait asks the host itself. The drain that
    // follows delivers messages still queued when the scan stopped, before the chooser is opened.
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! controller().getPluginHost().isPluginScanRunning(); }));
    qo::test::drainPostedMessages();

    auto& chooser = controller().getInsertEffectChooser();
    qo::runtime::MixerInsertTarget master;
    controller().getPluginScanFlow().showReplaceInsertEffectChooser (master, "MASTER", "abc");
    EXPECT_TRUE (chooser.isVisible());
    // The chooser covers the whole area of the player.
    EXPECT_EQ (chooser.getBounds(), player->getController().getLocalBounds());
    EXPECT_EQ (chooser.getTitleText(), "CHANGE INSERT");

    // The hit areas are read after a paint, so the plug-in section is expanded first and the
    // chooser then painted into an off-screen image of its own size.
    chooser.setPluginExpanded (true);
    juce::Image image (juce::Image::ARGB, chooser.getWidth(), chooser.getHeight(), true);
    juce::Graphics g (image);
    chooser.paint (g);
    ASSERT_EQ (chooser.getPluginHits().size(), 1u);
    EXPECT_EQ (chooser.getPluginHits()[0].second.plugin.name, "Alpha");
    // Alpha was scanned as an effect, so the list offered for instruments stays empty.
    EXPECT_EQ (controller().getPluginScanFlow().instrumentPluginChoicesProvider()().size(), 0u);
}

TEST_F (ControllerPluginScan, PluginFailuresShowTheProblemOverlay)
{
    auto& overlay = controller().getProblemOverlay();
    // The result holds a success flag and a text; for a failure the text is shown unchanged under
    // a general heading.
    controller().getPluginScanFlow().handlePluginProblem ("pad-instrument:abc", {false, "PLUGIN PROBE TIMED OUT"});
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitle(), "EXTERNAL PLUGIN");
    EXPECT_EQ (overlay.getHeading(), "Plugin failed");
    EXPECT_EQ (overlay.getMessage(), "PLUGIN PROBE TIMED OUT");

    // Dismissed first, so that an overlay seen after the next call could only come from the
    // successful result.
    overlay.dismiss();
    controller().getPluginScanFlow().handlePluginProblem ("pad-instrument:abc", {true, "PLUGIN PROBE OK"});
    EXPECT_FALSE (overlay.isVisible()) << "a success is no problem";

    qo::domain::InsertEffectState insert;
    // An insert without a name and a result without a text both fall back to general wording.
    controller().getPluginScanFlow().showPluginLoadProblem (insert, {false, ""});
    EXPECT_EQ (overlay.getHeading(), "Plugin load problem");
    EXPECT_EQ (overlay.getMessage(), "The plugin could not be loaded.");

    // With both names set the descriptive one becomes the heading: "Gain Deluxe", not "Gain".
    insert.plugin.name = "Gain";
    insert.plugin.descriptiveName = "Gain Deluxe";
    controller().getPluginScanFlow().showPluginLoadProblem (insert, {false, "PLUGIN PROBE CRASHED EXIT 139"});
    EXPECT_EQ (overlay.getHeading(), "Gain Deluxe");

    // A default result brings no text either, and the instrument path has its own heading and
    // message for that case.
    controller().getPluginScanFlow().showInstrumentPluginProblem ({});
    EXPECT_EQ (overlay.getHeading(), "Instrument plugin failed");
    EXPECT_EQ (overlay.getMessage(), "Instrument plugin could not be opened.");
}
