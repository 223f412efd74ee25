#include "desktop/controller/DesktopProjectFlows.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/plugins/PluginFixtures.h"
#include "ui/pads/PadRequests.h"

#include <gtest/gtest.h>

#include <csignal>

// The real application on the private JACK server with a hosted plug-in: the gain fixture at
// half gain on group A's chain, probed by the application's own child and run in its mix. A
// press on A1 is heard 6 dB below the same press without the plug-in, and a termination
// signal ends the application cleanly with no child and no exchange file left behind.

using namespace qo::test;
using namespace qo::desktop::test;

namespace real_application_plugins_test
{
constexpr int rate = ApplicationOnJack::sampleRate;
constexpr int period = ApplicationOnJack::period;
constexpr int burstFrames = rate / 2;

/** The controller of the test process on a fake device of the server's rate and period. */
struct RealApplicationPlugins : qo::desktop::test::ControllerFixture
{
    /** Loads the package, takes every insert off group A, and renders the press the pad grid
        sends for a click on A1. */
    Burst renderPressOnA1WithoutGroupInserts (const juce::File& package)
    {
        open ({});
        auto loaded = false;
        controller().getProjectFlows().loadProjectAt (package, [&loaded] { loaded = true; });
        EXPECT_TRUE (loaded) << package.getFullPathName();
        EXPECT_TRUE (session().setInsertChain (qo::runtime::MixerInsertTarget::forGroup (1), {}));
        drainPostedMessages();

        FakeAudioDevice device (rate, period, 2);
        engine().audioDeviceAboutToStart (&device);
        qo::ui::PadAuditionRequest press;
        press.padTrackId = padA1;
        auto release = press;
        release.phase = qo::ui::padRequestPhaseRelease;
        auto callbacks = controller().makeWorkspaceHostCallbacks();
        callbacks.onPadAuditionRequest (press);
        callbacks.onPadAuditionRequest (release);
        const auto rendered = renderDeviceBlocks (engine(), 2 * rate / period, period, 2);
        engine().audioDeviceStopped();
        return findBurst (rendered.getReadPointer (0), rendered.getNumSamples(), rate);
    }
};

/** The processes whose command line holds `text` (a child of the application's still running
    after it ended would be one of them: its arguments name the application's temporary folder). */
juce::StringArray processesWhoseCommandLineHolds (const juce::String& text)
{
    juce::StringArray found;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        juce::MemoryBlock commandLine;

        if (! entry.getFileName().containsOnly ("0123456789") ||
            ! entry.getChildFile ("cmdline").loadFileAsData (commandLine))
            continue;

        const auto words =
            juce::String::fromUTF8 (static_cast<const char*> (commandLine.getData()), (int)commandLine.getSize())
                .replaceCharacter ('\0', ' ');

        if (words.contains (text))
            found.add (entry.getFileName() + " " + words);
    }

    return found;
}
} // namespace real_application_plugins_test

using namespace real_application_plugins_test;

TEST_F (RealApplicationPlugins, TheGainFixtureOnGroupAIsHeardSixDecibelsDownAndLeavesNothingBehind)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    if (const auto why = whyPluginFixturesAreMissing(); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack application (burstFrames);
    std::string insertId;
    application.prepareHome = [] (const juce::File& home)
    { installFixture (gainFixtureBundle, "QoGainFixture", home.getChildFile (".vst3")); };
    application.editProject = [&insertId] (qo::runtime::ProjectSession& session, const juce::File& home)
    {
        auto plugin = scanFixture (home.getChildFile (".vst3/QoGainFixture.vst3"));
        plugin.stateBase64 = gainFixtureStateAt (plugin, 0.5f);

        if (! plugin.isValid() || plugin.stateBase64.empty() ||
            ! session.addExternalPluginInsert (qo::runtime::MixerInsertTarget::forGroup (1), plugin))
            return false;

        insertId = session.findGroup (1)->insertChain().back().id;
        return true;
    };
    ASSERT_EQ (application.start(), "");

    const auto copy = application.folder.file.getChildFile ("Reference.qostudio");
    ASSERT_TRUE (application.package.copyDirectoryTo (copy));
    const auto reference = renderPressOnA1WithoutGroupInserts (copy);
    ASSERT_NEAR (reference.length(), burstFrames, 2 * period);

    juce::String problem;
    const auto recorded = application.recordPressOnA1 (2.0, problem);
    ASSERT_EQ (problem, "");
    const auto heard = findBurst (recorded.getReadPointer (0), recorded.getNumSamples(), rate);
    ASSERT_GT (heard.length(), 0) << "nothing was heard";
    EXPECT_NEAR (juce::Decibels::gainToDecibels (heard.rms / reference.rms), -6.0, 0.2);

    auto& running = *application.application;
    const auto log = running.logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("QO Studio VST runtime: probe worker done plugin=QoGainFixture")) << log;
    EXPECT_TRUE (log.contains ("QO Studio VST runtime: prepare done effect=" + juce::String (insertId))) << log;

    ASSERT_EQ (::kill (running.pid, SIGTERM), 0);
    const auto exitCode = running.waitForExit();
    ASSERT_TRUE (exitCode.has_value()) << running.describeForFailure();
    EXPECT_EQ (*exitCode, 0);

    // The application's temporary folder is this program's (TMPDIR): no exchange folder is left,
    // and no probe child whose files would lie there runs on.
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_TRUE (
        temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "QOStudioPluginExchange-*").isEmpty());
    const auto leftChildren = processesWhoseCommandLineHolds ("--qostudio-probe-vst3 " + temporary.getFullPathName());
    EXPECT_TRUE (leftChildren.isEmpty()) << leftChildren.joinIntoString ("\n");
}
