#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/plugins/PluginChooserDrawing.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/plugins/PluginFixtures.h"

#include <gtest/gtest.h>

// A plug-in insert added the way a musician adds one, in the real application on the private
// JACK server: the gain fixture (a copy that starts at half gain) lies in ~/.vst3 and in the
// known list the application's scan child made. After a first press on A1, real clicks on the
// group strip's "+", the chooser's VST section and the fixture's row add it to GROUP A and open
// its window (closed again, as it lies over the pads); the next press on A1 is heard 6.02 dB
// lower, Ctrl+Z brings the full level back and Ctrl+Y halves it again.

using namespace qo::test;
using namespace qo::desktop::test;

namespace
{
constexpr int insertFlowsRate = ApplicationOnJack::sampleRate;
constexpr int insertFlowsBurstFrames = insertFlowsRate / 4;

/** The burst of a recording's left channel. */
Burst burstOf (const juce::AudioBuffer<float>& recorded)
{
    return findBurst (recorded.getReadPointer (0), recorded.getNumSamples(), insertFlowsRate);
}

juce::String realApplicationInsertFlowsFindVisibleWindowNamed (const juce::String& name)
{
    return runTool (commandLine ("xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"))
        .value_or ("")
        .trim()
        .upToFirstOccurrenceOf ("\n", false, false);
}
} // namespace

TEST (RealApplicationInsertFlows, TheGainFixtureChosenForGroupAHalvesA1AndUndoAndRedoFollow)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    if (const auto why = whyPluginFixturesAreMissing(); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack app (insertFlowsBurstFrames);
    juce::File installed;
    app.prepareHome = [&installed] (const juce::File& home)
    { installed = installFixture (gainFixtureBundle, "QoGainHalfGain", home.getChildFile (".vst3")); };
    app.storeSettings = [&installed] (juce::PropertiesFile& settings)
    {
        if (const auto known = scannedKnownListOf (installed))
            settings.setValue (qo::desktop::PluginScanSettings::knownListKey, known.get());
    };
    ASSERT_EQ (app.start(), "");

    juce::String problem;
    const auto full = burstOf (app.recordPressOnA1 (1.0, problem));
    ASSERT_EQ (problem, "");
    ASSERT_GT (full.length(), 0) << "A1 did not sound";

    // GROUP A's strip beside the pads: "+" in its insert header opens ADD INSERT over the player.
    const auto& places = app.places;
    const auto stripArea = places.padsStrip (false);
    const auto strip =
        qo::desktop::layoutChannelStrip (stripArea.withZeroOrigin(), qo::desktop::ChannelStripKind::group, true);
    ASSERT_FALSE (strip.addButton.isEmpty());
    const auto player = places.player();
    const auto playerOnScreen = player + places.window.getPosition();
    const auto before = takeScreenshot (playerOnScreen);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (clickAt (app.windowId, (strip.addButton + stripArea.getPosition()).getCentre()));

    std::optional<Screenshot> previous;
    ASSERT_TRUE (waitForScreen (playerOnScreen,
                                [&] (const Screenshot& shot)
                                {
                                    const auto settled =
                                        ! shot.sameAs (*before) && previous.has_value() && shot.sameAs (*previous);
                                    previous = shot;
                                    return settled;
                                })
                     .has_value())
        << "the chooser did not show";

    // Both sections start collapsed: the VST header below INTERNAL's, then its first row.
    const auto chooser = qo::desktop::computePluginChooserLayout (player.withZeroOrigin());
    const auto list = chooser.list + player.getPosition();
    const auto vstHeader = juce::Rectangle<int> (list.getX(), list.getY() + 34 + 8, list.getWidth(), 34);
    const auto firstRow = juce::Rectangle<int> (list.getX(), vstHeader.getBottom() + 8, list.getWidth(), 34);
    const auto collapsed = takeScreenshot (firstRow + places.window.getPosition());
    ASSERT_TRUE (clickAt (app.windowId, vstHeader.getCentre()));
    ASSERT_TRUE (waitForScreen (firstRow + places.window.getPosition(),
                                [&] (const Screenshot& shot) { return ! shot.sameAs (*collapsed); })
                     .has_value())
        << "the VST section did not open";
    ASSERT_TRUE (clickAt (app.windowId, firstRow.getCentre()));

    juce::String editorId;
    ASSERT_TRUE (waitFor (
        [&] { return (editorId = realApplicationInsertFlowsFindVisibleWindowNamed ("QoGainFixture")).isNotEmpty(); },
        std::chrono::seconds (60)))
        << app.application->logFile().loadFileAsString();

    // Its Close, in the strip's top left: the window lies over the pads otherwise.
    ASSERT_TRUE (clickAt (editorId, {24, 22}));
    ASSERT_TRUE (waitFor ([] { return realApplicationInsertFlowsFindVisibleWindowNamed ("QoGainFixture").isEmpty(); },
                          std::chrono::seconds (60)));

    const auto halved = burstOf (app.recordPressOnLoadedA1 (1.0, problem));
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (juce::Decibels::gainToDecibels (halved.peak / full.peak), -6.02, 0.2);

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    const auto undone = burstOf (app.recordPressOnLoadedA1 (1.0, problem));
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (juce::Decibels::gainToDecibels (undone.peak / full.peak), 0.0, 0.2);

    ASSERT_TRUE (pressKeys ({"ctrl+y"}));
    const auto redone = burstOf (app.recordPressOnLoadedA1 (1.0, problem));
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (juce::Decibels::gainToDecibels (redone.peak / full.peak), -6.02, 0.2);

    const auto log = app.application->logFile().loadFileAsString();
    EXPECT_TRUE (
        log.contains ("QO Studio insert load: external choose target=GROUP:1 plugin=QoGainFixture format=VST3"))
        << log;
    EXPECT_TRUE (log.contains ("message=PLUGIN WINDOW READY")) << log;
}
