#pragma once

#include "desktop/controller/DesktopProjectFlows.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "ui/pads/PadRequests.h"

#include <functional>

/*
    What a press on pad A1 should sound like: the controller of the test process
    loads the application's package (a copy of it) as the load flow does and
    renders the press a click on A1 sends (or the notes a test plays) on a fake
    device of the private JACK server's rate and period. The real application's
    recording is compared with it.
*/
namespace qo::test
{

struct PressOnA1Reference : desktop::test::ControllerFixture
{
    /** Loads the package as the application's load flow does and renders, on the fake device,
        what `play` sends the controller once the device runs; the burst heard. */
    Burst renderAfterLoading (const juce::File& package, const std::function<void()>& play)
    {
        constexpr int rate = ApplicationOnJack::sampleRate;
        constexpr int period = ApplicationOnJack::period;

        open ({});
        auto loaded = false;
        controller().getProjectFlows().loadProjectAt (package, [&loaded] { loaded = true; });
        EXPECT_TRUE (loaded) << package.getFullPathName();
        drainPostedMessages();

        FakeAudioDevice device (rate, period, 2);
        engine().audioDeviceAboutToStart (&device);
        play();
        const auto rendered = renderDeviceBlocks (engine(), 2 * rate / period, period, 2);
        engine().audioDeviceStopped();
        return findBurst (rendered.getReadPointer (0), rendered.getNumSamples(), rate);
    }

    /** The press and release a click on A1 sends (velocity 127). */
    void pressAndReleaseA1()
    {
        ui::PadAuditionRequest press;
        press.padTrackId = padA1;
        auto release = press;
        release.phase = ui::padRequestPhaseRelease;
        auto callbacks = controller().makeWorkspaceHostCallbacks();
        callbacks.onPadAuditionRequest (press);
        callbacks.onPadAuditionRequest (release);
    }

    /** The reference of the application's package for what `play` sends (a click on A1 when
        nothing is given), rendered from a copy so that the application's own package stays as
        it wrote it. */
    Burst renderReferenceFor (const ApplicationOnJack& application, std::function<void()> play = {})
    {
        const auto copy = application.folder.file.getChildFile ("Reference.qostudio");
        EXPECT_TRUE (application.package.copyDirectoryTo (copy));
        return renderAfterLoading (
            copy, play != nullptr ? play : [this] { pressAndReleaseA1(); });
    }
};

} // namespace qo::test
