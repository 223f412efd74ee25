#pragma once

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "ui/pads/PadRequests.h"

/*
    What a press on pad A1 should sound like: the controller of the test process
    loads the application's package (a copy of it) as the load flow does and
    renders the press a click on A1 sends on a fake device of the private JACK
    server's rate and period. The real application's recording is compared with it.
*/
namespace qo::test
{

struct PressOnA1Reference : desktop::test::ControllerFixture
{
    /** The rendered burst of a press and release on A1 at velocity 127. */
    Burst renderPressOnA1 (const juce::File& package)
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
        ui::PadAuditionRequest press;
        press.padTrackId = padA1;
        auto release = press;
        release.phase = ui::padRequestPhaseRelease;
        auto callbacks = controller().makeWorkspaceHostCallbacks();
        callbacks.onPadAuditionRequest (press);
        callbacks.onPadAuditionRequest (release);
        const auto rendered = renderDeviceBlocks (engine(), 2 * rate / period, period, 2);
        engine().audioDeviceStopped();
        return findBurst (rendered.getReadPointer (0), rendered.getNumSamples(), rate);
    }

    /** The reference of the application's package, rendered from a copy so that the
        application's own package stays as it wrote it. */
    Burst renderReferenceFor (const ApplicationOnJack& application)
    {
        const auto copy = application.folder.file.getChildFile ("Reference.qostudio");
        EXPECT_TRUE (application.package.copyDirectoryTo (copy));
        return renderPressOnA1 (copy);
    }
};

} // namespace qo::test
