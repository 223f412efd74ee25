#include "audio/devices/AudioDeviceSettingsStore.h"
#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/settings/SettingsMidiPage.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "project/ProjectPackage.h"
#include "tests/audio/support/JackMidiSender.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "ui/widgets/DropdownMenuPlacement.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include <gtest/gtest.h>

// MIDI learn in the real application on a private JACK server, a JACK client of the test as the
// controller: File > Load Recent, File > Preferences..., the MIDI tab's MIDI INPUT set to the
// controller's port, Escape; a right click on the group strip's level and MAP MIDI; CC 7 = 0
// silences a press on A1, CC 7 = 127 and Ctrl+S save the group at +12 dB with the one mapping;
// then Tab opens the computer keyboard and a held Q sounds A1. Every click and key is a real
// X event at the place the pure layouts give.

using namespace qo::test;

namespace
{
constexpr int rate = ApplicationOnJack::sampleRate;
constexpr int burstFrames = rate / 2;
constexpr int midiTab = 3;

struct ModalPlaces
{
    explicit ModalPlaces (const WindowPlaces& placesToUse)
        : places (placesToUse)
        , frame (qo::desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()))
        , midi (qo::desktop::computeSettingsMidiPageLayout (frame.page))
    {
    }

    juce::Rectangle<int> tab (int index) const
    {
        const auto selector = frame.pageSelector;
        return places.inWindow (qo::ui::computeSettingsPageTabs (selector.getWidth(), selector.getHeight(),
                                                                 8)[static_cast<size_t> (index)] +
                                selector.getPosition());
    }

    bool showsOpenOn (const Screenshot& shot, int tabIndex) const
    {
        const auto margin = places.onScreen (places.inWindow (frame.panel).getBottomLeft() + juce::Point<int> (4, -4));
        const auto bar = places.onScreen (tab (tabIndex).getBottomLeft() + juce::Point<int> (3, -1));
        return shot.at (margin.x, margin.y) == themeColour (qo::ui::ThemeColourRole::modalBackground) &&
               shot.at (bar.x, bar.y) == themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);
    }

    const WindowPlaces& places;
    qo::desktop::SettingsModalFrameLayout frame;
    qo::desktop::SettingsMidiPageLayout midi;
};

/** Clicks somewhere and waits until the window looks different. */
bool clickAndWaitForChange (ApplicationOnJack& application, juce::Point<int> point, int button = 1)
{
    const auto window = application.places.window;
    const auto before = takeScreenshot (window);

    if (! before.has_value() || ! runTool (commandLine ("xdotool", "mousemove", "--window", application.windowId,
                                                        point.x, point.y, "click", button)))
        return false;

    return waitForScreen (window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value();
}

/** Sends a controller value and waits until the group strip shows it. */
bool sendAndSeeStripChange (ApplicationOnJack& application, JackMidiSender& sender, const juce::MidiMessage& message)
{
    const auto strip = application.places.padsStrip (false) + application.places.window.getPosition();
    const auto before = takeScreenshot (strip);
    return before.has_value() && sender.send (message) &&
           waitForScreen (strip, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value();
}

/** Records the application's outputs while `play` runs, for `seconds` after it. */
juce::AudioBuffer<float> record (ApplicationOnJack& application, const std::function<bool()>& play, double seconds,
                                 juce::String& problem)
{
    JackCapture capture (application.folder.file, ApplicationOnJack::outputPorts);
    double recordedRate = 0.0;

    if (! capture.waitUntilRecording())
        problem = "jack_capture did not record";
    else if (! play())
        problem = "the sound was not started";
    else if (! capture.waitForMoreThan (capture.bytesWritten(), seconds, 2, rate) || ! capture.stop())
        problem = "jack_capture ended early";

    auto recorded = problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();

    if (problem.isEmpty() && (recordedRate != rate || recorded.getNumChannels() != 2))
        problem = "the recording is not two channels at the server's rate";

    if (problem.isNotEmpty())
        problem += "; jack_capture: " + capture.logText();

    return recorded;
}
} // namespace

TEST (RealApplicationMidiMapping, AControllerLearnedForTheGroupLevelDrivesItIsSavedAndTheKeyboardPlaysA1)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack application (burstFrames);
    std::unique_ptr<JackMidiSender> fader;
    application.onServerStarted = [&fader]() -> juce::String
    {
        fader = std::make_unique<JackMidiSender> ("qo-test-controller");
        return fader->isOpen() ? juce::String() : "the test controller could not join the JACK server";
    };
    ASSERT_EQ (application.start(), "");
    auto& running = *application.application;
    const auto& places = application.places;
    const ModalPlaces modal (places);
    const auto window = places.window;
    const auto showsModal = [&] (bool open, int tab)
    {
        return waitForScreen (window, [&] (const Screenshot& shot) { return modal.showsOpenOn (shot, tab) == open; })
            .has_value();
    };

    ASSERT_TRUE (application.loadRecentProject()) << "File > Load Recent did not load the project";

    // File > Preferences... (after New, Load..., Load Recent, Import From App, Save and Save
    // As...), the MIDI tab, MIDI INPUT: OFF, then the controller's port.
    ASSERT_EQ (walkMenuBar (application.windowId, window, places.menuBarHeight,
                            {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}),
               "");
    ASSERT_TRUE (showsModal (true, 0)) << "File > Preferences... did not open SETTINGS";
    ASSERT_TRUE (clickAt (application.windowId, modal.tab (midiTab).getCentre()));
    ASSERT_TRUE (showsModal (true, midiTab)) << "the MIDI tab did not show";
    const auto dropdown = places.inWindow (modal.midi.midiInput);
    ASSERT_TRUE (clickAndWaitForChange (application, dropdown.getCentre())) << "MIDI INPUT opened no menu";
    ASSERT_TRUE (clickAt (application.windowId, {dropdown.getX() + 40, dropdown.getBottom() + 4 + 40 + 20}));
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("QO Studio MIDI:midi_in_1"); }, std::chrono::seconds (30)))
        << "the controller's port was not opened: " << jackPorts().joinIntoString (", ");
    ASSERT_TRUE (pressKeys ({"Escape"}));
    ASSERT_TRUE (showsModal (false, midiTab)) << "Escape did not close SETTINGS";

    // A right click on the group strip's level offers MAP MIDI, third of four entries.
    const auto strip = places.padsStrip (false);
    const auto stripLayout =
        qo::desktop::layoutChannelStrip (strip.withZeroOrigin(), qo::desktop::ChannelStripKind::group, false);
    const auto level = stripLayout.fader.getCentre() + strip.getPosition();
    ASSERT_TRUE (clickAndWaitForChange (application, level, 3)) << "the level's right click showed no menu";
    const auto player = places.inWindow (places.player().withZeroOrigin());
    const auto menu = qo::ui::placeDropdownList ({level.x, level.y, 1, 1}, player, 150, 4 * 40 + 2 * 4, {});
    ASSERT_TRUE (clickAndWaitForChange (application, {level.x - 20, menu.getY() + 4 + 2 * 40 + 20}))
        << "MAP MIDI was not taken";

    // CC 7 at 0 on channel 1: the group falls to -96 dB and a press on A1 is silent.
    ASSERT_TRUE (sendAndSeeStripChange (application, *fader, juce::MidiMessage::controllerEvent (1, 7, 0)))
        << "the learned controller did not move the group's level";
    juce::String problem;
    const auto silent = application.recordPressOnLoadedA1 (1.5, problem);
    ASSERT_EQ (problem, "");
    EXPECT_LT (findBurst (silent.getReadPointer (0), silent.getNumSamples(), rate).first, 0)
        << "a press on A1 sounded above -80 dBFS with its group at -96 dB";

    // CC 7 at 127, Ctrl+S: the package holds the group at +12 dB and the one mapping.
    ASSERT_TRUE (sendAndSeeStripChange (application, *fader, juce::MidiMessage::controllerEvent (1, 7, 127)));
    const auto manifest = application.package.getChildFile ("project.json");
    const auto savedBefore = manifest.getLastModificationTime();
    ASSERT_TRUE (pressKeys ({"ctrl+s"}));
    ASSERT_TRUE (waitFor ([&] { return manifest.getLastModificationTime() != savedBefore; }, std::chrono::seconds (30)))
        << "Ctrl+S saved nothing";
    const auto saved = qo::project::openProjectPackage (application.package);
    ASSERT_TRUE (saved.succeeded) << saved.message;
    ASSERT_FALSE (saved.project.groups().empty());
    EXPECT_EQ (saved.project.groups()[0].id(), 1);
    EXPECT_DOUBLE_EQ (saved.project.groups()[0].mix().levelDecibels, 12.0);
    ASSERT_EQ (saved.project.midiMappings().size(), 1u);
    const auto& mapping = saved.project.midiMappings()[0];
    EXPECT_EQ (mapping.source, (qo::domain::MidiMappingSource{qo::domain::MidiMappingSourceKind::controller, 1, 7}));
    EXPECT_EQ (mapping.parameter.parameterId, "mix.levelDecibels");
    EXPECT_EQ (mapping.parameter.targetKind, qo::domain::MidiMappingTargetKind::currentGroup)
        << "the pads page's group strip maps the group it shows, group 1 here";

    // Tab opens the computer keyboard; a held Q presses A1 (note 48 in PADS mode), loud now.
    const auto beforeTab = takeScreenshot (window);
    ASSERT_TRUE (beforeTab.has_value() && pressKeys ({"Tab"}));
    ASSERT_TRUE (
        waitForScreen (window, [&] (const Screenshot& shot) { return ! shot.sameAs (*beforeTab); }).has_value())
        << "Tab did not show the keyboard";
    // Q held for 500 ms by the X server's clock (one xdotool run): however busy the machine, the
    // key repeat that sets in while it is held strikes nothing more, and the note is A1's whole
    // 500 ms burst.
    const auto played = record (
        application,
        [&] { return runTool (commandLine ("xdotool", "keydown", "q", "sleep", "0.5", "keyup", "q")).has_value(); },
        1.5, problem);
    ASSERT_EQ (problem, "");
    const auto burst = findBurst (played.getReadPointer (0), played.getNumSamples(), rate);
    EXPECT_NEAR (burst.length(), burstFrames, ApplicationOnJack::period) << "A1 did not sound once from Q";
    EXPECT_GT (burst.peak, 2.0f * sineBurstAmplitude) << "the group's +12 dB is heard";

    fader.reset();
    EXPECT_EQ (whyItDidNotEndCleanly (running), "");
}
